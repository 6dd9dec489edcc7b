#pragma once

// What the settings file holds, read as text: the tests look at the stored
// form itself, not at what the registry reads back from it.

#include <filesystem>
#include <sstream>
#include <string>

#include "tests/support/TestSupport.h"

namespace vandrel::test {

// The right-hand side of a value of the program's key, as the file has it;
// "(missing)" when the key has no such value.
inline std::string StoredLine(const std::filesystem::path& file, const std::string& name) {
  std::istringstream in(ReadFileText(file));
  bool inKey = false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '[') inKey = line == "[HKEY_CURRENT_USER\\Software\\Vandrel\\QVControl]";
    const std::string head = "\"" + name + "\"=";
    if (inKey && line.rfind(head, 0) == 0) return line.substr(head.size());
  }
  return "(missing)";
}

}  // namespace vandrel::test
