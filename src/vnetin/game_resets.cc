// Game resets ordered by the coordinator (types 37, 38, 44), recorded in
// ResetDate for the maintenance run, acknowledged on request; messages to
// the coordinator (type 39) go into its log.

#include <string>

#include "data/coding.h"
#include "data/config_record.h"
#include "data/number_text.h"
#include "transit/admin_payloads.h"
#include "vnetin/steps.h"

namespace vardolin::vnetin {
namespace {

// Carries out reset orders by reading the configuration record, changing its ResetDate and writing
// it back. The three reset handlers first compare the group's origin with the coordinator, and
// answer only after the write, when the payload asks for it. A ResetDate of 0 means that no reset
// is pending, which a request needs and a cancel refuses. Messages touch no configuration and are
// only appended to the log.
constexpr const char* kCoordinatorLogName = "vcoord.log";

// The origin is compared as it stands after TranslateAliases has run on the group header.
bool FromCoordinator(const VnetinRun& run) { return run.GroupHeader.Origin == run.Coordinator; }

void Refuse(VnetinRun& run, const char* line) { run.console.PrintLine(line); }

std::string ThisRealm(const VnetinRun& run) {
  return AddressText(ConfiguredAddress(run)) + " - " + run.RealmName + ".";
}

// The group goes back with the inbound group's texts and sender gender.
void Acknowledge(VnetinRun& run, const std::string& text) {
  AppendGroupHeader(run, ReplyHeader(run));
  // Taken before Encode puts the message into the same buffer, as the payload's check is made from
  // its header's checksum.
  const int32_t checksum = TransitHeader::Decode(run.transit->buffer()).Checksum;
  CoordinatorMessagePayload message;
  message.Text = text;
  message.Encode(&run.transit->buffer());
  SetPayloadCheck(&run.transit->buffer(), checksum);
  AppendTransit(run);
}

}  // namespace

void GameResetRequest(VnetinRun& run) {
  run.CurrentModule = "GameResetRequest";
  const ResetPayload p = ResetPayload::Decode(run.packet->buffer());
  if (!FromCoordinator(run))
    return Refuse(run, "Reset request arrived from other than Coordinator - ignored.");
  ConfigRecord cfg = ReadConfigRecord(run);
  // A second request is dropped without an answer, even for the same date; the first must be
  // cancelled before another is accepted.
  if (cfg.ResetDate != 0) return Refuse(run, "Reset request ignored. Reset already pending.");
  cfg.ResetDate = p.ResetDate;
  WriteConfigRecord(run, cfg);
  if (p.WantsAck())
    Acknowledge(run, "Reset for" + NumberText(p.ResetDate) + " received by " + ThisRealm(run));
}

void GameResetCancel(VnetinRun& run) {
  run.CurrentModule = "GameResetCancel";
  const ResetPayload p = ResetPayload::Decode(run.packet->buffer());
  if (!FromCoordinator(run))
    return Refuse(run, "Reset Cancel arrived from other than Coordinator - ignored.");
  ConfigRecord cfg = ReadConfigRecord(run);
  if (cfg.ResetDate == 0) return Refuse(run, "Reset Cancel request ignored. No Reset pending.");
  // Kept as text before the field is cleared, because the answer names the date that was pending,
  // not one from the payload.
  const std::string old_date = NumberText(cfg.ResetDate);
  cfg.ResetDate = 0;
  WriteConfigRecord(run, cfg);
  if (p.WantsAck())
    Acknowledge(run, "Reset for" + old_date + " cancelled on " + ThisRealm(run));
}

void RealmReset(VnetinRun& run) {
  run.CurrentModule = "RealmReset";
  const ResetPayload p = ResetPayload::Decode(run.packet->buffer());
  if (!FromCoordinator(run))
    return Refuse(run, "Reset request arrived from other than Coordinator - ignored.");
  ConfigRecord cfg = ReadConfigRecord(run);
  // Replaces a date already pending, with no test for one.
  cfg.ResetDate = ConfigRecord::kForcedReset;
  WriteConfigRecord(run, cfg);
  if (p.WantsAck()) Acknowledge(run, "Immediate Reset received by " + ThisRealm(run));
}

void CoordinatorMessage(VnetinRun& run) {
  run.CurrentModule = "CoordinatorMessage";
  AppendTextLines(
      run, run.DataPath + kCoordinatorLogName,
      {";", "=====MESSAGE FROM REMOTE NODE=================================================",
       DecodeRawText(run.packet->buffer(), 6, 78), std::string(78, '=')});
}

}  // namespace vardolin::vnetin
