// The stage heading.

#include <string>

#include "vnetout/steps.h"

namespace vardolin::vnetout {

// Shows a stage heading, after a pause when the delay option is on, and ends a run by throwing
// RunStopped; Status overwrites current_module, so callers set theirs afterwards.
void Status(VnetoutRun& run, const std::string& text) {
  run.current_module = "Status";
  Console& c = run.console();
  if (run.options.delay) {
    c.Print("Delaying ... ");
    run.Pause(10);
    c.NewLine();
  }
  c.SetColor(kWhite);
  c.Print("Status : ");
  c.SetColor(kLightCyan);
  c.PrintLine(text);
  c.SetColor(kGrey);
}

void VnetoutRun::Terminate(const std::string& reason) {
  Show("Terminating");
  throw RunStopped{reason};
}

}  // namespace vardolin::vnetout
