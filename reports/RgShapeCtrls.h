#pragma once

// The graphic report controls: shapes (TRgShape), pictures stored in the
// report (TRgImage) and pictures held in a binary field (TRgDBImage).

#include <QString>
#include <functional>

#include "platform/canvas/Canvas.h"
#include "platform/canvas/Picture.h"
#include "platform/tables/Dataset.h"
#include "reports/RgCtrls.h"
#include "reports/RgExport.h"

namespace vandrel::reports {

enum TRgShapeType {
  rgsRectangle,
  rgsCircle,
  rgsVertLine,
  rgsHorLine,
  rgsTopAndBottom,
  rgsRightAndLeft,
  rgsRoundRect,
  rgsLeftDiagonal,
  rgsRightDiagonal
};

// The device rectangle of a control printed at an offset (0.1 mm).
Rect RgControlDeviceRect(const TRgPrintable& control, const TRgReportPrinter& printer, double offsetX, double offsetY);

// A rectangle, ellipse, line, pair of lines, rounded rectangle or diagonal
// drawn with a pen and a brush. During an export it goes to the filter only.
class TRgShape : public TRgPrintable {
 public:
  TRgShape();
  TRgShapeType Shape = rgsRectangle;
  vandrel::Pen Pen{0, 1, PenStyle::Solid};
  vandrel::Brush Brush{0xFFFFFF, BrushStyle::Solid};
  // The corner ellipse of a rounded rectangle as a fraction of the width.
  double RoundFactor = 0;
  int VertAdjust = 0;

  // The record an export filter receives, for the device rectangle.
  TRgGraphic Graphic(const Rect& bounds) const;
  // The corner of a rounded rectangle in pixels: the control's width in
  // screen pixels times RoundFactor; 0 for a factor that is negative or not
  // a number.
  int CornerSize() const;
  void Print(double offsetX, double offsetY) override;
};

// A picture stored in the report. During an export it goes to the filter and
// is also drawn on the page.
class TRgImage : public TRgPrintable {
 public:
  TRgImage();
  vandrel::Picture Picture;
  bool Stretch = false;
  bool Center = false;
  bool AutoSize() const { return autoSize_; }
  // With a picture, the control takes its size (screen pixels).
  void SetAutoSize(bool on);
  // Loads a picture and applies AutoSize.
  void SetPicture(const vandrel::Picture& picture);

  TRgGraphic Graphic(const Rect& bounds) const;
  void Print(double offsetX, double offsetY) override;
  // Draws the picture into rect on the canvas.
  void DrawTo(Canvas& canvas, const Rect& rect) const { Picture.Draw(canvas, rect); }

 private:
  void ApplyAutoSize();
  bool autoSize_ = false;
};

// Draws a picture in a control's device rectangle by the stretch and centre
// rules: stretched into it, or at its natural size (screen pixels at 96 per
// inch, converted by the printer's factors), centred with center, clipped.
void RgDrawPicture(Canvas& canvas, const Picture& picture, const Rect& rect, bool stretch, bool center,
                   const TRgReportPrinter& printer);

// Whether field `index` of `dataSet` holds binary data, and the picture it
// holds in the current record (empty when there is none or it cannot be read).
// Both picture controls of a field read their pictures through these.
bool IsBinaryField(const Dataset* dataSet, int index);
vandrel::Picture BinaryFieldPicture(const Dataset* dataSet, int index);

// What the controls that show the picture of a binary field share (TRgDBImage
// and the document writers' TRgGrDBImage): the field, found when the report
// prepares and forgotten after, the current record's picture, and how it is
// painted.
class TRgCustomDBImage : public TRgPrintable {
 public:
  QString DataField;
  bool Stretch = false;
  bool Center = true;
  vandrel::Color Color = 0xFFFFFF;

  // The field found at preparation, -1 for none.
  int FieldIndex() const { return fieldIndex_; }
  bool IsBinaryField() const;
  // The current record's picture (empty when there is none or it cannot be read).
  vandrel::Picture FieldPicture() const;

  void Prepare() override;
  void UnPrepare() override;

 protected:
  // The dataset the field is read from.
  virtual const Dataset* FieldDataSet() const = 0;
  void ForgetField() { fieldIndex_ = -1; }
  // Paints the field's picture in rect: nothing without a canvas or a binary
  // field; a stretched control whose field holds no picture is filled with
  // Color; any other picture is drawn by draw, with Color as the brush.
  void PaintFieldPicture(Canvas* canvas, bool binary, const vandrel::Picture& picture, const Rect& rect,
                         const std::function<void(Canvas&)>& draw) const;

 private:
  int fieldIndex_ = -1;
};

// The picture held in a binary field of the current record.
class TRgDBImage : public TRgCustomDBImage {
 public:
  TRgDBImage();
  Dataset* DataSet = nullptr;

  void Print(double offsetX, double offsetY) override;
  void GetExpandedHeight(int& height) override;
  void GetFieldString(QString& text) override { (void)text; }

 protected:
  const Dataset* FieldDataSet() const override { return DataSet; }
};

}  // namespace vandrel::reports
