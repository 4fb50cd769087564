#ifndef VARDOLIN_UPGRADE_VERSION_CHECK_H_
#define VARDOLIN_UPGRADE_VERSION_CHECK_H_

#include "platform/console.h"
#include "platform/record_file.h"

namespace vardolin::upgrade {

inline constexpr const char* kFromVersion = "2.20";
inline constexpr const char* kToVersion = "2.21";

// Reads record 1 of the open configuration into its buffer and checks that
// the installation is configured as 2.20 (trimmed on both sides). Shows the
// progress line and, for any other version, the refusal block.
bool CheckVersion(RecordFile& config, Console& console);

// Sets the configured version to 2.21 in the record still held in the
// buffer since CheckVersion, every other byte as read, and writes it back
// as record 1.
void SetUpgradedVersion(RecordFile& config);

}  // namespace vardolin::upgrade

#endif  // VARDOLIN_UPGRADE_VERSION_CHECK_H_
