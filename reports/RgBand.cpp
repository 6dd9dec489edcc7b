/*
 * Places bands on the page and prints their controls. Print asks BeforePrint, settles page and
 * column breaks, fills the background and runs the controls, going on in fresh columns until all
 * are finished; then it moves the report's CurrentY down. Growth during printing is held in
 * Expanded, apart from the stored length, and the largest growth of the controls decides the
 * band's height. The report's DetailOverflow flag is shared by nested prints and holds off forced
 * page breaks while a running band continues.
 */
#include "reports/RgBand.h"

#include <algorithm>

#include "reports/Rg5const.h"
#include "reports/RgController.h"
#include "reports/RgReport.h"
#include "reports/rgFramelines.h"

namespace vandrel::reports {

// The enum value is the index, so the order here and in RgBandComponentName must follow
// TRgBandType, and a new type needs an entry in both.
QString RgBandTypeName(TRgBandType type) {
  static constexpr int ids[] = {SrgTitle,        SrgPageHeader,  SrgDetail,      SrgPageFooter,
                                SrgSummary,      SrgGroupHeader, SrgGroupFooter, SrgSubDetail,
                                SrgColumnHeader, SrgOverlay,     SrgWild,        SrgChild};
  return RgLoadStr(ids[type]);
}

QString RgBandComponentName(TRgBandType type) {
  static constexpr int ids[] = {SrgTitleBandName,       SrgPageHeaderBandName, SrgDetailBandName,
                                SrgPageFooterBandName,  SrgSummaryBandName,    SrgGroupHeaderBandName,
                                SrgGroupFooterBandName, SrgSubDetailBandName,  SrgColumnHeaderBandName,
                                SrgOverlayBandName,     SrgWildBandName,       SrgChildBandName};
  return RgLoadStr(ids[type]);
}

TRgCustomBand::TRgCustomBand(TRgBandType type) : type_(type) {}

TRgCustomBand::~TRgCustomBand() = default;

void TRgCustomBand::SetBandType(TRgBandType type) {
  if (type == type_) return;
  type_ = type;
  if (report_) report_->RebuildBandList();
}

void TRgCustomBand::SetParentReport(TCustomReport* report) {
  report_ = report;
  Size.ParentReport = report;
  for (const auto& control : printables_) control->SetParent(report, this);
}

// Print walks the list from the front, so a control adopted later prints after, and thus over, the
// earlier ones.
void TRgCustomBand::AdoptPrintable(std::unique_ptr<TRgPrintable> control) {
  control->SetParent(report_, this);
  if (report_) control->Size.SetUnits(report_->GetUnits());
  printables_.push_back(std::move(control));
}

// Refuses a link that leads back here: with A linked to B, linking B to A fails and changes
// nothing. Null ends the chain. The guard bounds the walk.
bool TRgCustomBand::SetLinkBand(TRgCustomBand* band) {
  int guard = 0;
  for (TRgCustomBand* b = band; b && guard < 10000; b = b->linkBand_, ++guard)
    if (b == this) return false;
  linkBand_ = band;
  return true;
}

// The relation is stored only in the child, so the components are searched; the first match counts
// as the child.
TRgChildBand* TRgCustomBand::GetChild() const {
  if (!report_) return nullptr;
  for (const auto& c : report_->Components()) {
    auto* child = dynamic_cast<TRgChildBand*>(c.get());
    if (child && child->ParentBand() == this) return child;
  }
  return nullptr;
}

void TRgCustomBand::SetHasChild(bool on) {
  if (!report_ || on == HasChild()) return;
  if (on) {
    auto* child = report_->Add<TRgChildBand>();
    child->SetParentBand(this);
    return;
  }
  TRgChildBand* child = GetChild();
  // The grandchild moves up before the removal, or it would still name the removed band as its
  // parent. A chain A, B, C becomes A, C.
  if (TRgChildBand* grandchild = child->GetChild()) grandchild->SetParentBand(this);
  report_->RemoveBand(child);
}

// --- growth --------------------------------------------------------------------

void TRgCustomBand::ExpandedHeight(double& height) const {
  constexpr double kScreen = 96 / 254.0;  // screen pixels per 0.1 mm
  double maxBottom = Length();
  double gap = 0;
  const double bandPixels = Length() * kScreen;
  for (const auto& control : printables_) {
    if (!control->Stretches() || !control->IsEnabled()) continue;
    int e = 0;
    control->GetExpandedHeight(e);
    const double top = control->Size.Stored(TRgPrintableSize::kTop) * kScreen;
    const double controlHeight = control->Size.Stored(TRgPrintableSize::kHeight) * kScreen;
    const double d = (top + e) / kScreen;
    if (d > maxBottom) {
      maxBottom = d;
      // Keeps the space below the control at its stored height, plus one pixel. Band length 100,
      // control top 10 and height 50 leave about 42.6; grown to 60 pixels the control ends at
      // about 168.8, so the band needs about 211.
      gap = (bandPixels + 1 - top - controlHeight) / kScreen;
    }
  }
  if (gap < 0) gap = 0;
  height = maxBottom + gap;
}

// Adds the stored lengths along the link chain, so MakeSpace asks for room for all of them at
// once: 50, 30 and 20 need 100. Growth is not counted.
double TRgCustomBand::StretchHeight(bool withLinks) const {
  double height = Length();
  int guard = 0;
  for (const TRgCustomBand* link = withLinks ? linkBand_ : nullptr; link && guard < 10000;
       link = link->linkBand_, ++guard)
    height += link->Length();
  return height;
}

// The room must hold the whole band, not just the addition: length 100, growth 40 and a new 30
// need 170.
bool TRgCustomBand::CanExpand(double value) const {
  return report_ && report_->AvailableSpace() >= RgRound(value + Length() + Expanded);
}

// On a first request smaller than the growth already there, that growth is shared and the result
// is true. Otherwise the value is added and the result is false, as it is when there is no room;
// only the out parameters differ. With Expanded at 40, a first 30 gives true and 40, while 50
// gives false and 90.
bool TRgCustomBand::ExpandBand(double value, double& newExpanded, bool& hasExpanded) {
  if (!CanExpand(value)) return false;
  if (!hasExpanded && value < Expanded) {
    newExpanded = Expanded;
    hasExpanded = true;
    return true;
  }
  Expanded += value;
  newExpanded = Expanded;
  hasExpanded = true;
  return false;
}

int TRgCustomBand::AdvancePaper() {
  const int amount = RgRound(Length() + Expanded);
  report_->CurrentY += amount;
  return amount;
}

void TRgCustomBand::MakeSpace() {
  TCustomReport& r = *report_;
  if (r.Page.PrintOrder() == TRgPrintOrder::RowByRow && r.Page.Columns() > 1) return;
  const int h = RgRound(StretchHeight(true));
  const double body =
      r.Page.Stored(TRgPage::kLength) - (r.Page.Stored(TRgPage::kTopMargin) + r.Page.Stored(TRgPage::kBottomMargin));
  // A band taller than the page body counts as fitting, since a fresh page would not hold it
  // either: with length 2970 and margins of 100 the body is 2770, and a band of 2800 prints where
  // it stands. Page number 0 means no page is open, so nothing fits and one is opened.
  bool fits = (type_ == rbPageFooter || r.AvailableSpace() >= h || h > body) && r.PageNumber != 0;
  // Furniture printed while a page or column opens stays where it is.
  if (!fits && r.InPageChange() && r.PageNumber != 0) fits = true;
  if (fits) {
    if (type_ == rbDetail) r.DetailOverflow = false;
    return;
  }
  // Must be set before NewColumn, because Print reads it for bands printed during the change.
  r.DetailOverflow = type_ == rbDetail;
  if (!(r.Page.Continuous && r.PageNumber != 0)) r.NewColumn();
}

// --- printing ------------------------------------------------------------------

void TRgCustomBand::PrintChild(bool before) {
  TRgChildBand* child = GetChild();
  if (!child) return;
  const TCBPrintOrder order = child->PrintOrder;
  const bool wanted = before ? (order == TCBPrintOrder::cboBeforeParent || order == TCBPrintOrder::cboBeforeAndAfter)
                             : (order == TCBPrintOrder::cboAfterParent || order == TCBPrintOrder::cboBeforeAndAfter);
  if (!wanted) return;
  if (type_ == rbPageFooter) {
    // As a footer the child passes MakeSpace without a new column and forces no break. The field
    // is set directly because SetBandType would rebuild the band list in the middle of printing;
    // it is restored on an exception too.
    child->type_ = rbPageFooter;
    try {
      report_->PrintBand(child);
    } catch (...) {
      child->type_ = rbChild;
      throw;
    }
    child->type_ = rbChild;
  } else {
    report_->PrintBand(child);
  }
}

void TRgCustomBand::Print() {
  TCustomReport& r = *report_;
  TRgReportPrinter& printer = *r.Printer();
  bool printBand = Enabled;
  const double startX = r.CurrentX;
  const double startY = r.CurrentY;
  double width = Size.StoredWidth();

  // The handler may clear printBand. The band and a child due before it are then skipped, but
  // AfterPrint still runs with the flag, and a child due after it still prints.
  if (Enabled && BeforePrint) BeforePrint(*this, printBand);

  const int columns = r.Page.Columns();
  if (type_ == rbSummary && columns > 1) {
    if (!AlignToBottom) {
      const double left = r.Page.Stored(TRgPage::kLeftMargin);
      const double space = r.Page.Stored(TRgPage::kColumnSpace);
      // One column's width: page width 2100, margins of 100, space 50 and 2 columns give (2100 -
      // 200 - 50) / 2 = 925, and column 2 starts at 100 + 925 + 50 = 1075.
      width = (r.Page.Stored(TRgPage::kWidth) - (left + r.Page.Stored(TRgPage::kRightMargin)) - space * (columns - 1)) /
              columns;
      r.CurrentX = RgRound(left + (r.CurrentColumn - 1) * width) + RgRound(space * (r.CurrentColumn - 1));
      const TRgUnit unit = Size.GetUnits();
      Size.SetUnits(TRgUnit::Native);
      Size.SetWidth(std::max(0.0, width));
      Size.SetUnits(unit);
    } else {
      r.NewPage();
    }
  }

  if (printBand) {
    PrintChild(true);

    const bool pageType = type_ == rbTitle || type_ == rbPageHeader || type_ == rbPageFooter || type_ == rbOverlay;
    // Held off while a detail overflows, as that break is already under way, and before the first
    // page. A group whose header is open gets neither the forced page nor a call of MakeSpace.
    if (ForceNewPage && !r.DetailOverflow && !pageType && r.PageNumber != 0) {
      auto* group = dynamic_cast<TRgGroup*>(this);
      if (!(group && group->HeaderOpen)) {
        r.ForceNewPage();
        r.DetailOverflow = false;
      }
    } else if (ForceNewColumn && !pageType && r.PageNumber != 0) {
      r.ForceNewColumn();
    } else {
      MakeSpace();
    }

    // Sent once the break is settled, so bands printed by the page change come before the clients
    // advance.
    if (controller_) controller_->NotifyClients(TRgNotifyOperation::rgMasterDataAdvance);

    // MakeSpace counts stored lengths only; here the grown height is measured. During a page
    // change no column is opened, which would nest the changes.
    if (KeepOnOnePage) {
      double grown = 0;
      ExpandedHeight(grown);
      if (grown > r.AvailableSpace() && !r.InPageChange()) r.NewColumn();
    }

    const double savedLength = Length();
    auto setLength = [this](double length) { Size.SetStoredLength(length); };

    if (!TransparentBand && Enabled) {
      double h = savedLength;
      // The background is painted before the controls, so their growth is covered only when
      // measured ahead.
      if (PreCaluculateBandHeight) ExpandedHeight(h);
      setLength(h);
      PrintedRect = {printer.XPos(r.CurrentX), printer.YPos(r.CurrentY), printer.XPos(r.CurrentX + width),
                     printer.YPos(r.CurrentY + h)};
      if (r.Exporting())
        r.ExportFilter()->AcceptGraphic(
            PrintedRect.left, PrintedRect.top,
            TRgGraphic::Shape(TRgGraphicKind::rgkRectangle, PrintedRect, Pen{0, 1, PenStyle::Clear},
                              Brush{BandColor, BrushStyle::Solid}));
      // The stored length comes back before the controls print, since AdvancePaper adds Expanded
      // to it and growth would otherwise count twice.
      setLength(savedLength);
    }

    if (savedLength > 0 && Enabled) {
      Canvas* canvas = printer.GetCanvas();
      if (r.DrawOnCanvas() && !TransparentBand && canvas) {
        canvas->SetBrush(Brush{BandColor, BrushStyle::Solid});
        canvas->FillRect(PrintedRect);
      }
      Expanded = 0;
      MaxExpanded = 0;
      bool first = true;
      int continuations = 0;
      for (;;) {
        bool allDone = true;
        for (const auto& control : printables_) {
          if (!control->IsEnabled()) continue;
          // Each control starts from the ungrown band, and the largest growth wins: 40 and 70 make
          // 70, not 110.
          Expanded = 0;
          if (first || !control->Finished || (RepeatFixedControlsWhenContinued && !control->Stretches()))
            control->Print(r.CurrentX, r.CurrentY);
          allDone = allDone && control->Finished;
          MaxExpanded = std::max(MaxExpanded, Expanded);
        }
        Expanded = MaxExpanded;

        // The frame comes after the controls because only now is the height of this part known.
        // Each part of a continued band gets its own frame.
        if (r.DrawOnCanvas() || r.Exporting()) {
          PrintedRect = {printer.XPos(r.CurrentX), printer.YPos(r.CurrentY), printer.XPos(r.CurrentX + width),
                         printer.YPos(r.CurrentY + Length() + Expanded + 1)};
          if (Frame.AnyFrame()) {
            Frame.PaintIt(r.DrawOnCanvas() ? canvas : nullptr, PrintedRect, printer.XFactor(), printer.YFactor(), &r);
            RgPaintFramelines(*this, r.DrawOnCanvas() ? canvas : nullptr, PrintedRect, printer.XFactor(), &r);
          }
        }
        if (allDone) break;
        // A control that never finishes would add pages without end: after
        // the allowed number of fresh columns the run stops with an error.
        if (++continuations > r.MaxContinuationColumns || r.InPageChange())
          throw ERgReportError(QStringLiteral("The band \"%1\" does not fit on a page").arg(Name));
        r.DetailOverflow = true;
        r.NewColumn();
        r.DetailOverflow = false;
        // The next part starts again at the stored length without growth; the controls' Finished
        // state carries over.
        setLength(savedLength);
        Expanded = 0;
        MaxExpanded = 0;
        first = false;
      }
      // Only the last part moves CurrentY here; the earlier ones ended in a column change.
      AdvancePaper();
      setLength(savedLength);
    }

    if (r.Exporting()) r.ExportFilter()->AcceptBand(*this, Expanded, RgRound(startY), RgRound(startX));
    // The band's own controls learn that their band is on the page now (page
    // totals and counters of printed bands count here, not per record).
    for (const auto& control : printables_)
      if (control->IsEnabled()) control->RgNotification(controller_, TRgNotifyOperation::rgBandPrinted);
  } else if (!Enabled && controller_) {
    // A disabled band still advances its clients, while one refused by BeforePrint does not.
    controller_->NotifyClients(TRgNotifyOperation::rgMasterDataAdvance);
  }

  if (AfterPrint) AfterPrint(*this, printBand);
  PrintChild(false);
  r.DetailOverflow = false;
}

// ---------------------------------------------------------------------------

bool TRgChildBand::SetParentBand(TRgCustomBand* band) {
  // Climbs the parents of the proposed band and refuses a circle: with C under B under A, making C
  // the parent of A fails. Null detaches the band.
  int guard = 0;
  for (TRgCustomBand* b = band; b && guard < 10000; ++guard) {
    if (b == this) return false;
    auto* child = dynamic_cast<TRgChildBand*>(b);
    b = child ? child->parentBand_ : nullptr;
  }
  parentBand_ = band;
  if (ParentReport()) ParentReport()->RebuildBandList();
  return true;
}

// Setting this prints the band at once and stores nothing. Without a report, or while it is
// Available(), nothing happens.
void TRgWildBand::SetPrintNow(bool on) {
  if (on && ParentReport() && !ParentReport()->Available()) ParentReport()->PrintBand(this);
}

}  // namespace vandrel::reports
