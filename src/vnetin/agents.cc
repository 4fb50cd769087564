// What a player has his agents do: report on themselves, train, leave the
// realm, and send operatives into other players' castles.

#include <algorithm>
#include <cctype>
#include <cmath>

#include "data/coding.h"
#include "data/game_data.h"
#include "data/number_text.h"
#include "platform/checked.h"
#include "platform/clock.h"
#include "vnetin/agent_status_report.h"
#include "vnetin/castle_services.h"
#include "vnetin/returned_messages.h"
#include "vnetin/steps.h"

namespace vardolin::vnetin {
namespace {

constexpr int kPointsVersion = 214;
constexpr int kInvalidTypePauseSeconds = 5;
constexpr const char* kNotifying = "Notifying Remote User.";

// The version text of a development order as a number: its leading digits
// with a decimal point left out ("2.21" and "221" are both 221), 0 when it
// starts with none. Orders from versions below 2.14 train by one point.
int LeadingVersion(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  int value = 0;
  // The limit stops the loop before int can overflow: the value is at most 99999 before a step, so
  // at most 999999 after it.
  for (; i < text.size() && value < 100000; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (std::isdigit(c))
      value = value * 10 + (c - '0');
    else if (c != '.')
      break;
  }
  return value;
}

// Whether the order's agent is here; when not, says so on the screen and
// answers the owner with `code`.
bool AgentHere(VnetinRun& run, const char* screen_line, int16_t code) {
  if (HaveCurrentAgent(run)) return true;
  run.console.PrintLine(screen_line);
  run.console.PrintLine(kNotifying);
  ReturnMessage(run, code);
  return false;
}

}  // namespace

void AgentStatusRequest(VnetinRun& run) {
  run.CurrentModule = "AgentStatusRequest";
  if (!AgentHere(run, "Can't gen status report - the requested Agent is not on this realm.", 37))
    return;
  PostUserUpdate(run, 1);
  ReturnMessage(run, 39);
}

// The checks run in a fixed order and the first failure ends the order: agent present, enough
// gold, known type, attribute limit. Neither the charge nor the gain is applied until all have
// passed.
void AgentDevelopment(VnetinRun& run) {
  run.CurrentModule = "AgentDevelopment";
  const std::string& rec = run.packet->buffer();
  const int16_t type = DecodeInt16(rec, 6);
  // Points below 0 would pay the agent for untraining.
  int32_t points = std::max<int16_t>(DecodeInt16(rec, 8), 0);
  const int version = LeadingVersion(DecodeRawText(rec, 10, 4));
  if (!AgentHere(run, "Unable to Develop Agent - user Agent does not exist on this realm.", 37))
    return;
  PostUserUpdate(run, 1);
  RatifyGold(run);
  run.CurrentModule = "AgentDevelopment";
  UserRecord& u = run.User;
  if (version < kPointsVersion) points = 1;
  // Level 4 with 3 points costs 100 x 4 x 3 = 1200. The product is taken in 64 bits, since a large
  // level and a large points value together exceed 32.
  const int64_t cost = 100 * int64_t{u.Level} * points;
  if (u.GoldInVault < cost) {
    ReturnMessage(run, 48);
    return;
  }
  int16_t* attribute = nullptr;
  LetterValues v;
  switch (type) {
    case 1:
      attribute = &u.Strength;
      v.text_value2 = "Strength";
      break;
    case 2:
      attribute = &u.Agility;
      v.text_value2 = "Agility";
      break;
    case 3:
      attribute = &u.Intelligence;
      v.text_value2 = "Intelligence";
      break;
    default:
      Log(run, NowDateText(run) + " - " + NowTimeText(run) + " - Error : Invalid training type - " +
                   NumberAsPrinted(type) + "!!!!!");
      Log(run, "Agent development not processed. Please inform the author!");
      run.console.PrintLine("ERROR! Invalid training type : See VNET.LOG");
      run.keyboard.Pause(kInvalidTypePauseSeconds);
      return;
  }
  // An attribute may reach 10 per level. At level 4 the limit is 40: 38 + 2 is accepted, while 38
  // + 3 is refused whole rather than cut to fit.
  const int64_t trained = int64_t{*attribute} + points;
  if (trained > 10 * int64_t{u.Level}) {
    ReturnMessage(run, 72, v);
    return;
  }
  *attribute = CheckedCast<int16_t>(trained);
  // The gold test above keeps this at zero or more. Gain and charge are both set before the single
  // save, so they are stored together.
  u.GoldInVault = CheckedCast<int32_t>(u.GoldInVault - cost);
  SaveGameUser(run);
  ReturnMessage(run, 49, v);
}

void AgentDecommission(VnetinRun& run) {
  run.CurrentModule = "AgentDecommission";
  const int32_t check = DecodeInt32(run.packet->buffer(), 2);
  const TransitHeader& h = run.GroupHeader;
  const std::string owner = Trim(h.Text1);
  if (!HaveCurrentAgent(run)) {
    run.console.PrintLine("No Agent for " + h.Text1 + " on this Realm.");
    return;
  }
  // Rebuilds the check value the order must carry. Zone 1, net 2, node 3 and time 100 start it at
  // 1 x (2 + 3) + 100 = 105. Owner "7a42" then adds the digits at positions 0 and 2, 7 and 4,
  // giving 116. The owner is trimmed first because leading blanks would shift the positions.
  int64_t c = int64_t{h.Origin.zone} * (int64_t{h.Origin.net} + h.Origin.node) + h.Time;
  for (size_t i = 0; i < owner.size(); i += 2) {
    const unsigned char ch = static_cast<unsigned char>(owner[i]);
    if (std::isdigit(ch)) c += ch - '0';
  }
  if (c != check) {
    run.console.PrintLine("ERROR! Agent decommission checksum is invalid. The");
    run.console.PrintLine("Agent has NOT been removed for " + Trim(h.Text2) + ".");
    return;
  }
  const std::string line = "Decommissioning Agent for " + owner + ".";
  run.console.PrintLine(line);
  Log(run, line);
  Log(run, "Agent record flagged for deletion at Maintenance.");
  // Only the status is changed and saved here; the record itself stays in place.
  run.User.UserStatus = UserRecord::kStatusDeleted;
  SaveGameUser(run);
}

// Switches the current user twice: the agent is checked, the target is loaded and measured, and
// the agent is loaded again before the reply on the outcome. Code added here must know which of
// the two run.User holds at that point.
void CovertOperations(VnetinRun& run) {
  run.CurrentModule = "CovertOperations";
  const std::string& rec = run.packet->buffer();
  const std::string target_handle = Trim(DecodeRawText(rec, 6, 20));
  const int16_t operative_type = DecodeInt16(rec, 28);
  const std::string password = Trim(DecodeRawText(rec, 34, 10));
  if (!AgentHere(run, "Can't do Covert Ops - Agent does not exist on this realm.", 79)) return;
  PostUserUpdate(run, 1);
  run.CurrentModule = "CovertOperations";
  if (password != Trim(run.User.AgentPassword)) {
    LetterValues v;
    v.password = password;
    ReturnMessage(run, 38, v);
    run.UserRec = 0;
    return;
  }
  // FindUserByHandle moves UserRec to the target, so the agent's number is kept for back_to_agent
  // to reload.
  const int16_t agent = run.UserRec;
  // An operative this realm's game data does not hold cannot be sent.
  if (!IsGameItem<CovertRecord>(run, operative_type)) return;
  const CovertRecord op = GetGameRec<CovertRecord>(run, operative_type);
  const std::string operative = Trim(op.CovertName);
  auto back_to_agent = [&] {
    run.UserRec = agent;
    GetUserrec(run);
  };
  LetterValues v;
  v.operative = operative;
  v.text_value2 = target_handle;

  FindUserByHandle(run, target_handle);
  if (run.UserRec == 0) {
    // Half the price goes back when no such target exists; a price of 5 gives 2.5, rounded to 2.
    // The agent is loaded again before GoodsReturn, so the refund is made with him as the current
    // user.
    const int32_t refund = RoundToInt<int32_t>(op.CovertPrice / 2.0);
    v.value[4] = refund;
    back_to_agent();
    GoodsReturn(run, Goods::kGold, refund, ' ');
    ReturnMessage(run, 77, v);
    return;
  }
  const UserRecord target = run.User;
  int64_t monsters = 0;
  for (int room = 0; room < 9; ++room) monsters += target.RoomMonster[room];
  // Operative type 3 against monster levels summing to 20, 1000 soldiers and a level 5 target: 50
  // + 30 - 20 = 60, less 10 for the soldiers is 50, less 5 is 45. The draw below runs from 1 to
  // 100 and succeeds up to and including 45.
  double chance = 50.0 + 10.0 * operative_type - static_cast<double>(monsters);
  chance = std::nearbyint(chance - target.Soldiers / 100.0);
  chance -= target.Level;
  // Seeded from the clock here: unseeded, every run would make the same
  // first draw, and an operation's outcome could be foreseen.
  const DateTime now = run.clock.Now();
  run.random.Seed(now.hour * 3600 + now.minute * 60 + now.second);
  const double draw = std::nearbyint(1 + 99 * run.random.Next());

  if (draw > chance) {
    // Posted while the target is still the current user; back_to_agent must come after it and
    // before the reply with code 80.
    PostLocalLetter(
        run, "Castle Security",
        {std::string(target.Gender == 'F' ? "Lady " : "Lord ") + Trim(target.Handle) + ",^\x0E",
         "I am pleased to report that while on a routine patrol of the",
         "Castle grounds, a " + operative + " was discovered attempting entry",
         "to your Vault room. We have dealt with this vermin as normal,",
         "and his body now adorns the front wall in order to discourage",
         "other scum of his sort making similar efforts. As we captured",
         "him before he was able to obtain any material, I can assure",
         "you that your intelligence data remains safe from prying eyes.",
         "^\x0EReport Ends - Castle Security."});
    back_to_agent();
    ReturnMessage(run, 80, v);
    return;
  }
  const std::vector<std::string> report = AgentStatusReport(run, target);
  back_to_agent();
  // Bound after the reload, so it refers to the agent and not to the target.
  const UserRecord& a = run.User;
  v.report = {
      "^H^W^b*        I N T E L L I G E N C E   R E P O R T        *^L^W^k^\x0E",
      "^L^G^kHail, " + Trim(a.HomeName) + "^L^G^k!^\x0E",
      "Following is the data obtained by your " + operative + " during the",
      "successful infiltration of " + target_handle + "^L^G^k's Vault. Enclosed are",
      "copies of the records kept therein. It is ^H^RFOR YOUR EYES ONLY^L^G.",
      "^\x0ERegards, " + Trim(a.Handle) + "^L^G^k.",
      "^\x0E                *** ^H^WMessage Follows ^L^G***^\x15",
      "^H^WSpy Data Re :^Y " + target_handle + " ^Won^Y " + Trim(run.RealmName) + "^L^W^k.^\x0E",
  };
  // The report's first line, its title, is skipped because the heading above takes its place; the
  // other 16 follow.
  v.report.insert(v.report.end(), report.begin() + 1, report.end());
  ReturnMessage(run, 78, v);
}

}  // namespace vardolin::vnetin
