#pragma once

// TLabelReport: a report that prints labels in rows and columns, and its set-up.

#include "reports/RgReport.h"

namespace vandrel::reports {

class TLabelReport;

// The label geometry of a label report, shown in label terms (in the
// report's unit) and translated into the page setup and the Detail band.
class TRgLabelSetup : public TRgUnitBase {
 public:
  enum Index { kTopMargin, kSideMargin, kVerticalPitch, kLabelWidth, kLabelHeight, kHorizontalPitch };
  enum IntegerIndex { kNumberDown, kNumberAcross };

  explicit TRgLabelSetup(TLabelReport& report) : report_(report) {}

  // Any other index reads 0 and writes nothing.
  double GetValue(int index) const;
  void SetValue(int index, double value);
  int GetInteger(int index) const;
  void SetInteger(int index, int value);

  double TopMargin() const { return GetValue(kTopMargin); }
  double SideMargin() const { return GetValue(kSideMargin); }
  double VerticalPitch() const { return GetValue(kVerticalPitch); }
  double LabelWidth() const { return GetValue(kLabelWidth); }
  double LabelHeight() const { return GetValue(kLabelHeight); }
  double HorizontalPitch() const { return GetValue(kHorizontalPitch); }
  int NumberDown() const { return GetInteger(kNumberDown); }
  int NumberAcross() const { return GetInteger(kNumberAcross); }
  void SetTopMargin(double v) { SetValue(kTopMargin, v); }
  void SetSideMargin(double v) { SetValue(kSideMargin, v); }
  void SetVerticalPitch(double v) { SetValue(kVerticalPitch, v); }
  void SetLabelWidth(double v) { SetValue(kLabelWidth, v); }
  void SetLabelHeight(double v) { SetValue(kLabelHeight, v); }
  void SetHorizontalPitch(double v) { SetValue(kHorizontalPitch, v); }
  void SetNumberAcross(int n) { SetInteger(kNumberAcross, n); }

 private:
  TRgCustomBand* Detail() const;
  void SetSpacer(double length);

  TLabelReport& report_;
};

// A report for sheets of labels: each label is one print of the Detail band,
// running down and across in the page's columns.
class TLabelReport : public TCustomReport {
 public:
  TLabelReport();
  TRgLabelSetup LabelSetup{*this};
};

}  // namespace vandrel::reports
