// Visitor's book trimming: once the book holds ten or more entries, only
// the comments of the last three days stay. The kept entries are written
// back over the book with the run's other changes.

#include <string>

#include "data/coding.h"
#include "data/julian.h"
#include "vmnt/steps.h"

namespace vardolin::vmnt {
namespace {

constexpr const char* kBookName = "Vvisit.dat";
constexpr size_t kEntrySize = 84;
constexpr size_t kEntryDateOffset = 2;
constexpr int64_t kEntriesKept = 9;

}  // namespace

void TrimVisitorsBook(VmntRun& run) {
  Heading(run, "Trimming the Visitor's Book ...");
  FileSystem& fs = run.fs();
  int64_t count = 0;
  if (fs.Exists(kBookName)) {
    RecordFile book(fs, kBookName, kEntrySize);
    count = book.Count();
  }
  if (count <= kEntriesKept) {
    Show(run, "   No comments to trim ..");
  } else {
    std::string kept;
    {
      RecordFile book(fs, kBookName, kEntrySize);
      for (int64_t n = 1; n <= count; ++n) {
        book.Read(n);
        const int32_t day = DecodeInt32(book.buffer(), kEntryDateOffset);
        if (DaysBetween(day, run.Today) < 3) kept += book.buffer();
      }
    }
    ReplaceFiles(run, {{kBookName, std::move(kept)}});
  }
  Pause(run);
}

}  // namespace vardolin::vmnt
