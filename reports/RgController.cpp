/*
 * Runs the print loop of a report: a controller walks its records, prints its bands for each one
 * and executes the controllers below it. BuildTree turns the Master links into the lists before_,
 * after_ and groups_, Prepare binds expressions and local variables to them, and Execute prints.
 * The list groups_ runs from the outermost group to the innermost, so headers print forwards and
 * footers backwards. CheckGroups leaves its result in the Changed flag of each group, and the
 * header and footer methods act on that flag.
 */
#include "reports/RgController.h"

#include "reports/RgControllerBand.h"
#include "reports/RgReport.h"

namespace vandrel::reports {

int ExportingRecordnumber = 0;
QString ExportingControlName;

TRgCustomController::TRgCustomController(TRgComponent* creator)
    : creator_(creator ? creator : this), anchor_(creator ? creator : this) {}

// A refused master is ignored without notice and the old link stays; only null clears it. Both the
// anchor and this object are searched for, because a link may name either.
void TRgCustomController::SetMaster(TRgComponent* master) {
  if (!master) {
    master_ = nullptr;
    return;
  }
  if (master == anchor_ || master == this) return;
  if (RgMasterChainReaches(master, anchor_) || RgMasterChainReaches(master, this)) return;
  if (dynamic_cast<TCustomReport*>(master) || dynamic_cast<TRgControllerBand*>(master) ||
      dynamic_cast<TRgCustomController*>(master))
    master_ = master;
}

// Climbs one Master link at a time; a report or any other component ends the walk, and a null
// start gives false. The guard stops after 10000 steps in case the links form a ring that does not
// contain target.
bool RgMasterChainReaches(TRgComponent* from, const TRgComponent* target) {
  int guard = 0;
  for (TRgComponent* m = from; m && guard < 10000; ++guard) {
    if (m == target) return true;
    if (auto* band = dynamic_cast<TRgControllerBand*>(m))
      m = band->Master();
    else if (auto* controller = dynamic_cast<TRgCustomController*>(m))
      m = controller->Master();
    else
      m = nullptr;
  }
  return false;
}

void TRgCustomController::NotifyClients(TRgNotifyOperation operation) {
  for (TRgPrintable* client : notifyClients_) client->RgNotification(this, operation);
}

TRgEvResult TRgCustomController::LocalVarValue() { return TRgEvResult::Error(); }

void TRgCustomController::UpdateLocalVar() {
  if (localVar_) TRgEvEnvironment::SetConstant(localVar_, LocalVarValue());
}

void TRgCustomController::BuildTree() {
  // Links that lead back to a controller already being built (a controller
  // band under a controller under that band) are not followed again.
  if (building_) return;
  // Done clears the flag on every way out, also when a nested BuildTree throws; a flag left set
  // would turn later builds into no-ops.
  building_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{building_};
  before_.clear();
  after_.clear();
  groups_.clear();
  if (report_) {
    for (const auto& controller : report_->Controllers()) {
      if (controller.get() == this || controller->Master() != anchor_) continue;
      controller->SetParentReport(report_);
      (controller->PrintBefore() ? before_ : after_).push_back(controller.get());
      controller->BuildTree();
    }
    for (const auto& component : report_->Components()) {
      if (auto* band = dynamic_cast<TRgControllerBand*>(component.get())) {
        if (band->Master() == anchor_ && band != anchor_) {
          TRgCustomController* controller = band->Controller();
          controller->SetParentReport(report_);
          (controller->PrintBefore() ? before_ : after_).push_back(controller);
          controller->BuildTree();
        }
      } else if (auto* group = dynamic_cast<TRgGroup*>(component.get())) {
        if (group->Master() == anchor_) {
          groups_.push_back(group);
          group->SetParentReport(report_);
        }
      }
    }
  }
  RegisterDatasets();
}

void TRgCustomController::Prepare() {
  // Clients added before this call are dropped, so they have to register after it.
  notifyClients_.clear();
  for (auto* c : before_) c->Prepare();
  for (auto* c : after_) c->Prepare();
  for (auto* g : groups_) g->Prepare();
  // The lookup uses the creator's name, the same one under which a controller band adds its
  // variable. The report's own controller has none.
  localVar_ = (report_ && creator_) ? report_->Functions.GetConstant(creator_->Name) : nullptr;
  if (creator_ == report_) localVar_ = nullptr;
}

void TRgCustomController::Unprepare() {
  for (auto* c : before_) c->Unprepare();
  for (auto* c : after_) c->Unprepare();
  for (auto* g : groups_) g->Unprepare();
  localVar_ = nullptr;
}

void TRgCustomController::PrintBeforeControllers() {
  for (auto* c : before_) c->Execute();
}

void TRgCustomController::PrintAfterControllers() {
  for (auto* c : after_) c->Execute();
}

void TRgCustomController::PrintEmptyController() {
  PrintBeforeControllers();
  PrintAfterControllers();
}

void TRgCustomController::Execute() {
  if (PrintIfEmpty) PrintEmptyController();
}

void TRgCustomController::RegisterBands() {
  for (auto* c : before_) c->RegisterBands();
  for (auto* c : after_) c->RegisterBands();
}

// A change in one group forces a change in the groups inside it, even if their own value is the
// same. With groups on country and city, going from A/X to B/X changes the country; clearing
// HasValue then makes Check take X as a first value, so the city counts as changed too. A new city
// alone leaves the country group open.
bool TRgCustomController::CheckGroups() {
  bool changed = false;
  for (TRgGroup* group : groups_) {
    if (changed) {
      group->LastValue = TRgEvResult();
      group->HasValue = false;
      group->Check();  // takes the current value, marked changed
      continue;
    }
    group->Check();
    changed = group->Changed;
  }
  return changed;
}

// A group already marked Changed ends the call at once, for the child controllers too. Otherwise
// the first group that wants its header again takes the groups inside it along, so the repeated
// headers appear as a complete set from that level down.
void TRgCustomController::NewPageCheckGroups() {
  for (TRgGroup* group : groups_)
    if (group->Changed) return;
  for (auto* c : before_) c->NewPageCheckGroups();
  bool marked = false;
  for (TRgGroup* group : groups_) {
    if (marked) {
      group->HasValue = false;
      group->Check();
      continue;
    }
    marked = group->NewPageCheck();
  }
  if (marked) PrintGroupHeaders();
  for (auto* c : after_) c->NewPageCheckGroups();
}

void TRgCustomController::PrintGroupHeaders() {
  for (TRgGroup* group : groups_)
    if (group->Changed) group->PrintGroupHeader();
}

void TRgCustomController::PrintGroupFooters() {
  for (auto it = groups_.rbegin(); it != groups_.rend(); ++it)
    if ((*it)->Changed) (*it)->PrintGroupFooter();
}

// After the loop, a group with Changed set has had its footer printed in the last round, while the
// others are still open. Flipping the flags selects just the open ones: with false for the outer
// group and true for the inner, only the outer footer is still printed.
void TRgCustomController::CheckLastGroupFooters() {
  for (TRgGroup* group : groups_) group->Changed = !group->Changed;
}

// ---------------------------------------------------------------------------

void TRgController::RegisterDatasets() {
  // Only an active dataset is added, and not a second time when controllers share it. BuildTree
  // calls this, so the list is filled before the groups pass it to their evaluators in Prepare.
  TCustomReport* report = ParentReport();
  if (!DataSet || !DataSet->Active() || !report || !report->DataSetList()) return;
  TRgDataSetList& list = *report->DataSetList();
  for (const auto& ref : list)
    if (ref.DataSet == DataSet) return;
  list.push_back({QString(), DataSet});
}

void TRgController::RegisterBands() {
  TCustomReport* report = ParentReport();
  if (!report) return;
  report->RegisterBand(Header);
  for (TRgGroup* group : groups_) report->RegisterBand(group);
  for (auto* c : before_) c->RegisterBands();
  report->RegisterBand(Detail);
  for (auto* c : after_) c->RegisterBands();
  for (auto it = groups_.rbegin(); it != groups_.rend(); ++it) report->RegisterBand((*it)->FooterBand());
  report->RegisterBand(Footer);
}

void TRgController::PrintEmptyController() {
  TCustomReport* report = ParentReport();
  if (!report) return;
  report->PrintBand(Header);
  PrintBeforeControllers();
  report->PrintBand(Detail);
  PrintAfterControllers();
  report->PrintBand(Footer);
}

void TRgController::Execute() {
  TCustomReport* report = ParentReport();
  auto* tReport = dynamic_cast<TReport*>(report);
  int recordCount = 1;
  // Without a stored value the first CheckGroups marks every group changed, so the first record
  // opens them all.
  for (TRgGroup* group : groups_) group->HasValue = false;

  const bool hasData = DataSet && DataSet->Active();
  if ((!hasData && !OnNeedData) || !report) {
    if (PrintIfEmpty) PrintEmptyController();
    return;
  }

  bool moreData = true;
  if (hasData) {
    DataSet->First();
    moreData = !DataSet->Eof();
    if (tReport) recordCount = tReport->GetRecordCount();
    if (!moreData && PrintIfEmpty) PrintEmptyController();
  } else {
    // The handler receives true here but false inside the loop, so there it has to set true for
    // each further record.
    OnNeedData(*Anchor(), moreData);
  }

  DetailNumber = 0;
  if (Detail) Detail->SetController(this);
  if (!moreData) return;

  report->ProcessPendingMessages();
  if (report->Cancelled()) return;

  report->PrintBand(Header);
  const bool ownController = report->Controller() == this;
  if (ownController) report->SkipNextForceNewPage = true;
  if (ownController && (report->PageNumber <= 1 || report->CompositeRun)) {
    TRgCustomBand* columnHeader = report->FindBand(rbColumnHeader);
    if (columnHeader && columnHeader->Enabled) {
      report->PrintBand(columnHeader);
      report->SkipNextForceNewPage = true;
    }
  }

  CheckGroups();
  report->StopRequested = false;
  TRgReportPrinter* printer = report->Printer();

  while (moreData) {
    report->ProcessPendingMessages();
    if (printer && printer->Cancelled()) return;
    ExportingRecordnumber = DetailNumber;
    ++DetailNumber;

    PrintGroupHeaders();
    PrintBeforeControllers();
    report->PrintBand(Detail);
    PrintAfterControllers();

    if (hasData) {
      DataSet->Next();
      moreData = !DataSet->Eof();
    } else {
      moreData = false;
      OnNeedData(*Anchor(), moreData);
    }

    // A change shows only when the data already stands on the next record, but the footers belong
    // to the group before it. With values A, A, B the check after the second record sees B; Prior
    // returns to the second A for the footers, and Next goes on to B. An OnNeedData source cannot
    // be stepped back, so its footers print with the handler already moved on.
    if (CheckGroups()) {
      if (hasData) DataSet->Prior();
      PrintGroupFooters();
      if (hasData) DataSet->Next();
    }

    if (printer) {
      // A real percentage needs the report's own dataset and a record count: record 3 of 12 gives
      // 25. In other cases the bar advances by 2 per record and drops back to 5 once it would pass
      // 100.
      if (tReport && hasData && DataSet == tReport->GetDataSet() && recordCount != 0) {
        printer->SetProgress(DetailNumber * 100 / recordCount);
      } else {
        const int progress = printer->Progress() + 2;
        printer->SetProgress(progress > 100 ? 5 : progress);
      }
    }

    // A stop request or the preview's page limit takes effect after the current record is printed,
    // and the closing footers below still follow, unlike after a cancel.
    moreData = moreData && !report->StopRequested;
    if (report->PagesInPreview > 0 && printer) moreData = moreData && printer->CurrentPage() <= report->PagesInPreview;
  }

  // A cancel that arrived with the last record's progress (the progress
  // window's) stops here as it would before the next record: no group footers
  // and no footer band after a cancel.
  if (printer && printer->Cancelled()) return;
  if (printer) printer->SetProgress(100);
  CheckLastGroupFooters();
  PrintGroupFooters();

  if (Footer) {
    // There has to be a page before the space left on it can be measured; a footer longer than
    // that space goes to a new column.
    if (report->PageNumber == 0) report->NewPage();
    if (Footer->Length() > report->AvailableSpace()) report->NewColumn();
    report->PrintBand(Footer);
  }
}

// ---------------------------------------------------------------------------

TRgGroup::TRgGroup() : TRgCustomBand(rbGroupHeader) {}

void TRgGroup::SetFooterBand(TRgCustomBand* band) {
  footerBand_ = band;
  if (band) band->SetBandType(rbGroupFooter);
  if (ParentReport()) ParentReport()->RebuildBandList();
}

void TRgGroup::SetMaster(TRgComponent* master) {
  if (master && !dynamic_cast<TCustomReport*>(master) && !dynamic_cast<TRgControllerBand*>(master)) return;
  master_ = master;
  if (ParentReport()) ParentReport()->RebuildBandList();
}

void TRgGroup::Prepare() {
  TCustomReport* report = ParentReport();
  if (report) {
    evaluator_.SetDatasets(report->DataSetList());
    evaluator_.Environment = &report->Functions;
  }
  evaluator_.Prepare(Expression);
  HasValue = false;
  Changed = false;
  HeaderOpen = false;
  HeaderPage = 1;
}

void TRgGroup::Unprepare() {
  evaluator_.UnPrepare();
  evaluator_.SetDatasets(nullptr);
  evaluator_.Environment = nullptr;
}

namespace {
// Looks only at the field that a.Kind selects, so the caller must make sure that both kinds are
// equal. Doubles are compared exactly.
bool SameValue(const TRgEvResult& a, const TRgEvResult& b) {
  switch (a.Kind) {
    case resInt: return a.IntValue == b.IntValue;
    case resDouble: return a.FloatValue == b.FloatValue;
    case resString: return a.StrValue == b.StrValue;
    case resBool: return a.BoolValue == b.BoolValue;
    case resError: return true;
  }
  return true;
}
}  // namespace

// The first value counts as a change whatever it is. A later error leaves LastValue alone, so it
// does not split a group: after a first A, the sequence error, A brings no change, while error, B
// brings one at B.
void TRgGroup::Check() {
  const TRgEvResult value = evaluator_.Prepared() ? evaluator_.Value() : TRgEvResult::Error();
  if (!HasValue) {
    LastValue = value;
    Changed = true;
    HasValue = true;
    return;
  }
  // An error result never counts as a change.
  Changed = value.Kind != resError && (value.Kind != LastValue.Kind || !SameValue(value, LastValue));
  if (Changed) LastValue = value;
}

// The expression is not evaluated here; the page number alone decides. Storing the new page at
// once keeps a second call on the same page from asking for the header again.
bool TRgGroup::NewPageCheck() {
  TCustomReport* report = ParentReport();
  if (!report) return false;
  if (ReprintOnNewPage && HeaderOpen && report->PageNumber != HeaderPage) {
    Changed = true;
    HeaderPage = report->PageNumber;
    return true;
  }
  return false;
}

void TRgGroup::PrintGroupHeader() {
  TCustomReport* report = ParentReport();
  if (!report) return;
  report->PrintBand(this);
  HeaderOpen = true;
  HeaderPage = report->PageNumber;
}

void TRgGroup::PrintGroupFooter() {
  TCustomReport* report = ParentReport();
  if (report && footerBand_) report->PrintBand(footerBand_);
  // The group closes even without a footer band, so NewPageCheck repeats no header until the next
  // one has been printed.
  HeaderOpen = false;
}

}  // namespace vandrel::reports
