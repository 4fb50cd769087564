// The returned-message letters. Lines are templates: "{name}" stands for a
// value of LetterValues (a number with its leading blank, or "{name!}"
// bare, without it) and "{14}" for the display control character 14.
// Letters whose lines depend on the values are built in code below.

#include "vnetin/letter_catalogue.h"

#include <algorithm>
#include <map>

#include "data/number_text.h"
#include "platform/checked.h"
#include "platform/error.h"

namespace vardolin::vnetin {
namespace {

constexpr const char* kAgentSender = "";  // the agent's handle
// Signs the letters that report a lost invasion: 16 and 17 from the table, and 74 by way of
// BuiltSender.
constexpr const char* kFootSoldier = "Foot Soldier";
// Signs 56 and 57 from the table, and 44 and 46 by way of BuiltSender.
constexpr const char* kInvasionCommander = "Invasion Commander";
// Signs only 47, sent when no defender is left standing before the castle.
constexpr const char* kForwardGuard = "Forward Guard";

// A letter whose wording is fixed apart from its placeholders. The pointers refer to string
// literals, which live as long as the program, so nothing here is owned or freed.
struct Template {
  // Has to be unique in the table, since ComposeLetter stops at the first match, and must not be
  // one that Build handles, because the table is searched first and would hide the built letter.
  int16_t code;
  const char* from;  // kNetManagerSender, kAgentSender or a fixed name
  // Each entry becomes one line of the letter. A missing comma between two literals would silently
  // join them into one line.
  std::vector<const char*> lines;
};

// The table is built on the first call and shared from then on. A number placeholder normally
// follows the word before it without a space, because the number brings its own blank; at the
// start of a line the bare form with \"!\" avoids an indent. Placeholder names are checked only
// when a line is rendered.
const std::vector<Template>& Templates() {
  static const std::vector<Template> kTemplates = {
      {1, kNetManagerSender,
       {"Sorry, but your attempt to fortify a castle on ",
        "{realm} was not successful.^{14}", "You do not own a Castle on that Vardol."}},
      {2, kAgentSender,
       {"{sender}! Bad News I'm afraid. We just didn't have a spare",
        "room on {realm} to put that level^W {monster_level!} ^Gmonster",
        "you sent over and ... well ... the others sort of ate it ...^{14}",
        "REALLY sorry about that ... Regards, Agent {agent}"}},
      {3, kAgentSender,
       {"{title} {sender},^{14}", "Hey! Thanks for the monster you sent to help guard the Castle!",
        "Fiesty little devil ain't he? :) As you wanted, I've placed it in",
        "room^W{room} ^Gand given it some raw meat to chew on, ready for",
        "some sucker who tries to raid me!:)^{14}", "Sincerely Yours, {agent}."}},
      {4, kNetManagerSender,
       {"Sorry, but your request for gold from a castle on ", "{realm} was not successful",
        "You do not own a Castle on that Vardol."}},
      {5, kAgentSender,
       {"Sorry, but your request for gold from your castle on ", "{realm} was not successful.",
        "An invalid password ({password}) was supplied to the remote realm."}},
      {6, kAgentSender,
       {"Forgive me, my {title}, but I am unable to comply with your request for",
        "{gold_requested}in funds! We're in debt up to our ears over here!^{14}",
        "Yours in Poverty, {agent}."}},
      {7, kAgentSender,
       {"I have your request for{gold_requested}gp in my hands but regret that,",
        "due to a lack of liquid assets, I am only able to send{gold_sent}gp",
        "to you at this time as it is all I have!", "Sincerely Yours, {agent}."}},
      {8, kAgentSender,
       {"{title} {sender},^{14} I forward to you with pleasure the",
        "{gold_requested!}gp you requested recently in your letter.",
        "If I can ever be of more assistance, please don't wait to ask!^{14}",
        "Eternally Yours, {agent}."}},
      {9, kAgentSender,
       {"Sorry, but Vardolin was unable to transfer gold to {agent}",
        "on {realm}. You do not have an Agent there!", "Your{gold}gp has been returned to you."}},
      {10, kAgentSender,
       {"Thank you VERY much for the{gold}gp, {sender}!",
        "I'll pay you back one day and more, I promise!", "Sincerely, (grovel, slurp ...), ^{14}",
        "{agent}"}},
      {11, kNetManagerSender,
       {"Sorry, but your attempt to create a Castle on {realm}",
        "failed. There's already a local user on there with the same",
        "real name as yourself. You cannot create an Agent there."}},
      {12, kNetManagerSender,
       {"Sorry, but your attempt to create a Castle on {realm}",
        "failed. Vardolin does not support more than 100 players on",
        "any one Realm & there are already 100 playing there."}},
      {14, kNetManagerSender,
       {"Sorry, but the invasion you ordered cannot be initiated from",
        "{realm}. You gave an invalid password of ", "({password}) to your Agent here. "}},
      {15, kNetManagerSender,
       {"Sorry, but you can't initiate an invasion from {realm}",
        "You do not own a remote castle here!!!"}},
      {16, kFootSoldier,
       {"{title} {sender}!^{14}",
        "With my remaining strength I send this missive. I am the last of your",
        "invading force to {realm}. I must inform you that the",
        "Soldiers of {agent} were too numerous for us!^{14}",
        "We killed{defenders_lost} of the vermin, but at the last were overcome.^{14}",
        "Farewell, {title}. The warrior's death is not too hard to bear ..."}},
      {17, kFootSoldier,
       {"{title} {sender}.^{14}", "I go to the Long Hall now and with my ebbing strength send you",
        "this last missive. Your invasion force gained the castle, but",
        "we were unprepared for the beasts that lurked within those walls", "on {realm}.^{14}",
        "Alas, such were the strength of the monsters in {agent}'s",
        "Castle, we could not win through to the Vault.^{14}", "Goodbye, my {title}."}},
      {18, kNetManagerSender,
       {"You attempted to forward a message through {realm}",
        "cannot be processed. You don't have an Agent here!"}},
      {19, kAgentSender,
       {"Sorry, but I cannot afford the weapon you asked me to buy!",
        "The {weapon} is valued at {weapon_price!}gp and",
        "I have only {vault_gold!}gp total at present!"}},
      {20, kAgentSender,
       {"Salutations, my {title},^{14}", "As requested, I have added the {weapon} as",
        "my weapon. Can I go kill someone now??? :-)^{14}", "Bloodthirstily Yours, {agent}"}},
      {21, kAgentSender,
       {"Sorry, but I cannot afford the armor you asked me to buy!",
        "The {armour} is valued at {armour_price!}gp and",
        "I have only {vault_gold!}gp total at present!"}},
      {27, kNetManagerSender,
       {"Sorry, but your Agent doesn't have a weapon to sell.",
        "Your orders to do so cannot be honored."}},
      {28, kAgentSender,
       {"{title} {sender},^{14}", "As per your request, I have sold my {weapon}.",
        "With the sale, I now have{vault_gold}in my vault.",
        "I confess I feel a little vulnerable now without my trusty {weapon},",
        "so if you could let me know soon what weapon you'd like me to",
        "purchase in it's place, I'd be most appreciative!^{14}", "Yours always, {agent}."}},
      {29, kAgentSender,
       {"{title} {sender},^{14}", "It is I,{agent}, {title}!",
        "I'm sorry, but I don't have any armor of the type you requested",
        "to sell! I am MORTIFIED by my inability to meet your needs!"}},
      {31, kAgentSender,
       {"I'm sorry, but I cannot meet your request to sell my soldiers'",
        "weapons, as they don't have any yet!"}},
      {32, kAgentSender,
       {"{title} {sender},^{14}", "Just letting you know that, as requested, I have sold all",
        "my Soldiers' weapons! I now have{vault_gold}gp in my Vault!"}},
      {33, kAgentSender,
       {"I'm sorry, but I cannot meet your request to sell my soldiers'",
        "armor, as they don't have any yet!"}},
      {34, kAgentSender,
       {"{title} {sender},^{14}", "Just letting you know that, as requested, I have sold all",
        "my Soldiers' armor! I now have{vault_gold}gp in my Vault!"}},
      {35, kAgentSender,
       {"{title} {sender},^{14}", "Many, many thanks! I received the{value1} barracks you sent",
        "today, bringing the total I have to{barracks}.^{14}",
        "If it's not too much to ask, could you perhaps send some Soldiers",
        "over soon to populate them? I'd very much appreciate it! I have",
        "{soldiers!} there at present, so I can fit in another{value1}",
        "without any trouble and it'd really help my defences!^{14}", "Best Regards, {agent}."}},
      {36, kAgentSender,
       {"{title} {sender}. It is with much pleasure that I",
        "am able to inform you that your Castle on {realm}",
        "has been completed to your specification. I'd like to thank you for",
        "the opportunity to prove myself as Agent on this Remote! I hope",
        "our relationship will be a long lasting and a PROFITABLE one!^{14}",
        "Eternally Yours, {agent}."}},
      {37, kNetManagerSender,
       {"Please Note!^{14}", "Your status request on {realm} can't be processed!",
        "You do not have a remote Castle on this realm!"}},
      {38, kNetManagerSender,
       {"Sorry, but the password ({password}) given for this", "Agent is not correct. Try Again!"}},
      {40, kAgentSender,
       {"{title} {sender},", "I'm sorry, but I couldn't afford the cost of equipping the{value4}",
        "soldiers you sent over to add to the defences here.^{14}",
        "When I told them I didn't have the gold to keep them they got REALLY",
        "peeved and deserted me. They're wandering around somewhere now, lost",
        "to us, I'm afraid ... ^{14}", "Regretfully Yours, {agent}."}},
      {42, kAgentSender,
       {"{title} {sender},^{14}", "I'm sorry, but you know the{value4} Soldiers you sent over?",
        "Well, I REALLY appreciated them, but I don't have the gold I need",
        "to build the barracks to hold them. That kinda miffed them and",
        "they left to find greener pastures ...^{14}", "Apologies, {agent}."}},
      {43, kAgentSender,
       {"Just thought I'd let you know ... the{value4} Soldiers",
        "you sent over I didn't have room for so I had to buy{value3}",
        "more barracks to hold them."}},
      {45, kAgentSender,
       {"{title} {sender},^{14}", "Sorry, but I cannot honor your request to forward a message for",
        "you in my name. You gave the password ({password}), which",
        "is not what we agreed on when you sent me to look after the",
        "Castle on this Realm! If you are a spy trying to subvert my ",
        "loyalties, then I hope you DIE, SCUM!!! I will NEVER betray my",
        "true master!!!^{14}{agent}."}},
      {47, kForwardGuard,
       {"My {title},^{14}", "   We stand at the gates of {agent}'s castle!",
        "Defending forces have been destroyed and rebellions quelled ...",
        "We will soon have the gates down. I will send another runner with ",
        "reports on further progress from within!"}},
      {48, kAgentSender,
       {"{title} {sender},^{14}", "I'd love to do the training as you ordered but I regret to report",
        "I am unable to do so due to insufficient funds. :-(^{14}", "{agent}."}},
      {49, kAgentSender,
       {"{title} {sender},^{14}", "I'm pleased to report my training has been completed as you",
        "requested.", "My Strength is now{strength}, Agility{agility} and Intelligence{intelligence}.",
        "^{14}Best Regards,^{14}{agent}."}},
      {50, kNetManagerSender,
       {"Sorry, but Vardolin was unable to transfer experience to ", "{realm}.",
        "You do not have an Agent on that Vardol.", "Your{value1}xp's have been returned to you."}},
      {51, kAgentSender,
       {"Thank you VERY much for the{xp}xp, {sender}!",
        "I'll put it to good use, I assure you, I promise!^{14}",
        "Sincerely, (suckup, grovel ...), {agent}."}},
      {52, kAgentSender,
       {"Please let me pass you my eternal gratitude for the{titles}", "land titles, {sender}!",
        "I'll have the peasants prepare and seed the ground immediately ",
        "to ensure a good spring harvest!",
        "^{14}As always, I remain your faithful servant, ^{14}", "{agent}."}},
      {53, kAgentSender,
       {"Sorry, but Vardolin was unable to transfer land titles to ", "{agent} on {realm}.",
        "You do not have an Agent on that Vardol.", "Your{titles} titles have been returned to you."}},
      {54, kAgentSender,
       {"Sorry, but Vardolin was unable to transfer food to ", "{agent} on {realm}.",
        "You do not have an Agent on that Vardol.",
        "Your{food_packs} food packs have been returned to you."}},
      {55, kAgentSender,
       {"Many thanks for the{food_packs} food packs, {sender}!", "^{14}Best Regards, {agent}."}},
      {56, kInvasionCommander,
       {"My {title}", "^{14}I am pleased to inform you our mission was a SUCCESS! ^{14}",
        "Our forces gained the stores belonging to{agent}",
        "and destroyed^W{value1}^G food packs!!!^W^{14}",
        "{soldiers_returned!} ^Gsoldiers have returned from the mission!"}},
      {57, kInvasionCommander,
       {"My {title}", "^{14}I am pleased to inform you our mission was a SUCCESS!^{14}",
        "Our forces sabotaged {agent}'s crops and equipment,",
        "reducing future food production to{value1}%!^{14}",
        "{soldiers_returned!} soldiers have returned from the mission!"}},
      {58, kNetManagerSender,
       {"Sorry, but your Deployment orders could not be accepted", "on {realm}.",
        "You do not own a Castle on that Vardol."}},
      {59, kAgentSender,
       {"My {title},^{14}", "As per your recent missive, I have ordered the redeployment",
        "of my forces.^{14}", "My defences are allocated{value1}% to the Castle Grounds,",
        "{value2!}% to stores, and{value3}% to Land and Production.^{14}",
        "{soldiers!} soldiers currently occupy our Barracks."}},
      {60, kNetManagerSender,
       {"Sorry, but your Soldier Food Ration orders destined for ",
        "{realm} could not be accepted.", "You do not own a Castle on this Vardol."}},
      {62, kAgentSender,
       {"{title} {sender},^{14}", "Thanks for the{value3} gp to boost Production.",
        "For your info, here are my current Production stats :",
        "We own{land_titles} land titles here and the land is producing at{production}%",
        "capacity. That means I'm producing{daily_production} food packs per day!",
        "I calculate production to be at{future_production}% in the near future.",
        "^{14}Faithfully Yours,^{14}", "{agent}."}},
      {63, kAgentSender,
       {"{title} {sender},^{14}", "Thanks for the{value3}gp to boost Land Production!",
        "There's just one TEENSY problem! I don't have any land",
        "to use it on! I'm returning your gold now, but hope you",
        "can spare some later for land so I can start food production!",
        "^{14}Stay cool, dude ...^{14}", "{agent}."}},
      {64, kNetManagerSender,
       {"Sorry, but your Production Increase orders destined for ",
        "{realm} could not be processed.", "You do not own a Castle on this Vardol.",
        "^{14}Your{value3}gp has been returned to you!"}},
      {65, kNetManagerSender,
       {"Sorry, but your Production Decrease orders destined for ",
        "{realm} could not be processed.", "You do not own a Castle on this Vardol."}},
      {67, kNetManagerSender,
       {"Sorry, but your Food Distribution orders destined for ",
        "{realm} could not be processed.", "You do not own a Castle on this Vardol.^{14}",
        "Your{value3}gp has been returned to you!"}},
      {68, kAgentSender,
       {"My {title},^{14}", "With profound regrets, I have to inform you that I cannot send ",
        "{value1!} food packs per day to {text_value} as requested.",
        "That realm is not known to us here! ^{14}", "Please let your Sysop know about this!^{14}",
        "Faithfully Yours,^{14}{agent}."}},
      {69, kAgentSender,
       {"My {title},^{14}", "As per your orders, we are now sending{food_per_day} food packs to",
        "{food_realm} each day.^{14}", "Always Yours,^{14}{agent}."}},
      {70, kNetManagerSender,
       {"Sorry, but your orders for Soldier outfitting on", "{realm} were not carried out.",
        "You do not own a Castle on that Vardol."}},
      {71, kAgentSender,
       {"Sorry, but your orders for Soldier outfitting on", "{realm} were not carried out.",
        "An invalid password ({password}) was supplied to the remote realm."}},
      {72, kAgentSender,
       {"{title} {sender},^{14}", "I'd love to do the training as you ordered but I regret to report",
        "I am not permitted to exceed my {text_value2} by more than",
        "ten times my level. :-(^{14}{agent}."}},
      {73, kAgentSender,
       {"{title} {sender}!^{14}", "Thank you VERY much for the{xp}xp, {sender}!",
        "With it, I'm happy to say, I've progressed to level{level}!!!",
        "^{14}Progressively Yours, {agent}."}},
      {75, kAgentSender,
       {"My {title},^{14}", "I thank you with all my heart for the experience you wanted to",
        "give me. I have already gained a level in the past 5 days though",
        "and I fear I am unable to take more until I can get used to the",
        "amazing abilities your generosity has already earned me in ",
        "additional levels. Please wait a short while longer, and I'm",
        "sure I'll be able to absorb more of your teachings then!^{14}",
        "Faithfully Yours,^{14}{agent}."}},
      {77, kAgentSender,
       {"My {title},^{14}", "Though I would very much like to, I am unable to undertake the ",
        "Covert Operations you requested against {text_value2}^L^G^k",
        "on this Realm. My spymasters have been unable to establish the",
        "whereabounts of that scum around here!^{14}",
        "I am returning the{value5}gp you sent for this Operation",
        "to you as I'm sure you would wish.^{14}", "Always Your Humble Servant,^{14}{agent}."}},
      {79, kNetManagerSender,
       {"Please Note!^{14}", "Your request for Undercover Ops on {realm} can't be",
        "processed! You do not have a remote Castle on this realm!"}},
      {80, kAgentSender,
       {"My {title},^{14}", "As requested, the {operative} you sent arrived here and started",
        "Covert Ops against {text_value2}^L^G^k on this Realm.^{14}",
        "I regret to inform you that as I was (surrepticiously) passing",
        "{text_value2}^L^G^k's Castle this morning, I spied your {operative} swinging",
        "from a gibbet near the front gate! (sob!). I think it likely that we",
        "will see no Intelligence data forthcoming from this Operative.^{14}",
        "I hope I can bring you better news in future ...^{14}", "{agent}."}},
      {81, kNetManagerSender,
       {"Sorry, but your attempt to create a Castle on {realm}",
        "failed. You (or someone with the same name as you) already",
        "has an Agent on this Realm. Check <B>rowse Agent in the ",
        "<A>gent menu to see if it is yours!"}},
  };
  return kTemplates;
}

// Letters built in code: their lines depend on the values.
const std::vector<int16_t> kBuiltCodes = {22, 23, 24, 25, 26, 30, 39, 41,
                                          44, 46, 61, 66, 74, 78};

// Placeholders replaced by text. Render searches these before the numbers, so a name present in
// both maps would always give the text. The entry \"14\" is a name like the others here, although
// it looks like a number.
std::map<std::string, std::string> TextTokens(const LetterValues& v) {
  return {{"sender", v.sender},         {"title", v.title},
          {"agent", v.agent},           {"realm", v.realm},
          {"password", v.password},     {"text_value", v.text_value},
          {"text_value2", v.text_value2}, {"weapon", v.weapon},
          {"armour", v.armour},         {"new_weapon", v.new_weapon},
          {"operative", v.operative},   {"food_realm", v.food_realm},
          {"14", "\x0E"}};
}

// Placeholders replaced by numbers. The names value1 to value5 count from one while the array
// counts from zero, so {value4} prints v.value[3]. All are widened to 64 bits, so that one map can
// hold fields of different widths.
std::map<std::string, int64_t> NumberTokens(const LetterValues& v) {
  // Several names read the user record and not a field of LetterValues: {vault_gold} is the
  // balance in the vault, whereas {gold} is the separate amount v.gold. Letters that use these
  // names need v.user filled in.
  const UserRecord& u = v.user;
  return {{"value1", v.value[0]},
          {"value2", v.value[1]},
          {"value3", v.value[2]},
          {"value4", v.value[3]},
          {"value5", v.value[4]},
          {"room", v.room},
          {"monster_level", v.monster_level},
          {"gold_requested", v.gold_requested},
          {"gold_sent", v.gold_sent},
          {"gold", v.gold},
          {"defenders_lost", v.defenders_lost},
          {"defending_soldiers", v.defending_soldiers},
          {"soldiers_returned", v.soldiers_returned},
          {"weapon_price", v.weapon_price},
          {"armour_price", v.armour_price},
          {"xp", v.xp},
          {"titles", v.titles},
          {"food_packs", v.food_packs},
          {"food_per_day", v.food_per_day},
          {"future_production", v.future_production},
          {"vault_gold", u.GoldInVault},
          {"soldiers", u.Soldiers},
          {"barracks", u.Barracks},
          {"strength", u.Strength},
          {"agility", u.Agility},
          {"intelligence", u.Intelligence},
          {"level", u.Level},
          {"land_titles", u.LandTitles},
          {"production", u.CurrProd},
          // Production percent x 3 packs x land titles; wide, so no stored
          // values can overflow it.
          {"daily_production", int64_t{u.CurrProd} * 3 * int64_t{u.LandTitles}}};
}

// Copies the line from left to right, replacing each placeholder as it is met. With a gold of 250,
// \"the{gold}gp\" becomes \"the 250gp\" and \"{gold!}gp\" becomes \"250gp\". A line without
// placeholders comes out unchanged.
std::string Render(const std::string& line, const LetterValues& v) {
  // Both maps are rebuilt for each line, so a line always shows the values passed with this call
  // and nothing is kept between letters.
  const auto texts = TextTokens(v);
  const auto numbers = NumberTokens(v);
  std::string out;
  size_t pos = 0;
  while (pos < line.size()) {
    size_t open = line.find('{', pos);
    // No further placeholder: the rest of the line is plain text and ends the loop.
    if (open == std::string::npos) {
      out.append(line, pos);
      break;
    }
    // Templates must close each brace they open, and since a brace always starts a placeholder,
    // neither brace can be used as ordinary text.
    size_t close = line.find('}', open);
    out.append(line, pos, open - pos);
    std::string name = line.substr(open + 1, close - open - 1);
    // The mark is part of the template syntax, not of the name, so it is cut off before the
    // lookup. On a text placeholder it is accepted and changes nothing.
    bool bare = !name.empty() && name.back() == '!';
    if (bare) name.pop_back();
    if (auto t = texts.find(name); t != texts.end()) {
      // The value goes straight to the output and is not scanned again, so braces inside a handle
      // or a password are printed as they are and cannot act as placeholders.
      out += t->second;
    } else if (auto n = numbers.find(name); n != numbers.end()) {
      // The leading blank is what separates the number from the word before it in most templates;
      // the bare form is for numbers that start a line or already follow a space.
      out += bare ? Digits(n->second) : NumberText(n->second);
    } else {
      // A misspelt name stops the letter with an error that quotes it. It shows only when that
      // very line is rendered, so a name used in one branch of Build goes unnoticed until the
      // values lead there.
      throw FatalError(kErrInternal, "letter placeholder {" + name + "}");
    }
    // Continues behind the closing brace, which is why two placeholders may stand side by side, as
    // in \"{14}{agent}\".
    pos = close + 1;
  }
  return out;
}

// Appends to what is already there, one line for each template and in the given order, which lets
// Build put a letter together from pieces. An empty template gives an empty line.
void Add(std::vector<std::string>* lines, const LetterValues& v,
         std::initializer_list<const char*> templates) {
  for (const char* t : templates) lines->push_back(Render(t, v));
}

// Code 23 (weapons) and 25 (armour): the standard issue not changed.
void IssueNotChanged(bool armour, const LetterValues& v, std::vector<std::string>* l) {
  Add(l, v, {"{title} {sender},^{14}", "Sorry, but I'm unable to comply with your request to change my"});
  // Here {text_value} is the present issue and {new_weapon} the one asked for; the latter also
  // carries the name of an armor type when `armour` is set.
  Add(l, v, {armour ? "soldiers' standard Armor issue from {text_value} to"
                    : "soldiers' standard issue weapons from {text_value} to",
             "{new_weapon}. I have only{vault_gold}gp in my vault",
             "at present. This is not enough to equip my{soldiers} Soldiers"});
  // value[0] is what selling the present issue would bring. At zero the sale is not mentioned, and
  // the empty second line keeps both endings at two lines.
  if (v.value[0] == 0) {
    Add(l, v, {armour ? "with the new Armor type." : "with the new weapon type.", ""});
  } else {
    Add(l, v, {armour ? "with the new Armor type, even WITH the{value1}gp I'd make"
                      : "with the new weapon type, even WITH the{value1}gp I'd make",
               armour ? "from the sale of the existing Armor I have issued!"
                      : "from the sale of the existing weapons I have issued!"});
  }
  // The closing is the same for weapons and armor and follows either ending.
  Add(l, v, {"^{14}I must say, I feel absolutely terrible about having to decline your",
             "direct order in this regard, but there is, unfortunately, little I",
             "can do about it at present.^{14}", "Regretfully Yours, {agent}"});
}

// Code 24 (weapons) and 26 (armour): the standard issue changed.
void IssueChanged(bool armour, const LetterValues& v, std::vector<std::string>* l) {
  Add(l, v, {"{title} {sender},^{14}"});
  // The opening ends in the middle of a sentence, at \"It is now\", so the next line has to begin
  // with the name of the new issue. Both branches of the following test do that.
  if (armour)
    Add(l, v, {"As requested, I have modified my soldiers' standard Armor issue.",
               "The standard issue was {text_value}. It is now "});
  else
    Add(l, v, {"As requested, I have modified my Soldiers' standard Weapons issue.",
               "My standard issue was {text_value}. It is now a"});
  // value[0] is the gold received for the old issue. With 300 the sentence about the sale is
  // added; with 0 the line ends after the name, as there was nothing to report.
  if (v.value[0] > 0)
    Add(l, v, {armour ? "{new_weapon}. The old armor fetched{value1}gp when sold.^{14}"
                      : "{new_weapon}. The old weapons fetched{value1}gp when sold.^{14}"});
  else
    Add(l, v, {"{new_weapon}.^{14}"});
  // The standard issue can change while the agent has no soldiers at all; the letter then says so
  // in place of claiming that 0 were outfitted.
  if (v.user.Soldiers > 0)
    Add(l, v, {armour ? "My{soldiers} Soldiers have been outfitted with the new armor."
                      : "My{soldiers} Soldiers have been outfitted with the new weapon."});
  else
    Add(l, v, {"Unfortunately, I don't have any Soldiers to equip at present!"});
  // The weapon and armor closings differ in their breaks and in the farewell, so each is written
  // out in full.
  if (armour)
    Add(l, v, {"^{14}For your information, I now have{vault_gold}gp in my vault.^{14}",
               "Best Regards, {agent}"});
  else
    Add(l, v, {"For your information, I now have{vault_gold}gp in my vault.^{14}",
               "Many Thanks, {agent}"});
}

// Adds the prepared lines as they are, without Render, so item names are not searched for
// placeholders. With an empty inventory the letter goes from its heading straight to the
// signature.
void Inventory(const LetterValues& v, std::vector<std::string>* l) {
  for (const std::string& line : v.inventory) l->push_back(line);
}

// Writes the letters whose lines depend on the values and returns false for a code it does not
// know. Its cases have to agree with kBuiltCodes: a code handled here but missing there could be
// composed, yet LetterCodes would not list it. It appends to `l`, which the caller has emptied.
bool Build(int16_t code, const LetterValues& v, std::vector<std::string>* l) {
  switch (code) {
    case 22:
      Add(l, v, {"Many thanks! I've paid for the {armour} you sent",
                 "and have {vault_gold!}gp left in the Vault!^{14}", "",
                 "My Weapon and Armor inventory now stands at :", ""});
      // The list goes between the heading and the signature, so it cannot be part of one Add call.
      Inventory(v, l);
      Add(l, v, {"", "^{14}Respectfully yours, {agent}."});
      return true;
    case 23:
    case 25:
      // The two codes share one text, and the flag turns the weapon wording into the armor
      // wording: 25 sets it, 23 does not.
      IssueNotChanged(code == 25, v, l);
      return true;
    case 24:
    case 26:
      // Paired like the codes above: 26 is the armor version and 24 the weapon version.
      IssueChanged(code == 26, v, l);
      return true;
    case 30:
      Add(l, v, {"{title} {sender},^{14}", "As per your request, I have sold my {armour}.",
                 "I now have{vault_gold}gp in my vault and carry :^{14}"});
      Inventory(v, l);
      Add(l, v, {"^{14}Respectfully yours, {agent}."});
      return true;
    // The text of both codes comes complete from the caller. It replaces the lines instead of
    // adding to them and is not rendered, so placeholders in a report would appear literally.
    case 39:
    case 78:
      *l = v.report;
      return true;
    case 41:
      Add(l, v, {"I'm happy to say, {title} {sender}, that the"});
      // value[3] is the number of soldiers sent and value[0] the number the agent could equip.
      // With 100 sent and 60 equipped the second text says that only 60 were kept; with 100 and
      // 100 the first one applies.
      if (v.value[0] >= v.value[3])
        Add(l, v, {"{value4!} Soldiers you sent over have been allocated",
                   "barracks and are ready to defend this Remote to the death!",
                   "^{14}Much Appreciated!^{14}{agent}."});
      else
        Add(l, v, {"{value4!} Soldiers you sent over have arrived. Unfortunately,",
                   "I could only afford to equip{value1} of them so I've outfitted",
                   "those{value1} and added them to my defence forces.^{14}",
                   "The rest have revolted (they were anyway :-)) and wandered off into",
                   "the Realms somewhere ...", "^{14}Many Thanks,^{14}{agent}."});
      return true;
    // The victory letter that Pillage sends. Gold and item are decided separately, so four
    // mixtures are possible, such as armour without gold or gold with nothing else.
    case 44:
      Add(l, v, {"It pleases me to report that our Invasion forces have met",
                 "with complete ^WSUCCESS^G!^{14}"});
      // value[1] is the loot from hand and vault together. A loot of 0 gives the apology instead
      // of a line about 0 gold pieces.
      if (v.value[1] > 0)
        Add(l, v, {"We have returned victorious with{value2} Gold pieces.",
                   "I took the liberty of placing it safetly in your Vault for you."});
      else
        Add(l, v, {"I'm sorry to say that there was no gold on either the body or",
                   "in the Vault."});
      // The values 1 and 2 are those of kItemClassWeapon and kItemClassArmour, which Pillage
      // passes on as the kind. Every other value, including its 0 for nothing found, gets the last
      // text. Pillage sets the item name only for the matching kind, so each branch has to use its
      // own placeholder.
      if (v.value[0] == 1)
        Add(l, v, {"^{14}We ransacked the Castle and found a {weapon}",
                   "which, I hope, meets with your satisfaction!"});
      else if (v.value[0] == 2)
        Add(l, v, {"^{14}While pillaging the Castle, we found a {armour} which,",
                   "I hope, meets with your satisfaction."});
      else
        Add(l, v, {"^{14}We searched high and low for more booty, but the scum had ",
                   "nothing worth taking."});
      Add(l, v, {"^{soldiers_returned!} Soldiers returned unscathed from the mission!"});
      return true;
    // Sent from the gates while some defenders are still standing; with none left, AssaultCastle
    // sends 47 from the table instead.
    case 46:
      Add(l, v, {"My {title},^{14}", "   I'm reporting to you from the doors of {agent}'s",
                 "castle! ^{14}"});
      // Any gender other than 'M' takes the second wording. The pronoun refers to the castle's
      // owner, whose record is in v.user, and not to the receiver of the letter.
      Add(l, v, {v.user.Gender == 'M'
                     ? "His force of{defending_soldiers} soldiers have been overwhelmed by our"
                     : "Her force of{defending_soldiers} soldiers have been overwhelmed by our",
                 "superior forces and we now have the ram at the gates. I will report",
                 "on further progress from within!"});
      return true;
    case 61:
      Add(l, v, {"Greetings, my {title}!^{14}",
                 "In compliance with your instructions, I have notified supply"});
      // value[0] is the daily ration for each soldier. 0 and 1 have wordings of their own, the
      // latter to keep the singular; a ration of 3 reads \"with 3 food packs daily\".
      if (v.value[0] == 0)
        Add(l, v, {"to provide NO food to our Soldiers until further notice."});
      else if (v.value[0] == 1)
        Add(l, v, {"to distribute one food pack to Soldiers daily."});
      else
        Add(l, v, {"to provision Soldiers with{value1} food packs daily."});
      // The values are not used in their order here: value[2] holds the stores and value[1] the
      // morale.
      Add(l, v, {"^{14}Just to let you know, we currently have{value3} food packs",
                 "in stores and Soldier morale is currently at{value2}%",
                 "^{14}Live long and Prosper!"});
      return true;
    case 66:
      Add(l, v, {"{title} {sender},^{14}",
                 "I have reduced Land Production by{value1}% and sent you the{value4}"});
      // value[2] is the gold asked for and value[3] the gold sent, which the line above has just
      // quoted without finishing its sentence; both branches therefore start with \"gold.\" With
      // 5000 asked and 3200 sent the agent explains the shortfall. An equal amount takes the other
      // branch, which tells the new production level.
      if (v.value[3] < v.value[2])
        Add(l, v, {"gold. I know you wanted{value3}gp back, but (sob) what I've",
                   "given has taken all my capital and I can't give any more!"});
      else
        Add(l, v, {"gold. I hope this is meets with your approval. As a result of the",
                   "capital drain, my land is now producing at{production}%"});
      // Added after either branch, since a lack of land does not depend on how much gold was sent.
      if (v.user.LandTitles == 0)
        Add(l, v, {"^{14}There's just one TEENSY problem! I don't have any land",
                   "at present! Please send me some Land Titles if you can spare some!"});
      Add(l, v, {"^{14}Regards, {agent}."});
      return true;
    // Sent when the owner wipes out the invaders in the vault. Only the line with the pronoun
    // varies; any gender other than 'F' gets \"he\".
    case 74:
      Add(l, v, {"{title} {sender},^{14}",
                 "I go to the Long Hall now and with my ebbing strength send you",
                 "this last missive. Your invasion force gained {agent}'s",
                 v.user.Gender == 'F' ? "Castle, but she was just too strong for us.^{14}"
                                      : "Castle, but he was just too strong for us.^{14}",
                 "Alas, my only regret is that I could not serve you longer!",
                 "^{14}Farewell, my {title}."});
      return true;
    // Reached for codes that have no letter, such as 13 and 76. Nothing has been added to `l` by
    // then, so the caller is left with an empty letter.
    default:
      return false;
  }
}

// Names the sender of a built letter, because Build supplies only the lines. A code not listed is
// signed by the agent, so a new letter from the battlefield needs a case of its own here.
const char* BuiltSender(int16_t code) {
  switch (code) {
    case 44:
    case 46:
      return kInvasionCommander;
    case 74:
      return kFootSoldier;
    default:
      return kAgentSender;
  }
}

}  // namespace

// Composes a letter from the table or, failing that, through Build. The lines are cleared first,
// so a Letter used before keeps none of its old text. When false is returned the lines are empty
// and the sender is untouched; callers should look at the result before using either.
bool ComposeLetter(int16_t code, const LetterValues& v, Letter* out) {
  out->lines.clear();
  const char* from = nullptr;
  for (const Template& t : Templates()) {
    if (t.code != code) continue;
    // Each line is rendered separately, so an unknown placeholder raises its error with the
    // earlier lines already in `out`.
    for (const char* line : t.lines) out->lines.push_back(Render(line, v));
    from = t.from;
    break;
  }
  // Null means that the table has no such code. It does not mean that the agent signs:
  // kAgentSender is a valid pointer, so agent letters from the table count as found.
  if (from == nullptr) {
    if (!Build(code, v, &out->lines)) return false;
    from = BuiltSender(code);
  }
  // The agent's name can be filled in only at this point, because the table is shared by all
  // letters while the agent differs from one call to the next.
  out->from = std::string(from).empty() ? v.agent : from;
  return true;
}

// Lists the codes that have a letter, from both sources and in ascending order. The list is made
// on the first call and then reused. That call must come after this file's globals are
// initialized, because kBuiltCodes is copied from one of them.
const std::vector<int16_t>& LetterCodes() {
  static const std::vector<int16_t> kCodes = [] {
    std::vector<int16_t> codes = kBuiltCodes;
    for (const Template& t : Templates()) codes.push_back(t.code);
    // The sort is needed because the built codes go in first, which would put 22 ahead of 1.
    std::sort(codes.begin(), codes.end());
    return codes;
  }();
  return kCodes;
}

}  // namespace vardolin::vnetin
