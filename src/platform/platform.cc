#include "platform/platform.h"

#include <malloc.h>

namespace vardolin {
namespace {

// A run allocates and frees buffers of up to a few megabytes over and over
// (copies of files, records gathered for one write). By default each of
// them is a mapping of its own, given back when freed and mapped afresh,
// and the heap's top is given back too: every reuse then faults fresh
// zeroed pages in. Kept in the heap instead, freed memory is used again.
bool TuneAllocator() {
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  mallopt(M_TOP_PAD, 4 << 20);
  // The threads besides the main one only force files: the one that
  // starts the others takes the main heap for their records rather than
  // a heap of its own (a large mapping).
  mallopt(M_ARENA_MAX, 1);
  return true;
}

}  // namespace

RealPlatform::RealPlatform()
    : allocator_tuned_(TuneAllocator()),
      fs_(NewPosixFileSystem()),
      console_(NewTerminalConsole()),
      keyboard_(NewStdinKeyboard()),
      clock_(NewSystemClock()),
      processes_(NewPosixProcessRunner()) {
  platform_.fs = fs_.get();
  platform_.console = console_.get();
  platform_.keyboard = keyboard_.get();
  platform_.clock = clock_.get();
  platform_.processes = processes_.get();
}

RealPlatform::~RealPlatform() { console_->Flush(); }

}  // namespace vardolin
