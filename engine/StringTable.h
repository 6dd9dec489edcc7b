#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/StringIds.h"

class QString;

namespace vandrel {

// The program's string table: one compiled table of id -> English text. The
// entries live in engine/strings/*.inc, one file per part of the program, each
// line `STRING(name, id, "text")` with the text exactly as the program shows
// it; code names a text by its constant (engine/StringIds.h, generated), never
// by its number.
struct StringEntry {
  int id;
  const char* text;
};

// The text of a string id; an empty text for an unknown id.
std::string_view StringText(int id);
QString LoadStr(int id);

// For the table's own checks: every entry, in the order of the .inc files.
extern const StringEntry kStringEntries[];
extern const std::size_t kStringEntryCount;

}  // namespace vandrel
