// The picker's display formats: any format text translates to a pattern
// without an unquoted AM/PM letter "t" and writes a value without reading
// past an end (the sanitizers check every read).
#include <QDateTime>
#include <QString>

#include "controls/ScDateTimePicker.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString format = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  vandrel::TScCustomDateTimePicker picker;
  picker.SetDateTime(QDateTime(QDate(2024, 4, 10), QTime(21, 5, 7)));
  picker.SetFormat(format);
  const QString display = picker.DisplayFormat();
  bool quoted = false;
  for (const QChar c : display) {
    if (c == u'\'') quoted = !quoted;
    FUZZ_CHECK(quoted || c != u't');
  }
  (void)picker.Text();
  picker.SetKind(vandrel::dtkTime);
  (void)picker.Text();
  return 0;
}
