// The online check: the user and message files are not packed while a
// player is in the game.

#include "vmnt/steps.h"

namespace vardolin::vmnt {

void CheckOnline(VmntRun& run) {
  Show(run, "   Checking for Online Users before packing User/Msg base ...");
  RecordFile users(run.fs(), UserRecord::kFileName, UserRecord::kRecordSize);
  run.UserCount = users.Count();
  run.someone_online = false;
  for (int64_t n = 1; n <= run.UserCount && !run.someone_online; ++n) {
    users.Read(n);
    if (UserRecord::Decode(users.buffer()).OnlineFlag != 0)
      run.someone_online = true;
  }
  if (!run.someone_online) return;
  ShowAndLog(run,
             "   Someone is Online. Bypassing User/Msg base "
             "Verify/Compression  ...");
  Wait(run, 2);
}

}  // namespace vardolin::vmnt
