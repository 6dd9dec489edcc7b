#include "reports/RgCSVFilter.h"

#include "reports/Rg5const.h"

namespace vandrel::reports {

namespace {
char g_separator = ',';

const TRgExportFilterClass& CsvClass() {
  static const TRgExportFilterClass filterClass =
      TRgExportFilterClass::Of<TRgCommaSeparatedFilter>(QStringLiteral("TRgCommaSeparatedFilter"));
  return filterClass;
}

// A cell's text between quotes. A quote inside is doubled, so that readers
// keep it in its cell; separators and line breaks stay as they are, which the
// quotes allow. A NUL, which many readers refuse, is left out.
QByteArray QuotedCell(const QString& text) {
  QByteArray bytes = text.toUtf8();
  bytes.replace('"', "\"\"");
  bytes.replace('\0', QByteArray());
  return '"' + bytes + '"';
}
}  // namespace

QString TRgCommaSeparatedFilter::GetDescription() const { return RgLoadStr(SrgCommaSeparatedTextFilter); }
QString TRgCommaSeparatedFilter::GetFilterName() const { return RgLoadStr(SrgCommaSeparated); }

char TRgCommaSeparatedFilter::Separator() { return g_separator; }
void TRgCommaSeparatedFilter::SetSeparator(char separator) { g_separator = separator; }

void TRgCommaSeparatedFilter::CreateStream(const QString& fileName) {
  TRgAbstractExportFilter::CreateStream(fileName);
  WriteToStream(QByteArray("\xEF\xBB\xBF"));
}

void TRgCommaSeparatedFilter::StorePage() {
  const int columns = ColumnCount();
  const int lines = GetLinecount();
  if (columns < 1 || lines < 1) return;
  QByteArray page;
  for (int line = 1; line <= lines; ++line) {
    for (int column = 1; column <= columns; ++column) {
      page += QuotedCell(GetText(column, line));
      page += column == columns ? QByteArray("\r\n") : QByteArray(1, g_separator);
    }
    // Written in pieces, so a long streamed page never sits whole in memory.
    if (page.size() > (1 << 16)) {
      WriteToStream(page);
      page.clear();
    }
  }
  WriteToStream(page);
}

TRgCSVFilter::TRgCSVFilter() {
  RgExportFilterLibrary().AddFilter(CsvClass());
  SetSeparator(',');
}

TRgCSVFilter::~TRgCSVFilter() { RgExportFilterLibrary().RemoveFilter(CsvClass()); }

}  // namespace vandrel::reports
