// vrealm check: what would make the net managers refuse or misread a realm.

#include <string>
#include <vector>

#include "platform/error.h"
#include "vrealm/args.h"
#include "vrealm/commands.h"
#include "vrealm/realm_checks.h"

namespace vardolin::vrealm {

const char kCheckUsage[] =
    "Usage: vrealm check DIR\n"
    "Checks the realm in DIR: the directory fields of vcfg.dat (empty, or\n"
    "ending with a separator and naming an existing directory), the address,\n"
    "network id, version and log keeping; the node index (this realm on it,\n"
    "a default outbound node, every route and connect address resolvable, no\n"
    "address twice); the aliases. Prints one line per problem.\n"
    "Exit status: 0 no problem, 1 at least one problem, 2 bad usage.\n";

// Gathers the problems of all three sources before printing, so one run shows the whole list. The
// index is read once and serves both its own check and the alias check, which needs it to look up
// addresses.
void RunCheck(const std::vector<std::string>& argv, Platform& platform) {
  Args args(argv, OptionSpec{});
  if (args.positional().size() != 1) throw UsageError("name exactly one realm DIR");
  FileSystem& fs = *platform.fs;
  RealmFiles realm = OpenRealm(fs, args.positional()[0]);
  std::vector<IndexRecord> index = ReadIndex(fs, realm);
  std::vector<std::string> problems = ConfigProblems(fs, realm, true);
  // The file name is put in front here because the index and alias checks return bare messages,
  // while those about the configuration are printed as they come.
  for (std::string& p : IndexProblems(realm, index)) problems.push_back("vidx.dat: " + p);
  for (std::string& p : AliasProblems(ReadAliases(fs, realm), index))
    problems.push_back("valias.dat: " + p);
  Console& out = *platform.console;
  for (const std::string& p : problems) out.PrintLine(p);
  // Thrown after the list is printed, so the caller learns of the failure while the details are
  // already on the console.
  if (!problems.empty())
    throw FatalError(0, std::to_string(problems.size()) + " problem(s) in " + realm.dir);
  out.PrintLine("No problems in " + realm.dir + ": " + std::to_string(index.size()) +
                " nodes on the index.");
}

}  // namespace vardolin::vrealm
