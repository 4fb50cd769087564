// Services of the network record handlers: reply groups, configuration
// record 1 read again and written, this realm's address as configured now,
// and the report files they append to.

#include "data/config_record.h"
#include "platform/checked.h"
#include "transit/transit_header.h"
#include "vnetin/steps.h"

namespace vardolin::vnetin {

// Opens a group to the address SetReturnAddress fills in and returns its checksum, read back from
// the transit buffer where AppendGroupHeader left the header.
int32_t AppendReplyGroup(VnetinRun& run, std::string_view text1, std::string_view text2) {
  TransitHeader h;
  SetReturnAddress(run, &h);
  h.HeaderKind = kKindOrdinary;
  h.Text1 = std::string(text1);
  h.Text2 = std::string(text2);
  h.SenderGender = '-';
  AppendGroupHeader(run, h);
  return TransitHeader::Decode(run.transit->buffer()).Checksum;
}

int16_t AppendIndexRecord(VnetinRun& run, const IndexRecord& r) {
  const int16_t n = CheckedAdd<int16_t>(run.IndexCount, 1);
  std::string& rec = run.idx->buffer();
  // The buffer may still hold an index record read earlier, so it is zeroed before encoding;
  // IndexCount grows only once the write has returned.
  rec.assign(IndexRecord::kRecordSize, '\0');
  r.Encode(&rec);
  run.idx->Write(n);
  run.IndexCount = n;
  return n;
}

ConfigRecord ReadConfigRecord(VnetinRun& run) {
  run.cfg->Read(1);
  return ConfigRecord::Decode(run.cfg->buffer());
}

// Call ReadConfigRecord first, as UpdateNode does: the fields are encoded over what the buffer
// holds. run.config is replaced too, so ConfiguredAddress gives the new address at once.
void WriteConfigRecord(VnetinRun& run, const ConfigRecord& config) {
  config.Encode(&run.cfg->buffer());
  run.cfg->Write(1);
  run.config = config;
}

NodeAddress ConfiguredAddress(const VnetinRun& run) {
  return {run.config.LocalZone, run.config.LocalNet, run.config.LocalNode};
}

std::string NowStamp(VnetinRun& run) { return NowDateText(run) + " - " + NowTimeText(run); }

void AppendTextLines(VnetinRun& run, const std::string& path,
                     const std::vector<std::string>& lines) {
  TextFile file(run.fs, path);
  for (const std::string& line : lines) file.AppendLine(line);
}

}  // namespace vardolin::vnetin
