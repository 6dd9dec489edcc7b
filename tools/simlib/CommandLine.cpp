/*
 * Steps through argv from index 1, handing out one name and value per call to Next. False with an
 * empty error is the end of the arguments, false with a text is a missing value.
 */
#include "tools/simlib/CommandLine.h"

#include <algorithm>
#include <iostream>

namespace simlib {

CommandLine::CommandLine(int argc, char** argv, std::vector<std::string> flags)
    : argc_(argc), argv_(argv), flags_(std::move(flags)) {
  flags_.push_back("--help");
}

bool CommandLine::Next(std::string& name, std::string& value, std::string& error) {
  error.clear();
  if (at_ >= argc_) return false;
  name = argv_[at_++];
  value.clear();
  // Only the first '=' splits, so "--log=a=b" gives the name "--log" and the value "a=b". An empty
  // value is accepted in this form: "--log=" returns true.
  if (auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
    value = name.substr(eq + 1);
    name.resize(eq);
    return true;
  }
  if (std::find(flags_.begin(), flags_.end(), name) != flags_.end()) return true;
  if (at_ >= argc_) {
    error = name + " needs a value";
    return false;
  }
  value = argv_[at_++];
  return true;
}

bool TakeLineOption(const std::string& name, const std::string& value, LineOptions& options) {
  if (name == "--pace")
    options.pace = true;
  else if (name == "--script")
    options.script = value;
  else if (name == "--log")
    options.log = value;
  else
    return false;
  return true;
}

int Usage(const std::string& program, const std::string& error) {
  std::cerr << program << ": " << error << "\nTry '" << program << " --help'." << std::endl;
  return 2;
}

}  // namespace simlib
