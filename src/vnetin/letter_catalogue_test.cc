/*
 * Checks ComposeLetter against a table that gives, for a code, the sender, the number of lines and
 * the exact text of one line, control characters included. The letters are composed from one set
 * of sample values, which Values() builds anew for each row so that a row can alter its own copy
 * to reach another wording. The same table yields the code list LetterCodes() has to equal, so the
 * order of its rows matters. A last test compares four consecutive lines of one letter whose
 * wording depends on two values at once.
 */
#include "vnetin/letter_catalogue.h"

#include <gtest/gtest.h>

#include <functional>

namespace vardolin::vnetin {
namespace {

// Kept as a separate string and joined with + because a hex escape swallows all hex digits that
// follow it: written in one literal, "\x0EFor your" would start with the single character 0xEF
// instead of character 14 and an F.
const std::string E = "\x0E";  // the display control character 14
const char* kNet = kNetManagerSender;
// Has to match the agent field set in Values(), since the agent's letters are expected to carry
// that handle as their sender.
const char* kAgent = "Agent Al";

// Returns a fresh copy on each call, so a change made for one row can't leak into the next. The
// numbers and words here reappear literally in the expected lines of Rows(); altering one means
// altering those lines too.
LetterValues Values() {
  LetterValues v;
  v.sender = "Bea";
  // Independent of user.Gender below: the title belongs to the player addressed, the gender to the
  // user record. That is why code 75 opens with "My Lady" while code 46 speaks of "His force".
  v.title = "Lady";
  v.agent = "Agent Al";
  v.realm = "Alpha Realm";
  v.password = "pw";
  // The two text values are general slots that different letters use for different things, so some
  // expected lines read oddly on purpose. "Old Axe" is the standard issue in code 26 but the
  // receiver of food packs in code 68; "Zed" names a castle's owner in code 80 and a limit in code
  // 72.
  v.text_value = "Old Axe";
  v.text_value2 = "Zed";
  // Gives 11, 22, 33, 44 and 55, so an expected line shows which slot it draws on: 44 in code 40
  // is value[3]. In some letters value[0] also selects the wording. Code 44 reports no booty for
  // 0, the weapon for 1 and the armour for 2; code 61 has separate sentences for 0 and 1, and 11
  // gives its general one.
  for (int i = 0; i < 5; ++i) v.value[i] = 11 * (i + 1);
  v.room = 3;
  v.monster_level = 4;
  // Three different amounts keep the money letters apart: codes 6 and 8 quote the 500 requested,
  // code 7 the 200 sent, codes 9 and 10 the 300.
  v.gold_requested = 500;
  v.gold_sent = 200;
  v.gold = 300;
  v.defenders_lost = 12;
  v.defending_soldiers = 40;
  v.soldiers_returned = 9;
  v.weapon_price = 150;
  v.armour_price = 120;
  v.xp = 1000;
  v.titles = 5;
  v.food_packs = 60;
  v.food_per_day = 7;
  v.future_production = 80;
  v.weapon = "Sword";
  v.armour = "Helm";
  v.new_weapon = "Pike";
  v.operative = "Spy";
  v.food_realm = "Beta Realm";
  v.user.GoldInVault = 900;
  // Not zero, so that the letters take their ordinary wording. Code 24 changes its text when there
  // are no soldiers, and code 66 when LandTitles is 0; the later rows set those zeros themselves.
  v.user.Soldiers = 25;
  v.user.Barracks = 3;
  v.user.Strength = 10;
  v.user.Agility = 11;
  v.user.Intelligence = 12;
  v.user.Level = 4;
  v.user.LandTitles = 6;
  v.user.CurrProd = 50;
  v.user.Gender = 'M';
  for (int i = 1; i <= 5; ++i) v.inventory.push_back("inv" + std::to_string(i));
  // The sizes follow the 5 and 17 lines LetterValues prescribes, and the expected totals include
  // them: code 39 has 17 lines, with r17 at index 16.
  for (int i = 1; i <= 17; ++i) v.report.push_back("r" + std::to_string(i));
  return v;
}

struct Row {
  int16_t code;
  const char* from;
  // Total after the row's change is applied, which can differ from the plain letter: code 41 has 7
  // lines when value[0] is 11, but 4 when it is 44.
  size_t lines;
  // Counted from 0, and must stay below lines, because the test uses it as a subscript once the
  // total has matched.
  size_t index;  // of the line checked
  std::string line;
  // Adjusts the sample values before composing. Rows that leave it out get an empty function,
  // which the test skips.
  std::function<void(LetterValues*)> change = nullptr;
};

// One row per letter with the values above; further rows for the letters
// whose lines depend on the values.
const std::vector<Row>& Rows() {
  // Built on the first call and then shared by the tests. The first row of each code must stand in
  // ascending order; the further rows for codes already listed follow after 81. A code first added
  // among those would be missing from the list the second test derives.
  static const std::vector<Row> kRows = {
      {1, kNet, 3, 1, "Alpha Realm was not successful.^" + E},
      {2, kAgent, 4, 1, "room on Alpha Realm to put that level^W 4 ^Gmonster"},
      {3, kAgent, 6, 3, "room^W 3 ^Gand given it some raw meat to chew on, ready for"},
      {4, kNet, 3, 1, "Alpha Realm was not successful"},
      {5, kAgent, 3, 2, "An invalid password (pw) was supplied to the remote realm."},
      {6, kAgent, 3, 1, " 500in funds! We're in debt up to our ears over here!^" + E},
      {7, kAgent, 4, 1, "due to a lack of liquid assets, I am only able to send 200gp"},
      {8, kAgent, 4, 1, "500gp you requested recently in your letter."},
      {9, kAgent, 3, 2, "Your 300gp has been returned to you."},
      {10, kAgent, 4, 0, "Thank you VERY much for the 300gp, Bea!"},
      {11, kNet, 3, 0, "Sorry, but your attempt to create a Castle on Alpha Realm"},
      {12, kNet, 3, 2, "any one Realm & there are already 100 playing there."},
      {14, kNet, 3, 2, "(pw) to your Agent here. "},
      {15, kNet, 2, 1, "You do not own a remote castle here!!!"},
      {16, "Foot Soldier", 6, 4, "We killed 12 of the vermin, but at the last were overcome.^" + E},
      {17, "Foot Soldier", 8, 5, "Alas, such were the strength of the monsters in Agent Al's"},
      {18, kNet, 2, 0, "You attempted to forward a message through Alpha Realm"},
      {19, kAgent, 3, 1, "The Sword is valued at 150gp and"},
      {20, kAgent, 4, 1, "As requested, I have added the Sword as"},
      {21, kAgent, 3, 1, "The Helm is valued at 120gp and"},
      {22, kAgent, 12, 1, "and have 900gp left in the Vault!^" + E},
      {23, kAgent, 11, 5, "with the new weapon type, even WITH the 11gp I'd make"},
      {24, kAgent, 7, 3, "Pike. The old weapons fetched 11gp when sold.^" + E},
      {25, kAgent, 11, 2, "soldiers' standard Armor issue from Old Axe to"},
      {26, kAgent, 7, 2, "The standard issue was Old Axe. It is now "},
      {27, kNet, 2, 1, "Your orders to do so cannot be honored."},
      {28, kAgent, 7, 2, "With the sale, I now have 900in my vault."},
      {29, kAgent, 4, 1, "It is I,Agent Al, Lady!"},
      {30, kAgent, 9, 2, "I now have 900gp in my vault and carry :^" + E},
      {31, kAgent, 2, 1, "weapons, as they don't have any yet!"},
      {32, kAgent, 3, 2, "my Soldiers' weapons! I now have 900gp in my Vault!"},
      {33, kAgent, 2, 1, "armor, as they don't have any yet!"},
      {34, kAgent, 3, 2, "my Soldiers' armor! I now have 900gp in my Vault!"},
      {35, kAgent, 8, 5, "25 there at present, so I can fit in another 11"},
      {36, kAgent, 6, 1, "am able to inform you that your Castle on Alpha Realm"},
      {37, kNet, 3, 1, "Your status request on Alpha Realm can't be processed!"},
      {38, kNet, 2, 0, "Sorry, but the password (pw) given for this"},
      {39, kAgent, 17, 16, "r17"},
      {40, kAgent, 7, 1, "I'm sorry, but I couldn't afford the cost of equipping the 44"},
      {41, kAgent, 7, 2, "I could only afford to equip 11 of them so I've outfitted"},
      {42, kAgent, 6, 1, "I'm sorry, but you know the 44 Soldiers you sent over?"},
      {43, kAgent, 3, 1, "you sent over I didn't have room for so I had to buy 33"},
      {44, "Invasion Commander", 7, 2, "We have returned victorious with 22 Gold pieces."},
      {45, kAgent, 7, 2, "you in my name. You gave the password (pw), which"},
      {46, "Invasion Commander", 6, 3, "His force of 40 soldiers have been overwhelmed by our"},
      {47, "Forward Guard", 5, 1, "   We stand at the gates of Agent Al's castle!"},
      {48, kAgent, 4, 3, "Agent Al."},
      {49, kAgent, 5, 3, "My Strength is now 10, Agility 11 and Intelligence 12."},
      {50, kNet, 4, 3, "Your 11xp's have been returned to you."},
      {51, kAgent, 3, 0, "Thank you VERY much for the 1000xp, Bea!"},
      {52, kAgent, 6, 0, "Please let me pass you my eternal gratitude for the 5"},
      {53, kAgent, 4, 1, "Agent Al on Alpha Realm."},
      {54, kAgent, 4, 3, "Your 60 food packs have been returned to you."},
      {55, kAgent, 2, 0, "Many thanks for the 60 food packs, Bea!"},
      {56, "Invasion Commander", 5, 3, "and destroyed^W 11^G food packs!!!^W^" + E},
      {57, "Invasion Commander", 5, 4, "9 soldiers have returned from the mission!"},
      {58, kNet, 3, 1, "on Alpha Realm."},
      {59, kAgent, 6, 4, "22% to stores, and 33% to Land and Production.^" + E},
      {60, kNet, 3, 1, "Alpha Realm could not be accepted."},
      {61, kAgent, 6, 2, "to provision Soldiers with 11 food packs daily."},
      {62, kAgent, 8, 4, "capacity. That means I'm producing 900 food packs per day!"},
      {63, kAgent, 7, 1, "Thanks for the 33gp to boost Land Production!"},
      {64, kNet, 4, 3, "^" + E + "Your 33gp has been returned to you!"},
      {65, kNet, 3, 1, "Alpha Realm could not be processed."},
      {66, kAgent, 5, 2, "gold. I hope this is meets with your approval. As a result of the"},
      {67, kNet, 4, 3, "Your 33gp has been returned to you!"},
      {68, kAgent, 6, 2, "11 food packs per day to Old Axe as requested."},
      {69, kAgent, 4, 1, "As per your orders, we are now sending 7 food packs to"},
      {70, kNet, 3, 1, "Alpha Realm were not carried out."},
      {71, kAgent, 3, 2, "An invalid password (pw) was supplied to the remote realm."},
      {72, kAgent, 4, 2, "I am not permitted to exceed my Zed by more than"},
      {73, kAgent, 4, 2, "With it, I'm happy to say, I've progressed to level 4!!!"},
      {74, "Foot Soldier", 6, 3, "Castle, but he was just too strong for us.^" + E},
      {75, kAgent, 8, 0, "My Lady,^" + E},
      {77, kAgent, 8, 5, "I am returning the 55gp you sent for this Operation"},
      {78, kAgent, 17, 0, "r1"},
      {79, kNet, 3, 1, "Your request for Undercover Ops on Alpha Realm can't be"},
      {80, kAgent, 9, 4, "Zed^L^G^k's Castle this morning, I spied your Spy swinging"},
      {81, kNet, 4, 2, "has an Agent on this Realm. Check <B>rowse Agent in the "},
      // Letters that change with their values.
      {3, kAgent, 6, 0, "Lady Bea,^" + E},
      {22, kAgent, 12, 5, "inv1"},
      {22, kAgent, 12, 11, "^" + E + "Respectfully yours, Agent Al."},
      {23, kAgent, 11, 6, "", [](LetterValues* v) { v->value[0] = 0; }},
      {24, kAgent, 7, 4, "Unfortunately, I don't have any Soldiers to equip at present!",
       [](LetterValues* v) { v->user.Soldiers = 0; }},
      {24, kAgent, 7, 3, "Pike.^" + E, [](LetterValues* v) { v->value[0] = 0; }},
      {26, kAgent, 7, 5, "^" + E + "For your information, I now have 900gp in my vault.^" + E},
      {41, kAgent, 4, 1, "44 Soldiers you sent over have been allocated",
       [](LetterValues* v) { v->value[0] = 44; }},
      {44, "Invasion Commander", 7, 3, "in the Vault.", [](LetterValues* v) { v->value[1] = 0; }},
      {44, "Invasion Commander", 7, 4,
       "^" + E + "We searched high and low for more booty, but the scum had ",
       [](LetterValues* v) { v->value[0] = 0; }},
      {44, "Invasion Commander", 7, 4, "^" + E + "We ransacked the Castle and found a Sword",
       [](LetterValues* v) { v->value[0] = 1; }},
      {44, "Invasion Commander", 7, 4, "^" + E + "While pillaging the Castle, we found a Helm which,",
       [](LetterValues* v) { v->value[0] = 2; }},
      {44, "Invasion Commander", 7, 6, "^9 Soldiers returned unscathed from the mission!"},
      {46, "Invasion Commander", 6, 3, "Her force of 40 soldiers have been overwhelmed by our",
       [](LetterValues* v) { v->user.Gender = 'F'; }},
      {61, kAgent, 6, 2, "to provide NO food to our Soldiers until further notice.",
       [](LetterValues* v) { v->value[0] = 0; }},
      {61, kAgent, 6, 2, "to distribute one food pack to Soldiers daily.",
       [](LetterValues* v) { v->value[0] = 1; }},
      {66, kAgent, 7, 2, "gold. I know you wanted 33gp back, but (sob) what I've",
       [](LetterValues* v) {
         // Lowers value[3] from 44 to below value[2], which is 33. The letter then regrets not
         // returning the 33gp wanted, instead of hoping for approval.
         v->value[3] = 10;
         // Accounts for the 7 lines in place of 5; the next row gets the same total from this
         // change alone.
         v->user.LandTitles = 0;
       }},
      {66, kAgent, 7, 5, "at present! Please send me some Land Titles if you can spare some!",
       [](LetterValues* v) { v->user.LandTitles = 0; }},
      {74, "Foot Soldier", 6, 3, "Castle, but she was just too strong for us.^" + E,
       [](LetterValues* v) { v->user.Gender = 'F'; }},
  };
  return kRows;
}

TEST(LetterCatalogue, EveryLetterHasItsSenderLinesAndTexts) {
  for (const Row& row : Rows()) {
    // Adds the code and line index to a failure message, as all rows share the same assertions.
    SCOPED_TRACE(::testing::Message() << "code " << row.code << " line " << row.index);
    LetterValues v = Values();
    if (row.change) row.change(&v);
    Letter letter;
    ASSERT_TRUE(ComposeLetter(row.code, v, &letter));
    EXPECT_EQ(letter.from, row.from);
    // Must be an ASSERT: a wrong total ends the test before the subscript below could run past the
    // lines.
    ASSERT_EQ(letter.lines.size(), row.lines);
    EXPECT_EQ(letter.lines[row.index], row.line);
  }
}

TEST(LetterCatalogue, HoldsExactlyTheCataloguedCodes) {
  std::vector<int16_t> codes;
  // Takes a code only if it is greater than the last one taken. The further rows, with codes from
  // 3 to 74, come after 81 and so add no duplicates.
  for (const Row& row : Rows())
    if (codes.empty() || codes.back() < row.code) codes.push_back(row.code);
  EXPECT_EQ(LetterCodes(), codes);
  Letter letter;
  // 13 and 76 are gaps inside the catalogue, 0 and 82 lie just outside its ends, and -1 covers the
  // negative codes the signed type allows.
  for (int16_t unknown : {0, 13, 76, 82, -1}) EXPECT_FALSE(ComposeLetter(unknown, Values(), &letter));
}

// The table zeroes value[0] and value[1] in separate rows and looks at one line each. Here both
// are 0 together, and the two sentences, each broken over two lines, are compared whole.
TEST(LetterCatalogue, LetterWithoutGoldOrBootyReadsAsQuoted) {
  LetterValues v = Values();
  v.value[0] = 0;
  v.value[1] = 0;
  Letter letter;
  ASSERT_TRUE(ComposeLetter(44, v, &letter));
  // The end is exclusive, so this takes indexes 2 to 5: two lines about the gold, then two about
  // the booty.
  EXPECT_EQ(std::vector<std::string>(letter.lines.begin() + 2, letter.lines.begin() + 6),
            (std::vector<std::string>{
                "I'm sorry to say that there was no gold on either the body or", "in the Vault.",
                "^" + E + "We searched high and low for more booty, but the scum had ",
                "nothing worth taking."}));
}

}  // namespace
}  // namespace vardolin::vnetin
