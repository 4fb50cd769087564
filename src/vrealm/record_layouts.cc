/*
 * Describes the fixed-size realm records as constant tables of field name, offset, width and kind,
 * so that generic code can show or set a field by its name. Layout functions join a table to its
 * record size. For plain record files, KindOfFile turns a file name into a kind and LayoutOf turns
 * that into a layout; game records go through GameLayoutForRecord, because their layout depends on
 * the record number. ApplyFieldSettings works on the fields of whichever layout the caller chose
 * and changes the record bytes in place.
 */
#include "vrealm/record_layouts.h"

#include "data/coding.h"
#include "platform/cp437.h"
#include "platform/file_system.h"
#include "vrealm/args.h"

namespace vardolin::vrealm {
namespace {

// Each row gives name, offset from the record start, width in bytes and kind; kInt16 goes with
// width 2, kInt32 with 4 and kChar with 1. Rows stand in offset order and must not overlap, but
// may leave gaps: CfgWord16 ends at 288 and RecordPath starts at 290, so bytes 288 and 289 have no
// name here. The filler brings the table to 411 + 89 = 500, the full record.
const PayloadField kConfigFields[] = {
    {"CfgText1", 0, 30, FieldKind::kText, ""},
    {"DataPath", 30, 30, FieldKind::kText, ""},
    {"AscPath", 60, 30, FieldKind::kText, ""},
    {"AnsPath", 90, 30, FieldKind::kText, ""},
    {"LocalZone", 120, 2, FieldKind::kInt16, ""},
    {"LocalNet", 122, 2, FieldKind::kInt16, ""},
    {"LocalNode", 124, 2, FieldKind::kInt16, ""},
    {"NetmailPath", 126, 30, FieldKind::kText, ""},
    {"InboundPath", 156, 30, FieldKind::kText, ""},
    {"OutboundPath", 186, 30, FieldKind::kText, ""},
    {"UserRetentionDays", 216, 2, FieldKind::kInt16, ""},
    {"LastMaintDate", 218, 4, FieldKind::kInt32, ""},
    {"RealmName", 222, 30, FieldKind::kText, ""},
    {"CfgText14", 252, 30, FieldKind::kText, ""},
    {"CfgLong15", 282, 4, FieldKind::kInt32, ""},
    {"CfgWord16", 286, 2, FieldKind::kInt16, ""},
    {"RecordPath", 290, 30, FieldKind::kText, ""},
    {"WorkPath", 320, 30, FieldKind::kText, ""},
    {"NetId", 350, 2, FieldKind::kText, ""},
    {"PollFrequency", 352, 2, FieldKind::kInt16, ""},
    {"CfgText21", 354, 30, FieldKind::kText, ""},
    {"Version", 384, 5, FieldKind::kText, ""},
    {"SelfCorrectDays", 389, 2, FieldKind::kInt16, ""},
    {"MaintRunning", 391, 2, FieldKind::kInt16, ""},
    {"ResetDate", 393, 4, FieldKind::kInt32, ""},
    {"CfgLong26", 397, 4, FieldKind::kInt32, ""},
    {"CfgWord27", 401, 2, FieldKind::kInt16, ""},
    {"PrevResetDate", 403, 4, FieldKind::kInt32, ""},
    {"LogKeepDays", 407, 2, FieldKind::kInt16, ""},
    {"CfgFlag30", 409, 1, FieldKind::kChar, ""},
    {"CfgFlag31", 410, 1, FieldKind::kChar, ""},
    {"CfgFiller", 411, 89, FieldKind::kText, ""},
};
// Fields are packed without alignment, so after the single byte at 128 many numbers sit at odd
// offsets. Repeated fields are numbered from 1 while the codec's arrays count from 0: ArmorRating7
// is ArmorRating[6]. The armour pairs are four bytes apart, which puts rating 7 at 90 + 6 * 4 =
// 114. Changing one width means moving every later offset, up to the filler that ends at 278 + 72
// = 350.
const PayloadField kUserFields[] = {
    {"UserName", 0, 20, FieldKind::kText, ""},
    {"Handle", 20, 20, FieldKind::kText, ""},
    {"RoomMonster1", 40, 2, FieldKind::kInt16, ""},
    {"RoomMonster2", 42, 2, FieldKind::kInt16, ""},
    {"RoomMonster3", 44, 2, FieldKind::kInt16, ""},
    {"RoomMonster4", 46, 2, FieldKind::kInt16, ""},
    {"RoomMonster5", 48, 2, FieldKind::kInt16, ""},
    {"RoomMonster6", 50, 2, FieldKind::kInt16, ""},
    {"RoomMonster7", 52, 2, FieldKind::kInt16, ""},
    {"RoomMonster8", 54, 2, FieldKind::kInt16, ""},
    {"RoomMonster9", 56, 2, FieldKind::kInt16, ""},
    {"RoomMonster10", 58, 2, FieldKind::kInt16, ""},
    {"GoldInHand", 60, 4, FieldKind::kInt32, ""},
    {"GoldInVault", 64, 4, FieldKind::kInt32, ""},
    {"MaxHitPoints", 68, 4, FieldKind::kInt32, ""},
    {"Strength", 72, 2, FieldKind::kInt16, ""},
    {"Intelligence", 74, 2, FieldKind::kInt16, ""},
    {"Agility", 76, 2, FieldKind::kInt16, ""},
    {"WeaponItem", 78, 2, FieldKind::kInt16, ""},
    {"WeaponRating", 80, 2, FieldKind::kInt16, ""},
    {"WeaponMinDamage", 82, 2, FieldKind::kInt16, ""},
    {"WeaponMaxDamage", 84, 2, FieldKind::kInt16, ""},
    {"WeaponSpare", 86, 2, FieldKind::kInt16, ""},
    {"ArmorItem1", 88, 2, FieldKind::kInt16, ""},
    {"ArmorRating1", 90, 2, FieldKind::kInt16, ""},
    {"ArmorItem2", 92, 2, FieldKind::kInt16, ""},
    {"ArmorRating2", 94, 2, FieldKind::kInt16, ""},
    {"ArmorItem3", 96, 2, FieldKind::kInt16, ""},
    {"ArmorRating3", 98, 2, FieldKind::kInt16, ""},
    {"ArmorItem4", 100, 2, FieldKind::kInt16, ""},
    {"ArmorRating4", 102, 2, FieldKind::kInt16, ""},
    {"ArmorItem5", 104, 2, FieldKind::kInt16, ""},
    {"ArmorRating5", 106, 2, FieldKind::kInt16, ""},
    {"ArmorItem6", 108, 2, FieldKind::kInt16, ""},
    {"ArmorRating6", 110, 2, FieldKind::kInt16, ""},
    {"ArmorItem7", 112, 2, FieldKind::kInt16, ""},
    {"ArmorRating7", 114, 2, FieldKind::kInt16, ""},
    {"Experience", 116, 4, FieldKind::kInt32, ""},
    {"Level", 120, 2, FieldKind::kInt16, ""},
    {"LastLogon", 122, 4, FieldKind::kInt32, ""},
    {"DailyZero126", 126, 2, FieldKind::kInt16, ""},
    {"Spare128", 128, 1, FieldKind::kChar, ""},
    {"DailyZero129", 129, 2, FieldKind::kInt16, ""},
    {"DailyZero131", 131, 2, FieldKind::kInt16, ""},
    {"GameWord133", 133, 2, FieldKind::kInt16, ""},
    {"GameWord135", 135, 2, FieldKind::kInt16, ""},
    {"GameWord137", 137, 2, FieldKind::kInt16, ""},
    {"LastReadMsg", 139, 2, FieldKind::kInt16, ""},
    {"GameWord141", 141, 2, FieldKind::kInt16, ""},
    {"DailyOne143", 143, 2, FieldKind::kInt16, ""},
    {"DailyOne145", 145, 2, FieldKind::kInt16, ""},
    {"GameWord147", 147, 2, FieldKind::kInt16, ""},
    {"AgentFlag", 149, 2, FieldKind::kInt16, ""},
    {"AgentPassword", 151, 10, FieldKind::kText, ""},
    {"HomeZone", 161, 2, FieldKind::kInt16, ""},
    {"HomeNet", 163, 2, FieldKind::kInt16, ""},
    {"HomeNode", 165, 2, FieldKind::kInt16, ""},
    {"HomeName", 167, 20, FieldKind::kText, ""},
    {"HomeFlagChar", 187, 1, FieldKind::kChar, ""},
    {"Gender", 188, 1, FieldKind::kChar, ""},
    {"Barracks", 189, 4, FieldKind::kInt32, ""},
    {"Soldiers", 193, 4, FieldKind::kInt32, ""},
    {"SoldierArmor", 197, 2, FieldKind::kInt16, ""},
    {"SoldierWeapon", 199, 2, FieldKind::kInt16, ""},
    {"HitPoints", 201, 4, FieldKind::kInt32, ""},
    {"HealCharges", 205, 2, FieldKind::kInt16, ""},
    {"DailyZero207", 207, 2, FieldKind::kInt16, ""},
    {"HealThreshold", 209, 2, FieldKind::kInt16, ""},
    {"UserStatus", 211, 1, FieldKind::kChar, ""},
    {"DailyZero212", 212, 2, FieldKind::kInt16, ""},
    {"RealmRef214", 214, 2, FieldKind::kInt16, ""},
    {"GameWord216", 216, 2, FieldKind::kInt16, ""},
    {"FoodRation", 218, 2, FieldKind::kInt16, ""},
    {"Morale", 220, 2, FieldKind::kInt16, ""},
    {"FoodStores", 222, 4, FieldKind::kInt32, ""},
    {"LastDailyUpdate", 226, 4, FieldKind::kInt32, ""},
    {"LandTitles", 230, 4, FieldKind::kInt32, ""},
    {"FoodDistRealm", 234, 2, FieldKind::kInt16, ""},
    {"FoodDistAmount", 236, 4, FieldKind::kInt32, ""},
    {"CurrProd", 240, 2, FieldKind::kInt16, ""},
    {"DestProd", 242, 2, FieldKind::kInt16, ""},
    {"DeployCastle", 244, 2, FieldKind::kInt16, ""},
    {"DeployStores", 246, 2, FieldKind::kInt16, ""},
    {"DeployLand", 248, 2, FieldKind::kInt16, ""},
    {"GameLong250", 250, 4, FieldKind::kInt32, ""},
    {"GameWord254", 254, 2, FieldKind::kInt16, ""},
    {"PlayerResetDate", 256, 4, FieldKind::kInt32, ""},
    {"OnlineFlag", 260, 2, FieldKind::kInt16, ""},
    {"LastExpTransfer", 262, 4, FieldKind::kInt32, ""},
    {"GameWord266", 266, 2, FieldKind::kInt16, ""},
    {"Decay268", 268, 2, FieldKind::kInt16, ""},
    {"DailyZero270", 270, 2, FieldKind::kInt16, ""},
    {"DailyZero272", 272, 2, FieldKind::kInt16, ""},
    {"JoinDate", 274, 4, FieldKind::kInt32, ""},
    {"Filler", 278, 72, FieldKind::kText, ""},
};
// The named fields end at 115 + 1 = 116 while the record is 120 bytes long, so the last four bytes
// can be neither shown nor set by name. NodeVersion has room for four characters, one fewer than
// Version in the configuration.
const PayloadField kIndexFields[] = {
    {"IdxZone", 0, 2, FieldKind::kInt16, ""},
    {"IdxNet", 2, 2, FieldKind::kInt16, ""},
    {"IdxNode", 4, 2, FieldKind::kInt16, ""},
    {"SysopName", 6, 30, FieldKind::kText, ""},
    {"BbsName", 36, 30, FieldKind::kText, ""},
    {"RoutingCode", 66, 2, FieldKind::kInt16, ""},
    {"LastReconInDate", 68, 4, FieldKind::kInt32, ""},
    {"PacketSeq", 72, 2, FieldKind::kInt16, ""},
    {"NodeStatus", 74, 2, FieldKind::kInt16, ""},
    {"MailType", 76, 2, FieldKind::kInt16, ""},
    {"OutDaysTotal", 78, 4, FieldKind::kInt32, ""},
    {"OutPolls", 82, 4, FieldKind::kInt32, ""},
    {"InDaysTotal", 86, 4, FieldKind::kInt32, ""},
    {"InPolls", 90, 4, FieldKind::kInt32, ""},
    {"NodeNetId", 94, 2, FieldKind::kText, ""},
    {"ConnectZone", 96, 2, FieldKind::kInt16, ""},
    {"ConnectNet", 98, 2, FieldKind::kInt16, ""},
    {"ConnectNode", 100, 2, FieldKind::kInt16, ""},
    {"NodeFlag", 102, 1, FieldKind::kChar, ""},
    {"NodeVersion", 103, 4, FieldKind::kText, ""},
    {"LastReconOutDate", 107, 4, FieldKind::kInt32, ""},
    {"LastReconReplyDate", 111, 4, FieldKind::kInt32, ""},
    {"Archiver", 115, 1, FieldKind::kChar, ""},
};
// Two addresses of three words each, the one to replace at 0 and its replacement at 6. The date
// ends the record exactly, at 42 + 4 = 46.
const PayloadField kAliasFields[] = {
    {"AliasFromZone", 0, 2, FieldKind::kInt16, ""},
    {"AliasFromNet", 2, 2, FieldKind::kInt16, ""},
    {"AliasFromNode", 4, 2, FieldKind::kInt16, ""},
    {"AliasToZone", 6, 2, FieldKind::kInt16, ""},
    {"AliasToNet", 8, 2, FieldKind::kInt16, ""},
    {"AliasToNode", 10, 2, FieldKind::kInt16, ""},
    {"AliasNote", 12, 30, FieldKind::kText, ""},
    {"AliasDate", 42, 4, FieldKind::kInt32, ""},
};
// MsgTime is a two-byte number followed by three bytes of text fill, which is why ReadFlag and the
// words after it start at odd offsets. The record ends with the filler at 53 + 7 = 60.
const PayloadField kMsgHeadFields[] = {
    {"FirstTextRec", 0, 4, FieldKind::kInt32, ""},
    {"ToUser", 4, 2, FieldKind::kInt16, ""},
    {"FromName", 6, 20, FieldKind::kText, ""},
    {"FromUser", 26, 2, FieldKind::kInt16, ""},
    {"MsgDate", 28, 4, FieldKind::kInt32, ""},
    {"MsgTime", 32, 2, FieldKind::kInt16, ""},
    {"MsgTimeFill", 34, 3, FieldKind::kText, ""},
    {"ReadFlag", 37, 2, FieldKind::kInt16, ""},
    {"FromRealm", 39, 2, FieldKind::kInt16, ""},
    {"MsgStatus", 41, 2, FieldKind::kInt16, ""},
    {"Word43", 43, 2, FieldKind::kInt16, ""},
    {"RedirectDate", 45, 4, FieldKind::kInt32, ""},
    {"ReplyRealm", 49, 2, FieldKind::kInt16, ""},
    {"Word51", 51, 2, FieldKind::kInt16, ""},
    {"Filler", 53, 7, FieldKind::kText, ""},
};
// One line of text takes one record: four bytes of HeaderRec, 78 characters, then eight of filler,
// 90 in all.
const PayloadField kMsgTextFields[] = {
    {"HeaderRec", 0, 4, FieldKind::kInt32, ""},
    {"LineText", 4, 78, FieldKind::kText, ""},
    {"Filler", 82, 8, FieldKind::kText, ""},
};
// Names stop at 76 + 2 = 78 of the 100 bytes. Some names, such as Strength and Level, also occur
// in the user table at other offsets, so a field name means nothing without its layout.
const PayloadField kAgentFields[] = {
    {"OwnerName", 0, 20, FieldKind::kText, ""},
    {"AgentHandle", 20, 20, FieldKind::kText, ""},
    {"AgentZone", 40, 2, FieldKind::kInt16, ""},
    {"AgentNet", 42, 2, FieldKind::kInt16, ""},
    {"AgentNode", 44, 2, FieldKind::kInt16, ""},
    {"Strength", 46, 2, FieldKind::kInt16, ""},
    {"Intelligence", 48, 2, FieldKind::kInt16, ""},
    {"Agility", 50, 2, FieldKind::kInt16, ""},
    {"ReportDate", 52, 4, FieldKind::kInt32, ""},
    {"GoldInHand", 56, 4, FieldKind::kInt32, ""},
    {"GoldInVault", 60, 4, FieldKind::kInt32, ""},
    {"Barracks", 64, 4, FieldKind::kInt32, ""},
    {"Soldiers", 68, 4, FieldKind::kInt32, ""},
    {"Experience", 72, 4, FieldKind::kInt32, ""},
    {"Level", 76, 2, FieldKind::kInt16, ""},
};
// The last named field ends at 66 + 4 = 70, ten bytes before the end of the 80-byte record.
// InvasionNumber is four bytes wide, so it can pass the 32767 that a two-byte signed number stops
// at.
const PayloadField kMitFields[] = {
    {"Owner", 0, 2, FieldKind::kInt16, ""},
    {"OwnerHandle", 2, 20, FieldKind::kText, ""},
    {"TargetName", 22, 20, FieldKind::kText, ""},
    {"TargetZone", 42, 2, FieldKind::kInt16, ""},
    {"TargetNet", 44, 2, FieldKind::kInt16, ""},
    {"TargetNode", 46, 2, FieldKind::kInt16, ""},
    {"Armor", 48, 2, FieldKind::kInt16, ""},
    {"Weapon", 50, 2, FieldKind::kInt16, ""},
    {"Objective", 52, 2, FieldKind::kInt16, ""},
    {"AttackMorale", 54, 2, FieldKind::kInt16, ""},
    {"DateSent", 56, 4, FieldKind::kInt32, ""},
    {"ReturnedFlag", 60, 2, FieldKind::kInt16, ""},
    {"Soldiers", 62, 4, FieldKind::kInt32, ""},
    {"InvasionNumber", 66, 4, FieldKind::kInt32, ""},
};
// The two closing bytes are kRaw, not kText as the fillers of the user and message records are.
// With them the table covers the whole record of 50 bytes.
const PayloadField kReconFields[] = {
    {"UserName", 0, 20, FieldKind::kText, ""},
    {"Handle", 20, 20, FieldKind::kText, ""},
    {"Level", 40, 2, FieldKind::kInt16, ""},
    {"Score", 42, 4, FieldKind::kInt32, ""},
    {"Word46", 46, 2, FieldKind::kInt16, ""},
    {"Filler", 48, 2, FieldKind::kRaw, ""},
};
// The first of the game data tables, whose records are 100 bytes long whatever their section uses;
// here the names cover the first 32.
const PayloadField kArmorFields[] = {
    {"ArmorPrice", 0, 4, FieldKind::kInt32, ""},
    {"ArmorWord4", 4, 2, FieldKind::kInt16, ""},
    {"ArmorName", 6, 20, FieldKind::kText, ""},
    {"ArmorValue", 26, 2, FieldKind::kInt16, ""},
    {"ArmorWord28", 28, 2, FieldKind::kInt16, ""},
    {"ArmorPosition", 30, 2, FieldKind::kInt16, ""},
};
// The first 26 bytes have the same shape as an armour record, but the three words after them
// differ: ArmorValue is at 26, WeaponValue at 30. A record read with the wrong one of the two
// tables would still give numbers, just not the right ones, so the record number has to choose the
// table.
const PayloadField kWeaponFields[] = {
    {"WeaponPrice", 0, 4, FieldKind::kInt32, ""},
    {"WeaponWord4", 4, 2, FieldKind::kInt16, ""},
    {"WeaponName", 6, 20, FieldKind::kText, ""},
    {"WeaponMin", 26, 2, FieldKind::kInt16, ""},
    {"WeaponMax", 28, 2, FieldKind::kInt16, ""},
    {"WeaponValue", 30, 2, FieldKind::kInt16, ""},
};
// The fullest game section, with names for 96 of the 100 bytes. Names that carry an offset, such
// as MonsterWord34, must be changed along with it if a field moves.
const PayloadField kMonsterFields[] = {
    {"MonsterName", 0, 20, FieldKind::kText, ""},
    {"MonsterLong20", 20, 4, FieldKind::kInt32, ""},
    {"MonsterDefence", 24, 2, FieldKind::kInt16, ""},
    {"MonsterAttackLow", 26, 2, FieldKind::kInt16, ""},
    {"MonsterAttackHigh", 28, 2, FieldKind::kInt16, ""},
    {"MonsterDamageBase", 30, 2, FieldKind::kInt16, ""},
    {"MonsterDamageSpread", 32, 2, FieldKind::kInt16, ""},
    {"MonsterWord34", 34, 2, FieldKind::kInt16, ""},
    {"MonsterSpecialName", 36, 20, FieldKind::kText, ""},
    {"MonsterSpecialBase", 56, 2, FieldKind::kInt16, ""},
    {"MonsterSpecialSpread", 58, 2, FieldKind::kInt16, ""},
    {"MonsterSpecialChance", 60, 2, FieldKind::kInt16, ""},
    {"MonsterWord62", 62, 2, FieldKind::kInt16, ""},
    {"MonsterWord64", 64, 2, FieldKind::kInt16, ""},
    {"MonsterWord66", 66, 2, FieldKind::kInt16, ""},
    {"MonsterText68", 68, 20, FieldKind::kText, ""},
    {"MonsterWord88", 88, 2, FieldKind::kInt16, ""},
    {"MonsterWord90", 90, 2, FieldKind::kInt16, ""},
    {"MonsterHitPoints", 92, 2, FieldKind::kInt16, ""},
    {"MonsterWord94", 94, 2, FieldKind::kInt16, ""},
};
// LevelExperience needs its four bytes: the default catalogue gives the top level 2000000000,
// close to the signed 32-bit limit of 2147483647.
const PayloadField kLevelFields[] = {
    {"LevelTitle", 0, 20, FieldKind::kText, ""},
    {"LevelExperience", 20, 4, FieldKind::kInt32, ""},
};
// The 15-character name puts the price at an odd offset, 15, so it can't be read as an aligned
// number straight from the record.
const PayloadField kCovertFields[] = {
    {"CovertName", 0, 15, FieldKind::kText, ""},
    {"CovertPrice", 15, 4, FieldKind::kInt32, ""},
};
// Three addresses of three words follow the checksum, at 6, 12 and 18. Text1 and Text2 are 20
// characters each, and the single byte SenderGender after them moves the later numbers to odd
// offsets. The raw tail ends at 77 + 7 = 84, the full header.
const PayloadField kTransitHeaderFields[] = {
    {"RecordType", 0, 2, FieldKind::kInt16, ""},
    {"Checksum", 2, 4, FieldKind::kInt32, ""},
    {"OrigZone", 6, 2, FieldKind::kInt16, ""},
    {"OrigNet", 8, 2, FieldKind::kInt16, ""},
    {"OrigNode", 10, 2, FieldKind::kInt16, ""},
    {"DestZone", 12, 2, FieldKind::kInt16, ""},
    {"DestNet", 14, 2, FieldKind::kInt16, ""},
    {"DestNode", 16, 2, FieldKind::kInt16, ""},
    {"RedirZone", 18, 2, FieldKind::kInt16, ""},
    {"RedirNet", 20, 2, FieldKind::kInt16, ""},
    {"RedirNode", 22, 2, FieldKind::kInt16, ""},
    {"HeaderKind", 24, 2, FieldKind::kInt16, ""},
    {"Text1", 26, 20, FieldKind::kText, ""},
    {"Text2", 46, 20, FieldKind::kText, ""},
    {"SenderGender", 66, 1, FieldKind::kChar, ""},
    {"Date", 67, 4, FieldKind::kInt32, ""},
    {"Time", 71, 2, FieldKind::kInt16, ""},
    {"Processed", 73, 2, FieldKind::kInt16, ""},
    {"NetId", 75, 2, FieldKind::kText, ""},
    {"Unused", 77, 7, FieldKind::kRaw, ""},
};
// The two short text tables differ only in width, which matters to ApplyFieldSettings: a text of
// 14 characters is refused here and accepted with the table below.
const PayloadField kShortText13Fields[] = {
    {"Text", 0, 13, FieldKind::kText, ""},
};
const PayloadField kShortText15Fields[] = {
    {"Text", 0, 15, FieldKind::kText, ""},
};

}  // namespace

// Defines a function holding one function-local static layout, built on the first call and shared
// by later ones, so the reference stays valid for the whole run. The size is passed in, not added
// up from the table, because a table may stop before the record does, as the agent one does at 78
// of 100.
#define VARDOLIN_LAYOUT(fn, label, size, table)       \
  const RecordLayout& fn() {                          \
    static const RecordLayout layout{label, size, table}; \
    return layout;                                    \
  }

// The label is what error and test messages call the record; the size must be the length of the
// record on disk, since code that steps through a file by record_size would otherwise drift
// further off with each record.
VARDOLIN_LAYOUT(ConfigLayout, "configuration", 500, kConfigFields)
VARDOLIN_LAYOUT(UserLayout, "user", 350, kUserFields)
VARDOLIN_LAYOUT(IndexLayout, "node index", 120, kIndexFields)
VARDOLIN_LAYOUT(AliasLayout, "alias", 46, kAliasFields)
VARDOLIN_LAYOUT(MsgHeadLayout, "message header", 60, kMsgHeadFields)
VARDOLIN_LAYOUT(MsgTextLayout, "message text", 90, kMsgTextFields)
VARDOLIN_LAYOUT(AgentLayout, "agent", 100, kAgentFields)
VARDOLIN_LAYOUT(MitLayout, "invasion in transit", 80, kMitFields)
VARDOLIN_LAYOUT(ReconLayout, "recon player", 50, kReconFields)
VARDOLIN_LAYOUT(TransitHeaderLayout, "transit header", 84, kTransitHeaderFields)
#undef VARDOLIN_LAYOUT

const RecordLayout& GameLayoutForRecord(int64_t n) {
  // One layout per section, all with the size 100, so record n starts at byte (n - 1) * 100
  // whichever section it falls in.
  static const RecordLayout armor{"armour", 100, kArmorFields};
  static const RecordLayout weapon{"weapon", 100, kWeaponFields};
  static const RecordLayout monster{"monster", 100, kMonsterFields};
  static const RecordLayout level{"level", 100, kLevelFields};
  static const RecordLayout text13{"short text", 100, kShortText13Fields};
  static const RecordLayout text15{"short text", 100, kShortText15Fields};
  static const RecordLayout covert{"covert operation", 100, kCovertFields};
  // Each test gives the last record of a section and relies on the earlier ones having failed, so
  // the order must stay ascending. Record 33 fails the first test and is a weapon; 292 is the last
  // monster and 293 the first level. The numbers count from 1, and one below that would also be
  // taken as armour.
  if (n <= 32) return armor;
  if (n <= 92) return weapon;
  if (n <= 292) return monster;
  if (n <= 338) return level;
  // Seven records, 339 to 345, hold the 13-character texts, and the three from 346 to 348 the
  // 15-character ones.
  if (n <= 345) return text13;
  if (n <= 348) return text15;
  // The last section has no upper bound here: 349 and every number above it gets the covert
  // layout, whether or not the file has such a record. A caller has to check the file's length
  // itself.
  return covert;
}

// Settings are applied in the order given, so a later one for the same field wins. A bad setting
// throws after the ones before it have already changed `rec`, so a caller should write the record
// out only once this has returned.
void ApplyFieldSettings(std::span<const PayloadField> fields, std::string* rec,
                        const std::vector<std::string>& settings,
                        const std::string& option, const std::string& what) {
  for (const std::string& set : settings) {
    // Only the first "=" divides, so a value may contain more of them: "Handle=a=b" sets Handle to
    // "a=b". "Handle=" passes on an empty value.
    size_t eq = set.find('=');
    if (eq == std::string::npos) throw UsageError(option + " takes FIELD=VALUE: " + set);
    const PayloadField* field = FindField(fields, set.substr(0, eq));
    if (field == nullptr) throw UsageError("no " + what + " field " + set.substr(0, eq));
    // Conversion comes before the length check because widths count bytes as stored. An accented
    // "é" is two bytes in UTF-8 but one in code page 437, so a name of 20 such letters fits a
    // 20-byte field; counted before conversion it would be 40 and refused.
    std::string value = Utf8ToCp437(set.substr(eq + 1));
    // Text that is too long is refused here, with both lengths in the message. The value is quoted
    // as the user typed it, in UTF-8, not in its converted form.
    if (field->kind == FieldKind::kText && value.size() > field->width)
      throw UsageError(std::string(field->name) + " takes at most " +
                       std::to_string(field->width) + " characters, not " +
                       std::to_string(value.size()) + ": " + set.substr(eq + 1));
    std::string error;
    // Whatever else keeps a value out of its field is found by SetField, whose own message becomes
    // the UsageError.
    if (!SetField(*field, rec, value, &error))
      throw UsageError(error);
  }
}

// Goes by the name only and never opens the file, so it also works for a file that does not exist
// yet. The first match wins: whole names are compared before the wildcard patterns of the later
// kinds.
FileKind KindOfFile(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  // Directories are cut off at either kind of slash, then the name is raised to upper case, since
  // the names and patterns below are written that way: "game\\Vusr.dat" becomes "VUSR.DAT" and so
  // kUser. A path ending in a slash leaves an empty name and ends as kUnknown.
  std::string name = ToUpper(slash == std::string::npos ? path : path.substr(slash + 1));
  if (name == "VCFG.DAT") return FileKind::kConfig;
  if (name == "VUSR.DAT") return FileKind::kUser;
  if (name == "VIDX.DAT") return FileKind::kIndex;
  if (name == "VALIAS.DAT") return FileKind::kAlias;
  if (name == "VMSGHEAD.DAT") return FileKind::kMsgHead;
  if (name == "VMSGTEXT.DAT") return FileKind::kMsgText;
  if (name == "VGAME.DAT") return FileKind::kGame;
  if (name == "VAGENT.DAT") return FileKind::kAgent;
  if (name == "VMIT.DAT") return FileKind::kMit;
  // Three fixed names and a pattern share the transit kind.
  if (name == "VTRANSIT.DAT" || name == "VTRANSIT.NEW" || name == "VSETASIDE.DAT" ||
      WildcardMatch("VN*.*", name))
    return FileKind::kTransit;
  if (WildcardMatch("*.MSG", name)) return FileKind::kNetmail;
  if (WildcardMatch("VREC*.DAT", name)) return FileKind::kRecon;
  if (WildcardMatch("*.VDI", name)) return FileKind::kDisplay;
  return FileKind::kUnknown;
}

// Returns the address of a shared static layout, so the caller must not free it and may keep it.
const RecordLayout* LayoutOf(FileKind kind) {
  switch (kind) {
    case FileKind::kConfig: return &ConfigLayout();
    case FileKind::kUser: return &UserLayout();
    case FileKind::kIndex: return &IndexLayout();
    case FileKind::kAlias: return &AliasLayout();
    case FileKind::kMsgHead: return &MsgHeadLayout();
    case FileKind::kMsgText: return &MsgTextLayout();
    case FileKind::kAgent: return &AgentLayout();
    case FileKind::kMit: return &MitLayout();
    case FileKind::kRecon: return &ReconLayout();
    // Callers must be ready for null. Game files end up here because one layout can't serve the
    // file; GameLayoutForRecord has to be asked for each record. A kind newly added to FileKind
    // also lands here until it gets its own case.
    default: return nullptr;
  }
}

}  // namespace vardolin::vrealm
