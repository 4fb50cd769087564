#ifndef VARDOLIN_VNETIN_AGENT_STATUS_REPORT_H_
#define VARDOLIN_VNETIN_AGENT_STATUS_REPORT_H_

#include <string>
#include <vector>

#include "data/user_record.h"
#include "platform/record_file.h"

namespace vardolin::vnetin {

// The 17 lines of the status report on `u` of the realm `realm_name`.
// Names come from the game data file and, for food distribution, the node
// index (both read through their buffers).
std::vector<std::string> AgentStatusReport(const UserRecord& u, const std::string& realm_name,
                                           RecordFile& game, RecordFile& index);

// The weapon line and the four body slot lines of `u` (report lines 5 to
// 9, the inventory block of the trade letters).
std::vector<std::string> InventoryBlock(const UserRecord& u, RecordFile& game);

}  // namespace vardolin::vnetin

#endif  // VARDOLIN_VNETIN_AGENT_STATUS_REPORT_H_
