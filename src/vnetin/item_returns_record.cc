/*
 * Converts the Item Returns record between its struct and the fixed 84-byte transit layout. Encode
 * and Decode mirror each other field by field, so an offset or width changed in one must change in
 * the other. Decode does not read the record type at offset 0, which Encode writes itself.
 */
#include "vnetin/item_returns_record.h"

#include "data/coding.h"
#include "transit/record_types.h"
#include "transit/transit_header.h"

namespace vardolin::vnetin {

ItemReturnsRecord ItemReturnsRecord::Decode(std::string_view rec) {
  ItemReturnsRecord r;
  r.Check = DecodeInt32(rec, 2);
  r.Soldiers = DecodeInt32(rec, 6);
  r.Gold = DecodeInt32(rec, 10);
  r.Experience = DecodeInt32(rec, 14);
  r.LandTitles = DecodeInt32(rec, 18);
  r.FoodPacks = DecodeInt32(rec, 22);
  r.Item = DecodeInt16(rec, 26);
  r.ItemClass = DecodeInt16(rec, 28);
  r.InvasionNumber = DecodeInt32(rec, 30);
  r.SoldierWeapon = DecodeInt16(rec, 34);
  r.SoldierArmor = DecodeInt16(rec, 36);
  r.Morale = DecodeInt16(rec, 38);
  r.Version = DecodeText(rec, 40, 4);
  r.Text = DecodeText(rec, 44, 40);
  return r;
}

void ItemReturnsRecord::Encode(std::string* rec) const {
  // The fields below cover bytes 0 to 83 without a gap, so nothing from a reused buffer shows
  // through.
  rec->resize(kTransitRecordSize, '\0');
  EncodeInt16(rec, 0, kItemReturns);
  EncodeInt32(rec, 2, Check);
  EncodeInt32(rec, 6, Soldiers);
  EncodeInt32(rec, 10, Gold);
  EncodeInt32(rec, 14, Experience);
  EncodeInt32(rec, 18, LandTitles);
  EncodeInt32(rec, 22, FoodPacks);
  EncodeInt16(rec, 26, Item);
  EncodeInt16(rec, 28, ItemClass);
  EncodeInt32(rec, 30, InvasionNumber);
  EncodeInt16(rec, 34, SoldierWeapon);
  EncodeInt16(rec, 36, SoldierArmor);
  EncodeInt16(rec, 38, Morale);
  EncodeText(rec, 40, 4, Version);
  EncodeText(rec, 44, 40, Text);
}

}  // namespace vardolin::vnetin
