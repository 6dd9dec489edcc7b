/*
 * Lets a band own the controller that repeats it, and adds controllers that repeat by a fixed
 * count or by a list of strings. The band keeps its master and parent report in step with its
 * controller, and changes to the layout make the report rebuild its band list. Each round of a
 * loop or strings controller first stores its position, then updates the local variable, then
 * prints, so expressions in the printed bands read the current round.
 */
#include "reports/RgControllerBand.h"

#include "reports/Rg5const.h"
#include "reports/RgReport.h"

namespace vandrel::reports {

// Every band starts with a TRgController, and TRgSubDetail::DetailController casts to that type
// without a check. A derived class with another controller type replaces it in its own
// constructor.
TRgControllerBand::TRgControllerBand() : TRgCustomBand(rbSubDetail) {
  SetController(std::make_unique<TRgController>(this));
}

TRgControllerBand::~TRgControllerBand() = default;

// The previous controller is destroyed here, so pointers to it become invalid. Parent report and
// PrintBefore are not carried over to the new one, which is why the call belongs in a constructor.
// The argument must not be null.
void TRgControllerBand::SetController(std::unique_ptr<TRgCustomController> controller) {
  controller_ = std::move(controller);
  controller_->SetAnchor(this);
  if (auto* c = dynamic_cast<TRgController*>(controller_.get())) c->Detail = this;
  controller_->SetMaster(master_);
}

// On refusal nothing changes and the result is false; null is accepted and detaches the band. If B
// hangs below A, making B the master of A is refused, because the walk from B arrives at A.
bool TRgControllerBand::SetMaster(TRgComponent* master) {
  if (master == this) return false;
  // A chain through bands and standalone controllers that leads back here.
  if (RgMasterChainReaches(master, this) || RgMasterChainReaches(master, controller_.get())) return false;
  master_ = master;
  controller_->SetMaster(master);
  if (ParentReport()) ParentReport()->RebuildBandList();
  return true;
}

void TRgControllerBand::SetPrintBefore(bool on) {
  if (on == controller_->PrintBefore()) return;
  controller_->SetPrintBefore(on);
  if (ParentReport()) ParentReport()->RebuildBandList();
}

void TRgControllerBand::SetParentReport(TCustomReport* report) {
  TRgCustomBand::SetParentReport(report);
  controller_->SetParentReport(report);
  // The variable is created once. While Name is still empty the flag stays false, so a later call
  // with a report tries again.
  if (report && !localVarCreated_) CreateLocalVar();
}

void TRgControllerBand::RegisterBands() {
  if (ParentReport()) ParentReport()->RegisterBand(this);
}

// The expression supplies the starting value, 0 for a loop band and an empty string for a strings
// band; UpdateLocalVar replaces it during the run. Controllers find the variable by Name in
// Prepare, so the name must not change in between.
void TRgControllerBand::CreateLocalVar() {
  const QString expression = LocalVarExpression();
  if (expression.isEmpty() || !ParentReport() || Name.isEmpty()) return;
  ParentReport()->Functions.AddFunction(Name, expression);
  localVarCreated_ = true;
}

void TRgControllerBand::RemoveLocalVar() {
  if (ParentReport()) ParentReport()->Functions.DeleteFunction(Name);
  localVarCreated_ = false;
}

// ---------------------------------------------------------------------------

TRgSubDetail::TRgSubDetail() = default;

void TRgSubDetail::SetHeaderBand(TRgCustomBand* band) {
  DetailController().Header = band;
  if (band) band->SetBandType(rbGroupHeader);
  if (ParentReport()) ParentReport()->RebuildBandList();
}

void TRgSubDetail::SetFooterBand(TRgCustomBand* band) {
  DetailController().Footer = band;
  if (band) band->SetBandType(rbGroupFooter);
  if (ParentReport()) ParentReport()->RebuildBandList();
}

void TRgSubDetail::SetHasHeader(bool on) {
  if (on == HasHeader() || !ParentReport()) return;
  if (on) {
    SetHeaderBand(ParentReport()->CreateBand(rbGroupHeader));
  } else {
    TRgCustomBand* band = HeaderBand();
    // The link is cleared before the band is removed; otherwise the controller would keep a
    // pointer to a freed band.
    SetHeaderBand(nullptr);
    ParentReport()->RemoveBand(band);
  }
}

void TRgSubDetail::SetHasFooter(bool on) {
  if (on == HasFooter() || !ParentReport()) return;
  if (on) {
    SetFooterBand(ParentReport()->CreateBand(rbGroupFooter));
  } else {
    TRgCustomBand* band = FooterBand();
    SetFooterBand(nullptr);
    ParentReport()->RemoveBand(band);
  }
}

void TRgSubDetail::RegisterBands() {
  TCustomReport* report = ParentReport();
  if (!report) return;
  report->RegisterBand(HeaderBand());
  report->RegisterBand(this);
  report->RegisterBand(FooterBand());
}

// ---------------------------------------------------------------------------

TRgEvResult TRgLoopController::LocalVarValue() { return TRgEvResult::Int(Count); }

namespace {
// A cancel stops a repeating band before its next round, as it stops the
// detail loop before its next record.
bool RunCancelled(const TCustomReport* report) {
  return report && (report->Cancelled() || (report->Printer() && report->Printer()->Cancelled()));
}
}  // namespace

// With PrintCount 3 the rounds run with Count 0, 1 and 2, and Count returns to 0 afterwards. A
// count of zero or less prints nothing, whatever PrintIfEmpty says.
void TRgLoopController::Execute() {
  TCustomReport* report = ParentReport();
  auto* band = dynamic_cast<TRgCustomBand*>(Anchor());
  for (int round = 0; round < PrintCount && !RunCancelled(report); ++round) {
    Count = round;
    UpdateLocalVar();
    PrintBeforeControllers();
    if (report) report->PrintBand(band);
    PrintAfterControllers();
  }
  Count = 0;
}

void TRgLoopController::RegisterBands() {
  for (auto* c : before_) c->RegisterBands();
  if (ParentReport()) ParentReport()->RegisterBand(dynamic_cast<TRgCustomBand*>(Anchor()));
  for (auto* c : after_) c->RegisterBands();
}

TRgEvResult TRgStringsController::LocalVarValue() {
  // Index is -1 outside a run, so the range test yields an empty string there instead of reading
  // past the list.
  return TRgEvResult::String(Index >= 0 && Index < Items.size() ? Items.at(Index) : QString());
}

void TRgStringsController::Execute() {
  TCustomReport* report = ParentReport();
  auto* band = dynamic_cast<TRgCustomBand*>(Anchor());
  for (int n = 0; n < Items.size() && !RunCancelled(report); ++n) {
    Index = n;
    UpdateLocalVar();
    PrintBeforeControllers();
    if (report) report->PrintBand(band);
    PrintAfterControllers();
  }
  Index = -1;
}

void TRgStringsController::RegisterBands() {
  for (auto* c : before_) c->RegisterBands();
  if (ParentReport()) ParentReport()->RegisterBand(dynamic_cast<TRgCustomBand*>(Anchor()));
  for (auto* c : after_) c->RegisterBands();
}

// The TRgController made by the base constructor is replaced here, which LoopController relies on
// for its unchecked cast.
TRgLoopBand::TRgLoopBand() { SetController(std::make_unique<TRgLoopController>(this)); }

QString TRgLoopBand::BandTypeName() const { return RgLoadStr(SrgLoopBandName); }
QString TRgLoopBand::BandComponentName() const { return RgLoadStr(SrgLoopBandType); }

TRgStringsBand::TRgStringsBand() { SetController(std::make_unique<TRgStringsController>(this)); }

QString TRgStringsBand::Item() const {
  const int index = Index();
  return index >= 0 && index < Items().size() ? Items().at(index) : QString();
}

QString TRgStringsBand::BandTypeName() const { return RgLoadStr(SrgStringsBandName); }
QString TRgStringsBand::BandComponentName() const { return RgLoadStr(SrgStringsBandType); }

}  // namespace vandrel::reports
