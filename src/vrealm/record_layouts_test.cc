// The kit's descriptive layouts must agree with the record codecs the
// programs use: a value encoded by a codec reads back through the layout.

#include "vrealm/record_layouts.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "data/agent_mit.h"
#include "data/config_record.h"
#include "data/game_data.h"
#include "data/index_record.h"
#include "data/message_base.h"
#include "data/user_record.h"
#include "transit/transit_header.h"
#include "vrealm/default_catalogue.h"

namespace vardolin::vrealm {
namespace {

// Matches the name exactly, including letter case, so a misspelt field in a test case shows up as
// a failure.
const PayloadField& Field(const RecordLayout& layout, const std::string& name) {
  for (const PayloadField& f : layout.fields)
    if (name == f.name) return f;
  // ADD_FAILURE records the failure but does not leave the function, so something must still be
  // returned. The placeholder is static because the result is a reference that outlives the call.
  ADD_FAILURE() << "no field " << name << " in " << layout.name;
  static const PayloadField none{"", 0, 0, FieldKind::kRaw, ""};
  return none;
}

// The game record numbers are the first of their sections: 1 armour, 33 weapons, 93 monsters, 293
// levels and 349 covert operations.
TEST(RecordLayoutsTest, FieldsLieInsideTheirRecordWithoutOverlap) {
  for (const RecordLayout* l :
       {&ConfigLayout(), &UserLayout(), &IndexLayout(), &AliasLayout(), &MsgHeadLayout(),
        &MsgTextLayout(), &AgentLayout(), &MitLayout(), &TransitHeaderLayout(),
        &GameLayoutForRecord(1), &GameLayoutForRecord(33), &GameLayoutForRecord(93),
        &GameLayoutForRecord(293), &GameLayoutForRecord(349)}) {
    size_t end = 0;
    for (const PayloadField& f : l->fields) {
      // `end` is where the previous field stopped. Starting later is allowed, as the configuration
      // does when it goes from 288 to 290; starting earlier means an overlap or a row out of
      // order.
      EXPECT_GE(f.offset, end) << l->name << " " << f.name;
      end = f.offset + f.width;
    }
    EXPECT_LE(end, l->record_size) << l->name;
  }
}

// Each case sets one field through the codec and reads it back through the layout, so an offset,
// width or kind that differs between them shows as a wrong text. The values are picked to tell: -7
// needs the sign kept, and 200000 does not fit in two bytes.
TEST(RecordLayoutsTest, AgreeWithTheRecordCodecs) {
  struct Case {
    const RecordLayout& layout;
    const char* field;
    // std::function lets lambdas that build different record types share one table.
    std::function<void(std::string*)> encode;
    const char* shows;
  } cases[] = {
      {ConfigLayout(), "PollFrequency",
       [](std::string* r) { ConfigRecord c; c.PollFrequency = -7; c.Encode(r); }, "-7"},
      {ConfigLayout(), "Version",
       [](std::string* r) { ConfigRecord c; c.Version = "2.21"; c.Encode(r); }, "2.21"},
      {UserLayout(), "JoinDate",
       [](std::string* r) { UserRecord u; u.JoinDate = 1997123; u.Encode(r); }, "1997123"},
      {UserLayout(), "ArmorRating7",
       [](std::string* r) { UserRecord u; u.ArmorRating[6] = 31; u.Encode(r); }, "31"},
      {UserLayout(), "UserStatus",
       [](std::string* r) { UserRecord u; u.UserStatus = '1'; u.Encode(r); }, "1"},
      {IndexLayout(), "Archiver",
       [](std::string* r) { IndexRecord x; x.Archiver = 'A'; x.Encode(r); }, "A"},
      {IndexLayout(), "LastReconReplyDate",
       [](std::string* r) { IndexRecord x; x.LastReconReplyDate = 1996366; x.Encode(r); },
       "1996366"},
      {AliasLayout(), "AliasDate",
       [](std::string* r) { AliasRecord a; a.AliasDate = 1997001; a.Encode(r); }, "1997001"},
      {MsgHeadLayout(), "Word51",
       [](std::string* r) { MessageHeader m; m.Word51 = 9; m.Encode(r); }, "9"},
      {MsgTextLayout(), "LineText",
       [](std::string* r) { MessageText m; m.LineText = "Hi"; m.Encode(r); }, "Hi"},
      {AgentLayout(), "Level",
       [](std::string* r) { AgentRecord a; a.Level = 12; a.Encode(r); }, "12"},
      {MitLayout(), "InvasionNumber",
       [](std::string* r) { MitRecord m; m.InvasionNumber = 200000; m.Encode(r); }, "200000"},
      {TransitHeaderLayout(), "Processed",
       [](std::string* r) { TransitHeader h; h.Processed = 1; h.Encode(r); }, "1"},
      {TransitHeaderLayout(), "NetId",
       [](std::string* r) { TransitHeader h; h.NetId = "AB"; h.Encode(r); }, "AB"},
      {GameLayoutForRecord(33), "WeaponValue",
       [](std::string* r) { WeaponRecord w; w.WeaponValue = 44; w.Encode(r); }, "44"},
  };
  for (const Case& c : cases) {
    std::string rec(c.layout.record_size, ' ');
    c.encode(&rec);
    EXPECT_EQ(FormatField(Field(c.layout, c.field), rec), c.shows) << c.field;
  }
}

// Looks at records on the section borders, 33, 293, 338 and 349, where a section one record too
// long or too short would shift what is found.
TEST(DefaultCatalogueTest, HasEverySectionWhereTheLookUpFindsIt) {
  std::string data = BuildDefaultGameData();
  // An ASSERT, because the views taken below need the full length; the 348 records before the
  // covert operations are the last number GameLayoutForRecord compares with.
  ASSERT_EQ(data.size(), (348u + kDefaultCovertOps) * 100);
  // Turns a 1-based record number into a view of its 100 bytes: record 33 starts at 3200. The view
  // points into `data`, which must stay alive and unchanged.
  auto rec = [&](int n) { return std::string_view(data).substr((n - 1) * 100, 100); };
  // Seven body positions over the 32 pieces.
  std::set<int16_t> positions;
  // The set drops duplicates, so 32 pieces leave just the distinct positions.
  for (int n = 1; n <= 32; ++n) positions.insert(ArmorRecord::Decode(rec(n)).ArmorPosition);
  EXPECT_EQ(positions, (std::set<int16_t>{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(WeaponRecord::Decode(rec(33)).WeaponValue, 1);
  EXPECT_EQ(LevelRecord::Decode(rec(293)).LevelTitle, "Leper");
  EXPECT_EQ(LevelRecord::Decode(rec(338)).LevelTitle, "God");
  EXPECT_EQ(LevelRecord::Decode(rec(338)).LevelExperience, 2000000000);
  EXPECT_GT(CovertRecord::Decode(rec(349)).CovertPrice, 0);
}

}  // namespace
}  // namespace vardolin::vrealm
