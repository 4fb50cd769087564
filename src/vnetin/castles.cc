// Remote castles: the construction of an agent record for a player of
// another realm, and the orders its owner sends it (a monster for a room,
// an invasion to launch, the deployment of its soldiers).

#include <string>

#include "data/coding.h"
#include "transit/admin_payloads.h"
#include "transit/record_types.h"
#include "vnetin/returned_messages.h"
#include "vnetin/steps.h"

namespace vardolin::vnetin {
namespace {

constexpr int16_t kMaxUsers = 100;
constexpr int kFirstRoom = 1;
constexpr int kLastRoom = 9;
constexpr int16_t kLowestFreeRoom = 0;
constexpr int16_t kHighestFreeRoom = 10;

void Show(VnetinRun& run, std::string_view line) { run.console.PrintLine(line); }

void AppendAgentLocation(VnetinRun& run, const UserRecord& u) {
  run.transit->buffer() = AgentLocationRecord(u, run.Today);
  AppendTransit(run);
}

// The room a monster of `level` goes to: a named room 1..9 whatever it
// holds, else the first free room from the low (0) or the high (10) end,
// else the first there with a weaker monster. 0 when none qualifies, -1
// for any other room number.
int ChooseRoom(const UserRecord& u, int16_t room, int16_t level) {
  if (room >= kFirstRoom && room <= kLastRoom) return room;
  if (room != kLowestFreeRoom && room != kHighestFreeRoom) return -1;
  const int step = room == kLowestFreeRoom ? 1 : -1;
  const int first = room == kLowestFreeRoom ? kFirstRoom : kLastRoom;
  for (int r = first; r >= kFirstRoom && r <= kLastRoom; r += step)
    if (u.RoomMonster[r - 1] == 0) return r;
  for (int r = first; r >= kFirstRoom && r <= kLastRoom; r += step)
    if (u.RoomMonster[r - 1] < level) return r;
  return 0;
}

int16_t Percent(int16_t v) { return v < 0 ? 0 : v > 100 ? 100 : v; }

}  // namespace

void CastleConstruction(VnetinRun& run) {
  run.CurrentModule = "CastleConstruction";
  if (run.UserRec != 0) {
    Show(run, "Unable to build a castle : User/Agent exists on this realm already.");
    Show(run, "Notifying Remote User.");
    ReturnMessage(run, run.User.IsAgent() ? 81 : 11);
    return;
  }
  if (run.UserCount >= kMaxUsers) {
    Show(run, "Incoming Construction Crew denied. 100 users already on this BBS.");
    Show(run, "Notifying Remote User.");
    ReturnMessage(run, 12);
    return;
  }
  const std::string& order = run.packet->buffer();
  UserRecord u = NewAgentRecord(run.Today);
  u.UserName = run.GroupHeader.Text1;
  u.Handle = DecodeText(order, 16, 20);
  u.AgentPassword = ToUpper(DecodeText(order, 6, 10));
  u.HomeZone = run.GroupHeader.Origin.zone;
  u.HomeNet = run.GroupHeader.Origin.net;
  u.HomeNode = run.GroupHeader.Origin.node;
  u.HomeName = run.GroupHeader.Text2;
  u.HomeFlagChar = run.GroupHeader.SenderGender;
  u.Gender = DecodeChar(order, 36);
  run.CurrentModule = "CastleConstruction";
  run.UserRec = static_cast<int16_t>(run.UserCount + 1);
  run.UserRecText = std::to_string(run.UserRec);
  run.User = u;
  SaveGameUser(run);
  PostUserUpdate(run, 2);
  run.UserCount = run.UserRec;
  ReturnMessage(run, 36);

  TransitHeader header;
  header.Origin = run.Local;
  header.Destination = run.GroupHeader.Origin;
  header.Text1 = TrimRight(u.UserName);
  header.Text2 = TrimRight(u.Handle);
  header.SenderGender = ' ';
  AppendGroupHeader(run, header);
  AppendAgentLocation(run, u);
}

void MonsterFortification(VnetinRun& run) {
  run.CurrentModule = "MonsterFortification";
  const int16_t room = DecodeInt16(run.packet->buffer(), 6);
  const int16_t level = DecodeInt16(run.packet->buffer(), 8);
  if (!CurrentUserIsAgent(run)) {
    ReturnMessage(run, 1);
    return;
  }
  const int chosen = ChooseRoom(run.User, room, level);
  if (chosen < 0) {
    Show(run, "Error, invalid room to put monster. Skipping ...");
    return;
  }
  if (chosen == 0) {
    LetterValues v;
    v.monster_level = level;
    ReturnMessage(run, 2, v);
    return;
  }
  run.User.RoomMonster[chosen - 1] = level;
  SaveGameUser(run);
  LetterValues v;
  v.room = chosen;
  ReturnMessage(run, 3, v);
}

void InvasionOrders(VnetinRun& run) {
  run.CurrentModule = "InvasionOrders";
  const std::string order = run.packet->buffer();
  const std::string password = DecodeText(order, 36, 10);
  if (CurrentUserIsAgent(run) &&
      ToUpper(password) != ToUpper(TrimRight(run.User.AgentPassword))) {
    LetterValues v;
    v.password = password;
    ReturnMessage(run, 14, v);
    run.UserRec = 0;
    return;
  }
  if (run.UserRec == 0) {
    ReturnMessage(run, 15);
    return;
  }
  PostUserUpdate(run, 1);
  TransitHeader header;
  header.Origin = run.Local;
  header.Destination = run.GroupHeader.Destination;
  header.HeaderKind = kKindScheduledInvasion;
  header.Text1 = TrimRight(run.User.UserName);
  header.Text2 = TrimRight(run.User.Handle);
  header.SenderGender = ' ';
  AppendGroupHeader(run, header);
  run.transit->buffer() = order;
  // A force below zero would add its size to the barracks when it left.
  if (DecodeInt32(order, 46) < 0) EncodeInt32(&run.transit->buffer(), 46, 0);
  AppendTransit(run);
}

void DefenceDeployment(VnetinRun& run) {
  run.CurrentModule = "DefenceDeployment";
  const std::string& order = run.packet->buffer();
  // Shares beyond 0..100 would deploy negative soldiers or more than there
  // are: they are kept within the range.
  const int16_t castle = Percent(DecodeInt16(order, 6));
  const int16_t stores = Percent(DecodeInt16(order, 8));
  const int16_t land = Percent(DecodeInt16(order, 10));
  if (!CurrentUserIsAgent(run)) {
    ReturnMessage(run, 58);
    return;
  }
  PostUserUpdate(run, 1);
  run.User.DeployCastle = castle;
  run.User.DeployStores = stores;
  run.User.DeployLand = land;
  SaveGameUser(run);
  LetterValues v;
  v.value[0] = castle;
  v.value[1] = stores;
  v.value[2] = land;
  ReturnMessage(run, 59, v);
}

}  // namespace vardolin::vnetin
