/*
 * Runs a report into a printer or an export filter, and keeps its bands, controllers and datasets
 * linked correctly as they come and go. Print, ExportToFilter and ExportComposite lend the report
 * a printer for one run and call CreateReport, which prepares everything, lets the controller
 * drive the bands and undoes the preparation at the end. New room comes from NewColumn, which
 * steps to the next column or calls NewPage, and NewPage first closes the old page through
 * EndPage. available_ is false during a run, and many methods act only in one of the two states.
 * bandList_ holds plain pointers into components_, so it is rebuilt when bands change.
 */
#include "reports/RgReport.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/canvas/QtCanvas.h"
#include "reports/Rg5const.h"
#include "reports/RgControllerBand.h"
#include "reports/RgCreateReportThread.h"
#include "reports/RgPrinter.h"
#include "reports/RgShapeCtrls.h"

namespace vandrel::reports {

bool TCustomReport::RightToLeftColumns = false;
// Not owned. When set, it gives new reports their paper size and is the printer Print falls back
// on.
TRgSystemPrinter* TCustomReport::DefaultSystemPrinter = nullptr;

namespace {

TRgBandType TypeOfIndex(int index) {
  switch (index) {
    case 1: return rbTitle;
    case 2: return rbPageHeader;
    case 3: return rbColumnHeader;
    case 4: return rbDetail;
    case 6: return rbPageFooter;
    case 7: return rbSummary;
    default: return rbWild;
  }
}

// The hole at 5 matches TypeOfIndex, which has no band type for it.
bool ValidIndex(int index) { return index >= 1 && index <= 7 && index != 5; }

bool Landscape(const TRgReportPrinter& printer) { return printer.GetOrientation() == TRgOrientation::poLandscape; }

}  // namespace

// ---------------------------------------------------------------------------

bool TReportBands::GetHasBand(int index) const { return GetBand(index) != nullptr; }

// An invalid index gives null here; without the test it would search for a band of type rbWild.
TRgCustomBand* TReportBands::GetBand(int index) const {
  return ValidIndex(index) ? report_.FindBand(TypeOfIndex(index)) : nullptr;
}

// Setting the state a band already has changes nothing. Switching off destroys the band, so
// pointers to it end here.
void TReportBands::SetHasBand(int index, bool on) {
  if (!ValidIndex(index)) return;
  TRgCustomBand* band = GetBand(index);
  if (on && !band) report_.CreateBand(TypeOfIndex(index));
  if (!on && band) report_.RemoveBand(band);
}

// ---------------------------------------------------------------------------

TCustomReport::TCustomReport() {
  // Comes first because RebuildBandList uses controller_ without a null test.
  SetController(std::make_unique<TRgCustomController>(this));
  // These are placeholders that make the names known to expressions. CreateReport looks the three
  // up again and writes the real values during the run.
  Functions.AddFunction(QStringLiteral("PAGENUMBER"), QStringLiteral("0"));
  Functions.AddFunction(QStringLiteral("COLUMNNUMBER"), QStringLiteral("0"));
  Functions.AddFunction(QStringLiteral("REPORTTITLE"), QStringLiteral("''"));
  PrinterSettings.PrintQuality = 600;
  if (DefaultSystemPrinter) {
    const TRgPaperSize paper = DefaultPrinterPaperSize(*DefaultSystemPrinter);
    // A printer that names no paper leaves the page's own default in place.
    if (paper != TRgPaperSize::Default) Page.SetPaperSize(paper);
  }
}

TCustomReport::~TCustomReport() {
  // Set first, so that RemoveBand, RemoveController and RebuildBandList return at once if a part
  // being destroyed calls back. The background run is stopped before anything it works on is
  // freed.
  destroying_ = true;
  StopBackgroundRun();
  FreePreviewPrinter();
  messageWindow_.reset();
  bandList_.clear();
  controllers_.clear();
  components_.clear();
}

void TCustomReport::AdoptController(std::unique_ptr<TRgCustomController> controller) {
  if (!controller) return;
  TRgCustomController* raw = controller.get();
  controllers_.push_back(std::move(controller));
  raw->SetParentReport(this);
  // A controller that arrives without a master hangs directly under the report.
  if (!raw->Master()) raw->SetMaster(this);
  RebuildBandList();
}

void TCustomReport::RemoveController(TRgCustomController* controller) {
  // The report's main controller cannot be removed this way, only replaced through SetController.
  if (!controller || destroying_ || controller == controller_.get()) return;
  // Controllers under the removed one lose their master before it is freed; otherwise they would
  // keep a dangling pointer.
  for (auto& c : controllers_)
    if (c->Master() == controller) c->SetMaster(nullptr);
  auto it =
      std::find_if(controllers_.begin(), controllers_.end(), [&](const auto& c) { return c.get() == controller; });
  if (it != controllers_.end()) controllers_.erase(it);
  RebuildBandList();
}

// Takes ownership and destroys the previous controller. The argument must not be null, as it is
// used at once.
void TCustomReport::SetController(std::unique_ptr<TRgCustomController> controller) {
  controller_ = std::move(controller);
  controller_->SetAnchor(this);
  controller_->SetParentReport(this);
}

QString TCustomReport::UniqueName(const QString& base) const {
  // Bands and the report's own controls share one set of names. With Detail1 and Detail3 taken,
  // the base "Detail" gives Detail2.
  auto taken = [&](const QString& name) {
    return std::any_of(components_.begin(), components_.end(), [&](const auto& c) { return c->Name == name; }) ||
           std::any_of(printables_.begin(), printables_.end(), [&](const auto& c) { return c->Name == name; });
  };
  int n = 1;
  while (taken(base + QString::number(n))) ++n;
  return base + QString::number(n);
}

TRgBand* TCustomReport::CreateBand(TRgBandType type) {
  const QString name = UniqueName(RgBandComponentName(type));
  auto* band = Add<TRgBand>(type);
  band->Name = name;
  return band;
}

void TCustomReport::AdoptBand(std::unique_ptr<TRgCustomBand> band) {
  TRgCustomBand* raw = band.get();
  components_.push_back(std::move(band));
  raw->SetParentReport(this);
  raw->Size.SetUnits(GetUnits());
  // Groups and controller bands without a master get the report, and get it before the rebuild so
  // that the controller's BuildTree meets them already linked.
  if (auto* group = dynamic_cast<TRgGroup*>(raw); group && !group->Master()) group->SetMaster(this);
  if (auto* cb = dynamic_cast<TRgControllerBand*>(raw); cb && !cb->Master()) cb->SetMaster(this);
  RebuildBandList();
}

// Destroys the band after clearing the pointers to it that bands and controllers hold. Groups and
// controller bands that had it as master move up to the report, while controllers are left without
// a master.
void TCustomReport::RemoveBand(TRgCustomBand* band) {
  if (!band || destroying_) return;
  for (auto& c : components_) {
    if (c->LinkBand() == band) c->SetLinkBand(nullptr);
    if (auto* child = dynamic_cast<TRgChildBand*>(c.get()); child && child->ParentBand() == band)
      child->SetParentBand(nullptr);
    if (auto* group = dynamic_cast<TRgGroup*>(c.get())) {
      if (group->FooterBand() == band) group->SetFooterBand(nullptr);
      if (group->Master() == band) group->SetMaster(this);
    }
    if (auto* cb = dynamic_cast<TRgControllerBand*>(c.get())) {
      if (cb->Master() == band) cb->SetMaster(this);
      if (auto* ctl = dynamic_cast<TRgController*>(cb->Controller())) {
        if (ctl->Header == band) ctl->Header = nullptr;
        if (ctl->Footer == band) ctl->Footer = nullptr;
      }
    }
  }
  if (auto* ctl = dynamic_cast<TRgController*>(controller_.get())) {
    if (ctl->Header == band) ctl->Header = nullptr;
    if (ctl->Detail == band) ctl->Detail = nullptr;
    if (ctl->Footer == band) ctl->Footer = nullptr;
  }
  for (auto& c : controllers_) {
    if (c->Master() == band) c->SetMaster(nullptr);
    if (auto* ctl = dynamic_cast<TRgController*>(c.get())) {
      if (ctl->Header == band) ctl->Header = nullptr;
      if (ctl->Detail == band) ctl->Detail = nullptr;
      if (ctl->Footer == band) ctl->Footer = nullptr;
    }
  }
  // Must come before the erase and the rebuild: RebuildBandList starts from the old list and would
  // otherwise read a freed band.
  bandList_.erase(std::remove(bandList_.begin(), bandList_.end(), band), bandList_.end());
  auto it = std::find_if(components_.begin(), components_.end(), [&](const auto& c) { return c.get() == band; });
  if (it != components_.end()) components_.erase(it);
  RebuildBandList();
}

void TCustomReport::RegisterDataSet(const QString& name, Dataset* dataset) {
  if (!dataset) return;
  for (auto& ref : registry_) {
    // A dataset has one entry; registering it again only renames that entry.
    if (ref.DataSet == dataset) {
      ref.Name = name;
      return;
    }
  }
  registry_.push_back({name, dataset});
}

// Besides the registry entry, this clears the dataset from sub-details and controllers, so it can
// be freed afterwards without leaving them pointing at it.
void TCustomReport::UnregisterDataSet(Dataset* dataset) {
  registry_.erase(
      std::remove_if(registry_.begin(), registry_.end(), [&](const auto& r) { return r.DataSet == dataset; }),
      registry_.end());
  for (auto& c : components_) {
    if (auto* cb = dynamic_cast<TRgSubDetail*>(c.get()); cb && cb->GetDataSet() == dataset) cb->SetDataSet(nullptr);
  }
  if (auto* ctl = dynamic_cast<TRgController*>(controller_.get()); ctl && ctl->DataSet == dataset)
    ctl->DataSet = nullptr;
  for (auto& c : controllers_)
    if (auto* ctl = dynamic_cast<TRgController*>(c.get()); ctl && ctl->DataSet == dataset) ctl->DataSet = nullptr;
}

// --- band list ---------------------------------------------------------------

TRgCustomBand* TCustomReport::FindBand(TRgBandType type) const {
  // The band list is asked first, so among several bands of a type the first in list order wins.
  // The components cover bands the list does not hold yet.
  for (TRgCustomBand* band : bandList_)
    if (band->BandType() == type) return band;
  for (const auto& band : components_)
    if (band->BandType() == type) return band.get();
  return nullptr;
}

void TCustomReport::RegisterBand(TRgCustomBand* band) {
  if (!band) return;
  if (std::find(bandList_.begin(), bandList_.end(), band) != bandList_.end()) return;
  bandList_.push_back(band);
  // Child bands follow their parent directly in the list. A child that is already listed ends the
  // walk, which also stops a chain that loops back on itself.
  for (TRgCustomBand* child = band->GetChild(); child; child = child->GetChild()) {
    if (std::find(bandList_.begin(), bandList_.end(), child) != bandList_.end()) break;
    bandList_.push_back(child);
  }
}

void TCustomReport::RebuildBandList() {
  if (destroying_) return;
  // Keeps the previous order, with new bands at its end, for the bands that the fixed steps below
  // do not place.
  std::vector<TRgCustomBand*> old = bandList_;
  for (const auto& c : components_)
    if (std::find(old.begin(), old.end(), c.get()) == old.end()) old.push_back(c.get());
  // Runs before BuildTree so that the controller's header, detail and footer point at current
  // bands.
  SetControllerBands();
  controller_->BuildTree();
  bandList_.clear();
  auto registerType = [&](TRgBandType type) {
    for (const auto& c : components_)
      if (c->BandType() == type) RegisterBand(c.get());
  };
  registerType(rbPageHeader);
  registerType(rbTitle);
  registerType(rbColumnHeader);
  // The controller's bands belong between the column header and the page footer.
  controller_->RegisterBands();
  registerType(rbPageFooter);
  // Bands listed already are skipped by RegisterBand, so this adds just the leftovers.
  for (TRgCustomBand* band : old) RegisterBand(band);
  if (!bandList_.empty()) {
    // Each turn moves the first band to the end: A B C with RotateBands 1 becomes B C A.
    for (int i = 0; i < RotateBands; ++i) std::rotate(bandList_.begin(), bandList_.begin() + 1, bandList_.end());
  }
  SetBandValues();
}

void TCustomReport::SetBandValues() {
  if (destroying_ || bandList_.empty()) return;
  const double full =
      Page.Stored(TRgPage::kWidth) - RgRound(Page.Stored(TRgPage::kLeftMargin) + Page.Stored(TRgPage::kRightMargin));
  const int columns = Page.Columns();
  // A page 2100 wide with margins of 100 leaves 1900; two columns 50 apart are then (1900 - 50) /
  // 2 = 925 each. The division needs at least one column.
  const int columnWidth =
      static_cast<int>(full - RgRound(Page.Stored(TRgPage::kColumnSpace)) * (columns - 1)) / columns;
  for (TRgCustomBand* band : bandList_) {
    TRgBandType type = band->BandType();
    const TRgCustomBand* up = band;
    // A child band is as wide as the band it finally hangs on, so the loop climbs to the first
    // ancestor that is no child. The guard ends it if the parents form a ring; a child without a
    // parent gets the column width.
    for (int guard = 0; type == rbChild && guard < 1000; ++guard) {
      auto* child = dynamic_cast<const TRgChildBand*>(up);
      up = child ? child->ParentBand() : nullptr;
      if (!up) break;
      type = up->BandType();
    }
    bool fullWidth =
        type == rbTitle || type == rbPageHeader || type == rbPageFooter || type == rbSummary || type == rbOverlay;
    // When rows run across the columns, a group spans them all, and so do its header and footer.
    if ((type == rbGroupHeader || type == rbGroupFooter) && Page.PrintOrder() == TRgPrintOrder::RowByRow)
      fullWidth = true;
    const TRgUnit unit = band->Size.GetUnits();
    // The width comes from stored page values, so it is set in native units and the band's own
    // unit is put back. The controls are aligned afterwards because they depend on the new width.
    band->Size.SetUnits(TRgUnit::Native);
    band->Size.SetWidth(std::max(0.0, fullWidth ? full : columnWidth));
    band->Size.SetUnits(unit);
    for (const auto& control : band->Printables()) control->AlignIt();
  }
}

// Page, bands and controls switch together. CreateReport relies on this to run in native units and
// to return to the user's unit.
void TCustomReport::SetUnits(TRgUnit unit) {
  Page.SetUnits(unit);
  for (const auto& band : components_) {
    band->Size.SetUnits(unit);
    for (const auto& control : band->Printables()) control->Size.SetUnits(unit);
  }
  for (const auto& control : printables_) control->Size.SetUnits(unit);
}

void TCustomReport::SetZoom(int percent) {
  // A zoom outside 1 to 300 percent is ignored and the old one stays.
  if (percent < 1 || percent > 300) return;
  zoom_ = percent;
  Page.Zoom = percent;
  for (const auto& band : components_) {
    band->Size.Zoom = percent;
    for (const auto& control : band->Printables()) control->Size.Zoom = percent;
  }
  for (const auto& control : printables_) control->Size.Zoom = percent;
}

int TCustomReport::ColumnWidth() const {
  // The detail band already carries the width SetBandValues gave it; without one, the same sum is
  // done from the page.
  if (TRgCustomBand* detail = FindBand(rbDetail)) return static_cast<int>(detail->Size.StoredWidth());
  const int columns = Page.Columns();
  return static_cast<int>(Page.Stored(TRgPage::kWidth) -
                          (Page.Stored(TRgPage::kLeftMargin) + Page.Stored(TRgPage::kRightMargin)) -
                          RgRound(Page.Stored(TRgPage::kColumnSpace)) * (columns - 1)) /
         columns;
}

// --- runs ----------------------------------------------------------------------

void TCustomReport::ProcessPendingMessages() {
  // A callback set by the program replaces Qt's event loop entirely.
  if (ProcessMessages) {
    ProcessMessages();
    return;
  }
  QCoreApplication* app = QCoreApplication::instance();
  // Events are processed only on the application's own thread; a run on another thread passes
  // through without doing anything.
  if (app && app->thread() == QThread::currentThread()) QCoreApplication::processEvents();
}

namespace {
std::optional<Size> MeasureOnScreen(const TRgReportFont& font, const QString& text) {
  // Text is measured only under a GUI application. Without one there is no value, and the callers
  // report 0.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return std::nullopt;
  Font canvasFont;
  canvasFont.name = font.Name.toStdString();
  // Points become pixels: 12 points at 96 pixels per inch would give -16. The lower limit of 1
  // keeps a tiny font from ending up with height 0.
  canvasFont.height = -std::max(1, RgRound(std::abs(font.size) * kRgScreenPixelsPerInch / 72));
  return MeasureText(canvasFont, text.toStdString());
}
}  // namespace

int TCustomReport::TextWidth(const TRgReportFont& font, const QString& text) const {
  const auto extent = MeasureOnScreen(font, text);
  // The width is one pixel more than measured, so even an empty text has a width above 0 when a
  // screen is there.
  return extent ? extent->cx + 1 : 0;
}

int TCustomReport::TextHeight(const TRgReportFont& font, const QString& text) const {
  const auto extent = MeasureOnScreen(font, text);
  return extent ? extent->cy : 0;
}

namespace {
std::optional<Size> MeasureOnScreen(const TRgExportFont& font, const QString& text) {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return std::nullopt;
  Font canvasFont;
  canvasFont.name = font.Name.toStdString();
  canvasFont.height = -std::max(1, RgRound(std::abs(font.Points) * kRgScreenPixelsPerInch / 72));
  // Bold and italic change the extent, so the style is passed on with the size.
  canvasFont.weight = (font.Style & fsBold) ? 700 : 400;
  canvasFont.italic = (font.Style & fsItalic) != 0;
  canvasFont.underline = (font.Style & fsUnderline) != 0;
  canvasFont.strikeOut = (font.Style & fsStrikeOut) != 0;
  return MeasureText(canvasFont, text.toStdString());
}
}  // namespace

int TCustomReport::TextWidth(const TRgExportFont& font, const QString& text) const {
  const auto extent = MeasureOnScreen(font, text);
  return extent ? extent->cx + 1 : 0;
}

int TCustomReport::TextHeight(const TRgExportFont& font, const QString& text) const {
  const auto extent = MeasureOnScreen(font, text);
  return extent ? extent->cy : 0;
}

void TCustomReport::SetConstant(TRgEvElement* element, int value) {
  // The elements are null outside a run and when a constant was not found; both cases are skipped
  // quietly.
  if (element) TRgEvEnvironment::SetIntegerConstant(element, value);
}

void TCustomReport::SetPrinterValues() {
  printer_->Settings = PrinterSettings;
  printer_->SetPaperSize(Page.PaperSize());
  printer_->SetOrientation(Page.Orientation());
  // For these two sizes the paper code gives no dimensions, so they are passed explicitly. The
  // printer takes the sides of the upright sheet: a landscape page 2970 wide and 2100 long is sent
  // as width 2100, length 2970.
  if (Page.PaperSize() == TRgPaperSize::Custom || Page.PaperSize() == TRgPaperSize::Default) {
    const int width = RgRound(Page.Stored(TRgPage::kWidth));
    const int length = RgRound(Page.Stored(TRgPage::kLength));
    const bool landscape = Page.Orientation() == TRgOrientation::poLandscape;
    printer_->SetPaperWidth(landscape ? length : width);
    printer_->SetPaperLength(landscape ? width : length);
  }
}

void TCustomReport::CreateReport(bool composite) {
  // A call while a run is under way returns without a word. With composite set, the report
  // continues in a document that the caller has begun and will end.
  if (!available_) return;
  if (!printer_) throw ERgReportError(QStringLiteral("The report has no printer to run into"));

  // Margins wider than the page are dropped together: 300 + 300 on a width of 500 would leave
  // -100. The page keeps the zeros after the run.
  if (Page.Stored(TRgPage::kWidth) - Page.Stored(TRgPage::kLeftMargin) - Page.Stored(TRgPage::kRightMargin) < 0) {
    const TRgUnit unit = Page.GetUnits();
    Page.SetUnits(TRgUnit::Native);
    Page.SetLeftMargin(0);
    Page.SetRightMargin(0);
    Page.SetUnits(unit);
  }
  if (Page.Stored(TRgPage::kLength) - Page.Stored(TRgPage::kTopMargin) - Page.Stored(TRgPage::kBottomMargin) < 0) {
    const TRgUnit unit = Page.GetUnits();
    Page.SetUnits(TRgUnit::Native);
    Page.SetTopMargin(0);
    Page.SetBottomMargin(0);
    Page.SetUnits(unit);
  }

  // From here on the report counts as running: bands may print and Cancel takes effect.
  available_ = false;
  cancelled_ = false;
  pageChangeDepth_ = 0;
  FinalPage = false;
  SkipNextForceNewPage = false;
  ForceNewColumnArmed = false;
  DetailOverflow = false;
  bool printReport = true;

  // Whatever way the run ends, the dataset list goes, everything prepared is
  // unprepared again, the unit comes back and the report can run again.
  const TRgUnit savedUnit = GetUnits();
  bool unitSwitched = false, globalPrepared = false, functionsPrepared = false, controlsPrepared = false;
  // Holds references to the flags, so it undoes just the steps that were reached. It runs after
  // endDocument, on a normal end as well as on an exception.
  struct Cleanup {
    TCustomReport& r;
    const TRgUnit& unit;
    bool& unitSwitched;
    bool& globalPrepared;
    bool& functionsPrepared;
    bool& controlsPrepared;
    ~Cleanup() {
      if (controlsPrepared) {
        for (const auto& control : r.printables_) control->UnPrepare();
        for (const auto& band : r.components_)
          for (const auto& control : band->Printables()) control->UnPrepare();
        r.controller_->Unprepare();
      }
      if (functionsPrepared) r.Functions.Unprepare();
      // Functions must let go of the dataset list before it is freed below.
      r.Functions.SetDatasets(nullptr);
      if (globalPrepared) {
        if (TRgEvEnvironment* global = RgGlobalEnvironmentIfAlive()) global->Unprepare();
      }
      if (unitSwitched) r.SetUnits(unit);
      r.pageNumberElement_ = r.columnNumberElement_ = r.reportTitleElement_ = nullptr;
      r.datasetList_.reset();
      r.backImage_ = nullptr;
      r.available_ = true;
    }
  } cleanup{*this, savedUnit, unitSwitched, globalPrepared, functionsPrepared, controlsPrepared};

  datasetList_ = std::make_unique<TRgDataSetList>(registry_);
  backImage_ = nullptr;
  if (!BackImageControl.isEmpty())
    for (const auto& control : printables_)
      if (auto* image = dynamic_cast<TRgImage*>(control.get()); image && image->Name == BackImageControl) {
        // The first image with this name is the back image. NewPage draws it under the bands, and
        // PrintPageBackground leaves it out.
        backImage_ = image;
        break;
      }
  if (BeforePrint) BeforePrint(*this, printReport);
  // BeforePrint can call the run off. No document has begun yet, so the cleanup alone is enough.
  if (!printReport) return;

  // A cancelled run aborts the document. One that is part of a composite otherwise leaves it open,
  // and an export aborts it because its result is in the filter, not on the printer.
  auto endDocument = [this, composite] {
    if (cancelled_) {
      printer_->AbortDoc();
    } else if (!composite) {
      if (drawOnCanvas_)
        printer_->EndDoc();
      else
        printer_->AbortDoc();
    }
  };

  try {
    SetUnits(TRgUnit::Native);
    unitSwitched = true;
    if (composite) {
      // Within a composite the paper is the printer's, not the report's own.
      Page.SetOrientation(printer_->GetOrientation());
      Page.SetPaperSize(printer_->GetPaperSize());
      // Below the paper's end, the first band finds no room and opens a page.
      if (StartNewPageInComposite)
        CurrentY = Landscape(*printer_) ? printer_->GetPaperWidth() : printer_->GetPaperLength();
    } else {
      SetPrinterValues();
      printer_->SetTitle(ReportTitle);
      printer_->SetCompression((Options & Compression) != 0);
      printer_->BeginDoc();
      // -1 means that no page is open: AvailableSpace then gives 0, so the first band asks for
      // one. Page number 0 tells EndPage that there is nothing to close.
      CurrentY = -1;
      PageNumber = 0;
    }
    // Starting in the last column makes the first NewColumn wrap round to the first one and open a
    // page. With three columns from left to right, 3 goes to 1.
    CurrentColumn = RightToLeftColumns ? 1 : Page.Columns();
    // In a composite the filter is still active from the report before and must not be started
    // twice.
    if (Exporting() && !exportFilter_->Active()) {
      const TRgExportFont font{Font.Name, Font.size};
      exportFilter_->Start(RgRound(Page.Stored(TRgPage::kWidth)), RgRound(Page.Stored(TRgPage::kLength)), &font);
    }
    ResetPageFooterSize();
    for (const auto& band : components_) {
      band->SetParentReport(this);
      band->Expanded = band->MaxExpanded = 0;
    }
    for (const auto& control : printables_) control->SetParent(this, nullptr);
    CurrentX = RgRound(Page.Stored(TRgPage::kLeftMargin));
    // Repeated here because the paper and units may have changed above, and the band widths follow
    // from them.
    RebuildBandList();

    RgGlobalEnvironment().Prepare();
    globalPrepared = true;
    Functions.SetDatasets(datasetList_.get());
    Functions.Prepare();
    functionsPrepared = true;
    // Looked up after Prepare and valid for this run only; the cleanup sets them back to null.
    pageNumberElement_ = Functions.GetConstant(QStringLiteral("PAGENUMBER"));
    columnNumberElement_ = Functions.GetConstant(QStringLiteral("COLUMNNUMBER"));
    reportTitleElement_ = Functions.GetConstant(QStringLiteral("REPORTTITLE"));
    if (reportTitleElement_) TRgEvEnvironment::SetStringConstant(reportTitleElement_, ReportTitle);
    // A report that continues a composite's page goes on with its number, not
    // with 0 until its first page of its own.
    if (composite && PageNumber > 0) SetConstant(pageNumberElement_, PageNumber);

    // Set before the work, unlike the flags above, so that a failure halfway still unprepares the
    // controls already done.
    controlsPrepared = true;
    controller_->Prepare();
    for (const auto& control : printables_) control->Prepare();
    for (const auto& band : components_)
      for (const auto& control : band->Printables()) control->Prepare();

    CompositeRun = composite;
    Execute();

    if (!composite) {
      CurrentX = RgRound(Page.Stored(TRgPage::kLeftMargin));
      // Tells EndPage that this is the last page, whose footer depends on the LastPageFooter
      // option.
      FinalPage = true;
      if (!cancelled_) EndPage();
      EndExport();
    } else if (Tag == 999) {
      // A report in a composite leaves its page and the export open for the next one; a Tag of 999
      // makes it close both here.
      FinalPage = true;
      EndPage();
      EndExport();
    }
  } catch (...) {
    endDocument();
    throw;
  }
  endDocument();
}

void TCustomReport::Execute() { controller_->Execute(); }

void TCustomReport::EndExport() {
  if (!Exporting()) return;
  // A cancelled run leaves no cut file: the filter drops what it wrote.
  if (cancelled_ || printer_->Cancelled()) {
    exportFilter_->Discard();
    return;
  }
  exportFilter_->Finish();
  // Set nowhere else to true, so ExportToFilter reports success only after the filter has
  // finished.
  exportFinished_ = true;
}

void TCustomReport::Cancel() {
  if (available_) return;
  // This does not end the run itself; CreateReport aborts the document on its way out.
  cancelled_ = true;
  if (printer_) printer_->Cancel();
}

namespace {
// Closes the progress window and unbinds it from its printer on every way out
// of a run.
struct ProgressScope {
  TRgReportPrinter& printer;
  std::unique_ptr<TRgProgressWindow> window;
  ~ProgressScope() {
    // Unbinds before closing, so the printer is not left with a pointer to a window that is going
    // away.
    printer.SetProgressWindow(nullptr);
    if (window) window->Close();
  }
};
}  // namespace

// Puts the report back after an export run however it ends; a run that left
// the filter active without finishing it (a failure, a cancel) discards its
// output.
struct TCustomReport::ExportRestore {
  TCustomReport& r;
  TRgReportPrinter* previous;
  TRgExportFilter& filter;
  TRgReportPrinter& runPrinter;
  // One report of a composite: the next report goes on writing the filter.
  bool composite;
  ~ExportRestore() {
    r.printer_ = previous;
    r.SetExportFilter(nullptr);
    r.drawOnCanvas_ = true;
    // A composite's filter stays active for the next report only if this one was neither cancelled
    // nor left through an exception.
    const bool continues = composite && !runPrinter.Cancelled() && std::uncaught_exceptions() == 0;
    if (filter.Active() && !continues) filter.Discard();
  }
};

std::unique_ptr<TRgProgressWindow> TCustomReport::OpenProgress(TRgReportPrinter& printer, const QString* caption) {
  // Gives null when progress is switched off or there is no factory; ProgressScope copes with
  // that.
  if (!ShowProgress || !ProgressFactory) return nullptr;
  std::unique_ptr<TRgProgressWindow> window = ProgressFactory();
  if (!window) return nullptr;
  // The handler keeps references to the report and the printer, so the window must be closed
  // before either goes. ProgressScope sees to that.
  window->OnCancel = [this, &printer] {
    StopRequested = true;
    printer.Cancel();
  };
  window->Show(caption ? *caption : RgLoadStr(srgPrintingProgress));
  printer.SetProgressWindow(window.get());
  return window;
}

void TCustomReport::Print() {
  if (!Available()) return;
  std::unique_ptr<TRgReportPrinter> printer;
  // A factory set by the program comes before the default system printer. With neither, Print
  // returns without doing anything.
  if (PrinterFactory) {
    printer = PrinterFactory();
  } else if (DefaultSystemPrinter) {
    // The program's printer, straight to paper.
    auto own = std::make_unique<TRgPrinter>(this);
    own->SetDestination(TRgPrinterDestination::rgdPrinter);
    printer = std::move(own);
  }
  if (!printer) return;
  TRgReportPrinter* previous = printer_;
  printer_ = printer.get();
  // Declared after the printer and therefore destroyed before it, so printer_ does not point at a
  // freed object.
  struct Restore {
    TCustomReport& r;
    TRgReportPrinter* previous;
    ~Restore() { r.printer_ = previous; }
  } restore{*this, previous};
  // Declared last so that the window is unbound while the printer still exists.
  ProgressScope progress{*printer, OpenProgress(*printer, nullptr)};
  CreateReport(false);
  // AfterPrint is left out for a run that the printer did not complete, such as one called off in
  // BeforePrint.
  if (printer->Completed() && AfterPrint) AfterPrint(*this);
}

bool TCustomReport::ExportToFilter(TRgExportFilter& filter) {
  if (!Available()) return false;
  // Into the page store, as every run that does not go to the printer.
  TRgPrinter printer(this);
  TRgReportPrinter* previous = printer_;
  SetExportFilter(&filter);
  filter.Owner = this;
  filter.ReportRgPrinter = previous;
  // Bands and pages now go to the filter alone; ExportRestore switches drawing back on.
  drawOnCanvas_ = false;
  printer_ = &printer;
  exportFinished_ = false;
  ExportRestore restore{*this, previous, filter, printer, false};
  const QString caption = RgLoadStr(srgExportingProgress);
  ProgressScope progress{printer, OpenProgress(printer, &caption)};
  CreateReport(false);
  return exportFinished_;
}

bool TCustomReport::ExportComposite(TRgExportFilter& filter, TRgReportPrinter& printer) {
  if (!Available()) return false;
  TRgReportPrinter* previous = printer_;
  SetExportFilter(&filter);
  filter.Owner = this;
  filter.ReportRgPrinter = previous;
  drawOnCanvas_ = false;
  printer_ = &printer;
  exportFinished_ = false;
  ExportRestore restore{*this, previous, filter, printer, true};
  const QString caption = RgLoadStr(srgExportingProgress);
  ProgressScope progress{printer, OpenProgress(printer, &caption)};
  CreateReport(true);
  // Success here means not cancelled, rather than finished, because the filter normally stays open
  // for the next report.
  return !printer.Cancelled() && !cancelled_;
}

// --- page machinery ----------------------------------------------------------

void TCustomReport::PrintBand(TRgCustomBand* band) {
  // Bands print only during a run.
  if (!band || available_ || !printer_) return;
  if (band->AlignToBottom) {
    // A summary on a last page without a footer may use the footer's space as well.
    if (band->BandType() == rbSummary && !(Options & LastPageFooter)) PageFooterSpace = 0;
    const double paper = Landscape(*printer_) ? printer_->GetPaperWidth() : printer_->GetPaperLength();
    const double bottom = Page.Stored(TRgPage::kBottomMargin);
    // Moves down only if the band still fits. Paper 2970, bottom margin 100, footer 50 and a band
    // of 200 put it at 2620; from further down it prints where it is.
    if (paper - CurrentY >= RgRound(band->Length() + bottom + PageFooterSpace))
      CurrentY = (paper - RgRound(band->Length())) - RgRound(bottom + PageFooterSpace);
  }
  band->Print();
}

namespace {
// A counter instead of a flag, because NewColumn can call NewPage while it is itself counted. The
// destructor lowers it on an exception too.
struct DepthGuard {
  explicit DepthGuard(int& depth) : depth_(depth) { ++depth_; }
  ~DepthGuard() { --depth_; }
  int& depth_;
};
}  // namespace

void TCustomReport::NewPage() {
  DepthGuard inPageChange(pageChangeDepth_);
  // The old page is closed first, while PageNumber still names it and its footer can print that
  // number.
  EndPage();
  if (Exporting()) exportFilter_->NewPage();
  ++PageNumber;
  SetConstant(pageNumberElement_, PageNumber);
  // An export opens just the first page on the printer; later pages exist only in the filter.
  if (drawOnCanvas_ || PageNumber == 1) printer_->NewPage();
  CurrentY = RgRound(Page.Stored(TRgPage::kTopMargin));
  if (OnStartPage) OnStartPage(*this);
  // White needs no fill. Another colour is laid down before the back image and the header so that
  // they end up on top of it.
  if (BackgroundColor != 0xFFFFFF) {
    // Width across with the horizontal factor, length down with the vertical.
    const Rect rect{0, 0, RgRound(Page.Stored(TRgPage::kWidth) * printer_->XFactor()),
                    RgRound(Page.Stored(TRgPage::kLength) * printer_->YFactor())};
    if (Canvas* canvas = printer_->GetCanvas(); canvas && drawOnCanvas_) {
      canvas->SetBrush(Brush{BackgroundColor, BrushStyle::Solid});
      canvas->SetPen(Pen{BackgroundColor, 1, PenStyle::Solid});
      canvas->FillRect(rect);
    }
    if (Exporting())
      exportFilter_->AcceptGraphic(0, 0,
                                   TRgGraphic::Shape(TRgGraphicKind::rgkRectangle, rect, Pen{0, 1, PenStyle::Clear},
                                                     Brush{BackgroundColor, BrushStyle::Solid}));
  }
  PrintBackImage();
  // The first page has a header only with the FirstPageHeader option.
  if (PageNumber > 1 || (Options & FirstPageHeader)) PrintBand(FindBand(rbPageHeader));
  // Further columns of this page start here, below the page header. On page 1 the title is still
  // to come, so its length is added: a header ending at 300 and a title of 200 give 500.
  ColumnTop = CurrentY;
  CurrentColumn = RightToLeftColumns ? Page.Columns() : 1;
  if (PageNumber == 1) {
    if (TRgCustomBand* title = FindBand(rbTitle)) ColumnTop += title->Length();
  }
}

void TCustomReport::NewColumn() {
  DepthGuard inPageChange(pageChangeDepth_);
  const int columns = Page.Columns();
  const int lastColumn = RightToLeftColumns ? 1 : columns;
  const int firstColumn = RightToLeftColumns ? columns : 1;
  // After the last column comes a new page; otherwise the position moves sideways on the same
  // page.
  if (CurrentColumn == lastColumn) {
    CurrentColumn = firstColumn;
    CurrentX = Page.Stored(TRgPage::kLeftMargin);
    if (RightToLeftColumns) CurrentX += (columns - 1) * ColumnWidth();
    NewPage();
  } else {
    // Columns 925 wide and 50 apart move X by 975, from 100 to 1075.
    const double step = RgRound(ColumnWidth() + Page.Stored(TRgPage::kColumnSpace));
    CurrentX += RightToLeftColumns ? -step : step;
    CurrentColumn += RightToLeftColumns ? -1 : 1;
    CurrentY = ColumnTop;
  }
  SetConstant(columnNumberElement_, CurrentColumn);
  // The first column of page 1 is left out because the title goes above its column header.
  if (!(CurrentColumn == firstColumn && PageNumber == 1)) {
    PrintBand(FindBand(rbColumnHeader));
    controller_->NewPageCheckGroups();
  }
}

void TCustomReport::EndPage() {
  // The first NewPage of a run gets here with no page open. The filter is still told, and has to
  // cope with an end before any page.
  if (PageNumber > 0) {
    // The footer goes to its fixed place however full the page is: 2970 - 100 - 50 = 2820.
    CurrentY = RgRound(Page.Stored(TRgPage::kLength) - Page.Stored(TRgPage::kBottomMargin) - PageFooterSpace);
    CurrentX = Page.Stored(TRgPage::kLeftMargin);
    if (!FinalPage || (Options & LastPageFooter)) PrintBand(FindBand(rbPageFooter));
    PrintPageBackground();
    if (OnEndPage) OnEndPage(*this);
  }
  // Comes last, since a filter may write the page out now and would miss anything printed later.
  if (Exporting()) exportFilter_->EndPage();
}

void TCustomReport::PrintBackImage() {
  if (!backImage_) return;
  const double left = backImage_->Size.Stored(TRgPrintableSize::kLeft);
  const double top = backImage_->Size.Stored(TRgPrintableSize::kTop);
  const int x = printer_->XPos(left);
  const int y = printer_->YPos(top);
  const Rect rect{x, y, x + RgRound(backImage_->Size.Stored(TRgPrintableSize::kWidth) * printer_->XFactor()),
                  y + RgRound(backImage_->Size.Stored(TRgPrintableSize::kHeight) * printer_->YFactor())};
  // An export gets the image through the filter even where the printer has no canvas.
  if (Canvas* canvas = printer_->GetCanvas()) backImage_->DrawTo(*canvas, rect);
  if (Exporting()) exportFilter_->AcceptGraphic(x, y, backImage_->Graphic(rect));
}

void TCustomReport::PrintPageBackground() {
  // These controls are placed relative to the page itself, hence the zero offsets. NewPage has
  // already drawn the back image.
  for (const auto& control : printables_)
    if (control->IsEnabled() && control.get() != backImage_) control->Print(0, 0);
  if ((drawOnCanvas_ || Exporting()) && Frame.AnyFrame()) {
    {
      // An export has no canvas here; the frame then has only the report, its last argument, to
      // work with.
      Canvas* canvas = drawOnCanvas_ ? printer_->GetCanvas() : nullptr;
      const Rect rect{printer_->XPos(Page.Stored(TRgPage::kLeftMargin)),
                      printer_->YPos(Page.Stored(TRgPage::kTopMargin)),
                      printer_->XPos(Page.Stored(TRgPage::kWidth) - Page.Stored(TRgPage::kRightMargin)),
                      printer_->YPos(Page.Stored(TRgPage::kLength) - Page.Stored(TRgPage::kBottomMargin))};
      Frame.PaintIt(canvas, rect, printer_->XFactor(), printer_->YFactor(), this);
    }
  }
}

void TCustomReport::ResetPageFooterSize() {
  PageFooterSpace = 0;
  for (const auto& band : components_) {
    // A disabled footer takes its children out too, while a disabled child adds nothing but does
    // not end the chain. A footer of 80 with children of 20 and a disabled 30 reserves 100.
    if (band->BandType() != rbPageFooter || !band->Enabled) continue;
    PageFooterSpace += band->Length();
    int guard = 0;
    for (TRgCustomBand* child = band->GetChild(); child && guard < 1000; child = child->GetChild(), ++guard)
      if (child->Enabled) PageFooterSpace += child->Length();
  }
}

int TCustomReport::AvailableSpace() const {
  if (available_ || CurrentY == -1 || !printer_) return 0;
  // A streaming export is told that a whole paper length is free, wherever the position is, so it
  // does not run out of room.
  if (Exporting() && exportFilter_->GetStreaming()) return printer_->GetPaperLength();
  // The printer keeps the sides of the upright sheet, so in landscape its width is the height
  // available.
  const double paper = Landscape(*printer_) ? printer_->GetPaperWidth() : printer_->GetPaperLength();
  // At 1000 on a paper of 2970 with margin 100 and footer 50, 1820 is left. Past the footer's
  // start the result is negative.
  return RgRound(paper - Page.Stored(TRgPage::kBottomMargin) - PageFooterSpace - CurrentY);
}

void TCustomReport::ForceNewPage() {
  if (available_) return;
  // The skip flag is good for one call and is cleared by it.
  if (SkipNextForceNewPage) {
    SkipNextForceNewPage = false;
    return;
  }
  const int firstColumn = RightToLeftColumns ? Page.Columns() : 1;
  // Columns are used up until the first one comes round again, which means a new page: from 2 of 3
  // it goes to 3, then to 1. The loop runs at least once because it may start in the first column.
  do {
    NewColumn();
  } while (CurrentColumn != firstColumn);
}

void TCustomReport::ForceNewColumn() {
  if (available_) return;
  // In column 1 the first call only arms the flag, and the next one moves on. Beyond column 1 the
  // step is taken at once.
  if (ForceNewColumnArmed || CurrentColumn > 1)
    NewColumn();
  else
    ForceNewColumnArmed = true;
}

// ---------------------------------------------------------------------------

TReport::TReport() { SetController(std::make_unique<TRgController>(this)); }

// The base destructor stops the run too, but by then the overrides of this class are gone, and a
// running thread could still call them.
TReport::~TReport() { StopBackgroundRun(); }

int TReport::GetRecordCount() const {
  Dataset* dataset = GetDataSet();
  // Without an active dataset the report counts as having one record.
  if (!dataset || !dataset->Active()) return 1;
  try {
    return dataset->RecordCount();
  } catch (const std::exception&) {
    return 1;  // a count that cannot be had counts as one record
  }
}

void TReport::SetControllerBands() {
  TRgController& controller = ReportController();
  auto first = [this](TRgBandType type) -> TRgCustomBand* {
    // Searches the components, not the band list, because RebuildBandList calls this before it
    // refills the list.
    for (const auto& band : Components())
      if (band->BandType() == type) return band.get();
    return nullptr;
  };
  // Overwritten at each rebuild and run: the first band of the type is taken, or null if there is
  // none.
  controller.Header = first(rbTitle);
  controller.Detail = first(rbDetail);
  controller.Footer = first(rbSummary);
}

void TReport::Execute() {
  SetControllerBands();
  // The controller drives the data loop, so it gets the report's current handler just before the
  // run.
  ReportController().OnNeedData = OnNeedData;
  TCustomReport::Execute();
}

}  // namespace vandrel::reports
