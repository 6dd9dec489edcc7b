#pragma once

// Case folding and comparison of the ASCII letters only, whatever the locale.

#include <string>
#include <string_view>

// The names the program compares without regard to case (field, index,
// table and file names, settings keys) are ASCII; a byte outside ASCII (a
// part of a UTF-8 character) always compares as itself.
namespace vandrel {

constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }
constexpr char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c; }

std::string AsciiLower(std::string_view text);
std::string AsciiUpper(std::string_view text);

// True when the texts are equal once their ASCII letters are folded.
constexpr bool EqualsAsciiNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::string_view::size_type i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

constexpr bool StartsWithAsciiNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsAsciiNoCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace vandrel
