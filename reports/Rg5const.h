#pragma once

// The report library's text ids and lookup, with the format arguments of its texts.

#include <QString>
#include <cstddef>
#include <initializer_list>

namespace vandrel::reports {

// The report library's texts are named entries of their own table. Code holds
// only an entry's id (the constants below) and looks the text up at each use,
// so a translated table changes every text without a change to code.
#define RG_STRING(name, id, text) inline constexpr int name = id;
#include "reports/Rg5constTable.h"
#undef RG_STRING

struct RgStringEntry {
  const char* name;
  int id;
  const char* text;
};

// Every entry in id order (for the table's own checks and the viewers' lists).
extern const RgStringEntry kRgStringEntries[];
extern const std::size_t kRgStringEntryCount;

// The text of an entry; an empty text for an id that is no entry.
QString RgLoadStr(int id);

// One argument of a text with placeholders: a text for "%s", a number for "%d".
class RgFormatArg {
 public:
  RgFormatArg(const QString& text) : text_(text) {}                  // NOLINT: implicit by design
  RgFormatArg(const char* text) : text_(QString::fromUtf8(text)) {}  // NOLINT
  RgFormatArg(int number) : text_(QString::number(number)) {}        // NOLINT
  const QString& Text() const { return text_; }

 private:
  QString text_;
};

// Fills "%s" and "%d" placeholders in order ("%%" is one "%"). A placeholder
// without an argument stays as written; surplus arguments are ignored.
QString RgFormat(const QString& format, std::initializer_list<RgFormatArg> args);
// The entry's text with its placeholders filled.
QString RgFmtLoadStr(int id, std::initializer_list<RgFormatArg> args);

}  // namespace vandrel::reports
