/*
 * Copies a text and folds it byte by byte with the char overloads, keeping its length.
 */
#include "platform/os/AsciiCase.h"

namespace vandrel {

std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

std::string AsciiUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiUpper(c);
  return out;
}

}  // namespace vandrel
