/*
 * Declares the common shape of the kit's commands, so that they can be listed in a table and
 * called alike. A Command ties a name and its help texts to a function pointer, and the Run
 * functions below share that pointer's signature. A command gets its words as a vector and reaches
 * files, console and clock through the Platform, and it reports failure by throwing, since it
 * returns nothing.
 */
#ifndef VARDOLIN_VREALM_COMMANDS_H_
#define VARDOLIN_VREALM_COMMANDS_H_

// The commands of the realm kit. Each takes the arguments after its name,
// throws UsageError for bad arguments and FatalError when a file fails.

#include <string>
#include <vector>

#include "platform/platform.h"

namespace vardolin::vrealm {

// Holds plain pointers and owns nothing, so the texts must outlive the entry; string literals and
// the arrays below do.
struct Command {
  const char* name;  // "new", "user add", ...
  const char* summary;
  const char* usage;  // the full --help text
  void (*run)(const std::vector<std::string>& args, Platform& platform);
};

void RunNew(const std::vector<std::string>& args, Platform& platform);
void RunUserAdd(const std::vector<std::string>& args, Platform& platform);
void RunDump(const std::vector<std::string>& args, Platform& platform);
void RunAct(const std::vector<std::string>& args, Platform& platform);
void RunMail(const std::vector<std::string>& args, Platform& platform);
void RunFlow(const std::vector<std::string>& args, Platform& platform);
void RunHanded(const std::vector<std::string>& args, Platform& platform);
void RunStatus(const std::vector<std::string>& args, Platform& platform);
void RunNodes(const std::vector<std::string>& args, Platform& platform);
void RunMap(const std::vector<std::string>& args, Platform& platform);
void RunSet(const std::vector<std::string>& args, Platform& platform);
void RunNodeAdd(const std::vector<std::string>& args, Platform& platform);
void RunNodeSet(const std::vector<std::string>& args, Platform& platform);
void RunNodeRemove(const std::vector<std::string>& args, Platform& platform);
void RunAliasAdd(const std::vector<std::string>& args, Platform& platform);
void RunAliasRemove(const std::vector<std::string>& args, Platform& platform);
void RunCheck(const std::vector<std::string>& args, Platform& platform);
void RunLog(const std::vector<std::string>& args, Platform& platform);
void RunNews(const std::vector<std::string>& args, Platform& platform);

// A const array at namespace scope is private to its source file by default. The extern
// declaration, seen before the definition, is what lets other files link to it.
extern const char kNewUsage[];
extern const char kUserAddUsage[];
extern const char kDumpUsage[];
extern const char kActUsage[];
extern const char kMailUsage[];
extern const char kFlowUsage[];
extern const char kHandedUsage[];
extern const char kStatusUsage[];
extern const char kNodesUsage[];
extern const char kMapUsage[];
extern const char kSetUsage[];
// One text covers node add, set and remove, and kAliasUsage likewise covers alias add and remove,
// so there are fewer texts than Run functions.
extern const char kNodeUsage[];
extern const char kAliasUsage[];
extern const char kCheckUsage[];
extern const char kLogUsage[];
extern const char kNewsUsage[];

}  // namespace vardolin::vrealm

#endif  // VARDOLIN_VREALM_COMMANDS_H_
