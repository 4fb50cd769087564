// The packet group a failed run stopped in: noted, tried once more on its
// own by the next run, set aside when it fails again (transit/failed_group).

#include <string>

#include "platform/record_file.h"
#include "vnetin/steps.h"

namespace vardolin::vnetin {
namespace {

const FailedGroupPlaces& Places() {
  static const FailedGroupPlaces places{kFailedGroupFileName, "VNet.Log",
                                        GroupHeaderRule::kInbound};
  return places;
}

}  // namespace

void NoteFailedGroup(VnetinRun& run, const FailedGroup& group, int code) {
  vardolin::NoteFailedGroup(run.fs, Places(), group, code, run.console);
}

bool IsFailedGroup(VnetinRun& run) {
  return IsNotedGroup(run.failed_group, *run.packet, run.packet_path, run.R,
                      GroupHeaderRule::kInbound);
}

void LoadFailedGroup(VnetinRun& run) { run.failed_group = ReadWholeFile(run.fs, kFailedGroupFileName); }

void ForgetFailedGroup(VnetinRun& run) {
  if (run.failed_group.empty()) return;
  if (run.fs.Exists(kFailedGroupFileName)) run.fs.Remove(kFailedGroupFileName);
  run.failed_group.clear();
}

}  // namespace vardolin::vnetin
