#ifndef VARDOLIN_VNETIN_AGENT_STATUS_REPORT_H_
#define VARDOLIN_VNETIN_AGENT_STATUS_REPORT_H_

#include <string>
#include <vector>

#include "data/user_record.h"
#include "vnetin/run_state.h"

namespace vardolin::vnetin {

// The 17 lines of the status report on `u`, a user of this realm. Names
// come from the game data file and, for food distribution, the node index
// (both read through their buffers).
std::vector<std::string> AgentStatusReport(VnetinRun& run, const UserRecord& u);

// The weapon line and the four body slot lines of `u` (report lines 5 to
// 9, the inventory block of the trade letters).
std::vector<std::string> InventoryBlock(VnetinRun& run, const UserRecord& u);

}  // namespace vardolin::vnetin

#endif  // VARDOLIN_VNETIN_AGENT_STATUS_REPORT_H_
