// The replacement of the packed files: the user file, both message files
// and the MIT and room files that follow the new player numbers take
// their new bytes together, or (after a crash before the switch is
// decided) all keep their old ones.

#include "data/message_base.h"
#include "platform/file_switch.h"
#include "vmnt/steps.h"

namespace vardolin::vmnt {

void ReplacePackedFiles(VmntRun& run) {
  Heading(run, "Cleaning up temporary files ...", true);
  CloseAll(run);
  VmntRun::PackedFiles& packed = run.packed;
  if (packed.built) {
    std::vector<FileChange> changes = {
        {UserRecord::kFileName, packed.users},
        {run.DataPath + MessageHeader::kFileName, packed.headers},
        {run.DataPath + MessageText::kFileName, packed.texts},
    };
    if (packed.mit) changes.push_back({"vmit.dat", *packed.mit});
    if (packed.rooms) changes.push_back({"Vroom.dat", *packed.rooms});
    SwitchFiles(run.fs(), changes);
  }
  packed = {};
  Show(run, " OK.");
  CloseAll(run);
}

}  // namespace vardolin::vmnt
