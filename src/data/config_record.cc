/*
 * Translates the 500-byte settings record of vcfg.dat between its stored bytes and a ConfigRecord.
 * Decode and Encode list the same literal offsets and widths in the same order, so a change to one
 * has to be made in the other too. The struct has no member for bytes 288 and 289; they survive an
 * update when Encode writes into the buffer that the record was read into.
 */
#include "data/config_record.h"

#include "data/coding.h"

namespace vardolin {

ConfigRecord ConfigRecord::Decode(std::string_view rec) {
  ConfigRecord c;
  c.CfgText1 = DecodeText(rec, 0, 30);
  c.DataPath = DecodeText(rec, 30, 30);
  c.AscPath = DecodeText(rec, 60, 30);
  c.AnsPath = DecodeText(rec, 90, 30);
  c.LocalZone = DecodeInt16(rec, 120);
  c.LocalNet = DecodeInt16(rec, 122);
  c.LocalNode = DecodeInt16(rec, 124);
  c.NetmailPath = DecodeText(rec, 126, 30);
  c.InboundPath = DecodeText(rec, 156, 30);
  c.OutboundPath = DecodeText(rec, 186, 30);
  c.UserRetentionDays = DecodeInt16(rec, 216);
  c.LastMaintDate = DecodeInt32(rec, 218);
  c.RealmName = DecodeText(rec, 222, 30);
  c.CfgText14 = DecodeText(rec, 252, 30);
  c.CfgLong15 = DecodeInt32(rec, 282);
  c.CfgWord16 = DecodeInt16(rec, 286);
  // Starts at 290 because the field of CfgWord16 takes four bytes, 286 to 289, of which two are
  // decoded.
  c.RecordPath = DecodeText(rec, 290, 30);
  c.WorkPath = DecodeText(rec, 320, 30);
  // Read raw so that a trailing blank stays: a stored "A " remains two characters, where
  // DecodeText would give "A".
  c.NetId = DecodeRawText(rec, 350, 2);
  c.PollFrequency = DecodeInt16(rec, 352);
  c.CfgText21 = DecodeText(rec, 354, 30);
  c.Version = DecodeText(rec, 384, 5);
  c.SelfCorrectDays = DecodeInt16(rec, 389);
  c.MaintRunning = DecodeInt16(rec, 391);
  c.ResetDate = DecodeInt32(rec, 393);
  c.CfgLong26 = DecodeInt32(rec, 397);
  c.CfgWord27 = DecodeInt16(rec, 401);
  c.PrevResetDate = DecodeInt32(rec, 403);
  c.LogKeepDays = DecodeInt16(rec, 407);
  c.CfgFlag30 = DecodeChar(rec, 409);
  c.CfgFlag31 = DecodeChar(rec, 410);
  c.CfgFiller = DecodeText(rec, 411, 89);
  return c;
}

void ConfigRecord::Encode(std::string* rec) const {
  // Grows only: a buffer of 500 bytes or more keeps its length.
  if (rec->size() < kRecordSize) rec->resize(kRecordSize, '\0');
  EncodeText(rec, 0, 30, CfgText1);
  EncodeText(rec, 30, 30, DataPath);
  EncodeText(rec, 60, 30, AscPath);
  EncodeText(rec, 90, 30, AnsPath);
  EncodeInt16(rec, 120, LocalZone);
  EncodeInt16(rec, 122, LocalNet);
  EncodeInt16(rec, 124, LocalNode);
  EncodeText(rec, 126, 30, NetmailPath);
  EncodeText(rec, 156, 30, InboundPath);
  EncodeText(rec, 186, 30, OutboundPath);
  EncodeInt16(rec, 216, UserRetentionDays);
  EncodeInt32(rec, 218, LastMaintDate);
  EncodeText(rec, 222, 30, RealmName);
  EncodeText(rec, 252, 30, CfgText14);
  EncodeInt32(rec, 282, CfgLong15);
  EncodeInt16(rec, 286, CfgWord16);
  EncodeText(rec, 290, 30, RecordPath);
  EncodeText(rec, 320, 30, WorkPath);
  EncodeText(rec, 350, 2, NetId);
  EncodeInt16(rec, 352, PollFrequency);
  EncodeText(rec, 354, 30, CfgText21);
  EncodeText(rec, 384, 5, Version);
  EncodeInt16(rec, 389, SelfCorrectDays);
  EncodeInt16(rec, 391, MaintRunning);
  EncodeInt32(rec, 393, ResetDate);
  EncodeInt32(rec, 397, CfgLong26);
  EncodeInt16(rec, 401, CfgWord27);
  EncodeInt32(rec, 403, PrevResetDate);
  EncodeInt16(rec, 407, LogKeepDays);
  EncodeChar(rec, 409, CfgFlag30);
  EncodeChar(rec, 410, CfgFlag31);
  // 411 + 89 = 500, so the filler ends exactly at the record size; a wider field would run past
  // it.
  EncodeText(rec, 411, 89, CfgFiller);
}

// Decode has already dropped trailing blanks; Trim also removes leading ones, and covers a
// DataPath assigned in memory.
std::string ConfigRecord::DataPrefix() const { return Trim(DataPath); }

}  // namespace vardolin
