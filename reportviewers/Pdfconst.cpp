/*
 * Provides a string dictionary that ignores case in its keys, and the glyph name of a UTF-16 code.
 * The dictionary keeps keys and values in two parallel lists, so a change must touch both at the
 * same index. Names come from a fixed table, indexed at the first call.
 */
#include "reportviewers/Pdfconst.h"

#include <array>
#include <unordered_map>

namespace vandrel::reportviewers {

namespace {

constexpr UniGlyph kUniGlyphs[] = {
#define UNIGLYPH(code, name) {code, name},
#include "reportviewers/UniGlyphs.inc"
#undef UNIGLYPH
};

}  // namespace

int TDictionary::IndexOf(const QString& key) const {
  for (int i = 0; i < GetCount(); ++i)
    if (KeyList.at(i).compare(key, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

// A key already present is not replaced: lookups go on finding the earlier entry until RemoveKey
// takes it out.
void TDictionary::Add(const QString& key, const QString& value) {
  KeyList.append(key);
  ValueList.append(value);
}

// A missing key and an empty value look alike here; KeyExists tells them apart.
QString TDictionary::Value(const QString& key) const {
  const int i = IndexOf(key);
  return i < 0 ? QString() : ValueList.at(i);
}

bool TDictionary::KeyExists(const QString& key) const { return IndexOf(key) >= 0; }

void TDictionary::RemoveKey(const QString& key) {
  const int i = IndexOf(key);
  if (i < 0) return;
  KeyList.removeAt(i);
  ValueList.removeAt(i);
}

void TDictionary::Clear() {
  KeyList.clear();
  ValueList.clear();
}

std::span<const UniGlyph> UniGlyphs() { return kUniGlyphs; }

std::optional<std::string_view> GlyphName(char16_t code) {
  // The first row in table order wins, as a search from the top finds it.
  static const std::unordered_map<char16_t, const char*> byCode = [] {
    std::unordered_map<char16_t, const char*> map;
    for (const UniGlyph& row : kUniGlyphs) map.emplace(row.Code, row.Name);
    return map;
  }();
  const auto it = byCode.find(code);
  if (it == byCode.end()) return std::nullopt;
  return std::string_view(it->second);
}

}  // namespace vandrel::reportviewers
