#include "reportviewers/RgExtra.h"

#include "platform/canvas/EmfRecords.h"

namespace vandrel::reportviewers {

namespace {
constexpr std::uint32_t kExtTextOutA = 83;

// The characters of a text-out record; empty for any other record or a
// damaged one.
QString RecordText(const emf::Record& record) {
  if (record.Type() != emf::kExtTextOutW && record.Type() != kExtTextOutA) return QString();
  const auto count = record.U32(44);
  const auto offset = record.U32(48);
  if (!count || !offset) return QString();
  const bool wide = record.Type() == emf::kExtTextOutW;
  const std::size_t width = wide ? 2 : 1;
  if (*count > record.Size() || !record.Has(*offset, static_cast<std::size_t>(*count) * width)) return QString();
  const std::uint8_t* at = record.Data() + *offset;
  QString text;
  text.reserve(static_cast<qsizetype>(*count));
  for (std::uint32_t i = 0; i < *count; ++i) {
    // Whole UTF-16 units: a text beyond Latin-1 compares as it is.
    const char16_t c = wide ? static_cast<char16_t>(at[2 * i] | (at[2 * i + 1] << 8)) : static_cast<char16_t>(at[i]);
    text += QChar(c);
  }
  return text;
}
}  // namespace

bool StrInMetafile(const QString& text, const reports::TRgPageImage& metafile, bool caseSensitive) {
  if (text.isEmpty()) return false;
  const QString wanted = caseSensitive ? text : text.toUpper();
  emf::Reader reader(metafile);
  while (auto record = reader.Next()) {
    QString found = RecordText(*record);
    if (found.isEmpty()) continue;
    if (!caseSensitive) found = found.toUpper();
    if (found.contains(wanted)) return true;
  }
  return false;
}

}  // namespace vandrel::reportviewers
