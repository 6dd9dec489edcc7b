/*
 * Collects a report's printed texts and turns them into the lines of an XML spreadsheet with one
 * worksheet. Start checks the encoding, opens the stream and puts the prolog into Lines;
 * TextOutRec then only keeps records and builds styles, while NewPage moves the vertical offset so
 * that pages follow one another down the sheet. Nothing of the workbook is encoded or written
 * until Finish, which sorts the records into rows, fills in the table size and the styles, and
 * sends the bytes out in one go. The encoding, author, company, sheet name and window size come
 * from settings shared by every writer, read when Start runs.
 */
#include "reportviewers/RgXLSXFilt.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "reports/RgReportPrinter.h"

namespace vandrel::reportviewers {

using reports::ERgReportError;

namespace {

// Where the office components would be fetched from: a neutral local folder,
// since the program never offers them.
constexpr char16_t kComponentsLocation[] = u"file:///usr/share/office/components/";
constexpr char16_t kHtmlNamespace[] = u"http://www.w3.org/TR/REC-html40";

// The value goes in as it is, so callers must pass text that is already escaped. Both places are
// filled by a single arg call, so a "%1" inside the value is not taken for a place marker.
QString Office(const char* element, const QString& value) {
  return QStringLiteral("<%1 xmlns=\"urn:schemas-microsoft-com:office:office\">%2</%1>")
      .arg(QLatin1String(element), value);
}

// Same rules as Office, for elements in the Excel namespace.
QString Excel(const char* element, const QString& value) {
  return QStringLiteral("<%1 xmlns=\"urn:schemas-microsoft-com:office:excel\">%2</%1>")
      .arg(QLatin1String(element), value);
}

}  // namespace

TRgXMLSSSettings& XMLSSSettings() {
  // Created at the first call, so a writer or component built during static initialisation already
  // finds it. Callers get a reference to the one object: a change made through it reaches every
  // writer that has not yet read the value.
  static TRgXMLSSSettings settings;
  return settings;
}

TRgXMLSSDocumentFilter::TRgXMLSSDocumentFilter(const QString& fileName) : TRgXMLSSAbstractExportFilter(fileName) {
  TRgXMLSSSettings& s = XMLSSSettings();
  s.Creator = QStringLiteral("RgXLSXDocumentFilter");
  s.WorkSheetName = QStringLiteral("Sheet 1");
  s.TextEncoding = QStringLiteral("Windows-1252");
  s.OpenWidth = 1000;
  s.OpenHeight = 600;
}

void TRgXMLSSDocumentFilter::ProcessPage() {
  TRgXMLSSAbstractExportFilter::ProcessPage();
  StorePage();
}

void TRgXMLSSDocumentFilter::Start(int paperWidth, int paperLength, const reports::TRgExportFont* font) {
  const QString encodingName = XMLSSSettings().TextEncoding;
  // Plain ASCII is refused even though the name lookup knows it. The check stands before
  // CreateStream, so a refusal leaves no file behind. The result is kept in encoding_ for Finish,
  // which therefore encodes in the same encoding the prolog names, even if the setting changes
  // during the run.
  if (!MarkupEncodingByName(encodingName, &encoding_) || encoding_ == TMarkupEncoding::Ascii)
    throw ERgReportError(QStringLiteral("Cannot write \"%1\": the text encoding \"%2\" is not supported "
                                        "(use Windows-1252 or UTF-8)")
                             .arg(FileName(), encodingName));
  TRgXMLSSAbstractExportFilter::Start(paperWidth, paperLength, font);
  CreateStream(FileName());
  Lines.clear();
  LoadProlog();
}

void TRgXMLSSDocumentFilter::SetDocumentProperties(const QString& author, const QString& title,
                                                   const QString& company) {
  // Call this before Start: LoadProlog copies author and company into the lines, and a later
  // change does not reach them.
  XMLSSSettings().Author = author;
  documentTitle_ = title;
  XMLSSSettings().Company = company;
}

QString TRgXMLSSDocumentFilter::ColTrans(vandrel::Color color) {
  // A value with anything in its top byte is not a plain colour and becomes black. Each part is
  // padded to two digits, so a part of 5 gives "05" and the text keeps its seven characters.
  if ((color & 0xFF000000u) != 0) color = 0;
  return QStringLiteral("#%1%2%3")
      .arg(RedOf(color), 2, 16, QLatin1Char('0'))
      .arg(GreenOf(color), 2, 16, QLatin1Char('0'))
      .arg(BlueOf(color), 2, 16, QLatin1Char('0'))
      .toUpper();
}

// "-12.50" and " 7 " pass; "", "5.", ".5", "1,234" and "1e5" do not, and those stay text in the
// sheet.
bool TRgXMLSSDocumentFilter::IsPlainNumber(const QString& text) {
  const QString t = text.trimmed();
  qsizetype i = 0;
  if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) ++i;
  // Moves i past a run of digits and tells whether there was at least one. It is used before and
  // after the full stop, which is why "5." and ".5" both fail.
  const auto digits = [&] {
    const qsizetype from = i;
    while (i < t.size() && t[i] >= u'0' && t[i] <= u'9') ++i;
    return i > from;
  };
  if (!digits()) return false;
  if (i < t.size() && t[i] == u'.') {
    ++i;
    if (!digits()) return false;
  }
  return i == t.size();
}

void TRgXMLSSDocumentFilter::TextOutRec(const reports::TExportInfoRec& record) {
  const double y = record.Y + PageOffset;
  // MaxY includes the page offset, so it is the lowest text position of the whole run and can
  // serve as the next page's offset.
  MaxY = std::max(MaxY, y);
  XLXSTextItem item;
  item.Column = record.XLColumn;
  item.XPos = record.X;
  item.YPos = y;
  // Texts whose positions differ only after the decimal point share a row: 120.2 and 120.9 both
  // give 120, while 121.0 begins the next row.
  item.Row = static_cast<long long>(std::trunc(y));
  item.Text = XmlEntityReplace(record.Text);
  item.FontName = record.Font.Name;
  item.CellType = record.ExportAs;
  item.Bold = (record.Font.Style & reports::fsBold) != 0;
  item.Italic = (record.Font.Style & reports::fsItalic) != 0;
  item.StrikeOut = (record.Font.Style & reports::fsStrikeOut) != 0;
  item.FontSize = static_cast<int>(std::lround(record.Font.Points));
  item.FontColor = (record.Font.Color & 0xFF000000u) != 0 ? 0 : record.Font.Color;
  // A control without a name has no style of its own.
  item.StyleID = record.Name.isEmpty() ? QStringLiteral("Default") : XmlEntityReplace(record.Name);
  // The first record of a control fixes its style; later records of the same name reuse it even if
  // their font differs. The list holds the unescaped name, while the style's ID and the cells use
  // the escaped one.
  if (!record.Name.isEmpty() && !StyleNames.contains(record.Name)) {
    QString font = QStringLiteral("<ss:Font ss:FontName=\"%1\" ss:Size=\"%2\" ss:Color=\"%3\" ")
                       .arg(XmlEntityReplace(item.FontName))
                       .arg(item.FontSize)
                       .arg(ColTrans(item.FontColor));
    if (item.Bold) font += QStringLiteral("ss:Bold=\"1\" ");
    if (item.Italic) font += QStringLiteral("ss:Italic=\"1\" ");
    font += QStringLiteral("/>");
    StyleNames.append(record.Name);
    StyleLines << QStringLiteral("<Style ss:ID=\"%1\" >").arg(item.StyleID) << font << QStringLiteral("</Style>");
  }
  // Must stay last, since the style above is built from the item's fields before they are moved
  // away.
  items_.push_back(std::move(item));
}

void TRgXMLSSDocumentFilter::NewPage() {
  ++pageCount_;
  // The new page's positions are counted from the lowest text so far. With MaxY at 2700, a text at
  // 100 on the next page is kept at 2800 and so sorts below everything before it.
  PageOffset = MaxY;
  TRgXMLSSAbstractExportFilter::NewPage();
}

void TRgXMLSSDocumentFilter::LoadProlog() {
  const TRgXMLSSSettings& s = XMLSSSettings();
  Lines << QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>").arg(XmlEntityReplace(s.TextEncoding.trimmed()));
  Lines << QStringLiteral(
               "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" xmlns:html=\"%1\" "
               "xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
               "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\" "
               "xmlns:x=\"urn:schemas-microsoft-com:office:excel\">")
               .arg(QStringView(kHtmlNamespace));
  Lines << QStringLiteral("<DocumentProperties xmlns=\"urn:schemas-microsoft-com:office:office\">");
  Lines << Office("Author", XmlEntityReplace(s.Author));
  Lines << Office("Company", XmlEntityReplace(s.Company));
  Lines << Office("Version", QStringLiteral("10.4219"));
  Lines << QStringLiteral("</DocumentProperties>");
  Lines << QStringLiteral("<OfficeDocumentSettings xmlns=\"urn:schemas-microsoft-com:office:office\">");
  Lines << QStringLiteral("<DownloadComponents xmlns=\"urn:schemas-microsoft-com:office:office\" />");
  Lines << QStringLiteral("<LocationOfComponents xmlns=\"urn:schemas-microsoft-com:office:office\" HRef=\"%1\" />")
               .arg(QStringView(kComponentsLocation));
  Lines << QStringLiteral("</OfficeDocumentSettings>");
  Lines << QStringLiteral("<ExcelWorkbook xmlns=\"urn:schemas-microsoft-com:office:excel\">");
  // The settings are multiplied by ten here: the default height of 600 is written as 6000.
  Lines << Excel("WindowHeight", QString::number(s.OpenHeight * 10));
  Lines << Excel("WindowWidth", QString::number(s.OpenWidth * 10));
  Lines << Excel("WindowTopX", QStringLiteral("0"));
  Lines << Excel("WindowTopY", QStringLiteral("60"));
  Lines << Excel("ProtectStructure", QStringLiteral("False"));
  Lines << Excel("ProtectWindows", QStringLiteral("False"));
  Lines << QStringLiteral("</ExcelWorkbook>");
  Lines << QStringLiteral("<Styles>");
  Lines << QStringLiteral("<Style ss:ID=\"Default\" ss:Name=\"Normal\">");
  Lines << QStringLiteral("<Alignment ss:Vertical=\"Bottom\" />") << QStringLiteral("<Borders />")
        << QStringLiteral("<Font />") << QStringLiteral("<Interior />") << QStringLiteral("<NumberFormat />")
        << QStringLiteral("<Protection />");
  Lines << QStringLiteral("</Style>");
  // Index of the default style's end tag. Finish inserts the control styles right behind it, so no
  // line may be inserted above it afterwards.
  DefaultStyleEndIndex = Lines.size() - 1;
  Lines << QStringLiteral("</Styles>");
  Lines << QStringLiteral("<Worksheet ss:Name=\"%1\">").arg(XmlEntityReplace(s.WorkSheetName));
  Lines << QStringLiteral(
      "<Table ss:ExpandedColumnCount=\"%cols%\" ss:ExpandedRowCount=\"%rows%\" x:FullColumns=\"1\" "
      "x:FullRows=\"1\">");
  // The table's size is unknown until the cells are written, so its line keeps the marks %cols%
  // and %rows% and its index is remembered. A value of 0 or more also tells Finish that the prolog
  // is in place.
  TableLineIndex = Lines.size() - 1;
}

void TRgXMLSSDocumentFilter::ProcessItems() {
  // Without records the table stays empty and both counts keep their 0.
  if (items_.empty()) return;
  // Rows by truncated position, cells by column, then in reading order from
  // left to right; compared as numbers, so any position and any count sort
  // right.
  std::vector<std::size_t> order(items_.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // The sort is stable, so records equal in row, column and position stay in the order they were
  // printed.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const XLXSTextItem& x = items_[a];
    const XLXSTextItem& y = items_[b];
    if (x.Row != y.Row) return x.Row < y.Row;
    if (x.Column != y.Column) return x.Column < y.Column;
    return x.XPos < y.XPos;
  });
  RowCount = 1;
  CellsInRow = 0;
  MaxCells = 0;
  long long rowY = items_[order.front()].Row;
  Lines << QStringLiteral("   <Row>");
  for (std::size_t k = 0; k < order.size(); ++k) {
    const XLXSTextItem& item = items_[order[k]];
    // Columns count from 1. A first text in column 3 gives 3 - 0 - 1 = 2 blank cells and lands in
    // the third. When the column is already taken the count is 0 or less, so the text simply goes
    // into the next cell.
    for (int filler = item.Column - CellsInRow - 1; filler > 0; --filler) {
      Lines << QStringLiteral("    <Cell><Data ss:Type=\"String\">  </Data></Cell>");
      ++CellsInRow;
    }
    // A number is a number whatever control printed it, as in the worksheet.
    const bool number = item.CellType != reports::TExportType::exptFormula && IsPlainNumber(item.Text);
    // The text was escaped when it was kept. One arg call fills the three places, so a percent
    // sign in the text stays as printed.
    Lines << QStringLiteral("    <Cell ss:StyleID=\"%1\" ><Data ss:Type=\"%2\">%3</Data></Cell>")
                 .arg(item.StyleID, number ? QStringLiteral("Number") : QStringLiteral("String"),
                      number ? item.Text.trimmed() : item.Text);
    ++CellsInRow;
    MaxCells = std::max(MaxCells, CellsInRow);
    // The row is closed only when another record follows with a different position, so no empty
    // row is left at the end; the last one is closed after the loop.
    if (k + 1 < order.size() && items_[order[k + 1]].Row != rowY) {
      Lines << QStringLiteral("   </Row>") << QStringLiteral("   <Row>");
      ++RowCount;
      CellsInRow = 0;
      rowY = items_[order[k + 1]].Row;
    }
  }
  Lines << QStringLiteral("   </Row>");
}

void TRgXMLSSDocumentFilter::Finish() {
  // The records stay in items_ until EndConcat calls again with the flag cleared.
  if (Concatenating) return;
  // A run that never started still gets a prolog, and with it a complete workbook.
  if (TableLineIndex < 0) Start(0, 0, nullptr);
  try {
    ProcessItems();
    Lines << QStringLiteral("</Table>")
          << QStringLiteral("<WorksheetOptions xmlns=\"urn:schemas-microsoft-com:office:excel\">")
          << QStringLiteral("<Print xmlns=\"urn:schemas-microsoft-com:office:excel\">")
          << QStringLiteral("<ValidPrinterInfo xmlns=\"urn:schemas-microsoft-com:office:excel\" />")
          << Excel("HorizontalResolution", QStringLiteral("1200"))
          << Excel("VerticalResolution", QStringLiteral("1200")) << QStringLiteral("</Print>")
          << Excel("ProtectObjects", QStringLiteral("False")) << Excel("ProtectScenarios", QStringLiteral("False"))
          << QStringLiteral("</WorksheetOptions>") << QStringLiteral("</Worksheet>") << QStringLiteral("</Workbook>");
    // Both replacements must come before the styles are inserted, because the insertion moves the
    // table line away from TableLineIndex.
    Lines[TableLineIndex].replace(QStringLiteral("%cols%"), QString::number(MaxCells));
    Lines[TableLineIndex].replace(QStringLiteral("%rows%"), QString::number(RowCount));
    // Each style is three entries in StyleLines; adding i to the place keeps them in order,
    // between the default style and the end of the Styles element.
    for (qsizetype i = 0; i < StyleLines.size(); ++i) Lines.insert(DefaultStyleEndIndex + 1 + i, StyleLines[i]);
    QByteArray bytes;
    for (const QString& line : Lines) bytes.append(EncodeMarkup(line, encoding_)).append("\r\n");
    Lines.clear();
    // Back to the value that means no prolog is loaded.
    TableLineIndex = -1;
    WriteToStream(bytes);
    CloseStream();
    TRgXMLSSAbstractExportFilter::Finish();
  } catch (...) {
    // The half-written output is given up before the error goes on to the caller.
    Discard();
    throw;
  }
}

void TRgXMLSSDocumentFilter::Discard() {
  TRgXMLSSAbstractExportFilter::Discard();
  OutputStream = nullptr;
  Lines.clear();
  TableLineIndex = -1;
}

void TRgXMLSSDocumentFilter::EndConcat() {
  Concatenating = false;
  Finish();
}

// --- the component ---------------------------------------------------------------

namespace {
// Adding and removing both build the class here, so the two calls use the same writer and the same
// name.
reports::TRgExportFilterClass XMLSSClass() {
  return reports::TRgExportFilterClass::Of<TRgXMLSSDocumentFilter>(QStringLiteral("TRgXMLSSDocumentFilter"));
}
}  // namespace

TRgXMLSSFilter::TRgXMLSSFilter() { reports::RgExportFilterLibrary().AddFilter(XMLSSClass()); }

TRgXMLSSFilter::~TRgXMLSSFilter() { reports::RgExportFilterLibrary().RemoveFilter(XMLSSClass()); }

}  // namespace vandrel::reportviewers
