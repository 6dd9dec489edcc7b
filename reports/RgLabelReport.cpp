/*
 * Shows a report's page setup and Detail band as label measurements and writes changes back to
 * them. No geometry is stored here: each read works it out from the band, its child band and the
 * page, so setting one measure can move another. The child band serves as the vertical gap between
 * labels.
 */
#include "reports/RgLabelReport.h"

namespace vandrel::reports {

// The label sizes are read from the Detail band; without one they read 0 and height changes are
// dropped.
TLabelReport::TLabelReport() { Bands.SetHasDetail(true); }

TRgCustomBand* TRgLabelSetup::Detail() const { return report_.FindBand(rbDetail); }

double TRgLabelSetup::GetValue(int index) const {
  const TRgCustomBand* detail = Detail();
  switch (index) {
    case kTopMargin: return report_.Page.TopMargin();
    case kSideMargin: return report_.Page.LeftMargin();
    case kVerticalPitch: {
      if (!detail) return 0;
      double pitch = detail->Size.Height();
      if (const TRgChildBand* child = detail->GetChild()) pitch += child->Size.Height();
      return pitch;
    }
    case kLabelWidth: return detail ? detail->Size.Width() : 0;
    case kLabelHeight: return detail ? detail->Size.Height() : 0;
    case kHorizontalPitch: return GetValue(kLabelWidth) + report_.Page.ColumnSpace();
    default: return 0;
  }
}

void TRgLabelSetup::SetSpacer(double length) {
  TRgCustomBand* detail = Detail();
  if (!detail) return;
  if (length <= 0) {
    detail->SetHasChild(false);
    return;
  }
  detail->SetHasChild(true);
  // The unit comes first because SetHeight takes its number in the band's current unit.
  detail->GetChild()->Size.SetUnits(report_.GetUnits());
  detail->GetChild()->Size.SetHeight(length);
}

void TRgLabelSetup::SetValue(int index, double value) {
  TRgCustomBand* detail = Detail();
  TRgPage& page = report_.Page;
  switch (index) {
    case kTopMargin: page.SetTopMargin(value); break;
    case kSideMargin:
      page.SetLeftMargin(value);
      page.SetRightMargin(value);
      // TRgPage::SetValue lays out again for the bottom margin, length and width only, so side
      // margins need this call.
      report_.SetBandValues();
      break;
    case kVerticalPitch:
      if (!detail) return;
      if (value != LabelHeight()) {
        // A pitch of 43 over a height of 40 gives a spacer of 3. A pitch below the height gives a
        // negative length, which removes the spacer.
        SetSpacer(value - LabelHeight());
      } else {
        detail->SetHasChild(false);
        detail->Size.SetHeight(value);
      }
      break;
    case kLabelHeight: {
      if (!detail) return;
      // Read before the height changes, since the pitch is derived from it. From pitch 43 and
      // height 40, a new height of 38 gives a spacer of 5 and the pitch holds.
      const double pitch = VerticalPitch();
      detail->Size.SetHeight(value);
      if (value == pitch) {
        detail->SetHasChild(false);
      } else if (value > pitch) {
        SetVerticalPitch(value);
      } else {
        SetSpacer(pitch - value);
      }
      break;
    }
    case kLabelWidth: {
      const int n = page.Columns();
      // The width is reached through the side margins: on a page 210 wide with 3 columns of 60 and
      // gaps of 5, (210 - 180 - 10) / 2 gives margins of 10.
      SetSideMargin((page.Width() - value * n - (n - 1) * page.ColumnSpace()) / 2);
      break;
    }
    case kHorizontalPitch: {
      const int n = page.Columns();
      const double side = SideMargin();
      const double width = LabelWidth();
      // A single column has no gap, and n - 1 would make the division one by zero.
      page.SetColumnSpace(n == 1 ? 0 : (page.Width() - 2 * side - width * n) / (n - 1));
      report_.SetBandValues();
      break;
    }
    default: break;
  }
}

int TRgLabelSetup::GetInteger(int index) const {
  if (index == kNumberAcross) return report_.Page.Columns();
  return 0;
}

void TRgLabelSetup::SetInteger(int index, int value) {
  if (index == kNumberAcross) report_.Page.SetColumns(value);
}

}  // namespace vandrel::reports
