#ifndef VARDOLIN_VREALM_ARGS_H_
#define VARDOLIN_VREALM_ARGS_H_

// Command-line parsing for the realm kit: "--name value", "--name=value",
// flags, and positional arguments, checked against what a command accepts.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/index_record.h"

namespace vardolin::vrealm {

// A bad argument: the message is shown with the command's usage hint and
// the kit exits with status 2.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A designed refusal (another run holds the realm): the message is shown
// and the kit exits with status 3.
class Refused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct OptionSpec {
  std::set<std::string> with_value;  // "--name value"
  std::set<std::string> flags;       // "--json"
  std::set<std::string> repeatable;  // subset of with_value
};

class Args {
 public:
  Args(const std::vector<std::string>& argv, const OptionSpec& spec);

  bool Has(const std::string& name) const { return values_.count(name) > 0; }
  bool Flag(const std::string& name) const { return flags_.count(name) > 0; }
  std::string Get(const std::string& name, const std::string& def = "") const;
  std::vector<std::string> All(const std::string& name) const;
  const std::vector<std::string>& positional() const { return positional_; }

 private:
  std::map<std::string, std::vector<std::string>> values_;
  std::set<std::string> flags_;
  std::vector<std::string> positional_;
};

// "DIR -o FILE" (or --output FILE) of the commands that write one file;
// `what` names the file in the error when it is missing.
struct OutputArgs {
  std::string dir;
  std::string output;
};
OutputArgs ParseOutputArgs(const std::vector<std::string>& argv, const std::string& what);

// "zone:net/node" with plain digits, each in int16 range; ".0" and "@domain"
// may follow.
NodeAddress ParseAddress(const std::string& text);
// A whole decimal number within lo..hi; `what` names it in the error.
int64_t ParseNumber(const std::string& text, int64_t lo, int64_t hi,
                    const std::string& what);

}  // namespace vardolin::vrealm

#endif  // VARDOLIN_VREALM_ARGS_H_
