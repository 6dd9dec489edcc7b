/*
 * Builds the text table by expanding the same list that makes the id constants, and finds texts in
 * it by binary search. RgFmtLoadStr chains lookup and filling, so an unknown id gives an empty
 * text.
 */
#include "reports/Rg5const.h"

#include <algorithm>

namespace vandrel::reports {

// The included list must stand in ascending id order, or the binary search in RgLoadStr misses
// entries.
const RgStringEntry kRgStringEntries[] = {
#define RG_STRING(name, id, text) {#name, id, text},
#include "reports/Rg5constTable.h"
#undef RG_STRING
};
const std::size_t kRgStringEntryCount = sizeof(kRgStringEntries) / sizeof(kRgStringEntries[0]);

QString RgLoadStr(int id) {
  const RgStringEntry* begin = kRgStringEntries;
  const RgStringEntry* end = kRgStringEntries + kRgStringEntryCount;
  const RgStringEntry* it =
      std::lower_bound(begin, end, id, [](const RgStringEntry& e, int value) { return e.id < value; });
  if (it == end || it->id != id) return {};
  return QString::fromUtf8(it->text);
}

QString RgFormat(const QString& format, std::initializer_list<RgFormatArg> args) {
  QString out;
  out.reserve(format.size() + 16);
  auto next = args.begin();
  for (qsizetype i = 0; i < format.size(); ++i) {
    QChar c = format[i];
    if (c == u'%' && i + 1 < format.size()) {
      QChar kind = format[i + 1];
      if (kind == u'%') {
        out += u'%';
        ++i;
        continue;
      }
      // The letter is not checked against the argument's type. "%s of %d" with the single argument
      // 3 gives "3 of %d".
      if ((kind == u's' || kind == u'd') && next != args.end()) {
        out += next->Text();
        ++next;
        ++i;
        continue;
      }
    }
    out += c;
  }
  return out;
}

QString RgFmtLoadStr(int id, std::initializer_list<RgFormatArg> args) { return RgFormat(RgLoadStr(id), args); }

}  // namespace vandrel::reports
