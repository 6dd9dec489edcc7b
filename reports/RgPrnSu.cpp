/*
 * Translates paper sizes and bins between the report's enumerations, the Windows device mode codes
 * and Qt page sizes, and keeps a printer's settings in step with its driver. The paper table
 * supplies the millimetre sizes and name ids that the paper functions look up by position.
 * TPrinterSettings works in two directions: GetPrinterSettings copies the driver's record into its
 * fields, and ApplySettings writes the fields into a freshly read record and hands that back. The
 * setters in between consult the record read last, so a printer has to be read before they accept
 * a value. Lengths in the settings are in 0.1 mm, those in the table in mm.
 */
#include "reports/RgPrnSu.h"

#include <QFontDatabase>
#include <QSizeF>
#include <cmath>
#include <stdexcept>

#include "platform/os/FormatText.h"
#include "reports/Rg5const.h"

namespace vandrel::reports {

namespace {

// Rows are found by position through Row, while RgPaperSizeFromQt returns the size stored in the
// row it matched. Both agree only as long as each row stands at the index of its enumerator.
struct PaperRow {
  TRgPaperSize size;
  double width;  // mm; 0 for Default and Custom
  double length;
  int nameId;
};

// One row per TRgPaperSize, in order.
const PaperRow kPaperTable[kRgPaperSizeCount] = {
    {TRgPaperSize::Default, 0.0, 0.0, SrgPaperSize0},
    {TRgPaperSize::Letter, 215.9, 279.4, SrgPaperSize1},
    {TRgPaperSize::LetterSmall, 215.9, 279.4, SrgPaperSize2},
    {TRgPaperSize::Tabloid, 279.4, 431.8, SrgPaperSize3},
    {TRgPaperSize::Ledger, 431.8, 279.4, SrgPaperSize4},
    {TRgPaperSize::Legal, 215.9, 355.6, SrgPaperSize5},
    {TRgPaperSize::Statement, 139.7, 215.9, SrgPaperSize6},
    {TRgPaperSize::Executive, 190.5, 254.0, SrgPaperSize7},
    {TRgPaperSize::A3, 297.0, 420.0, SrgPaperSize8},
    {TRgPaperSize::A4, 210.0, 297.0, SrgPaperSize9},
    {TRgPaperSize::A4Small, 210.0, 297.0, SrgPaperSize10},
    {TRgPaperSize::A5, 148.0, 210.0, SrgPaperSize11},
    {TRgPaperSize::B4, 250.0, 354.0, SrgPaperSize12},
    {TRgPaperSize::B5, 182.0, 257.0, SrgPaperSize13},
    {TRgPaperSize::Folio, 215.9, 330.2, SrgPaperSize14},
    {TRgPaperSize::Quarto, 215.0, 275.0, SrgPaperSize15},
    {TRgPaperSize::rg10X14, 254.0, 355.6, SrgPaperSize16},
    {TRgPaperSize::rg11X17, 279.4, 431.8, SrgPaperSize17},
    {TRgPaperSize::Note, 215.9, 279.4, SrgPaperSize18},
    {TRgPaperSize::Env9, 98.43, 225.4, SrgPaperSize19},
    {TRgPaperSize::Env10, 104.8, 241.3, SrgPaperSize20},
    {TRgPaperSize::Env11, 114.3, 263.5, SrgPaperSize21},
    {TRgPaperSize::Env12, 120.7, 279.4, SrgPaperSize22},
    {TRgPaperSize::Env14, 127.0, 292.1, SrgPaperSize23},
    {TRgPaperSize::CSheet, 431.8, 558.8, SrgPaperSize24},
    {TRgPaperSize::DSheet, 558.8, 863.6, SrgPaperSize25},
    {TRgPaperSize::ESheet, 863.6, 1117.6, SrgPaperSize26},
    {TRgPaperSize::EnvDL, 110.0, 220.0, SrgPaperSize27},
    {TRgPaperSize::EnvC5, 162.0, 229.0, SrgPaperSize28},
    {TRgPaperSize::EnvC3, 324.0, 458.0, SrgPaperSize29},
    {TRgPaperSize::EnvC4, 229.0, 324.0, SrgPaperSize30},
    {TRgPaperSize::EnvC6, 114.0, 162.0, SrgPaperSize31},
    {TRgPaperSize::EnvC65, 114.0, 229.0, SrgPaperSize32},
    {TRgPaperSize::EnvB4, 250.0, 353.0, SrgPaperSize33},
    {TRgPaperSize::EnvB5, 176.0, 250.0, SrgPaperSize34},
    {TRgPaperSize::EnvB6, 176.0, 125.0, SrgPaperSize35},
    {TRgPaperSize::EnvItaly, 110.0, 230.0, SrgPaperSize36},
    {TRgPaperSize::EnvMonarch, 98.43, 190.5, SrgPaperSize37},
    {TRgPaperSize::EnvPersonal, 92.01, 165.1, SrgPaperSize38},
    {TRgPaperSize::FanfoldUSStd, 377.8, 279.4, SrgPaperSize39},
    {TRgPaperSize::FanfoldGerStd, 215.9, 304.8, SrgPaperSize40},
    {TRgPaperSize::FanfoldGerLegal, 215.9, 330.2, SrgPaperSize41},
    {TRgPaperSize::B4ISO, 250.0, 353.0, SrgPaperSize42},
    {TRgPaperSize::PostcardJap, 100.0, 148.0, SrgPaperSize43},
    {TRgPaperSize::rg9X11, 228.6, 279.4, SrgPaperSize44},  // 9 x 11 in
    {TRgPaperSize::rg10X11, 254.0, 279.4, SrgPaperSize45},
    {TRgPaperSize::rg15X11, 381.0, 279.4, SrgPaperSize46},
    {TRgPaperSize::EnvInvite, 220.0, 220.0, SrgPaperSize47},
    {TRgPaperSize::Reserved1, 100.0, 100.0, SrgPaperSize48},
    {TRgPaperSize::Reserved2, 100.0, 100.0, SrgPaperSize49},
    {TRgPaperSize::LetterExtra, 241.3, 304.8, SrgPaperSize50},
    {TRgPaperSize::LegalExtra, 241.3, 381.0, SrgPaperSize51},
    {TRgPaperSize::TabloidExtra, 296.9, 457.2, SrgPaperSize52},
    {TRgPaperSize::A4Extra, 236.0, 322.0, SrgPaperSize53},
    {TRgPaperSize::LetterTrans, 279.4, 215.9, SrgPaperSize54},
    {TRgPaperSize::A4Trans, 297.0, 210.0, SrgPaperSize55},
    {TRgPaperSize::LetterExtraTrans, 304.8, 241.3, SrgPaperSize56},
    {TRgPaperSize::SuperASuperAA4, 227.0, 356.0, SrgPaperSize57},
    {TRgPaperSize::SuperBSuperBA3, 305.0, 487.0, SrgPaperSize58},
    {TRgPaperSize::LetterPlus, 215.9, 322.3, SrgPaperSize59},
    {TRgPaperSize::A4Plus, 210.0, 330.0, SrgPaperSize60},
    {TRgPaperSize::A5Trans, 210.0, 148.0, SrgPaperSize61},
    {TRgPaperSize::B5Trans, 257.0, 182.0, SrgPaperSize62},
    {TRgPaperSize::A3Extra, 322.0, 445.0, SrgPaperSize63},
    {TRgPaperSize::A5Extra, 174.0, 235.0, SrgPaperSize64},
    {TRgPaperSize::B5Extra, 201.0, 276.0, SrgPaperSize65},
    {TRgPaperSize::A2, 420.0, 594.0, SrgPaperSize66},
    {TRgPaperSize::A3Trans, 420.0, 297.0, SrgPaperSize67},
    {TRgPaperSize::A3ExtraTrans, 445.0, 322.0, SrgPaperSize68},
    {TRgPaperSize::Custom, 0.0, 0.0, SrgPaperSize69},
};

// Indexes without a range check, so size must be a real enumerator.
const PaperRow& Row(TRgPaperSize size) { return kPaperTable[static_cast<int>(size)]; }

// Default and Custom have zero sizes in the table, so callers test this before they use a row's
// measurements.
bool HasMetrics(TRgPaperSize size) { return size != TRgPaperSize::Default && size != TRgPaperSize::Custom; }

// How far a Qt size lies from a paper, in mm (the larger of the two sides).
double Distance(const QSizeF& qt, double width, double length) {
  // Taking the larger deviation means both sides must fit: 210 x 300 mm lies 3 mm from A4 although
  // the width is exact.
  return std::max(std::fabs(qt.width() - width), std::fabs(qt.height() - length));
}

// The tolerance for matching in both directions, paper to Qt size and Qt size to paper. It absorbs
// rounding between millimetre and inch definitions.
constexpr double kSameSizeMm = 1.0;

}  // namespace

// The enumerator's value is itself the platform paper code, except for Custom, which has a code of
// its own. Reordering the enumeration would therefore change what the driver is told.
int cRgPaperTranslate(TRgPaperSize size) {
  return size == TRgPaperSize::Custom ? kRgCustomPaperCode : static_cast<int>(size);
}

// Gives no value for Default and Custom, so a caller can't mistake their zero table entries for a
// real paper.
std::optional<TRgPaperMetrics> cRgPaperSizeMetrics(TRgPaperSize size) {
  if (!HasMetrics(size)) return std::nullopt;
  return TRgPaperMetrics{Row(size).width, Row(size).length};
}

QString RgPaperName(TRgPaperSize size) { return RgLoadStr(Row(size).nameId); }

// Searches through cRgPaperTranslate, so the two stay inverse to each other, Custom included. Code
// 0 yields Default, and a code without a paper yields none.
std::optional<TRgPaperSize> RgPaperSizeFromCode(int code) {
  for (int i = 0; i < kRgPaperSizeCount; ++i)
    if (cRgPaperTranslate(static_cast<TRgPaperSize>(i)) == code) return static_cast<TRgPaperSize>(i);
  return std::nullopt;
}

// The custom measurements are in 0.1 mm and count only for Default and Custom: 2100 and 2970 give
// 210.0 x 297.0 mm. If either is zero or negative the result is an invalid page size, which
// RgPaperSizeFromQt turns back into Default.
QPageSize RgQtPageSize(TRgPaperSize size, int customWidth, int customLength) {
  if (!HasMetrics(size)) {
    if (customWidth <= 0 || customLength <= 0) return QPageSize();
    // ExactMatch keeps Qt from replacing the size by a standard one that is merely close.
    return QPageSize(QSizeF(customWidth / 10.0, customLength / 10.0), QPageSize::Millimeter, QString(),
                     QPageSize::ExactMatch);
  }
  const PaperRow& row = Row(size);
  // Qt's own reading of the platform code first, when its size agrees.
  const QPageSize::PageSizeId byCode = QPageSize::id(cRgPaperTranslate(size));
  // The size is compared as well, because a code match alone could bring a page of other
  // measurements than the table's.
  if (byCode != QPageSize::Custom &&
      Distance(QPageSize(byCode).size(QPageSize::Millimeter), row.width, row.length) <= kSameSizeMm)
    return QPageSize(byCode);
  // Else the nearest named Qt size within a millimetre.
  QPageSize::PageSizeId best = QPageSize::Custom;
  // Starts at the tolerance, so the first candidate may lie exactly 1 mm away. After that only a
  // strictly nearer one replaces it, and on a tie the lower id stays.
  double bestDistance = kSameSizeMm;
  for (int id = 0; id <= QPageSize::LastPageSize; ++id) {
    const auto candidate = static_cast<QPageSize::PageSizeId>(id);
    // Custom names no standard size to compare with, and best uses it to mean that nothing was
    // found yet.
    if (candidate == QPageSize::Custom) continue;
    const double d = Distance(QPageSize(candidate).size(QPageSize::Millimeter), row.width, row.length);
    if (d <= bestDistance) {
      if (d < bestDistance || best == QPageSize::Custom) best = candidate;
      bestDistance = d;
    }
  }
  if (best != QPageSize::Custom) return QPageSize(best);
  // With no named Qt size near enough, the page carries the table's measurements and the paper's
  // own name.
  return QPageSize(QSizeF(row.width, row.length), QPageSize::Millimeter, RgPaperName(size), QPageSize::ExactMatch);
}

// The first row within the tolerance wins, so table order decides between equal or close papers.
// 215.9 x 279.4 mm gives Letter, never LetterSmall or Note, and 250 x 353 mm gives B4 (354 long, 1
// mm off) before EnvB4 is reached.
TRgPaperSize RgPaperSizeFromQt(const QPageSize& pageSize) {
  if (!pageSize.isValid()) return TRgPaperSize::Default;
  const QSizeF mm = pageSize.size(QPageSize::Millimeter);
  // Leaves out the first and last rows, Default and Custom, whose zero sizes are no papers.
  for (int i = 1; i < kRgPaperSizeCount - 1; ++i) {
    const PaperRow& row = kPaperTable[i];
    if (Distance(mm, row.width, row.length) <= kSameSizeMm) return row.size;
  }
  return TRgPaperSize::Custom;
}

// Indexed by the bin's position, so the list must follow the enumeration. The first two entries
// share code 1 and the last two code 14, so the way back from a code is not unique and the
// searches take the lowest match.
int cRgBinTranslate(TRgBin bin) {
  static const int kCodes[] = {1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 14, 14};
  return kCodes[static_cast<int>(bin)];
}

// ---------------------------------------------------------------- TPrinterSettings

TPrinterSettings::TPrinterSettings() = default;

// Reads the printer's settings at once when at least one printer is installed; otherwise the
// values held so far remain.
void TPrinterSettings::SetPrinter(TRgSystemPrinter* printer) {
  printer_ = printer;
  if (printer_ != nullptr && printer_->PrinterCount() > 0) GetPrinterSettings();
}

// True only when every requested bit is set in the record. Without a printer or a record read from
// it the answer is false, which makes the setters below ignore their values.
bool TPrinterSettings::Supported(std::uint32_t bits) const {
  return printer_ != nullptr && hasDevMode_ && (devMode_.dmFields & bits) == bits;
}

void TPrinterSettings::SetField(std::uint32_t bits) { devMode_.dmFields |= bits; }

// hasDevMode_ is cleared first and set again only after a successful read. If both attempts at
// GetPrinter fail, the fields keep their earlier values but Supported answers false for
// everything.
void TPrinterSettings::GetPrinterSettings() {
  if (printer_ == nullptr) return;
  hasDevMode_ = false;
  lastError_.clear();
  TRgDevMode devMode;
  QString device, driver, port;
  if (!printer_->GetPrinter(device, driver, port, devMode) && !printer_->GetPrinter(device, driver, port, devMode))
    return;
  device_ = device;
  driver_ = driver;
  port_ = port;
  devMode_ = devMode;
  hasDevMode_ = true;
  try {
    if (OnGetPrinterSettings) {
      bool cancel = false;
      OnGetPrinterSettings(*this, cancel, devMode_);
      // A handler that cancels leaves the fields below unread, while the new record stays in force
      // for Supported.
      if (cancel) return;
    }
    const TRgSystemPrinter::DeviceCaps caps = printer_->GetDeviceCaps();
    // The resolution has to be stored before the offsets and paper measurements below are
    // converted with it.
    PixelsPerX = caps.logPixelsX;
    PixelsPerY = caps.logPixelsY;
    Copies = Supported(DM_COPIES) ? devMode_.dmCopies : 1;
    // First remains when the driver reports no source or one that matches no bin.
    OutputBin = TRgBin::First;
    if (Supported(DM_DEFAULTSOURCE)) {
      for (int b = 0; b <= static_cast<int>(TRgBin::Last); ++b) {
        if (cRgBinTranslate(static_cast<TRgBin>(b)) == devMode_.dmDefaultSource) {
          OutputBin = static_cast<TRgBin>(b);
          break;
        }
      }
    }
    if (Supported(DM_DUPLEX)) {
      // Code 1 means single-sided; any other code counts as duplex.
      Duplex = devMode_.dmDuplex != 1;
      ExtendedDuplex = devMode_.dmDuplex;
    }
    // Device pixels to 0.1 mm; a driver that reports no resolution has no
    // measurable offsets or paper either.
    auto tenthMm = [](int pixels, int perInch) {
      if (perInch <= 0) return 0;
      // An inch is 254 tenths of a millimetre: 4961 pixels at 600 per inch give 2100.16, rounded
      // to 2100, the width of A4. If the rounding yields no value the result is 0.
      return RoundHalfEvenToInt32(static_cast<double>(pixels) / perInch * 254).value_or(0);
    };
    LeftOffset = tenthMm(caps.physicalOffsetX, PixelsPerX);
    TopOffset = tenthMm(caps.physicalOffsetY, PixelsPerY);
    PaperSize = TRgPaperSize::Default;
    // A driver's own paper code that is not in the table becomes Default, and GetPaperWidth and
    // GetPaperLength then return the measured values stored next.
    if (Supported(DM_PAPERSIZE)) PaperSize = RgPaperSizeFromCode(devMode_.dmPaperSize).value_or(TRgPaperSize::Default);
    PaperWidth = tenthMm(caps.physicalWidth, PixelsPerX);
    PaperLength = tenthMm(caps.physicalHeight, PixelsPerY);
    // A printer that gives no list leaves the flags as they were; a list, even an empty one,
    // replaces them. Codes without a paper are passed over.
    if (std::optional<std::vector<int>> codes = printer_->SupportedPaperCodes()) {
      paperSizeSupported_.fill(false);
      for (int code : *codes) {
        for (int i = 1; i < kRgPaperSizeCount; ++i) {
          if (cRgPaperTranslate(static_cast<TRgPaperSize>(i)) == code) {
            paperSizeSupported_[static_cast<std::size_t>(i)] = true;
            break;
          }
        }
      }
    }
    // Custom counts as supported whatever the driver lists, so it must be set after the flags were
    // cleared.
    paperSizeSupported_[static_cast<std::size_t>(TRgPaperSize::Custom)] = true;
    PrintQuality = devMode_.dmPrintQuality;
    Collate = devMode_.dmCollate;
    ColorOption = devMode_.dmColor;
    printerIndex_ = printer_->PrinterIndex();
  } catch (const std::exception& e) {
    // A printer that fails while being read is let go: every later check
    // then fails and the settings keep their values.
    lastError_ = QString::fromUtf8(e.what());
    printer_ = nullptr;
    hasDevMode_ = false;
  }
}

// Starts from the printer's current record, so driver settings that are not handled here survive.
// Exceptions reach the caller, unlike in GetPrinterSettings.
void TPrinterSettings::ApplySettings() {
  if (printer_ == nullptr) return;
  TRgDevMode devMode;
  QString device, driver, port;
  if (!printer_->GetPrinter(device, driver, port, devMode)) return;
  devMode_ = devMode;
  hasDevMode_ = true;
  // SetField marks a member as valid, since a driver heeds only members whose bit is set in
  // dmFields. For A4 the length becomes 2970, the width 2100 and the paper code 9.
  SetField(DM_PAPERLENGTH);
  devMode_.dmPaperLength = GetPaperLength();
  SetField(DM_PAPERWIDTH);
  devMode_.dmPaperWidth = GetPaperWidth();
  // With Default the driver's own paper code stays, and a custom paper code is not used either.
  if (Supported(DM_PAPERSIZE) && PaperSize != TRgPaperSize::Default) {
    SetField(DM_PAPERSIZE);
    devMode_.dmPaperSize = UseCustomPaperCode ? CustomPaperCode : cRgPaperTranslate(PaperSize);
  }
  SetField(DM_COPIES);
  devMode_.dmCopies = Copies;
  if (Supported(DM_DUPLEX)) {
    SetField(DM_DUPLEX);
    devMode_.dmDuplex = ExtendedDuplex != 0 ? ExtendedDuplex : (Duplex ? 3 : 1);
  }
  SetField(DM_DEFAULTSOURCE);
  devMode_.dmDefaultSource = UseCustomBinCode ? CustomBinCode : cRgBinTranslate(OutputBin);
  SetField(DM_ORIENTATION);
  devMode_.dmOrientation = Orientation == TRgOrientation::poPortrait ? 1 : 2;
  if (Supported(DM_COLLATE)) devMode_.dmCollate = Collate;
  if (Supported(DM_COLOR)) devMode_.dmColor = ColorOption;
  bool cancel = false;
  if (OnApplyPrinterSettings) OnApplyPrinterSettings(*this, cancel, devMode_);
  // A handler that cancels keeps the record from the printer, though devMode_ already holds the
  // changes.
  if (!cancel) printer_->SetPrinter(device, driver, port, devMode_);
}

// Like the setters for orientation, duplex and bin, drops the value silently when the driver's
// record doesn't offer the field.
void TPrinterSettings::SetCopies(int copies) {
  if (Supported(DM_COPIES)) Copies = copies;
}

void TPrinterSettings::SetOrientation(TRgOrientation orientation) {
  if (Supported(DM_ORIENTATION)) Orientation = orientation;
}

void TPrinterSettings::SetDuplex(bool duplex) {
  if (Supported(DM_DUPLEX)) Duplex = duplex;
}

void TPrinterSettings::SetOutputBin(TRgBin bin) {
  if (Supported(DM_DEFAULTSOURCE)) OutputBin = bin;
}

// Default is accepted without a check, as it leaves the choice to the driver. An unsupported size
// leaves PaperSize unchanged.
void TPrinterSettings::SetPaperSize(TRgPaperSize size) {
  if (size == TRgPaperSize::Default || GetPaperSizeSupported(size)) PaperSize = size;
}

// The range test guards the array against values outside the enumeration. Default is reported as
// unsupported, which is why SetPaperSize admits it separately.
bool TPrinterSettings::GetPaperSizeSupported(TRgPaperSize size) const {
  const int i = static_cast<int>(size);
  return i >= 1 && i < kRgPaperSizeCount && paperSizeSupported_[static_cast<std::size_t>(i)];
}

// In 0.1 mm, from the table for a named paper, else the stored PaperWidth. Env9 with 98.43 mm
// gives 984.
int TPrinterSettings::GetPaperWidth() const {
  if (!HasMetrics(PaperSize)) return PaperWidth;
  return static_cast<int>(RoundHalfEven(Row(PaperSize).width * 10));
}

int TPrinterSettings::GetPaperLength() const {
  if (!HasMetrics(PaperSize)) return PaperLength;
  return static_cast<int>(RoundHalfEven(Row(PaperSize).length * 10));
}

// ---------------------------------------------------------------- report settings

void TRgPrinterSettings::ApplySettings(TRgPrinterSettingsTarget& printer) const {
  // The printer is chosen before the other values, so that they go to the selected printer, and it
  // is not selected anew when it already is the current one.
  if (printer.GetPrinterIndex() != PrinterIndex) printer.SetPrinterIndex(PrinterIndex);
  printer.SetPaperSize(PaperSize);
  printer.SetCopies(Copies);
  printer.SetDuplex(Duplex);
  printer.SetOrientation(Orientation);
  printer.SetOutputBin(OutputBin);
  printer.SetTitle(Title);
}

// A4 stands in when the printer can't be read or throws. Default means it was read but named no
// paper, or one without an entry in the table.
TRgPaperSize DefaultPrinterPaperSize(TRgSystemPrinter& printer) {
  try {
    TRgDevMode devMode;
    QString device, driver, port;
    if (!printer.GetPrinter(device, driver, port, devMode)) return TRgPaperSize::A4;
    if ((devMode.dmFields & DM_PAPERSIZE) == 0) return TRgPaperSize::Default;
    return RgPaperSizeFromCode(devMode.dmPaperSize).value_or(TRgPaperSize::Default);
  } catch (const std::exception&) {
    return TRgPaperSize::A4;
  }
}

// The printer's own fonts when one is installed, otherwise the families Qt knows on this system.
QStringList GetFonts(TRgSystemPrinter* printer) {
  if (printer != nullptr && printer->PrinterCount() > 0) return printer->Fonts();
  return QFontDatabase::families();
}

// Code 260 is looked up as 4. Code 256 becomes 0, which no bin has, so the result is none.
std::optional<TRgBin> RgBinOfCode(int code) {
  // Driver-defined bins count from 256.
  if (code >= 256) code -= 256;
  for (int i = static_cast<int>(TRgBin::First); i <= static_cast<int>(TRgBin::Last); ++i)
    if (cRgBinTranslate(static_cast<TRgBin>(i)) == code) return static_cast<TRgBin>(i);
  return std::nullopt;
}

// The list must follow the order of TPrevSaveType, and the index is not checked. The text returned
// is static, so the caller does not free it.
const char* RgSaveExtension(TPrevSaveType type) {
  static const char* const kExtensions[] = {".RGP", ".PDF", ".XLS", ".HTML", ".RTF", ".CSV", ".TXT", ".XML"};
  return kExtensions[static_cast<int>(type)];
}

}  // namespace vandrel::reports
