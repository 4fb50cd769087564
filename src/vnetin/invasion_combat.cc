// An invasion arriving at the defender's realm: the field battle, the raid
// on the stores or the crops or the assault on the castle, the letters to
// the defender, and the replies that bring the outcome to the realm the
// invasion came from.

#include <string>
#include <vector>

#include "data/coding.h"
#include "data/number_text.h"
#include "platform/checked.h"
#include "platform/clock.h"
#include "transit/record_types.h"
#include "vnetin/battle.h"
#include "vnetin/item_returns_record.h"
#include "vnetin/returned_messages.h"
#include "vnetin/steps.h"

namespace vardolin::vnetin {
namespace {

// The returns check value of an invasion's Item Returns: T / K1 + K2.
constexpr double kReturnsCheckK1 = 7.0;
// A sum of 700 gives 700 / 7 + 1997 = 2097; the quotient is rounded to a whole number before this
// constant is added.
constexpr int32_t kReturnsCheckK2 = 1997;
// At 42 characters it fits the 74-byte text field that MitReturn fills.
constexpr const char* kMitReturnText = "Life, the Universe and Everything? 42. :-)";

// What an arriving invasion record carries. The handle is the defender's, not the invader's, and
// the number goes back unchanged in both replies, where the sending realm matches it to its own
// MIT record.
struct Invasion {
  int16_t armor_item = 0;
  int16_t weapon_item = 0;
  int32_t soldiers = 0;
  std::string handle;
  int16_t target = 0;
  int16_t morale = 0;
  int32_t number = 0;
};

// The fields lie end to end from byte 6 to byte 41, so a changed width moves every offset after
// it.
Invasion DecodeInvasion(std::string_view rec) {
  Invasion i;
  i.armor_item = DecodeInt16(rec, 6);
  i.weapon_item = DecodeInt16(rec, 8);
  i.soldiers = DecodeInt32(rec, 10);
  i.handle = Trim(DecodeText(rec, 14, 20));
  i.target = DecodeInt16(rec, 34);
  i.morale = DecodeInt16(rec, 36);
  i.number = DecodeInt32(rec, 38);
  return i;
}

// Fights one invasion and is used for a single Run. It works directly on run_.User, so the
// defender has to be loaded before it is built. User changes stay in memory until Save.
class InvasionHandler {
 public:
  InvasionHandler(VnetinRun& run, const Invasion& in) : run_(run), in_(in) {}
  void Run();

 private:
  Console& screen() { return run_.console; }
  bool Lady() const { return run_.User.Gender == 'F'; }
  std::string Handle() const { return Trim(run_.User.Handle); }
  void ShowAndLog(const std::string& line) {
    screen().PrintLine(line);
    Log(run_, line);
  }
  void Pause() { run_.keyboard.Pause(5); }
  void Letter(const char* from, const std::vector<std::string>& lines) {
    PostLocalLetter(run_, from, lines);
    run_.CurrentModule = "IncomingInvasion";
  }
  // Overwrites soldiers_returned with the force's present strength, which letters 44, 56 and 57
  // quote, so force_ must be up to date before a call.
  void Message(int16_t code, LetterValues v = {}) {
    v.soldiers_returned = force_.soldiers;
    ReturnMessage(run_, code, v);
    run_.CurrentModule = "IncomingInvasion";
  }
  void Save() {
    SaveGameUser(run_);
    run_.CurrentModule = "IncomingInvasion";
  }

  void Announce();
  void DefendersWin(int32_t start, int32_t left);
  void RaidStores();
  void RaidCrops();
  void AssaultCastle(int32_t start, int32_t left);
  void Pillage(int32_t entered);
  void SoldiersReturn(ItemReturnsRecord r);
  void MitReturn();

  VnetinRun& run_;
  const Invasion in_;
  // The invaders as they stand now. Run fills in the equipment and damage before the battle and
  // the survivors after it.
  Force force_;
};

void InvasionHandler::Announce() {
  const std::string lord = Lady() ? "My Lady! My Lady!" : "My Lord! My Lord!";
  std::string heading;
  std::string news;
  switch (in_.target) {
    case kWarehouses:
      heading = "were headed for your Warehouses!!!";
      news = "Warehouses.";
      break;
    case kCrops:
      heading = "had flaming brands and were galloping toward your fields!";
      news = "Crops.";
      break;
    case kCastle:
      heading = "were charging up this road towards your Castle!!!";
      news = "Castle.";
      break;
    default:
      break;
  }
  Letter("Innocent bystanders",
         {lord, "", "While you were away, something dreadful happened! A whole bunch",
          "of these really mean looking men came flying in on horseback. They", heading, ""});
  run_.news->AppendLine("^H^R     ^BInvading forces from ^L^W" + run_.GroupHeader.Text2 +
                        "^H^B" + " on " + "^L^W" + run_.OrigRealmName);
  run_.news->AppendLine("     ^H^Battacked ^L^W" + Handle() + "'s " + news);
}

void InvasionHandler::Run() {
  Announce();
  UserRecord& u = run_.User;
  // Each side's chance sets its own weapon and morale against the other side's armor, so the two
  // calls take their arguments from opposite records.
  const int16_t attacker_chance = AttackerHitChance(in_.weapon_item, u.SoldierArmor, in_.morale);
  const int16_t defender_chance = DefenderHitChance(u.SoldierWeapon, in_.armor_item, u.Morale);
  const DateTime now = run_.clock.Now();
  // The seed is the second of the day: 13:05:09 gives 46800 + 300 + 9 = 47109. Invasions handled
  // within the same second get the same seed.
  run_.random.Seed(now.hour * 3600 + now.minute * 60 + now.second);
  force_.weapon_item = in_.weapon_item;
  force_.armor_item = in_.armor_item;
  force_.damage = SoldierDamage(*run_.game, in_.weapon_item);
  const int32_t defender_damage = SoldierDamage(*run_.game, u.SoldierWeapon);
  run_.CurrentModule = "IncomingInvasion";

  // The count depends on the target and need not equal u.Soldiers. Losses are measured from this
  // number and then taken off the full total.
  const int32_t defenders = DefendingSoldiers(u, in_.target);
  if (in_.target == kWarehouses)
    screen().PrintLine(NumberAsPrinted(defenders) + " Soldiers stand ready to defend " + Handle() +
                       "'s food stores!");
  else if (in_.target == kCrops)
    screen().PrintLine(NumberAsPrinted(defenders) + " Soldiers stand ready to defend " + Handle() +
                       "'s Production!");
  else if (in_.target == kCastle)
    screen().PrintLine("   " + NumberAsPrinted(defenders) + "Soldiers stand ready to defend " +
                       Handle() + "'s Castle!");

  const FieldResult field = FightField(screen(), run_.random, in_.soldiers, defenders,
                                       attacker_chance, defender_chance, force_.damage,
                                       defender_damage);
  // Has to precede the branches below, because raids, letters and returns all read the survivors
  // from here.
  force_.soldiers = field.attackers;
  // Tested before the target, so a battle that leaves nobody standing on either side counts as the
  // defender's win.
  if (field.attackers < 1) {
    DefendersWin(defenders, field.defenders);
  } else if (in_.target == kWarehouses) {
    RaidStores();
  } else if (in_.target == kCrops) {
    RaidCrops();
  } else if (in_.target == kCastle) {
    AssaultCastle(defenders, field.defenders);
  }
  // Comes last on every path. ItemReturns at the other end delivers nothing for an invasion no
  // longer under way, so goods and soldiers must be appended ahead of this closing record.
  MitReturn();
}

// No Item Returns are sent here, as no invader is left to come home; letter 16 alone tells the
// tale.
void InvasionHandler::DefendersWin(int32_t start, int32_t left) {
  UserRecord& u = run_.User;
  const int32_t lost = start - left;
  Letter("Battle Commander",
         {(Lady() ? "Lady " : "Lord ") + Handle() + ",", "",
          "I am pleased to report that while you were absent, my lookouts",
          "spotted a force of" + NumberText(in_.soldiers) + " soldiers coming over the hill.", "",
          lost == 0 ? "Our forces fought like demons and the invaders were routed with no"
                    : "The battle was hard but we prevailed, our damages being" + NumberText(lost),
          "lives lost of our forces. The invaders emblem was that belonging to",
          "from " + run_.GroupHeader.Text2 + " on " + run_.OrigRealmName + "."});
  screen().PrintLine("     Incoming Invasion force defeated!");
  screen().PrintLine(Handle() + " lost " + NumberText(lost) + " soldiers to the invading force!!!");
  LetterValues v;
  v.defenders_lost = lost;
  Message(16, v);
  // Subtracts the loss instead of storing `left`, which counts only those who took the field: of
  // 500 soldiers with 120 defending and 95 left, 25 are lost and 475 remain.
  u.Soldiers = CheckedSub<int32_t>(u.Soldiers, lost);
  Save();
}

void InvasionHandler::RaidStores() {
  UserRecord& u = run_.User;
  // The remainder, as the game always raided; never more than there is,
  // and never a negative amount from negative stores.
  const int32_t destroyed = std::max(0, std::min(force_.soldiers % 10, u.FoodStores));
  // A force of 347 destroys 7 packs, or 3 if only 3 are in store. The clamp above keeps this from
  // going below zero.
  u.FoodStores -= destroyed;
  Save();
  Letter("Stores Supervisor",
         {Lady() ? "My Lady," : "My Lord,", "", "Terrible news!!!", "",
          "Soldiers broke into our warehourses last night and destroyed",
          NumberText(destroyed) + " food stores! The invaders were from " + run_.OrigRealmName +
              ".",
          ""});
  // Empty booty: the record carries only the survivors, their equipment and their morale.
  SoldiersReturn({});
  screen().PrintLine("     Invading forces were victorious!!!" + NumberText(destroyed) +
                     " stores have been destroyed!!!");
  LetterValues v;
  v.value[0] = destroyed;
  Message(56, v);
}

void InvasionHandler::RaidCrops() {
  UserRecord& u = run_.User;
  // Floor of 5: a force of 730 takes 730 % 500 = 230, so 80 becomes 5, while a force of 12 leaves
  // 68.
  u.DestProd = static_cast<int16_t>(std::max<int32_t>(u.DestProd - force_.soldiers % 500, 5));
  // Floor of 20, with the remainder taken by 1000: a force of 1015 lowers 100 to 85, and a force
  // of 990 lowers it to 20.
  u.CurrProd = static_cast<int16_t>(std::max<int32_t>(u.CurrProd - force_.soldiers % 1000, 20));
  Save();
  Letter("Production Control",
         {Lady() ? "My Lady," : "My Lord,", "",
          "I regret to inform you that during the night our crops were ",
          "fired by forces from " + run_.OrigRealmName + ".", "",
          "Our crop production has suffered as a result!", ""});
  SoldiersReturn({});
  screen().PrintLine("        Invading forces were victorious!!! Production has suffered!!!");
  LetterValues v;
  // Read after the cut, since letter 57 tells the level production was reduced to.
  v.value[0] = u.CurrProd;
  Message(57, v);
}

// Takes the invaders through three stages: the gates, the rooms with their monsters, then the
// owner in the vault. A letter goes home from the gates before the outcome inside is known.
void InvasionHandler::AssaultCastle(int32_t start, int32_t left) {
  UserRecord& u = run_.User;
  if (left < 1) {
    Message(47);
  } else {
    LetterValues v;
    // Must be read before the subtraction below, so that letter 46 quotes the garrison's size from
    // before its defeat.
    v.defending_soldiers = u.Soldiers;
    Message(46, v);
  }
  // The whole defending force is written off, including any still counted in `left`.
  u.Soldiers = CheckedSub<int32_t>(u.Soldiers, start);
  screen().PrintLine("    Defending soldiers defeated. Entering the castle.");

  // Both callbacks capture this handler, so the object must not outlive the method. The clock is
  // read anew at each call, not fixed at the start.
  CastleFights fights(
      screen(), run_.random, [this] { return TimerValue(run_.clock.Now()); },
      [this](int64_t item) { return GetGameRec<MonsterRecord>(run_, item); });
  std::string killer;
  // The force fell in the rooms. The soldiers lost at the gates still have to be saved, and Run
  // goes on to close the invasion after this return.
  if (!fights.WalkRooms(u, force_, &killer)) {
    Message(17);
    Save();
    return;
  }
  screen().PrintLine("    Soldiers have penetrated Castle defences. Entering the castle Vault.");
  // Kept before the vault fight changes the force, because the servant's letter tells how many
  // broke in.
  const int32_t entered = force_.soldiers;
  switch (fights.FightOwner(u, force_)) {
    case CastleFights::OwnerResult::kInvadersWipedOut:
      screen().PrintLine("    " + Handle() + " spits on the bloody remains of his enemies ...");
      Message(74);
      Letter("Admiring Lackey",
             {Lady() ? "Oh, My Lady - you are WONDERFUL!" : "Oh, My Lord - you are WONDERFUL!", "",
              "Never have I seen such prowess with a weapon as when you",
              "destroyed the invading SCUM! Surely they won't be back!!", ""});
      break;
    case CastleFights::OwnerResult::kOwnerDefeated:
      Pillage(entered);
      break;
    case CastleFights::OwnerResult::kUndecided:
      // The round limit parted them: the survivors come home empty-handed
      // rather than vanish when the MIT return closes the invasion.
      SoldiersReturn({});
      break;
  }
  // Pillage does not save what it takes from the owner; it relies on this call.
  Save();
}

void InvasionHandler::Pillage(int32_t entered) {
  UserRecord& u = run_.User;
  screen().PrintLine("    Invading forces have triumphed!");
  u.HitPoints = 0;
  // Only positive amounts are taken: 200 in hand and -50 in the vault give a loot of 200 and leave
  // the -50 as it is.
  int32_t loot = 0;
  if (u.GoldInHand > 0) {
    loot = u.GoldInHand;
    u.GoldInHand = 0;
  }
  if (u.GoldInVault > 0) {
    loot = CheckedAdd<int32_t>(loot, u.GoldInVault);
    u.GoldInVault = 0;
  }
  screen().PrintLine("    " + NumberText(loot) + "gp pillaged from player vaults.");

  // The invaders carry off one item, the dearest. A kind of 0 means none was found, and `slot` is
  // valid only when the kind is armour.
  int16_t kind = 0;
  int16_t item = 0;
  int32_t best = 0;
  int slot = -1;
  if (u.WeaponItem > 0) {
    kind = kItemClassWeapon;
    item = u.WeaponItem;
    best = GetGameRec<WeaponRecord>(run_, item).WeaponPrice;
  }
  for (int i = 0; i < UserRecord::kArmorPositions; ++i) {
    if (u.ArmorItem[i] <= 0) continue;
    const int32_t price = GetGameRec<ArmorRecord>(run_, u.ArmorItem[i]).ArmorPrice;
    // A tie keeps the earlier find: a weapon at 500 beats armour at 500, and of two pieces at 900
    // the lower slot goes. A piece priced at 0 is never taken.
    if (price <= best) continue;
    kind = kItemClassArmour;
    item = u.ArmorItem[i];
    best = price;
    slot = i;
  }
  run_.CurrentModule = "IncomingInvasion";
  std::string item_name;
  LetterValues v;
  if (kind == kItemClassArmour) {
    // Item and rating are cleared together, because ReturnArmor compares new pieces with the
    // rating and a leftover one would make it sell them.
    u.ArmorItem[slot] = 0;
    u.ArmorRating[slot] = 0;
    item_name = Trim(GetGameRec<ArmorRecord>(run_, item).ArmorName);
    v.armour = item_name;
  } else {
    // The outer branch is also reached when nothing was found; then no name is looked up and the
    // weapon fields are merely zeroed.
    if (kind == kItemClassWeapon) {
      item_name = Trim(GetGameRec<WeaponRecord>(run_, item).WeaponName);
      v.weapon = item_name;
    }
    u.WeaponItem = 0;
    u.WeaponRating = 0;
    u.WeaponMinDamage = 0;
    u.WeaponMaxDamage = 0;
    u.WeaponSpare = 0;
  }
  run_.CurrentModule = "IncomingInvasion";

  ItemReturnsRecord r;
  r.Gold = loot;
  r.Item = item;
  r.ItemClass = kind;
  SoldiersReturn(r);
  Letter("Terrified Servant",
         {"To your dismay, you enter your Castle to find it in complete disarray ...", "",
          "A servant, seeing you storming in, crawls out from under a table ...", "",
          Handle() + "! " + Handle() + "! I'm so glad you're back!!",
          "A force of" + NumberText(entered) + " Soldiers from " + run_.GroupHeader.Text2 + " on " +
              run_.OrigRealmName,
          "bashed their way in and pillaged the Castle!",
          "It was terrible, and I have MORE bad news!!! (sob, sniff ...) I ",
          "saw them leaving and they were carrying your " +
              (kind == 0 ? std::string("Gold!!!") : item_name + "!!!"),
          "", "The servant crumples to the floor, sobbing uncontrollably ..."});
  // Letter 44 chooses its wording by these two: the kind selects the weapon, armour or nothing
  // passage, and the loot decides whether gold is mentioned.
  v.value[0] = kind;
  v.value[1] = loot;
  Message(44, v);
}

// `r` holds the booty; the soldiers and their equipment are the force's.
void InvasionHandler::SoldiersReturn(ItemReturnsRecord r) {
  screen().PrintLine("LEAVING &&&&&&&&&&&&& - attackmorale is " + NumberAsPrinted(in_.morale));
  // The header goes first because the check below is summed over what this call leaves in the
  // transit buffer; Encode then overwrites that same buffer.
  AppendGroupHeader(run_, ReplyHeader(run_));
  r.Check = RoundToInt<int32_t>(CSumIntermediate(run_.transit->buffer()) / kReturnsCheckK1) +
            kReturnsCheckK2;
  r.Soldiers = force_.soldiers;
  r.InvasionNumber = in_.number;
  r.SoldierWeapon = in_.weapon_item;
  r.SoldierArmor = in_.armor_item;
  r.Morale = in_.morale;
  r.Encode(&run_.transit->buffer());
  AppendTransit(run_);
  Pause();
}

// Closes the invasion's MIT record at the realm it came from.
void InvasionHandler::MitReturn() {
  TransitHeader header;
  SetReturnAddress(run_, &header);
  header.SenderGender = ' ';
  AppendGroupHeader(run_, header);
  // Copied out before the buffer is blanked for the MIT record, which repeats this value at the
  // same offset.
  const int32_t checksum = DecodeInt32(run_.transit->buffer(), 2);
  std::string& rec = run_.transit->buffer();
  rec.assign(kTransitRecordSize, ' ');
  EncodeInt16(&rec, 0, kReturningMitInfo);
  EncodeInt32(&rec, 2, checksum);
  EncodeInt32(&rec, 6, in_.number);
  EncodeText(&rec, 10, 74, kMitReturnText);
  AppendTransit(run_);
}

}  // namespace

void IncomingInvasion(VnetinRun& run) {
  run.CurrentModule = "IncomingInvasion";
  const Invasion in = DecodeInvasion(run.packet->buffer());
  run.console.PrintLine("COMING IN &&&&&&&&&&&&& - attackmorale is " + NumberAsPrinted(in.morale));
  run.keyboard.Pause(5);
  FindUserByHandle(run, in.handle);
  run.CurrentModule = "IncomingInvasion";
  // A record number of 0 means the defender is not on file. The invasion ends here, before a
  // letter, a news line or a reply is written.
  if (run.UserRec == 0) {
    const std::string line = "User " + in.handle + " not in user file ... invasion cancelled.";
    run.console.PrintLine(line);
    Log(run, line);
    return;
  }
  run.console.PrintLine("    Invasion force from " + run.OrigRealmName + " attacking " + in.handle +
                        ".");
  run.console.PrintLine("    Rousing the local Soldiers to repel the Invaders!");
  InvasionHandler(run, in).Run();
}

}  // namespace vardolin::vnetin
