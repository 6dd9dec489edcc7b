#pragma once

// TRgPage: the report page, its units and the sizes of bands and printables.

#include <array>

#include "reports/RgPrnSu.h"

namespace vandrel::reports {

class TCustomReport;
class TRgCustomBand;
class TRgPrintable;

// Every length of a report is stored in tenths of a millimetre (Native) and
// shown in the report's chosen unit.
enum class TRgUnit { MM, Inches, Pixels, Characters, Native };

// Screen resolution the pixel unit is measured in; there is no screen to ask
// during a run, so the classic 96 per inch holds everywhere.
inline constexpr double kRgScreenPixelsPerInch = 96;

// Banker's rounding, the rounding every report computation uses.
int RgRound(double value);

// Halves away from zero, the rounding of the preview's and the exports' pixel
// and point positions.
int RgRoundHalfAway(double value);

// The unit chosen for new reports: inches where the system locale measures in
// the US system, millimetres elsewhere.
TRgUnit RgDefaultUnit();

// Converts between the stored 0.1 mm and a unit.
class TRgUnitBase {
 public:
  TRgUnitBase();
  virtual ~TRgUnitBase() = default;
  TRgUnitBase(const TRgUnitBase&) = delete;
  TRgUnitBase& operator=(const TRgUnitBase&) = delete;

  // A stored value in the unit, and the reverse.
  double LoadUnit(TRgUnit unit, bool horizontal, double value) const;
  double SaveUnit(TRgUnit unit, bool horizontal, double value) const;

  TRgUnit GetUnits() const { return unit_; }
  virtual void SetUnits(TRgUnit unit) { unit_ = unit; }
  void SetPixels();
  void RestoreUnit();

  double Resolution = kRgScreenPixelsPerInch;
  int Zoom = 100;
  // Supplies the font size of the unit Characters; none means 10 points.
  TCustomReport* ParentReport = nullptr;

 protected:
  double FontSize() const;

 private:
  TRgUnit unit_;
  TRgUnit savedUnit_;
};

enum class TRgPrintOrder { ColByCol, RowByRow };

// A report's paper, orientation, margins and columns.
class TRgPage : public TRgUnitBase {
 public:
  enum Index { kBottomMargin, kLength, kTopMargin, kWidth, kLeftMargin, kRightMargin, kColumnSpace };

  explicit TRgPage(TCustomReport* report = nullptr);

  double GetValue(int index) const;
  void SetValue(int index, double value);
  // The stored value in 0.1 mm.
  double Stored(int index) const;

  double BottomMargin() const { return GetValue(kBottomMargin); }
  double Length() const { return GetValue(kLength); }
  double TopMargin() const { return GetValue(kTopMargin); }
  double Width() const { return GetValue(kWidth); }
  double LeftMargin() const { return GetValue(kLeftMargin); }
  double RightMargin() const { return GetValue(kRightMargin); }
  double ColumnSpace() const { return GetValue(kColumnSpace); }
  void SetBottomMargin(double v) { SetValue(kBottomMargin, v); }
  void SetLength(double v) { SetValue(kLength, v); }
  void SetTopMargin(double v) { SetValue(kTopMargin, v); }
  void SetWidth(double v) { SetValue(kWidth, v); }
  void SetLeftMargin(double v) { SetValue(kLeftMargin, v); }
  void SetRightMargin(double v) { SetValue(kRightMargin, v); }
  void SetColumnSpace(double v) { SetValue(kColumnSpace, v); }

  int Columns() const { return columns_; }
  // Ignored when not above 0.
  void SetColumns(int columns);
  TRgOrientation Orientation() const { return orientation_; }
  void SetOrientation(TRgOrientation orientation);
  TRgPaperSize PaperSize() const { return paperSize_; }
  void SetPaperSize(TRgPaperSize size);
  TRgPrintOrder PrintOrder() const { return printOrder_; }
  void SetPrintOrder(TRgPrintOrder order);
  bool Ruler = true;
  bool Continuous = false;

 private:
  void Relayout();

  TCustomReport* report_;
  std::array<double, 7> values_{};
  int columns_ = 1;
  TRgOrientation orientation_ = TRgOrientation::poPortrait;
  TRgPaperSize paperSize_ = TRgPaperSize::A4;
  TRgPrintOrder printOrder_ = TRgPrintOrder::ColByCol;
};

// A band's length and width.
class TRgBandSize : public TRgUnitBase {
 public:
  enum Index { kLength, kWidth };
  explicit TRgBandSize(TRgCustomBand* band = nullptr);

  double GetValue(int index) const;
  // A negative length or width is refused with ERgReportError: a band never
  // runs backwards up the page.
  void SetValue(int index, double value);
  double Height() const { return GetValue(kLength); }
  double Width() const { return GetValue(kWidth); }
  void SetHeight(double v) { SetValue(kLength, v); }
  void SetWidth(double v) { SetValue(kWidth, v); }
  double StoredLength() const { return length_; }
  // The length for the moment of a print, without a new layout.
  void SetStoredLength(double length) { length_ = length; }
  double StoredWidth() const { return width_; }

 private:
  TRgCustomBand* band_;
  double length_ = 20;
  double width_ = 40;
};

// A printable control's position and size.
class TRgPrintableSize : public TRgUnitBase {
 public:
  enum Index { kHeight, kLeft, kTop, kWidth };
  explicit TRgPrintableSize(TRgPrintable* control = nullptr);

  double GetValue(int index) const;
  void SetValue(int index, double value);
  double Height() const { return GetValue(kHeight); }
  double Left() const { return GetValue(kLeft); }
  double Top() const { return GetValue(kTop); }
  double Width() const { return GetValue(kWidth); }
  void SetHeight(double v) { SetValue(kHeight, v); }
  void SetLeft(double v) { SetValue(kLeft, v); }
  void SetTop(double v) { SetValue(kTop, v); }
  void SetWidth(double v) { SetValue(kWidth, v); }
  double Stored(int index) const { return values_.at(static_cast<size_t>(index)); }

 private:
  TRgPrintable* control_;
  std::array<double, 4> values_{20, 20, 20, 20};
};

}  // namespace vandrel::reports
