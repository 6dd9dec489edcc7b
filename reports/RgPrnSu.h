#pragma once

// Printer settings: paper metrics, the system printer seam and TRgPrinterSettings.

#include <QPageSize>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace vandrel {
class Canvas;
}

namespace vandrel::reports {

// Paper sizes: the ordinal of each value is the platform's paper code, except
// Custom, whose code is 256 (a user-defined size).
enum class TRgPaperSize {
  Default,
  Letter,
  LetterSmall,
  Tabloid,
  Ledger,
  Legal,
  Statement,
  Executive,
  A3,
  A4,
  A4Small,
  A5,
  B4,
  B5,
  Folio,
  Quarto,
  rg10X14,
  rg11X17,
  Note,
  Env9,
  Env10,
  Env11,
  Env12,
  Env14,
  CSheet,
  DSheet,
  ESheet,
  EnvDL,
  EnvC5,
  EnvC3,
  EnvC4,
  EnvC6,
  EnvC65,
  EnvB4,
  EnvB5,
  EnvB6,
  EnvItaly,
  EnvMonarch,
  EnvPersonal,
  FanfoldUSStd,
  FanfoldGerStd,
  FanfoldGerLegal,
  B4ISO,
  PostcardJap,
  rg9X11,
  rg10X11,
  rg15X11,
  EnvInvite,
  Reserved1,
  Reserved2,
  LetterExtra,
  LegalExtra,
  TabloidExtra,
  A4Extra,
  LetterTrans,
  A4Trans,
  LetterExtraTrans,
  SuperASuperAA4,
  SuperBSuperBA3,
  LetterPlus,
  A4Plus,
  A5Trans,
  B5Trans,
  A3Extra,
  A5Extra,
  B5Extra,
  A2,
  A3Trans,
  A3ExtraTrans,
  Custom
};
inline constexpr int kRgPaperSizeCount = 70;
inline constexpr int kRgCustomPaperCode = 256;

struct TRgPaperMetrics {
  double width = 0;  // millimetres, portrait as the paper is named
  double length = 0;
};

// The platform paper code of a size.
int cRgPaperTranslate(TRgPaperSize size);
// Width and length of a named size (not Default, not Custom).
std::optional<TRgPaperMetrics> cRgPaperSizeMetrics(TRgPaperSize size);
// The display name (a library text).
QString RgPaperName(TRgPaperSize size);
// The first size (from Default on) whose platform code is `code`.
std::optional<TRgPaperSize> RgPaperSizeFromCode(int code);

// Qt's page size for a paper: the named Qt size of the same dimensions (to
// 1 mm) where there is one, else a custom size of the paper's dimensions.
// Default and Custom have no dimensions of their own and give `custom` (in
// 0.1 mm) when it is valid, else an invalid QPageSize.
QPageSize RgQtPageSize(TRgPaperSize size, int customWidth = 0, int customLength = 0);
// The paper of a Qt page size: the named size of the same dimensions, else Custom.
TRgPaperSize RgPaperSizeFromQt(const QPageSize& pageSize);

// Paper sources and their platform codes.
enum class TRgBin {
  First,
  Upper,
  Lower,
  Middle,
  Manual,
  Envelope,
  EnvManual,
  Auto,
  Tractor,
  SmallFormat,
  LargeFormat,
  LargeCapacity,
  Cassette,
  Last
};
int cRgBinTranslate(TRgBin bin);
// The bin whose platform code is code (driver bins from 256 count from 0);
// none when no bin has it.
std::optional<TRgBin> RgBinOfCode(int code);

enum class TRgOrientation { poPortrait, poLandscape };

// The printer's device mode as the settings read and write it: the fields a
// driver supports are marked in dmFields.
inline constexpr std::uint32_t DM_ORIENTATION = 0x00000001;
inline constexpr std::uint32_t DM_PAPERSIZE = 0x00000002;
inline constexpr std::uint32_t DM_PAPERLENGTH = 0x00000004;
inline constexpr std::uint32_t DM_PAPERWIDTH = 0x00000008;
inline constexpr std::uint32_t DM_COPIES = 0x00000100;
inline constexpr std::uint32_t DM_DEFAULTSOURCE = 0x00000200;
inline constexpr std::uint32_t DM_PRINTQUALITY = 0x00000400;
inline constexpr std::uint32_t DM_COLOR = 0x00000800;
inline constexpr std::uint32_t DM_DUPLEX = 0x00001000;
inline constexpr std::uint32_t DM_COLLATE = 0x00008000;

struct TRgDevMode {
  std::uint32_t dmFields = 0;
  std::int32_t dmOrientation = 1;  // 1 portrait, 2 landscape
  std::int32_t dmPaperSize = 0;
  std::int32_t dmPaperLength = 0;  // 0.1 mm
  std::int32_t dmPaperWidth = 0;   // 0.1 mm
  std::int32_t dmCopies = 1;
  std::int32_t dmDefaultSource = 0;
  std::int32_t dmPrintQuality = 0;
  std::int32_t dmColor = 0;   // 1 monochrome, 2 colour
  std::int32_t dmDuplex = 1;  // 1 simplex, 2 vertical, 3 horizontal
  std::int32_t dmCollate = 0;
};

class TRgQtSystemPrinter;

// The system printer the settings talk to (Qt over CUPS in the program, a
// double in tests).
class TRgSystemPrinter {
 public:
  struct DeviceCaps {
    int logPixelsX = 0;
    int logPixelsY = 0;
    int physicalOffsetX = 0;  // device pixels
    int physicalOffsetY = 0;
    int physicalWidth = 0;
    int physicalHeight = 0;
    int pageWidth = 0;  // the printable area, device pixels
    int pageHeight = 0;
  };

  virtual ~TRgSystemPrinter() = default;
  virtual int PrinterCount() const = 0;
  virtual int PrinterIndex() const = 0;
  // Names and a copy of the current device mode; false when the printer
  // cannot be asked.
  virtual bool GetPrinter(QString& device, QString& driver, QString& port, TRgDevMode& devMode) = 0;
  // Hands names and device mode back; the printer takes them for its next job.
  virtual void SetPrinter(const QString& device, const QString& driver, const QString& port,
                          const TRgDevMode& devMode) = 0;
  // May throw when the printer does not answer.
  virtual DeviceCaps GetDeviceCaps() = 0;
  // The paper codes the driver lists; nothing when it cannot say.
  virtual std::optional<std::vector<int>> SupportedPaperCodes() = 0;
  virtual QStringList Fonts() = 0;
  // The printer over Qt's printer that this one prints through, for the
  // dialogs that run over that Qt printer; none for a printer without one.
  virtual TRgQtSystemPrinter* QtSystem() { return nullptr; }

  // The names of the printers there are, in index order; selects one by index.
  virtual QStringList PrinterNames() const { return {}; }
  virtual void SelectPrinter(int index) { (void)index; }

  // The print job. A printer that cannot print keeps the defaults: no job
  // begins. Pages are drawn on JobCanvas in device pixels from the corner of
  // the printable area.
  virtual bool BeginJob(const QString& title) {
    (void)title;
    return false;
  }
  virtual void NewJobPage() {}
  virtual void EndJob() {}
  virtual void AbortJob() {}
  virtual bool JobOpen() const { return false; }
  // Why no job can begin now, naming the printer; empty when one can.
  virtual QString Unavailable() const { return {}; }
  // Why the last job could not begin or was not sent (naming the printer);
  // empty when it went out.
  virtual QString JobError() const { return {}; }
  virtual Canvas* JobCanvas() { return nullptr; }
  // Draws a stored page (a metafile record list) stretched into target.
  virtual void DrawMetafile(const std::vector<std::uint8_t>& page, int left, int top, int right, int bottom) {
    (void)page, (void)left, (void)top, (void)right, (void)bottom;
  }
};

class TPrinterSettings;
// Sender, in/out cancel, the device mode in use.
using TRgPrinterSettingsEvent = std::function<void(TPrinterSettings&, bool&, TRgDevMode&)>;

// The settings of the system printer a report prints on: read from its device
// mode, written back before printing; a value the driver does not support is
// never written and its setter keeps the old value.
class TPrinterSettings {
 public:
  TPrinterSettings();

  void SetPrinter(TRgSystemPrinter* printer);
  TRgSystemPrinter* GetPrinter() const { return printer_; }
  void GetPrinterSettings();
  void ApplySettings();
  bool Supported(std::uint32_t bits) const;
  void SetField(std::uint32_t bits);
  bool HasDevMode() const { return hasDevMode_; }
  const TRgDevMode& DevMode() const { return devMode_; }
  // Why the last read unbound the printer (empty when it did not).
  const QString& LastError() const { return lastError_; }

  void SetCopies(int copies);
  void SetOrientation(TRgOrientation orientation);
  void SetDuplex(bool duplex);
  void SetOutputBin(TRgBin bin);
  void SetPaperSize(TRgPaperSize size);
  void SetPaperWidth(int width) { PaperWidth = width; }
  void SetPaperLength(int length) { PaperLength = length; }
  void SetTitle(const QString& title) { Title = title; }

  int GetCopies() const { return Copies; }
  bool GetDuplex() const { return Duplex; }
  TRgOrientation GetOrientation() const { return Orientation; }
  TRgBin GetOutputBin() const { return OutputBin; }
  TRgPaperSize GetPaperSize() const { return PaperSize; }
  bool GetPaperSizeSupported(TRgPaperSize size) const;
  int GetPixelsPerX() const { return PixelsPerX; }
  int GetPixelsPerY() const { return PixelsPerY; }
  int GetTopOffset() const { return TopOffset; }
  int GetLeftOffset() const { return LeftOffset; }
  const QString& GetTitle() const { return Title; }
  const QString& GetDevice() const { return device_; }
  const QString& GetDriver() const { return driver_; }
  const QString& GetPort() const { return port_; }
  int GetMinExtentX() const { return 0; }
  int GetMinExtentY() const { return 0; }
  int GetMaxExtentX() const { return 0; }
  int GetMaxExtentY() const { return 0; }
  int GetPrinterIndex() const { return printerIndex_; }
  // In 0.1 mm, portrait: the table's size for a named paper, else the stored value.
  int GetPaperWidth() const;
  int GetPaperLength() const;

  int Copies = 0;
  bool Duplex = false;
  std::int32_t ExtendedDuplex = 0;  // a raw duplex code; 0 = use Duplex
  bool UseExtendedDuplex = false;
  TRgBin OutputBin = TRgBin::First;
  bool UseCustomBinCode = false;
  std::int32_t CustomBinCode = 0;
  TRgPaperSize PaperSize = TRgPaperSize::A4;
  bool UseCustomPaperCode = false;
  std::int32_t CustomPaperCode = 0;
  int PaperWidth = 0;
  int PaperLength = 0;
  TRgOrientation Orientation = TRgOrientation::poPortrait;
  std::int32_t PrintQuality = 0;
  std::int32_t Collate = 0;
  std::int32_t ColorOption = 0;
  int PixelsPerX = 0;
  int PixelsPerY = 0;
  int LeftOffset = 0;
  int TopOffset = 0;
  bool PrintMetafile = false;
  bool UseStandardPrinter = false;
  int MemoryLimit = 250000;
  QString Title;
  TRgPrinterSettingsEvent OnGetPrinterSettings;
  TRgPrinterSettingsEvent OnApplyPrinterSettings;

 private:
  TRgSystemPrinter* printer_ = nullptr;
  QString device_, driver_, port_;
  TRgDevMode devMode_;
  bool hasDevMode_ = false;
  int printerIndex_ = -1;
  std::array<bool, kRgPaperSizeCount> paperSizeSupported_{};
  QString lastError_;
};

// What a report's printer settings are applied to (the report printer).
class TRgPrinterSettingsTarget {
 public:
  virtual ~TRgPrinterSettingsTarget() = default;
  virtual int GetPrinterIndex() const = 0;
  // Selects the printer and re-reads its settings.
  virtual void SetPrinterIndex(int index) = 0;
  virtual void SetPaperSize(TRgPaperSize size) = 0;
  virtual void SetCopies(int copies) = 0;
  virtual void SetDuplex(bool duplex) = 0;
  virtual void SetOrientation(TRgOrientation orientation) = 0;
  virtual void SetOutputBin(TRgBin bin) = 0;
  virtual void SetTitle(const QString& title) = 0;
};

// A report's printer wishes.
class TRgPrinterSettings {
 public:
  void ApplySettings(TRgPrinterSettingsTarget& printer) const;

  int Copies = 1;
  bool Duplex = false;
  TRgOrientation Orientation = TRgOrientation::poPortrait;
  TRgBin OutputBin = TRgBin::Auto;
  TRgPaperSize PaperSize = TRgPaperSize::Letter;
  int PrinterIndex = -1;
  QString Title;
  int FirstPage = 0;
  int LastPage = 0;
  bool PrintMetaFile = false;
  bool UseStandardprinter = false;
  std::int32_t ExtendedDuplex = 0;
  int MemoryLimit = 250000;
  std::int32_t PrintQuality = 0;
  std::int32_t Collate = 0;
  std::int32_t ColorOption = 0;
  bool UseCustomBinCode = false;
  std::int32_t CustomBinCode = 0;
  bool UseCustomPaperCode = false;
  std::int32_t CustomPaperCode = 0;
};

// The paper of the system printer's current device mode: Default when it
// reports none or one of no known code, A4 when it cannot be asked.
TRgPaperSize DefaultPrinterPaperSize(TRgSystemPrinter& printer);
// The printer's fonts when there is a printer, else the screen's.
QStringList GetFonts(TRgSystemPrinter* printer);

enum class TPrevSaveType { stRgP, stPDF, stXL, stHTML, stRTF, stCSV, stASCII, stXML };
const char* RgSaveExtension(TPrevSaveType type);

}  // namespace vandrel::reports
