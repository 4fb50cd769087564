/*
 * Turns the words of a command line into checked values and reports bad ones as UsageError. The
 * Args constructor joins negative numbers to their options, lets CLI11 parse the words and moves
 * the outcome into its own members, so callers see no CLI11 type. ParseAddress builds on
 * ParseNumber for the parts of an address. ParseOutputArgs runs Args with a fixed option set for
 * commands that take one DIR and one output file.
 */
#include "vrealm/args.h"

#include <cerrno>
#include <cstdlib>

#include <CLI/CLI.hpp>

namespace vardolin::vrealm {
namespace {

// CLI11 reads "-5" as a short option; the kit has no short options, so a
// word that starts with one dash and a digit is a value (a negative number).
std::vector<std::string> ProtectNegativeNumbers(const std::vector<std::string>& argv) {
  std::vector<std::string> out;
  bool options_done = false;
  for (size_t i = 0; i < argv.size(); ++i) {
    const std::string& a = argv[i];
    if (a == "--") options_done = true;
    bool negative = a.size() > 1 && a[0] == '-' && a[1] >= '0' && a[1] <= '9';
    // {"--days", "-5"} becomes {"--days=-5"}; a further "-6" stays a word of its own, because the
    // last word then has its '='. Without options_done, the words "--", "-5" would be joined to
    // "--=-5".
    if (negative && !options_done && !out.empty() && out.back().rfind("--", 0) == 0 &&
        out.back().find('=') == std::string::npos) {
      out.back() += "=" + a;  // the value of the option before it
      continue;
    }
    out.push_back(a);
  }
  return out;
}

}  // namespace

Args::Args(const std::vector<std::string>& argv, const OptionSpec& spec) {
  CLI::App app;
  app.set_help_flag();  // --help is handled before a command runs
  app.allow_extras(false);
  std::map<std::string, CLI::Option*> flag_options;
  for (const std::string& name : spec.flags)
    flag_options[name] = app.add_flag("--" + name);
  // CLI11 keeps a reference to values[name] and fills it while parsing. A std::map does not move
  // its entries when later names are added, so the references stay valid.
  std::map<std::string, std::vector<std::string>> values;
  for (const std::string& name : spec.with_value)
    app.add_option("--" + name, values[name])->allow_extra_args(false);
  app.add_option("positional", positional_)->allow_extra_args(true);

  std::vector<std::string> args = ProtectNegativeNumbers(argv);
  // CLI11 takes the words off the back of this vector, so they go in last word first.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::ExtrasError&) {
    // ExtrasError derives from ParseError, so its handler has to come first. It names the first
    // option that the spec does not know; if there is none, the surplus word was something else.
    for (const std::string& a : args)
      if (a.rfind("--", 0) == 0 && a.size() > 2) {
        // In "--lo=3" the '=' is at 4, so the name is the 4 - 2 characters from position 2: "lo".
        std::string name = a.substr(2, a.find('=') == std::string::npos ? std::string::npos
                                                                          : a.find('=') - 2);
        if (!spec.flags.count(name) && !spec.with_value.count(name))
          throw UsageError("unknown option --" + name);
      }
    throw UsageError("unexpected argument");
  } catch (const CLI::ParseError& e) {
    std::string what = e.what();
    for (const std::string& name : spec.flags)
      if (what.find("--" + name) != std::string::npos)
        throw UsageError("option --" + name + " takes no value");
    for (const std::string& name : spec.with_value)
      if (what.find("--" + name) != std::string::npos)
        throw UsageError("option --" + name + " needs a value");
    throw UsageError(what);
  }
  for (const auto& [name, option] : flag_options)
    if (option->count() > 0) flags_.insert(name);
  // An option that was not given still has an empty vector here. Leaving it out of values_ is what
  // makes Has() false and lets Get() call back() on a vector that is never empty.
  for (auto& [name, v] : values) {
    if (v.size() > 1 && !spec.repeatable.count(name))
      throw UsageError("option --" + name + " given twice");
    if (!v.empty()) values_[name] = std::move(v);
  }
}

std::string Args::Get(const std::string& name, const std::string& def) const {
  auto it = values_.find(name);
  return it == values_.end() ? def : it->second.back();
}

std::vector<std::string> Args::All(const std::string& name) const {
  auto it = values_.find(name);
  return it == values_.end() ? std::vector<std::string>{} : it->second;
}
int64_t ParseNumber(const std::string& text, int64_t lo, int64_t hi,
                    const std::string& what) {
  if (text.empty()) throw UsageError(what + " must be a number");
  size_t i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
  if (i == text.size()) throw UsageError(what + " must be a number: " + text);
  // Checked by hand because strtoll would skip leading blanks and stop quietly at the first other
  // character, reading "12a" as 12.
  for (size_t j = i; j < text.size(); ++j)
    if (text[j] < '0' || text[j] > '9')
      throw UsageError(what + " must be a number: " + text);
  // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would reject
  // a good number.
  errno = 0;
  long long v = std::strtoll(text.c_str(), nullptr, 10);
  if (errno == ERANGE || v < lo || v > hi)
    throw UsageError(what + " must be between " + std::to_string(lo) + " and " +
                     std::to_string(hi) + ": " + text);
  return v;
}

NodeAddress ParseAddress(const std::string& given) {
  // FidoNet tools also write a node as "1:100/5.0" (point 0) or with its
  // domain, "1:100/5@fidonet"; a realm is never a point.
  std::string text = given.substr(0, given.find('@'));
  // For "1:100/5.0@fidonet" the text is "1:100/5.0", with the colon at 1, the slash at 5 and the
  // dot at 7. The point "0" passes and the text is cut to "1:100/5".
  size_t colon = text.find(':');
  size_t slash = text.find('/', colon == std::string::npos ? 0 : colon);
  if (colon == std::string::npos || slash == std::string::npos)
    throw UsageError("an address is zone:net/node, not \"" + given + "\"");
  size_t dot = text.find('.', slash);
  if (dot != std::string::npos) {
    if (ParseNumber(text.substr(dot + 1), 0, 32767, "point of " + given) != 0)
      throw UsageError("a realm is a node, not a point: " + given);
    text.resize(dot);
  }
  NodeAddress a;
  // The limits passed to ParseNumber are those of int16_t, so the casts lose nothing.
  a.zone = static_cast<int16_t>(
      ParseNumber(text.substr(0, colon), -32768, 32767, "zone of " + given));
  a.net = static_cast<int16_t>(ParseNumber(text.substr(colon + 1, slash - colon - 1),
                                           -32768, 32767, "net of " + given));
  a.node = static_cast<int16_t>(
      ParseNumber(text.substr(slash + 1), -32768, 32767, "node of " + given));
  return a;
}

OutputArgs ParseOutputArgs(const std::vector<std::string>& argv, const std::string& what) {
  std::vector<std::string> named;
  // Args knows long names alone, so the short form is rewritten before parsing.
  for (const std::string& a : argv) named.push_back(a == "-o" ? "--output" : a);
  OptionSpec spec;
  spec.with_value = {"output"};
  Args args(named, spec);
  if (args.positional().size() != 1) throw UsageError("name one realm DIR");
  if (!args.Has("output")) throw UsageError("name " + what + " with -o FILE");
  return {args.positional()[0], args.Get("output")};
}

}  // namespace vardolin::vrealm
