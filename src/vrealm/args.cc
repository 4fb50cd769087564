#include "vrealm/args.h"

#include <cerrno>
#include <cstdlib>

namespace vardolin::vrealm {

Args::Args(const std::vector<std::string>& argv, const OptionSpec& spec) {
  bool options_done = false;
  for (size_t i = 0; i < argv.size(); ++i) {
    const std::string& a = argv[i];
    if (options_done || a.size() < 3 || a.compare(0, 2, "--") != 0) {
      if (a == "--") {
        options_done = true;
        continue;
      }
      positional_.push_back(a);
      continue;
    }
    std::string name = a.substr(2);
    std::optional<std::string> value;
    size_t eq = name.find('=');
    if (eq != std::string::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
    }
    if (spec.flags.count(name)) {
      if (value) throw UsageError("option --" + name + " takes no value");
      flags_.insert(name);
      continue;
    }
    if (!spec.with_value.count(name)) throw UsageError("unknown option --" + name);
    if (!value) {
      if (i + 1 >= argv.size()) throw UsageError("option --" + name + " needs a value");
      value = argv[++i];
    }
    if (values_.count(name) && !spec.repeatable.count(name))
      throw UsageError("option --" + name + " given twice");
    values_[name].push_back(*value);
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
  for (size_t j = i; j < text.size(); ++j)
    if (text[j] < '0' || text[j] > '9')
      throw UsageError(what + " must be a number: " + text);
  errno = 0;
  long long v = std::strtoll(text.c_str(), nullptr, 10);
  if (errno == ERANGE || v < lo || v > hi)
    throw UsageError(what + " must be between " + std::to_string(lo) + " and " +
                     std::to_string(hi) + ": " + text);
  return v;
}

NodeAddress ParseAddress(const std::string& text) {
  size_t colon = text.find(':');
  size_t slash = text.find('/', colon == std::string::npos ? 0 : colon);
  if (colon == std::string::npos || slash == std::string::npos)
    throw UsageError("an address is zone:net/node, not \"" + text + "\"");
  NodeAddress a;
  a.zone = static_cast<int16_t>(
      ParseNumber(text.substr(0, colon), -32768, 32767, "zone of " + text));
  a.net = static_cast<int16_t>(ParseNumber(text.substr(colon + 1, slash - colon - 1),
                                           -32768, 32767, "net of " + text));
  a.node = static_cast<int16_t>(
      ParseNumber(text.substr(slash + 1), -32768, 32767, "node of " + text));
  return a;
}

}  // namespace vardolin::vrealm
