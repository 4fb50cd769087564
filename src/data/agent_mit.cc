/*
 * Converts agent and MIT records between their fixed byte layouts and structs, and looks them up
 * in record files. Each Decode and its Encode name the same offsets and widths, so a layout change
 * must be made in both. The two finders scan from record 1 through the file's single buffer and
 * return a record number, or 0 for no match. StoreAgentReport relies on that 0 to choose between
 * replacing and appending, then reuses the same buffer for the write.
 */
#include "data/agent_mit.h"

#include "data/coding.h"

namespace vardolin {

// A record cut short still decodes: missing numbers become 0 and missing text is empty. Cut at 50
// bytes, it keeps Intelligence (48..49) and gets Agility 0.
AgentRecord AgentRecord::Decode(std::string_view rec) {
  AgentRecord r;
  r.OwnerName = DecodeText(rec, 0, 20);
  r.AgentHandle = DecodeText(rec, 20, 20);
  r.AgentZone = DecodeInt16(rec, 40);
  r.AgentNet = DecodeInt16(rec, 42);
  r.AgentNode = DecodeInt16(rec, 44);
  r.Strength = DecodeInt16(rec, 46);
  r.Intelligence = DecodeInt16(rec, 48);
  r.Agility = DecodeInt16(rec, 50);
  r.ReportDate = DecodeInt32(rec, 52);
  r.GoldInHand = DecodeInt32(rec, 56);
  r.GoldInVault = DecodeInt32(rec, 60);
  r.Barracks = DecodeInt32(rec, 64);
  r.Soldiers = DecodeInt32(rec, 68);
  r.Experience = DecodeInt32(rec, 72);
  r.Level = DecodeInt16(rec, 76);
  // Carried as a field so that bytes 78..99 survive a rewrite. The trailing spaces trimmed here
  // are padded back by Encode.
  r.Unused = DecodeText(rec, 78, 22);
  return r;
}

void AgentRecord::Encode(std::string* rec) const {
  // Only grows: a longer buffer keeps its length and whatever lies past the record.
  if (rec->size() < kRecordSize) rec->resize(kRecordSize, '\0');
  EncodeText(rec, 0, 20, OwnerName);
  EncodeText(rec, 20, 20, AgentHandle);
  EncodeInt16(rec, 40, AgentZone);
  EncodeInt16(rec, 42, AgentNet);
  EncodeInt16(rec, 44, AgentNode);
  EncodeInt16(rec, 46, Strength);
  EncodeInt16(rec, 48, Intelligence);
  EncodeInt16(rec, 50, Agility);
  EncodeInt32(rec, 52, ReportDate);
  EncodeInt32(rec, 56, GoldInHand);
  EncodeInt32(rec, 60, GoldInVault);
  EncodeInt32(rec, 64, Barracks);
  EncodeInt32(rec, 68, Soldiers);
  EncodeInt32(rec, 72, Experience);
  EncodeInt16(rec, 76, Level);
  EncodeText(rec, 78, 22, Unused);
}

MitRecord MitRecord::Decode(std::string_view rec) {
  MitRecord r;
  r.Owner = DecodeInt16(rec, 0);
  r.OwnerHandle = DecodeText(rec, 2, 20);
  r.TargetName = DecodeText(rec, 22, 20);
  r.TargetZone = DecodeInt16(rec, 42);
  r.TargetNet = DecodeInt16(rec, 44);
  r.TargetNode = DecodeInt16(rec, 46);
  r.Armor = DecodeInt16(rec, 48);
  r.Weapon = DecodeInt16(rec, 50);
  r.Objective = DecodeInt16(rec, 52);
  r.AttackMorale = DecodeInt16(rec, 54);
  r.DateSent = DecodeInt32(rec, 56);
  r.ReturnedFlag = DecodeInt16(rec, 60);
  // From here the four-byte fields sit at 62 and 66, which are not multiples of four. Reading
  // field by field avoids depending on how the compiler aligns a struct.
  r.Soldiers = DecodeInt32(rec, 62);
  r.InvasionNumber = DecodeInt32(rec, 66);
  return r;
}

void MitRecord::Encode(std::string* rec) const {
  // The last field ends at byte 70, so the field writers alone would leave an empty buffer ten
  // bytes short of a whole record.
  if (rec->size() < kRecordSize) rec->resize(kRecordSize, '\0');
  EncodeInt16(rec, 0, Owner);
  EncodeText(rec, 2, 20, OwnerHandle);
  EncodeText(rec, 22, 20, TargetName);
  EncodeInt16(rec, 42, TargetZone);
  EncodeInt16(rec, 44, TargetNet);
  EncodeInt16(rec, 46, TargetNode);
  EncodeInt16(rec, 48, Armor);
  EncodeInt16(rec, 50, Weapon);
  EncodeInt16(rec, 52, Objective);
  EncodeInt16(rec, 54, AttackMorale);
  EncodeInt32(rec, 56, DateSent);
  EncodeInt16(rec, 60, ReturnedFlag);
  EncodeInt32(rec, 62, Soldiers);
  EncodeInt32(rec, 66, InvasionNumber);
}

int64_t FindAgentRecord(RecordFile& agents, std::string_view owner_name,
                        std::string_view agent_handle,
                        const NodeAddress& realm) {
  const std::string owner = Trim(owner_name);
  const std::string handle = Trim(agent_handle);
  const int64_t count = agents.Count();
  for (int64_t n = 1; n <= count; ++n) {
    agents.Read(n);
    AgentRecord r = AgentRecord::Decode(agents.buffer());
    // DecodeText has already cut trailing spaces; Trim is still needed for leading ones. The realm
    // is compared first, which spares the text work for records of other realms.
    if (r.Realm() == realm && EqualsIgnoreCase(Trim(r.OwnerName), owner) &&
        EqualsIgnoreCase(Trim(r.AgentHandle), handle))
      return n;
  }
  return 0;
}

int64_t StoreAgentReport(RecordFile& agents, const AgentRecord& report) {
  int64_t n = FindAgentRecord(agents, report.OwnerName, report.AgentHandle,
                              report.Realm());
  // Record numbers start at 1, so 0 can only mean not found. With two records in the file, a new
  // report becomes record 3.
  if (n == 0) n = agents.Count() + 1;
  // The search leaves another record's bytes in the buffer. The agent fields cover all 100 bytes,
  // so none of them reach the stored report.
  report.Encode(&agents.buffer());
  agents.Write(n);
  return n;
}

int64_t FindMitRecord(RecordFile& mits, const NodeAddress& target,
                      int32_t invasion_number) {
  const int64_t count = mits.Count();
  for (int64_t n = 1; n <= count; ++n) {
    mits.Read(n);
    MitRecord r = MitRecord::Decode(mits.buffer());
    // ReturnedFlag and the owner are not looked at, so a closed invasion matches as well. Among
    // duplicates the lowest record number wins.
    if (r.Target() == target && r.InvasionNumber == invasion_number) return n;
  }
  return 0;
}

}  // namespace vardolin
