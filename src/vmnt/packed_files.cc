// The replacement of the packed files: the user file, both message files
// and the MIT and room files that follow the new player numbers take
// their new bytes together with the run, or (after a crash before its
// end) all keep their old ones.

#include "data/message_base.h"
#include "vmnt/steps.h"

namespace vardolin::vmnt {

void ReplacePackedFiles(VmntRun& run) {
  Heading(run, "Cleaning up temporary files ...", true);
  CloseAll(run);
  VmntRun::PackedFiles& packed = run.packed;
  if (packed.built) {
    std::vector<Replacement> files;
    files.push_back({UserRecord::kFileName, std::move(packed.users)});
    if (packed.headers)
      files.push_back({run.DataPath + MessageHeader::kFileName, std::move(*packed.headers)});
    if (packed.texts)
      files.push_back({run.DataPath + MessageText::kFileName, std::move(*packed.texts)});
    if (packed.mit) files.push_back({"vmit.dat", std::move(*packed.mit)});
    if (packed.rooms) files.push_back({"Vroom.dat", std::move(*packed.rooms)});
    ReplaceFiles(run, std::move(files));
  }
  packed = {};
  run.messages = {};
  Show(run, " OK.");
  CloseAll(run);
}

}  // namespace vardolin::vmnt
