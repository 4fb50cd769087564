// The group of the local transit file a failed run stopped in: noted,
// tried once more on its own by the next run, set aside when it fails
// again (transit/failed_group).

#include <string>

#include "platform/record_file.h"
#include "vnetout/steps.h"

namespace vardolin::vnetout {
namespace {

const FailedGroupPlaces& Places() {
  static const FailedGroupPlaces places{kFailedGroupFileName, "VNet.Log",
                                        GroupHeaderRule::kWriters};
  return places;
}

}  // namespace

void LoadFailedGroup(VnetoutRun& run) {
  run.failed_group = ReadWholeFile(run.fs(), kFailedGroupFileName);
}

bool IsFailedGroup(VnetoutRun& run, int64_t position) {
  return !run.failed_group.empty() &&
         IsNotedGroup(run.failed_group, *run.transit, run.handling.path, position,
                      GroupHeaderRule::kWriters);
}

void NoteFailedGroup(VnetoutRun& run, const FailedGroup& group, int code) {
  vardolin::NoteFailedGroup(run.fs(), Places(), group, code, run.console());
}

void ForgetFailedGroup(VnetoutRun& run) {
  if (run.failed_group.empty()) return;
  if (run.fs().Exists(kFailedGroupFileName)) run.fs().Remove(kFailedGroupFileName);
  run.failed_group.clear();
}

}  // namespace vardolin::vnetout
