#include "platform/platform.h"

namespace vardolin {

RealPlatform::RealPlatform()
    : fs_(NewPosixFileSystem()),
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
