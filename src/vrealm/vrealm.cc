#include "vrealm/vrealm.h"

#include "platform/error.h"
#include "vrealm/args.h"
#include "vrealm/commands.h"

namespace vardolin::vrealm {
namespace {

const Command kCommands[] = {
    {"new", "create a complete realm directory", kNewUsage, RunNew},
    {"user add", "add a local player to a realm", kUserAddUsage, RunUserAdd},
    {"dump", "show record, transit and netmail files", kDumpUsage, RunDump},
    {"act", "write a game action into a realm's local transit file", kActUsage,
     RunAct},
    {"mail", "carry the netmail file attaches of realms on this machine",
     kMailUsage, RunMail},
    {"flow", "hand a realm's file attaches to a BinkleyTerm-style outbound",
     kFlowUsage, RunFlow},
    {"handed", "remove the packets a tosser has copied to send", kHandedUsage,
     RunHanded},
};

std::string MainUsage() {
  std::string u =
      "Usage: vrealm COMMAND [ARGS...]\n"
      "The realm kit: makes and inspects realms for the network programs.\n\n"
      "Commands:\n";
  for (const Command& c : kCommands) {
    std::string name = c.name;
    u += "  " + name + std::string(name.size() < 10 ? 10 - name.size() : 1, ' ') +
         c.summary + "\n";
  }
  u += "\n\"vrealm COMMAND --help\" describes a command.\n";
  return u;
}

bool WantsHelp(const std::vector<std::string>& args) {
  for (const std::string& a : args) {
    if (a == "--") return false;
    if (a == "--help" || a == "-h") return true;
  }
  return false;
}

}  // namespace

int Run(const std::vector<std::string>& args, Platform& platform,
        std::ostream& err) {
  Console& out = *platform.console;
  if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    out.Print(MainUsage());
    out.Flush();
    return args.empty() ? 2 : 0;
  }
  const Command* command = nullptr;
  size_t consumed = 0;
  for (const Command& c : kCommands) {
    std::string name = c.name;
    size_t space = name.find(' ');
    if (space == std::string::npos) {
      if (args[0] == name) command = &c, consumed = 1;
    } else if (args[0] == name.substr(0, space) && args.size() > 1 &&
               args[1] == name.substr(space + 1)) {
      command = &c, consumed = 2;
    }
  }
  if (command == nullptr) {
    err << "vrealm: unknown command \"" << args[0] << "\"";
    if (args[0] == "user") err << " (did you mean \"user add\"?)";
    err << "\nRun \"vrealm --help\" for the commands.\n";
    return 2;
  }
  std::vector<std::string> rest(args.begin() + static_cast<long>(consumed), args.end());
  if (WantsHelp(rest)) {
    out.Print(command->usage);
    out.Flush();
    return 0;
  }
  try {
    command->run(rest, platform);
    out.Flush();
    return 0;
  } catch (const UsageError& e) {
    out.Flush();
    err << "vrealm " << command->name << ": " << e.what() << "\n"
        << "Run \"vrealm " << command->name << " --help\" for its usage.\n";
    return 2;
  } catch (const FatalError& e) {
    out.Flush();
    err << "vrealm " << command->name << ": " << e.what() << "\n";
    return 1;
  }
}

}  // namespace vardolin::vrealm
