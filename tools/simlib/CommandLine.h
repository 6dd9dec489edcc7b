#pragma once

// The simulators' command lines: options as "--name value" or "--name=value"
// (flags take no value), the line options every simulator has (--pace,
// --script, --log), and the usage error every tool gives.

#include <string>
#include <vector>

#include "tools/simlib/LinePeer.h"

namespace simlib {

class CommandLine {
 public:
  // flags: the options that take no value ("--help" always is one).
  CommandLine(int argc, char** argv, std::vector<std::string> flags);
  // The next option and its value; false at the end, or with error set when
  // an option's value is missing.
  bool Next(std::string& name, std::string& value, std::string& error);

 private:
  int argc_;
  char** argv_;
  int at_ = 1;
  std::vector<std::string> flags_;
};

// Takes --pace, --script and --log; false for any other option.
bool TakeLineOption(const std::string& name, const std::string& value, LineOptions& options);

// Writes "<program>: <error>" and the hint to --help on stderr; returns the exit code 2.
int Usage(const std::string& program, const std::string& error);

}  // namespace simlib
