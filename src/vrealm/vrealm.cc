/*
 * Turns a command line into a call of one kit command, and the outcome into an exit status. A
 * table pairs each command name, of one or two words, with its summary, usage text and function.
 * Run builds a CLI11 parser from the table, lets it find the command, and maps the parsed
 * subcommand back to its table row. Apart from the help flag, the words after the command go
 * unread to its function, which parses them itself. What that function throws picks the status: 2
 * for bad usage, 3 for a refusal, 1 for other failures.
 */
#include "vrealm/vrealm.h"

#include <CLI/CLI.hpp>

#include <exception>

#include "platform/error.h"
#include "vrealm/args.h"
#include "vrealm/commands.h"

namespace vardolin::vrealm {
namespace {

// Printed only when --version is the sole argument.
const char kVersionText[] = "vrealm (Vardolin realm kit) 2.21\n";

// The order here is the order of the help text, and also decides which name is suggested for a
// lone first word: "node" suggests "node add". A blank in a name makes a command of two words, and
// such commands may share one usage text.
const Command kCommands[] = {
    {"new", "create a complete realm directory", kNewUsage, RunNew},
    {"user add", "add a local player to a realm", kUserAddUsage, RunUserAdd},
    {"status", "show what is waiting: groups, packets, attaches, inbound", kStatusUsage,
     RunStatus},
    {"nodes", "list the node index with each node's route", kNodesUsage, RunNodes},
    {"map", "draw the network as this realm sees it (HTML or SVG)", kMapUsage, RunMap},
    {"log", "show a log as UTF-8, whole runs, from a day on", kLogUsage, RunLog},
    {"news", "write the news and scoreboards as a coloured HTML page", kNewsUsage,
     RunNews},
    {"check", "check a realm's configuration, node index and aliases", kCheckUsage,
     RunCheck},
    {"set", "set configuration fields (vcfg.dat) by name", kSetUsage, RunSet},
    {"node add", "add nodes to the node index", kNodeUsage, RunNodeAdd},
    {"node set", "change a node of the index", kNodeUsage, RunNodeSet},
    {"node remove", "mark a node of the index removed", kNodeUsage, RunNodeRemove},
    {"alias add", "make transit for one address go to another", kAliasUsage, RunAliasAdd},
    {"alias remove", "remove an alias", kAliasUsage, RunAliasRemove},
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
    // Pads the names to 13 columns: "status" gets 7 blanks and "alias remove" gets 1. A longer
    // name would still get one blank before its summary.
    u += "  " + name + std::string(name.size() < 13 ? 13 - name.size() : 1, ' ') +
         c.summary + "\n";
  }
  u += "\n\"vrealm COMMAND --help\" describes a command; \"vrealm --version\" shows\n"
       "the kit's version.\n"
       "Exit status: 0 done, 1 a problem found (check) or a file operation\n"
       "failed, 2 bad usage, 3 refused (another run holds the realm).\n";
  return u;
}

// Help texts are the kit's own, written for each command.
std::shared_ptr<CLI::FormatterLambda> UsageFormatter(std::string usage) {
  // The lambda holds its own copy of the text, so it does not depend on the caller's string.
  return std::make_shared<CLI::FormatterLambda>(
      [usage](const CLI::App*, std::string, CLI::AppFormatMode) { return usage; });
}

// A word of a command name; a command of two words ("user add") is a
// subcommand of its first word.
CLI::App* Subcommand(CLI::App& parent, const std::string& word) {
  // With a filter this call looks through the registered subcommands; without one it would return
  // only the parsed ones, and there are none yet. Reusing a match lets "node add", "node set" and
  // "node remove" share a single "node".
  for (CLI::App* s : parent.get_subcommands([](const CLI::App*) { return true; }))
    if (s->get_name() == word) return s;
  CLI::App* s = parent.add_subcommand(word);
  // A new subcommand inherits its parent's help flag. It is removed here because a first word
  // alone has no usage text of its own.
  s->set_help_flag();
  s->require_subcommand(0, 1);
  return s;
}

}  // namespace

int Run(const std::vector<std::string>& args, Platform& platform,
        std::ostream& err) {
  Console& out = *platform.console;
  CLI::App app("vrealm");
  app.set_help_flag("-h,--help");
  app.formatter(UsageFormatter(MainUsage()));
  // The minimum of 0 lets a bare call through the parser, so that Run can answer it itself further
  // down.
  app.require_subcommand(0, 1);
  bool version = false;
  app.add_flag("--version", version);
  std::map<CLI::App*, const Command*> leaves;  // leaf subcommand -> command
  // Taken by reference, because the addresses stored in leaves must point into the table and not
  // at a loop copy.
  for (const Command& c : kCommands) {
    std::string name = c.name;
    CLI::App* parent = &app;
    size_t space = name.find(' ');
    if (space != std::string::npos) parent = Subcommand(app, name.substr(0, space));
    // For "user add" the blank is at 4 and the subcommand is named "add"; a name without a blank
    // is used whole.
    CLI::App* leaf = parent->add_subcommand(name.substr(space == std::string::npos ? 0 : space + 1));
    leaf->set_help_flag("-h,--help");
    leaf->formatter(UsageFormatter(c.usage));
    // Without this the parser would reject options it does not know, such as --json of status,
    // before the command could see them.
    leaf->allow_extras();  // the command reads its own options
    leaf->positionals_at_end(false);
    leaves[leaf] = &c;
  }

  // This form of parse takes its words from the back of the vector, so they have to be handed over
  // in reverse.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    // The help exception is itself a ParseError, so its handler has to stand first. The general
    // usage is shown unless a command had been recognised before the help flag.
    std::string usage = MainUsage();
    for (auto& [leaf, c] : leaves)
      if (leaf->parsed()) usage = c->usage;
    out.Print(usage);
    out.Flush();
    return 0;
  } catch (const CLI::ParseError&) {
    // An unknown first word, or a command word without its second word.
  }
  const Command* command = nullptr;
  CLI::App* leaf = nullptr;
  // The parser accepts at most one command, so the order in which this map is walked does not
  // matter.
  for (auto& [l, c] : leaves)
    if (l->parsed()) command = c, leaf = l;
  if (command == nullptr) {
    if (version && args.size() == 1) {
      out.Print(kVersionText);
      out.Flush();
      return 0;
    }
    // Shows the help on the console, yet returns 2, so that a script which lost its arguments
    // notices.
    if (args.empty()) {
      out.Print(MainUsage());
      out.Flush();
      return 2;
    }
    err << "vrealm: unknown command \"" << args[0] << "\"";
    for (const Command& c : kCommands) {
      std::string name = c.name;
      // The added blank keeps "node" from matching "nodes"; only commands of two words can be
      // suggested.
      if (name.rfind(args[0] + " ", 0) == 0) {
        err << " (did you mean \"" << name << "\"?)";
        break;
      }
    }
    err << "\nRun \"vrealm --help\" for the commands.\n";
    return 2;
  }
  // The words the parser left alone, which are the command's own arguments without its name.
  std::vector<std::string> rest = leaf->remaining();
  try {
    command->run(rest, platform);
    out.Flush();
    return 0;
  } catch (const UsageError& e) {
    out.Flush();
    err << "vrealm " << command->name << ": " << e.what() << "\n"
        << "Run \"vrealm " << command->name << " --help\" for its usage.\n";
    return 2;
  } catch (const Refused& e) {
    out.Flush();
    err << "vrealm " << command->name << ": refused: " << e.what() << "\n";
    return 3;
  } catch (const FatalError& e) {
    out.Flush();
    err << "vrealm " << command->name << ": " << e.what() << "\n";
    return 1;
  } catch (const std::exception& e) {
    // A failure outside the file checks (out of memory, a library error)
    // fails the command as plainly.
    out.Flush();
    err << "vrealm " << command->name << ": " << e.what() << "\n";
    return 1;
  }
}

}  // namespace vardolin::vrealm
