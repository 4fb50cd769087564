// Kind 1 groups: invasions held until their raid date, then launched from
// the agent's barracks, recorded in the MIT file and confirmed by letter.

#include <cstdio>
#include <string>
#include <vector>

#include "data/agent_mit.h"
#include "data/coding.h"
#include "data/index_record.h"
#include "data/message_base.h"
#include "data/node_index.h"
#include "data/number_text.h"
#include "data/user_record.h"
#include "platform/checked.h"
#include "transit/record_types.h"
#include "vnetout/steps.h"

namespace vardolin::vnetout {
namespace {

constexpr const char* kMonthNames[] = {"Jan", "Feb", "Mar", "Apr",
                                       "May", "Jun", "Jul", "Aug",
                                       "Sep", "Oct", "Nov", "Dec"};
constexpr int32_t kInvasionNumberRange = 200000;

// The order record in decoded form. The raid date is compared with run.today; second_order is
// passed on in the invasion record and kept in the MIT record as AttackMorale.
struct InvasionOrders {
  int32_t raid_date = 0;
  std::string target_name;
  int32_t soldiers = 0;
  int16_t objective = 0;
  int16_t second_order = 0;
};

// Reads fixed byte offsets and does not look at the record type, which the caller must have
// checked. The name is copied out, so the result outlives the buffer.
InvasionOrders DecodeOrders(std::string_view rec) {
  InvasionOrders o;
  o.raid_date = DecodeInt32(rec, 6);
  o.target_name = DecodeText(rec, 16, 20);
  o.soldiers = DecodeInt32(rec, 46);
  o.objective = DecodeInt16(rec, 50);
  o.second_order = DecodeInt16(rec, 52);
  return o;
}

// `FindUser`: the first user whose trimmed UserName is `name`; 0 if none.
int64_t FindUser(VnetoutRun& run, const std::string& name) {
  // The scan compares names with outer blanks trimmed but with case kept. Both ways out must
  // restore current_module, or a later failure would be reported under the wrong operation.
  run.current_module = "FindUser";
  for (int64_t n = 1; n <= run.users->Count(); ++n) {
    run.users->Read(n);
    if (Trim(DecodeText(run.users->buffer(), 0, 20)) == Trim(name)) {
      run.current_module = "SendInvasion";
      return n;
    }
  }
  run.Show("User not in user file! :( <" + name + ">");
  run.current_module = "SendInvasion";
  return 0;
}

// Sets current_module back to "SendInvasion", not to its earlier value, so it suits only callers
// working inside that operation.
UserRecord GetUserRec(VnetoutRun& run, int64_t n) {
  run.current_module = "GetUserRec";
  run.users->Read(n);
  UserRecord u = UserRecord::Decode(run.users->buffer());
  run.current_module = "SendInvasion";
  return u;
}

void SaveGameUser(VnetoutRun& run, int64_t n, const UserRecord& u) {
  run.current_module = "SaveGameUser";
  // The record is read first so that Encode works over its present bytes and not over those of
  // whichever user was read last.
  run.users->Read(n);
  u.Encode(&run.users->buffer());
  run.users->Write(n);
  run.current_module = "SendInvasion";
}

// Opens the file at the first launch. The number scan and the later append then share this one
// object and its buffer.
RecordFile& MitFile(VnetoutRun& run) {
  if (!run.mit) {
    run.mit = std::make_unique<RecordFile>(run.fs(), MitRecord::kFileName,
                                           MitRecord::kRecordSize);
  }
  return *run.mit;
}

// A number no open MIT record of the file and no other invasion of this run
// carries: a return must close its own record.
int32_t NewInvasionNumber(VnetoutRun& run) {
  // The file is scanned once per run; after that the set is kept current by the insert below.
  if (!run.invasion_numbers_loaded) {
    RecordFile& mit = MitFile(run);
    for (int64_t n = 1; n <= mit.Count(); ++n) {
      mit.Read(n);
      const MitRecord r = MitRecord::Decode(mit.buffer());
      // A closed record no longer waits for a return, so its number may be used again.
      if (r.ReturnedFlag != kMitClosed) run.invasion_numbers.insert(r.InvasionNumber);
    }
    run.invasion_numbers_loaded = true;
  }
  // Seeding on every call means that two launches at the same timer value draw the same sequence.
  // If the first took 50001, the second draws 50001 too, finds it in the set and draws on.
  run.random.Seed(TimerValue(run.Now()));
  int32_t number = 0;
  do {
    // A draw of 0.25 gives 1 + 50000 = 50001; draws from 0 up to but not including 1 give 1 to
    // 200000.
    number = 1 + static_cast<int32_t>(run.random.Next() * kInvasionNumberRange);
  } while (run.invasion_numbers.count(number) > 0);
  run.invasion_numbers.insert(number);
  return number;
}

// Posts to the local message base with sender user and realm 0, as the letter comes from the game
// and not from a player.
void WriteLetter(VnetoutRun& run, int64_t user_number,
                 std::vector<std::string> lines) {
  MessageBase base(*run.msg_headers, *run.msg_texts);
  NewMessage m;
  m.ToUser = CheckedCast<int16_t>(user_number);
  m.FromName = "Invasion Commander";
  m.FromUser = 0;
  m.FromRealm = 0;
  m.Lines = std::move(lines);
  m.Date = run.today;
  m.Time = ClockValue(run.Now());
  base.Post(m);
}

// Completes the letter's sentence about the objective, full stop included. A value outside the
// three cases adds no text and does not hold up the launch.
std::string ObjectiveText(int16_t objective) {
  switch (objective) {
    case kObjectiveWarehouses:
      return "the destruction of Warehouses and food stores.";
    case kObjectiveCrops:
      return "to burn crops.";
    case kObjectiveCastle:
      return "to pillage the Castle Vault.";
    default:
      return "";
  }
}

std::string DatedLine(const DateTime& t) {
  char day[8];
  std::snprintf(day, sizeof day, "%02d", t.day);
  // Months count from 1 and the table from 0: March, 3, gives (3 - 1) % 12 = 2, "Mar". The day is
  // padded to two digits.
  return std::string("(Dated ") + kMonthNames[(t.month - 1) % 12] + " " + day +
         " " + std::to_string(t.year) + " at " + TimeText(t) + ".)";
}

// Appends the group, takes the soldiers from the barracks, writes the letter and records the
// invasion, in that order. The caller must have checked the due date and the number of soldiers.
// `user` is a copy, because its soldier count is changed here before it is saved.
void Launch(VnetoutRun& run, int64_t user_number, UserRecord user,
            const InvasionOrders& o, const std::string& realm_name) {
  const NodeAddress target = run.group.target;
  TransitHeader h = NewGroupHeader(run, run.LocalAddress(), target);
  h.Text1 = user.UserName;
  h.Text2 = user.Handle;
  h.SenderGender = user.Gender;
  AppendHeader(run, h);

  // The same number goes into the transit record and the MIT record, which is how a returning
  // force is matched to its launch.
  const int32_t number = NewInvasionNumber(run);
  std::string& rec = run.transit->buffer();
  EncodeInt16(&rec, 0, kIncomingInvasion);
  EncodeInt32(&rec, 2, 0);
  EncodeInt16(&rec, 6, user.SoldierArmor);
  EncodeInt16(&rec, 8, user.SoldierWeapon);
  EncodeInt32(&rec, 10, o.soldiers);
  EncodeText(&rec, 14, 20, o.target_name);
  EncodeInt16(&rec, 34, o.objective);
  EncodeInt16(&rec, 36, o.second_order);
  EncodeInt32(&rec, 38, number);
  EncodeText(&rec, 42, 4, kVersion);
  run.transit->Append();

  // With 500 in the barracks and 200 ordered out, 300 are saved. Without this the same soldiers
  // could be sent again by the next order.
  user.Soldiers = CheckedSub<int32_t>(user.Soldiers, o.soldiers);
  SaveGameUser(run, user_number, user);

  WriteLetter(run, user_number,
              {user.Handle + ",", "",
               "As per your instructions, your force of" +
                   NumberText(o.soldiers) + " Mercenaries",
               "has left to Invade " + o.target_name + " on " + realm_name + ".",
               "The Primary Attack Objective is " + ObjectiveText(o.objective),
               "I hope to report back soon with news of a resounding victory!",
               "", "Regards, Invasion Force Commander.", DatedLine(run.Now())});

  RecordFile& mit = MitFile(run);
  MitRecord m;
  m.Owner = CheckedCast<int16_t>(user_number);
  m.OwnerHandle = user.Handle;
  m.TargetName = o.target_name;
  m.TargetZone = target.zone;
  m.TargetNet = target.net;
  m.TargetNode = target.node;
  m.Armor = user.SoldierArmor;
  m.Weapon = user.SoldierWeapon;
  m.Objective = o.objective;
  m.AttackMorale = o.second_order;
  m.DateSent = run.today;
  // While the record has this state, later runs count its number as taken.
  m.ReturnedFlag = kMitUnderWay;
  m.Soldiers = o.soldiers;
  m.InvasionNumber = number;
  m.Encode(&mit.buffer());
  mit.Append();
}

}  // namespace

// Handles a group of a header and one order record, and returns the position of the last record
// handled. run.group must already hold the decoded header, since the player's name and the target
// come from it. Its mark stays true on each path here except for a raid not yet due, so an aborted
// invasion is not tried again.
int64_t SendInvasion(VnetoutRun& run, int64_t position) {
  run.current_module = "SendInvasion";
  const int64_t at = position + 1;
  // A peer can pass a group of this kind through this realm: one without
  // its order record is dropped, not a stop of every later run.
  if (at > run.transit->Count())
    return DropMalformedGroup(run, "Err09 : Expected invasion record type 6, got EOF.", position);
  run.transit->Read(at);
  const int16_t type = DecodeInt16(run.transit->buffer(), 0);
  if (type != kInvasionOrders) {
    return DropMalformedGroup(run,
                              "Err10 : Expected invasion record type 6, got type " +
                                  NumberAsPrinted(type) + " on record " + NumberAsPrinted(at),
                              position);
  }
  // Decoded before anything else uses the transit buffer, which Launch fills with new records.
  const InvasionOrders o = DecodeOrders(run.transit->buffer());
  run.Show("Date of Raid is " + NumberAsPrinted(o.raid_date));
  run.Show("Testing against today : " + NumberAsPrinted(run.today));
  // A raid dated today or earlier goes ahead: with today at 100, dates 99 and 100 launch and 101
  // waits.
  if (o.raid_date > run.today) {
    run.ShowAndLog("Invasion date has not yet been reached. Bypassing.");
    // Leaves the group unprocessed, so that a later run tests the date again.
    run.group.mark = false;
    return at;
  }
  // The header's first text is the user name of the player who gave the order, as Launch also
  // writes it.
  const int64_t user_number = FindUser(run, run.group.text1);
  if (user_number == 0) {
    run.Log("");
    run.Log(
        "ERROR VNetOut-2 :Unexpected error. Couldn't find user on user file "
        "...");
    run.Log("                 Invasion by '" + run.group.text1 + "' aborted.");
    run.Log("");
    return at;
  }
  const UserRecord user = GetUserRec(run, user_number);
  const NodeAddress& t = run.group.target;
  const int16_t target_rec = FindNode(*run.index, t);
  if (target_rec == 0) {
    const DateTime now = run.Now();
    const std::string addr = NumberText(t.zone) + ":" + NumberText(t.net) +
                             "/" + NumberText(t.node);
    run.Log(DateText(now) + " : " + TimeText(now) +
            " - Error, desination node (" + addr + ") not in index file.");
    run.Log("Outbound Invasion from " + user.Handle + " has not been sent.");
    // The literal is split because E is a hex digit: joined, the escape would be read as \x07E and
    // swallow the first letter of ERROR.
    run.Show("\x07" "ERROR : Desination node (" + addr + ") not in index file.");
    run.Pause(5);
    return at;
  }
  run.index->Read(target_rec);
  const std::string realm_name =
      Trim(IndexRecord::Decode(run.index->buffer()).BbsName);
  // An order for exactly all the soldiers is allowed. A larger one is refused whole, not cut down,
  // and the player gets a letter while the barracks stay unchanged.
  if (o.soldiers > user.Soldiers) {
    WriteLetter(run, user_number,
                {Trim(user.Handle) + ",", "",
                 "By your order, you wanted a force of" +
                     NumberText(o.soldiers) + " Soldiers",
                 "to invade " + Trim(o.target_name) + " on " + realm_name +
                     " today.",
                 "",
                 "I regret we were unable to launch the invasion as there are "
                 "only",
                 Digits(user.Soldiers) +
                     " Soldiers occupying your Barracks at the moment.",
                 "", "Apologies, Invasion Force Commander."});
    return at;
  }
  Launch(run, user_number, user, o, realm_name);
  return at;
}

}  // namespace vardolin::vnetout
