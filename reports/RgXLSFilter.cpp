#include "reports/RgXLSFilter.h"

#include <QApplication>
#include <QLocale>
#include <QWidget>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <typeinfo>

#include "reports/Rg5const.h"
#include "reports/RgProgressForm.h"
#include "reports/RgReport.h"

namespace vandrel::reports {

namespace {

bool g_useXLColumns = false;
const QString kGlobalRow = QStringLiteral("___XLGlobRow");
constexpr int kMaxSheetRow = 65535;
constexpr int kMaxSheetColumn = 255;

const TRgExportFilterClass& XlsClass() {
  static const TRgExportFilterClass filterClass =
      TRgExportFilterClass::Of<TRgXLSFilter>(QStringLiteral("TRgXLSFilter"));
  return filterClass;
}

QByteArray U16(int value) {
  QByteArray bytes(2, '\0');
  bytes[0] = static_cast<char>(value & 0xFF);
  bytes[1] = static_cast<char>((value >> 8) & 0xFF);
  return bytes;
}

QByteArray U32(std::uint32_t value) {
  return U16(static_cast<int>(value & 0xFFFF)) + U16(static_cast<int>(value >> 16));
}

bool Blank(QChar c) { return c.unicode() <= ' '; }

QString DecimalSeparator() { return QLocale().decimalPoint(); }
QString GroupSeparator() { return QLocale().groupSeparator(); }

// The number a text passing IsNumeric stands for, read with the system's
// decimal separator; none when it does not convert (E5, a lone sign) or
// overflows.
std::optional<double> ToNumber(const QString& text) {
  QString s = text.trimmed();
  const QString decimal = DecimalSeparator();
  if (decimal != QStringLiteral(".")) {
    if (s.contains(QLatin1Char('.'))) return std::nullopt;
    s.replace(decimal, QStringLiteral("."));
  }
  bool ok = false;
  const double value = QLocale::c().toDouble(s, &ok);
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

QString TRgXLSFilter::GetDescription() const { return RgLoadStr(SrgExcelFile); }
QString TRgXLSFilter::GetFilterName() const { return RgLoadStr(SrgExcel); }

bool TRgXLSFilter::getUseXLCols() { return g_useXLColumns; }
void TRgXLSFilter::setUseXLCols(bool on) { g_useXLColumns = on; }

bool TRgXLSFilter::IsNumeric(const QString& text) {
  // The part after an exponent mark is tested again by the whole rule; a loop
  // in place of that recursion keeps a long text off the stack.
  QStringView rest(text);
  for (;;) {
    qsizetype from = 0, to = rest.size();
    while (from < to && Blank(rest[from])) ++from;
    while (to > from && Blank(rest[to - 1])) --to;
    rest = rest.mid(from, to - from);
    if (!rest.isEmpty() && (rest[0] == QLatin1Char('+') || rest[0] == QLatin1Char('-'))) rest = rest.mid(1);
    if (rest.isEmpty()) return true;
    const QString decimal = DecimalSeparator();
    bool sawDecimal = false;
    bool exponent = false;
    for (qsizetype i = 0; i < rest.size(); ++i) {
      const QChar c = rest[i];
      if (c.isDigit() && c.unicode() < 0x80) continue;
      if (rest.mid(i).startsWith(decimal)) {
        if (sawDecimal) return false;
        sawDecimal = true;
        i += decimal.size() - 1;
        continue;
      }
      if (c == QLatin1Char('E') || c == QLatin1Char('e')) {
        if (i == rest.size() - 1) return false;
        rest = rest.mid(i + 1);
        exponent = true;
        break;
      }
      return false;
    }
    if (!exponent) return true;
  }
}

void TRgXLSFilter::WriteRecordHeader(int type, int length) { WriteToStream(U16(type) + U16(length)); }

void TRgXLSFilter::CreateStream(const QString& fileName) {
  TRgAbstractExportFilter::CreateStream(fileName);
  // BOF: version 0, a worksheet, build 0.
  WriteRecordHeader(0x0809, 6);
  WriteToStream(U16(0) + U16(0x0010) + U16(0));
  // CODEPAGE: the labels' 8-bit texts are Windows-1252.
  WriteRecordHeader(0x0042, 2);
  WriteToStream(U16(1252));
  // DIMENSIONS as the filter knows them when the file is made.
  WriteRecordHeader(0x0200, 10);
  WriteToStream(U16(0) + U16(GetLinecount()) + U16(0) + U16(ColumnCount()) + U16(0));
  if (Owner) {
    TRgEvEnvironment& functions = Owner->Functions;
    if (functions.IndexOf(kGlobalRow.toUpper()) >= 0) {
      // Outside a run the entry is not compiled; the next run compiles its 0.
      if (TRgEvElement* constant = functions.GetConstant(kGlobalRow.toUpper()))
        TRgEvEnvironment::SetIntegerConstant(constant, 0);
    } else {
      functions.AddFunction(kGlobalRow, QStringLiteral("0"));
    }
  }
}

void TRgXLSFilter::CloseStream() {
  if (!Output()) return;
  WriteRecordHeader(0x000A, 0);
}

void TRgXLSFilter::Start(int paperWidth, int paperLength, const TRgExportFont* font) {
  TRgAbstractExportFilter::Start(paperWidth, paperLength, font);
  lastRow_ = -1;
}

void TRgXLSFilter::Finish() {
  ++finishCount_;
  TRgAbstractExportFilter::Finish();
}

void TRgXLSFilter::WriteData(TCellType type, int row, int column, const QString& text) {
  if (type == TCellType::CellBlank || type == TCellType::CellBoolean) return;
  if (row < 0 || row > kMaxSheetRow || column < 0 || column > kMaxSheetColumn)
    throw ERgReportError(
        QStringLiteral("\"%1\": the worksheet has no cell at row %2, column %3 (at most %4 rows and %5 columns)")
            .arg(FileName())
            .arg(row + 1)
            .arg(column + 1)
            .arg(kMaxSheetRow + 1)
            .arg(kMaxSheetColumn + 1));
  const QByteArray place = U16(row) + U16(column) + QByteArray(3, '\0');
  switch (type) {
    case TCellType::CellInteger: {
      const auto number = ToNumber(text);
      const double clamped = number ? std::clamp(*number, -2147483648.0, 2147483647.0) : 0;
      WriteRecordHeader(0x0002, 11);
      WriteToStream(place + U32(static_cast<std::uint32_t>(static_cast<std::int32_t>(clamped))));
      break;
    }
    case TCellType::CellDouble: {
      const double number = ToNumber(text).value_or(0);
      std::uint64_t bits;
      std::memcpy(&bits, &number, 8);
      WriteRecordHeader(0x0003, 15);
      WriteToStream(place + U32(static_cast<std::uint32_t>(bits)) + U32(static_cast<std::uint32_t>(bits >> 32)));
      break;
    }
    case TCellType::CellLabel: {
      const QByteArray bytes = RgToAnsi(text).left(255);
      WriteRecordHeader(0x0004, 8 + static_cast<int>(bytes.size()));
      WriteToStream(place + QByteArray(1, static_cast<char>(bytes.size())) + bytes);
      break;
    }
    default: break;
  }
}

void TRgXLSFilter::SetGlobalRow(int row) {
  if (!Owner) return;
  if (TRgEvElement* constant = Owner->Functions.GetConstant(kGlobalRow.toUpper()))
    TRgEvEnvironment::SetIntegerConstant(constant, row);
}

void TRgXLSFilter::CaptionProgressWindow() {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  const QWidgetList windows = QApplication::topLevelWidgets();
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    // The engine's own window exactly, not a window made from it.
    if (typeid(**it) == typeid(TRgProgressForm) && (*it)->isVisible()) {
      (*it)->setWindowTitle(RgLoadStr(SrgWritingXLS));
      return;
    }
  }
}

void TRgXLSFilter::StorePage() {
  // Where the page goes on: the report's row constant, which the previous
  // page left below its last row; a filter without a report keeps its own
  // count, so its pages never write over one another.
  int row = std::max(lastRow_, 0);
  TRgReportPrinter* printer = nullptr;
  if (Owner && Owner->Functions.IndexOf(kGlobalRow.toUpper()) >= 0) {
    try {
      const TRgEvResult value = Owner->Functions.Value(kGlobalRow.toUpper());
      if (value.Kind == resInt) row = value.IntValue;
      printer = Owner->Printer();
    } catch (const RgEvaluatorException&) {
      // Not compiled (a filter driven outside a run): the own count holds.
    }
  }
  const bool firstPage = row <= 0;
  if (!firstPage) printer = nullptr;

  // The rows: the grid's lines, or in column mode the lines that hold texts,
  // each with the texts of the columns the controls name.
  const bool columnMode = g_useXLColumns;
  std::map<int, std::map<int, QString>> columnLines;
  int lines = GetLinecount();
  int columns = ColumnCount();
  if (columnMode) {
    columns = 0;
    for (const TTextEntry& entry : Entries()) {
      columns = std::max(columns, entry.XLColumn);
      if (entry.XLColumn > 0) columnLines[static_cast<int>(entry.Y)][entry.XLColumn] = entry.Text;
    }
    lines = static_cast<int>(columnLines.size());
  }
  if (firstPage && lines > 0) CaptionProgressWindow();

  const QString group = GroupSeparator();
  auto line = columnLines.begin();
  for (int i = 1; i <= lines; ++i, ++row) {
    if (printer) {
      if (printer->Cancelled()) break;
      printer->SetProgress(static_cast<int>((static_cast<long long>(i) - 1) * 100 / lines));
      Owner->ProcessPendingMessages();
    }
    for (int column = 1; column <= columns; ++column) {
      QString text;
      if (columnMode) {
        const auto cell = line->second.find(column);
        if (cell != line->second.end()) text = cell->second;
      } else {
        text = GetText(column, i);
      }
      if (text.isEmpty()) continue;
      QString plain = text;
      if (!group.isEmpty()) plain.remove(group);
      if (IsNumeric(plain) && ToNumber(plain))
        WriteData(TCellType::CellDouble, row, column - 1, plain);
      else
        WriteData(TCellType::CellLabel, row, column - 1, text);
    }
    if (columnMode) ++line;
  }
  if (row > lastRow_) lastRow_ = row;
  SetGlobalRow(row);
}

TRgExcelFilter::TRgExcelFilter() { RgExportFilterLibrary().AddFilter(XlsClass()); }
TRgExcelFilter::~TRgExcelFilter() { RgExportFilterLibrary().RemoveFilter(XlsClass()); }

}  // namespace vandrel::reports
