/*
 * Checks the paper and bin tables, the settings that carry a printer's device mode in and out, and
 * the report's own print wishes, all without a real printer. The table test walks the papers in
 * code order and takes each one to Qt and back. FakePrinter plays the driver: a test changes its
 * public device mode, capabilities or failure flags, has the settings read it, and finds what
 * ApplySettings sent in applied, while devMode stays as the test left it. Paper lengths in the
 * settings and device modes are tenths of a millimetre, those in the paper table are millimetres.
 */
#include "reports/RgPrnSu.h"

#include <gtest/gtest.h>

#include <QSizeF>
#include <stdexcept>

namespace vandrel::reports {
namespace {

using P = TRgPaperSize;
using Q = QPageSize;

// One row of the paper table. Its place in kPapers matters as much as its fields: row i must hold
// the paper with code i + 1, so a new paper goes in at its code, not at a convenient spot.
struct PaperCase {
  P size;
  // Millimetres, as the table test compares them with Qt's millimetre size. Width comes before
  // length as the paper is named, so Ledger is 431.8 wide and 279.4 long.
  double width;
  double length;
  const char* name;
  Q::PageSizeId qt;  // Custom: a custom Qt size of exactly these measures
};

// Every paper: its measures, its display name and the Qt size it prints on.
const PaperCase kPapers[] = {
    {P::Letter, 215.9, 279.4, "Letter 8 1/2 x 11 in", Q::Letter},
    {P::LetterSmall, 215.9, 279.4, "Letter Small 8 1/2 x 11 in", Q::LetterSmall},
    {P::Tabloid, 279.4, 431.8, "Tabloid 11 x 17 in", Q::Tabloid},
    {P::Ledger, 431.8, 279.4, "Ledger 17 x 11 in", Q::Ledger},
    {P::Legal, 215.9, 355.6, "Legal 8 1/2 x 14 in", Q::Legal},
    {P::Statement, 139.7, 215.9, "Statement 5 1/2 x 8 1/2 in", Q::Statement},
    {P::Executive, 190.5, 254, "Executive 7 1/2 x 10 in", Q::Executive},
    {P::A3, 297, 420, "A3 297 x 420 mm", Q::A3},
    {P::A4, 210, 297, "A4 210 x 297 mm", Q::A4},
    {P::A4Small, 210, 297, "A4 Small 210 x 297 mm", Q::A4Small},
    {P::A5, 148, 210, "A5 148 x 210 mm", Q::A5},
    {P::B4, 250, 354, "B4 250 x 354 mm", Q::B4},
    {P::B5, 182, 257, "B5 182 x 257 mm", Q::JisB5},
    {P::Folio, 215.9, 330.2, "Folio 8 1/2 x 13 in", Q::FanFoldGermanLegal},
    {P::Quarto, 215, 275, "Quarto 215 x 275 mm", Q::Quarto},
    {P::rg10X14, 254, 355.6, "10 x 14 in", Q::Imperial10x14},
    {P::rg11X17, 279.4, 431.8, "11 x 17 in", Q::Tabloid},
    {P::Note, 215.9, 279.4, "Note 8 1/2 x 11 in", Q::Note},
    {P::Env9, 98.43, 225.4, "Envelope #9 3 7/8 x 8 7/8", Q::Envelope9},
    {P::Env10, 104.8, 241.3, "Envelope #10 4 1/8 x 9 1/2", Q::Envelope10},
    {P::Env11, 114.3, 263.5, "Envelope #11 4 1/2 x 10 3/8", Q::Envelope11},
    {P::Env12, 120.7, 279.4, "Envelope #12 4 3/4 x 11", Q::Envelope12},
    {P::Env14, 127, 292.1, "Envelope #14 5 x 11 1/2", Q::Envelope14},
    {P::CSheet, 431.8, 558.8, "C sheet 17 x 22 in", Q::AnsiC},
    {P::DSheet, 558.8, 863.6, "D sheet 22 x 34 in", Q::AnsiD},
    {P::ESheet, 863.6, 1117.6, "E sheet 34 x 44 in", Q::AnsiE},
    {P::EnvDL, 110, 220, "Envelope DL 110 x 220 mm", Q::EnvelopeDL},
    {P::EnvC5, 162, 229, "Envelope C5 162 x 229 mm", Q::EnvelopeC5},
    {P::EnvC3, 324, 458, "Envelope C3 324 x 458 mm", Q::EnvelopeC3},
    {P::EnvC4, 229, 324, "Envelope C4 229 x 324 mm", Q::EnvelopeC4},
    {P::EnvC6, 114, 162, "Envelope C6 114 x 162 mm", Q::EnvelopeC6},
    {P::EnvC65, 114, 229, "Envelope C65 114 x 229 mm", Q::EnvelopeC65},
    {P::EnvB4, 250, 353, "Envelope B4 (JIS) 250 x 353 mm", Q::EnvelopeB4},
    {P::EnvB5, 176, 250, "Envelope B5 (JIS) 176 x 250 mm", Q::EnvelopeB5},
    {P::EnvB6, 176, 125, "Envelope B6 176 x 125 mm", Q::EnvelopeB6},
    {P::EnvItaly, 110, 230, "Envelope 110 x 230 mm", Q::EnvelopeItalian},
    {P::EnvMonarch, 98.43, 190.5, "Envelope Monarch 3.875 x 7.5 in", Q::EnvelopeMonarch},
    {P::EnvPersonal, 92.01, 165.1, "6 3/4 Envelope 3 5/8 x 6 1/2 in", Q::EnvelopePersonal},
    {P::FanfoldUSStd, 377.8, 279.4, "US Std Fanfold 14 7/8 x 11 in", Q::FanFoldUS},
    {P::FanfoldGerStd, 215.9, 304.8, "German Std Fanfold 8 1/2 x 12 in", Q::FanFoldGerman},
    {P::FanfoldGerLegal, 215.9, 330.2, "German Legal Fanfold 8 1/2 x 13 in", Q::FanFoldGermanLegal},
    {P::B4ISO, 250, 353, "B4 (ISO) 250 x 353 mm", Q::B4},
    {P::PostcardJap, 100, 148, "Japanese Postcard 100 x 148 mm", Q::Postcard},
    {P::rg9X11, 228.6, 279.4, "9 x 11 in", Q::Imperial9x11},
    {P::rg10X11, 254, 279.4, "10 x 11 in", Q::Imperial10x11},
    {P::rg15X11, 381, 279.4, "15 x 11 in", Q::Imperial15x11},
    {P::EnvInvite, 220, 220, "Envelope Invite 220 x 220 mm", Q::EnvelopeInvite},
    {P::Reserved1, 100, 100, "RESERVED--DO NOT USE", Q::Custom},
    {P::Reserved2, 100, 100, "RESERVED--DO NOT USE", Q::Custom},
    {P::LetterExtra, 241.3, 304.8, "Letter Extra 9 1/2 x 12 in", Q::LetterExtra},
    {P::LegalExtra, 241.3, 381, "Legal Extra 9 1/2 x 15 in", Q::LegalExtra},
    {P::TabloidExtra, 296.9, 457.2, "Tabloid Extra 11.69 x 18 in", Q::Custom},
    {P::A4Extra, 236, 322, "A4 Extra 236 x 322 mm", Q::A4Extra},
    {P::LetterTrans, 279.4, 215.9, "Letter Transverse 11 x 8 1/2 in", Q::Custom},
    {P::A4Trans, 297, 210, "A4 Transverse 297 z 210 mm", Q::Custom},
    {P::LetterExtraTrans, 304.8, 241.3, "Letter Extra Transverse 12 x 9 1/2 in", Q::Custom},
    {P::SuperASuperAA4, 227, 356, "SuperASuperAA4 227 x 356 mm", Q::SuperA},
    {P::SuperBSuperBA3, 305, 487, "SuperBSuperBA3 305 x 487 mm", Q::SuperB},
    {P::LetterPlus, 215.9, 322.3, "Letter Plus 8.5 x 12.69 in", Q::LetterPlus},
    {P::A4Plus, 210, 330, "A4 Plus 210 x 330 mm", Q::A4Plus},
    {P::A5Trans, 210, 148, "A5 Transverse 210 x 148 mm", Q::Custom},
    {P::B5Trans, 257, 182, "B5 (JIS) Transverse 257 x 182 mm", Q::Custom},
    {P::A3Extra, 322, 445, "A3 Extra 322 x 445 mm", Q::A3Extra},
    {P::A5Extra, 174, 235, "A5 Extra 174 x 235 mm", Q::A5Extra},
    {P::B5Extra, 201, 276, "B5 (ISO) Extra 201 x 276 mm", Q::B5Extra},
    {P::A2, 420, 594, "A2 420 x 594 mm", Q::A2},
    {P::A3Trans, 420, 297, "A3 Transverse 420 z 297 mm", Q::Custom},
    {P::A3ExtraTrans, 445, 322, "A3 Extra Transverse 445 z 322 mm", Q::Custom},
};

// Relies on the row order: the first row, Letter, must have code 1, and the ninth, A4, code 9.
// Both the enum value and the translated code are held to this, so inserting a paper in the middle
// breaks every row after it.
TEST(RgPaperSizeTest, EveryPaperWithItsMeasuresNameAndQtSize) {
  ASSERT_EQ(std::size(kPapers), 68u);
  for (std::size_t i = 0; i < std::size(kPapers); ++i) {
    const PaperCase& c = kPapers[i];
    // Names the paper in a failure message, since all 68 rows run through the same checks.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(static_cast<int>(c.size), static_cast<int>(i) + 1);
    EXPECT_EQ(cRgPaperTranslate(c.size), static_cast<int>(i) + 1);
    // Must be an ASSERT: the next lines dereference the optional, which may not be done when it is
    // empty.
    ASSERT_TRUE(cRgPaperSizeMetrics(c.size).has_value());
    EXPECT_DOUBLE_EQ(cRgPaperSizeMetrics(c.size)->width, c.width);
    EXPECT_DOUBLE_EQ(cRgPaperSizeMetrics(c.size)->length, c.length);
    EXPECT_EQ(RgPaperName(c.size), c.name);
    const QPageSize qt = RgQtPageSize(c.size);
    ASSERT_TRUE(qt.isValid());
    EXPECT_EQ(qt.id(), c.qt);
    const QSizeF mm = qt.size(QPageSize::Millimeter);
    // A custom Qt size is built from our own measures and must match closely. A named Qt size has
    // its own measures, which may differ a little: our B4 is 250 x 354 mm while Qt's is 250 x 353,
    // just within the 1 mm allowed.
    const double tolerance = c.qt == Q::Custom ? 0.01 : 1.0;
    EXPECT_NEAR(mm.width(), c.width, tolerance);
    EXPECT_NEAR(mm.height(), c.length, tolerance);
    // Back from Qt: the first paper of those measures.
    const P back = RgPaperSizeFromQt(qt);
    // The same paper cannot be demanded back, because several share their measures: Letter, Letter
    // Small and Note are all 215.9 x 279.4. So any paper but Custom will do if its width agrees,
    // and this holds for the rows with a custom Qt size too.
    EXPECT_NE(back, P::Custom);
    EXPECT_NEAR(cRgPaperSizeMetrics(back)->width, c.width, 1.0);
  }
}

// The two papers without table measures. Default has code 0 and Custom 256, both outside the 1 to
// 68 of the table, and a Custom paper only becomes a valid Qt size when a width and a length are
// passed along.
TEST(RgPaperSizeTest, DefaultAndCustomHaveNoMeasuresOfTheirOwn) {
  EXPECT_EQ(cRgPaperTranslate(P::Default), 0);
  EXPECT_EQ(cRgPaperTranslate(P::Custom), 256);
  EXPECT_FALSE(cRgPaperSizeMetrics(P::Default).has_value());
  EXPECT_FALSE(cRgPaperSizeMetrics(P::Custom).has_value());
  EXPECT_EQ(RgPaperName(P::Default), "Default size");
  EXPECT_EQ(RgPaperName(P::Custom), "Custom Size");
  EXPECT_FALSE(RgQtPageSize(P::Custom).isValid());
  // Width and length go in as tenths of a millimetre: 1234 comes out as 123.4 mm and 2345 as 234.5
  // mm. No table paper has these measures, so the way back gives Custom.
  const QPageSize custom = RgQtPageSize(P::Custom, 1234, 2345);
  ASSERT_TRUE(custom.isValid());
  EXPECT_EQ(custom.id(), Q::Custom);
  EXPECT_NEAR(custom.size(QPageSize::Millimeter).width(), 123.4, 0.01);
  EXPECT_NEAR(custom.size(QPageSize::Millimeter).height(), 234.5, 0.01);
  EXPECT_EQ(RgPaperSizeFromQt(custom), P::Custom);
  EXPECT_EQ(RgPaperSizeFromCode(9), P::A4);
  EXPECT_EQ(RgPaperSizeFromCode(256), P::Custom);
  // 69 is the first code past the table's last paper, 68. An unknown code gives an empty optional
  // here, not Default, so the caller can tell the two apart.
  EXPECT_EQ(RgPaperSizeFromCode(69), std::nullopt);
  EXPECT_EQ(RgPaperSizeFromCode(999), std::nullopt);

  // Indexed by the bin's enum value. Values 2 to 11 equal their codes, but values 0 and 1 share
  // code 1 and values 12 and 13 share code 14, so a code does not always lead back to one bin.
  const int bins[] = {1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 14, 14};
  for (int b = 0; b < 14; ++b) EXPECT_EQ(cRgBinTranslate(static_cast<TRgBin>(b)), bins[b]);
  EXPECT_STREQ(RgSaveExtension(TPrevSaveType::stRgP), ".RGP");
  EXPECT_STREQ(RgSaveExtension(TPrevSaveType::stXML), ".XML");
}

// A driver as the settings see it: a device mode, device capabilities and a
// paper list, each replaceable by a test.
class FakePrinter : public TRgSystemPrinter {
 public:
  // Starts as an A4 printer with two copies, duplex and colour. dmFields says which members the
  // driver supports, so a test takes a feature away by clearing its bit, even if the member keeps
  // its value.
  FakePrinter() {
    devMode.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_COPIES | DM_DEFAULTSOURCE |
                       DM_COLOR | DM_DUPLEX | DM_COLLATE;
    devMode.dmPaperSize = 9;
    devMode.dmCopies = 2;
    devMode.dmDefaultSource = 1;
    devMode.dmDuplex = 3;
    devMode.dmColor = 2;
    devMode.dmCollate = 1;
    devMode.dmPrintQuality = 600;
    // Resolution across and down, left and top offset, then paper width and length, the last four
    // in pixels. At 600 per inch, 4960 pixels are 4960 / 600 * 254 = 2099.7, read as 2100 tenths
    // of a millimetre, and 7016 become 2970.
    caps = {600, 600, 100, 50, 4960, 7016};
  }
  int PrinterCount() const override { return count; }
  int PrinterIndex() const override { return 2; }
  bool GetPrinter(QString& device, QString& driver, QString& port, TRgDevMode& mode) override {
    // Counted before the failure flags are looked at, so that failed attempts show up in reads as
    // well.
    ++reads;
    if (failGet) return false;
    if (throwGet) throw std::runtime_error("no answer");
    device = "Office";
    driver = "CUPS";
    port = "office";
    mode = devMode;
    return true;
  }
  // Keeps the mode in applied and does not copy it to devMode, so the next read still gives the
  // driver's original values. The last checks of the apply test depend on this.
  void SetPrinter(const QString&, const QString&, const QString&, const TRgDevMode& mode) override {
    applied = mode;
    ++applies;
  }
  DeviceCaps GetDeviceCaps() override {
    if (throwCaps) throw std::runtime_error("device gone");
    return caps;
  }
  std::optional<std::vector<int>> SupportedPaperCodes() override { return papers; }
  QStringList Fonts() override { return {"Printer Sans"}; }

  TRgDevMode devMode;
  DeviceCaps caps;
  // Codes of the papers this driver takes: Letter, Legal, A4 and A5. A3, code 8, is left out on
  // purpose for the tests that need a refused paper.
  std::optional<std::vector<int>> papers = std::vector<int>{1, 5, 9, 11};
  int count = 1;
  bool failGet = false;
  bool throwGet = false;
  bool throwCaps = false;
  int reads = 0;
  int applies = 0;
  TRgDevMode applied;
};

// Values before a printer is set, then those taken from the fake's device mode and capabilities by
// SetPrinter.
TEST(PrinterSettingsTest, ReadsTheDeviceMode) {
  FakePrinter printer;
  TPrinterSettings settings;
  EXPECT_EQ(settings.PaperSize, P::A4);
  EXPECT_EQ(settings.MemoryLimit, 250000);
  EXPECT_EQ(settings.GetPrinterIndex(), -1);
  settings.SetPrinter(&printer);
  EXPECT_EQ(settings.GetDevice(), "Office");
  EXPECT_EQ(settings.GetPaperSize(), P::A4);
  EXPECT_EQ(settings.GetCopies(), 2);
  EXPECT_EQ(settings.GetOutputBin(), TRgBin::First);  // code 1 is First, not Upper
  EXPECT_TRUE(settings.GetDuplex());
  EXPECT_EQ(settings.ExtendedDuplex, 3);
  EXPECT_EQ(settings.GetPixelsPerX(), 600);
  EXPECT_EQ(settings.GetLeftOffset(), 42);  // 100 / 600 * 254 = 42.33
  EXPECT_EQ(settings.GetTopOffset(), 21);   // 50 / 600 * 254 = 21.17
  // Worked out from the capabilities in pixels and not from the A4 table row, as the case with
  // zero resolution further down shows.
  EXPECT_EQ(settings.PaperWidth, 2100);
  EXPECT_EQ(settings.PaperLength, 2970);
  EXPECT_EQ(settings.PrintQuality, 600);
  EXPECT_EQ(settings.Collate, 1);
  EXPECT_EQ(settings.ColorOption, 2);
  EXPECT_EQ(settings.GetPrinterIndex(), 2);
  // Legal is in the driver's list and A3 is not. Custom counts as supported although its code,
  // 256, is not listed.
  EXPECT_TRUE(settings.GetPaperSizeSupported(P::Legal));
  EXPECT_FALSE(settings.GetPaperSizeSupported(P::A3));
  EXPECT_TRUE(settings.GetPaperSizeSupported(P::Custom));

  // The settings hold what they last read, so after each change to the fake they must be told to
  // read again. Here an unknown code, 999, becomes Default instead of an empty result.
  const struct {
    int code;
    P size;
  } codes[] = {{9, P::A4}, {256, P::Custom}, {999, P::Default}, {1, P::Letter}};
  for (const auto& c : codes) {
    printer.devMode.dmPaperSize = c.code;
    settings.GetPrinterSettings();
    EXPECT_EQ(settings.GetPaperSize(), c.size) << c.code;
  }
  printer.devMode.dmDefaultSource = 14;
  settings.GetPrinterSettings();
  // Code 14 belongs to two bins; the first of them in enum order wins.
  EXPECT_EQ(settings.GetOutputBin(), TRgBin::Cassette);
}

// With the copies and duplex bits cleared, the fake still holds dmCopies 2 and dmDuplex 3, so the
// checks show that the bits decide and not the values. A refused setter leaves the old value in
// place without an error.
TEST(PrinterSettingsTest, SettersKeepWhatTheDriverCannotDo) {
  FakePrinter printer;
  printer.devMode.dmFields &= ~(DM_COPIES | DM_DUPLEX);
  TPrinterSettings settings;
  settings.SetPrinter(&printer);
  EXPECT_EQ(settings.GetCopies(), 1);  // unsupported: read as 1
  settings.SetCopies(5);
  EXPECT_EQ(settings.GetCopies(), 1);
  settings.SetDuplex(true);
  EXPECT_FALSE(settings.GetDuplex());
  settings.SetOrientation(TRgOrientation::poLandscape);
  EXPECT_EQ(settings.GetOrientation(), TRgOrientation::poLandscape);

  settings.SetPaperSize(P::A3);  // not in the driver's list
  EXPECT_EQ(settings.GetPaperSize(), P::A4);
  settings.SetPaperSize(P::Legal);
  EXPECT_EQ(settings.GetPaperSize(), P::Legal);
  // Default and Custom get past the driver's list, although neither code is in it.
  settings.SetPaperSize(P::Default);
  EXPECT_EQ(settings.GetPaperSize(), P::Default);
  settings.SetPaperSize(P::Custom);
  EXPECT_EQ(settings.GetPaperSize(), P::Custom);

  settings.SetPaperWidth(1111);
  settings.SetPaperLength(2222);
  EXPECT_EQ(settings.GetPaperWidth(), 1111);
  EXPECT_EQ(settings.GetPaperLength(), 2222);
  // Writing the field directly skips the check against the driver's list, which is how Env9, not
  // listed, gets in below. For a table paper the width and length come from the table, so the 1111
  // and 2222 set for Custom no longer show.
  settings.PaperSize = P::A4;
  EXPECT_EQ(settings.GetPaperWidth(), 2100);
  EXPECT_EQ(settings.GetPaperLength(), 2970);
  settings.PaperSize = P::Env9;
  EXPECT_EQ(settings.GetPaperWidth(), 984);  // 984.3
}

// Sets the fields directly and reads the outcome from applied. Each ApplySettings starts from a
// fresh device mode of the driver, which is why the later changes to printer.devMode reach
// applied.
TEST(PrinterSettingsTest, AppliesTheSettingsToTheDeviceMode) {
  FakePrinter printer;
  TPrinterSettings settings;
  settings.SetPrinter(&printer);
  settings.PaperSize = P::Legal;
  settings.Copies = 3;
  settings.Duplex = false;
  settings.ExtendedDuplex = 0;
  settings.Orientation = TRgOrientation::poLandscape;
  settings.OutputBin = TRgBin::Manual;
  settings.Collate = 0;
  settings.ColorOption = 1;
  settings.ApplySettings();
  ASSERT_EQ(printer.applies, 1);
  EXPECT_EQ(printer.applied.dmPaperSize, 5);
  // Table measures in tenths of a millimetre: Legal is 215.9 x 355.6 mm, so 2159 and 3556.
  EXPECT_EQ(printer.applied.dmPaperWidth, 2159);
  EXPECT_EQ(printer.applied.dmPaperLength, 3556);
  EXPECT_EQ(printer.applied.dmCopies, 3);
  // The duplex code is 1 when Duplex is off. When it is on, a nonzero ExtendedDuplex is sent as it
  // is, and zero stands for 3, as the two applies below show.
  EXPECT_EQ(printer.applied.dmDuplex, 1);
  EXPECT_EQ(printer.applied.dmOrientation, 2);
  EXPECT_EQ(printer.applied.dmDefaultSource, 4);
  EXPECT_EQ(printer.applied.dmCollate, 0);
  EXPECT_EQ(printer.applied.dmColor, 1);

  settings.Duplex = true;
  // Custom codes replace the translated ones only while their flags are set: 260 goes out instead
  // of Manual's 4, and 300 instead of Legal's 5.
  settings.UseCustomBinCode = true;
  settings.CustomBinCode = 260;
  settings.UseCustomPaperCode = true;
  settings.CustomPaperCode = 300;
  settings.ApplySettings();
  EXPECT_EQ(printer.applied.dmDuplex, 3);
  EXPECT_EQ(printer.applied.dmDefaultSource, 260);
  EXPECT_EQ(printer.applied.dmPaperSize, 300);
  settings.ExtendedDuplex = 2;
  settings.ApplySettings();
  EXPECT_EQ(printer.applied.dmDuplex, 2);

  // Default paper leaves the driver's paper code alone; a driver without
  // duplex gets no duplex code.
  settings.PaperSize = P::Default;
  settings.UseCustomPaperCode = false;
  printer.devMode.dmFields &= ~DM_DUPLEX;
  printer.devMode.dmDuplex = 1;
  settings.ApplySettings();
  // 9 is the code from the fake's own device mode. The 300 sent earlier is gone, because nothing
  // carries over from one apply to the next.
  EXPECT_EQ(printer.applied.dmPaperSize, 9);
  EXPECT_EQ(printer.applied.dmDuplex, 1);
  EXPECT_EQ(printer.applied.dmFields & DM_DUPLEX, 0u);

  // The handler runs before the mode is sent, so cancelling keeps the count at the four earlier
  // applies.
  settings.OnApplyPrinterSettings = [](TPrinterSettings&, bool& cancel, TRgDevMode&) { cancel = true; };
  settings.ApplySettings();
  EXPECT_EQ(printer.applies, 4);
}

// Five printers, each with its own settings, so no state of one case reaches the next.
TEST(PrinterSettingsTest, APrinterThatFailsIsLetGo) {
  FakePrinter printer;
  TPrinterSettings settings;
  printer.throwCaps = true;
  settings.SetPrinter(&printer);
  EXPECT_EQ(settings.GetPrinter(), nullptr);
  EXPECT_EQ(settings.LastError(), "device gone");
  EXPECT_FALSE(settings.Supported(DM_COPIES));
  settings.SetCopies(4);
  // Copies were never read, because the printer was dropped, and the setter does nothing without
  // one; hence 0 and not the fake's 2.
  EXPECT_EQ(settings.GetCopies(), 0);
  settings.ApplySettings();  // no printer: nothing happens
  EXPECT_EQ(printer.applies, 0);

  // A printer that cannot be asked is asked twice and leaves no device mode.
  FakePrinter silent;
  silent.failGet = true;
  TPrinterSettings other;
  other.SetPrinter(&silent);
  EXPECT_EQ(silent.reads, 2);
  EXPECT_FALSE(other.HasDevMode());

  // The read can be cancelled after the device mode is taken.
  FakePrinter cancelled;
  TPrinterSettings third;
  third.OnGetPrinterSettings = [](TPrinterSettings&, bool& cancel, TRgDevMode&) { cancel = true; };
  third.SetPrinter(&cancelled);
  EXPECT_TRUE(third.HasDevMode());
  // The device mode is kept, but the cancel comes before its values are copied into the settings,
  // so copies stay 0.
  EXPECT_EQ(third.GetCopies(), 0);

  // No printers listed: nothing is read.
  FakePrinter none;
  none.count = 0;
  TPrinterSettings fourth;
  fourth.SetPrinter(&none);
  EXPECT_EQ(none.reads, 0);

  // A driver that reports no resolution gives no offsets rather than garbage.
  FakePrinter zero;
  // Zero resolution with nonzero offsets: the conversion divides by the resolution, so the result
  // must be 0 without dividing.
  zero.caps = {0, 0, 100, 100, 100, 100};
  TPrinterSettings fifth;
  fifth.SetPrinter(&zero);
  EXPECT_EQ(fifth.GetLeftOffset(), 0);
  EXPECT_EQ(fifth.PaperWidth, 0);
}

// Two fallbacks that are easy to mix up: a printer that answers with an unknown code or without
// the paper size bit gives Default, while one that throws gives A4.
TEST(PrinterSettingsTest, DefaultPrinterPaperSize) {
  FakePrinter printer;
  EXPECT_EQ(DefaultPrinterPaperSize(printer), P::A4);
  printer.devMode.dmPaperSize = 1;
  EXPECT_EQ(DefaultPrinterPaperSize(printer), P::Letter);
  printer.devMode.dmPaperSize = 12345;
  EXPECT_EQ(DefaultPrinterPaperSize(printer), P::Default);
  printer.devMode.dmPaperSize = 1;
  printer.devMode.dmFields &= ~DM_PAPERSIZE;
  EXPECT_EQ(DefaultPrinterPaperSize(printer), P::Default);
  printer.throwGet = true;
  EXPECT_EQ(DefaultPrinterPaperSize(printer), P::A4);
  EXPECT_EQ(GetFonts(&printer), QStringList{"Printer Sans"});
}

// Notes the order of the setter calls by name. SetPrinterIndex also stores the index, so that a
// second apply finds the wanted printer already selected.
class RecordingTarget : public TRgPrinterSettingsTarget {
 public:
  int GetPrinterIndex() const override { return index; }
  void SetPrinterIndex(int i) override {
    index = i;
    calls << "index";
  }
  void SetPaperSize(TRgPaperSize) override { calls << "paper"; }
  void SetCopies(int) override { calls << "copies"; }
  void SetDuplex(bool) override { calls << "duplex"; }
  void SetOrientation(TRgOrientation) override { calls << "orientation"; }
  void SetOutputBin(TRgBin) override { calls << "bin"; }
  void SetTitle(const QString&) override { calls << "title"; }
  int index = 0;
  QStringList calls;
};

// The printer must be chosen before the other settings, which belong to the chosen printer. The
// target starts at index 0, so wishing for 3 makes the first apply select it.
TEST(PrinterSettingsTest, ReportSettingsApplyInOrder) {
  TRgPrinterSettings wishes;
  EXPECT_EQ(wishes.PaperSize, P::Letter);
  EXPECT_EQ(wishes.OutputBin, TRgBin::Auto);
  EXPECT_EQ(wishes.Copies, 1);
  RecordingTarget target;
  wishes.PrinterIndex = 3;
  wishes.ApplySettings(target);
  EXPECT_EQ(target.calls, QStringList({"index", "paper", "copies", "duplex", "orientation", "bin", "title"}));
  target.calls.clear();
  wishes.ApplySettings(target);  // same printer: not selected again
  EXPECT_EQ(target.calls.first(), "paper");
}

// The print dialog's bin code back to a bin: the first bin of the code, a
// driver's bin (256 and up) as its standard one, none for a code no bin has.
TEST(RgBinOfCode, FirstBinOfTheCode) {
  // 1 and 14 each have two bins and give the first. 256 + 4 is a driver's bin taken as code 4,
  // Manual. 12 lies in the gap between the codes 11 and 14 and so gives none.
  struct Case {
    int code;
    std::optional<TRgBin> bin;
  } cases[] = {{1, TRgBin::First},        {2, TRgBin::Lower}, {7, TRgBin::Auto}, {14, TRgBin::Cassette},
               {256 + 4, TRgBin::Manual}, {12, std::nullopt}, {0, std::nullopt}, {999, std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(RgBinOfCode(c.code), c.bin) << c.code;
}

}  // namespace
}  // namespace vandrel::reports
