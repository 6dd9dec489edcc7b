/*
 * Implements a framed one-line text cell, a variant with a label before the text, and the Qt
 * widget that shows either. Setters store a value and ask for a repaint; those that can change the
 * automatic width also run AdjustSize, which stores the new width and calls OnResize so the widget
 * follows. The widget's move and resize events write its geometry back through SetBounds, which
 * stops there when nothing differs. Painting draws the frame first, then the text inside
 * GetTextRect. The shared blink list drives the text colour through BlinkState, and the optional
 * status bar decides between frame and separator and claims the grip area.
 */
#include "controls/ScStatusPane.h"

#include <QEvent>

#include <algorithm>

#include "controls/ScPainting.h"
#include "platform/canvas/QtCanvas.h"

namespace vandrel {

// The corners stay free because each line starts one pixel in and LineTo leaves out its end point.
// For a rect of 0, 0, 10, 5 the left line covers rows 1 to 3 and the top line columns 1 to 8.
void PaintCutCornerFrame(Canvas& canvas, const Rect& r, TColor color) {
  canvas.SetPen({color, 1, PenStyle::Solid});
  auto line = [&](int x1, int y1, int x2, int y2) {
    canvas.MoveTo(x1, y1);
    canvas.LineTo(x2, y2);
  };
  line(r.left, r.top + 1, r.left, r.bottom - 1);
  line(r.left + 1, r.top, r.right - 1, r.top);
  line(r.right - 1, r.top + 1, r.right - 1, r.bottom - 1);
  line(r.left + 1, r.bottom - 1, r.right - 1, r.bottom - 1);
}

TScCustomStatusPane::TScCustomStatusPane() {
  frame_.ParentColor = true;
  frame_.FrameStyle = fsFlat;
  // parentFillColor_ starts true, so the fill colour must start equal to the control's colour.
  fillColor_ = frame_.Color;
  AcquireBlinkingControlsList().RegisterControl(this);
}

TScCustomStatusPane::~TScCustomStatusPane() {
  // The pane detaches from the controller and the blink list before it goes, so neither is left
  // calling a destroyed pane.
  SetFrameController(nullptr);
  if (BlinkingControlsList) BlinkingControlsList->UnregisterControl(this);
  ReleaseBlinkingControlsList();
}

void TScCustomStatusPane::SetBounds(const Rect& bounds) {
  // A negative width or height becomes zero before the comparison: left 10 and right 5 are stored
  // as 10 and 10. OnResize is not called here, which keeps a widget resize from echoing back.
  const Rect sane{bounds.left, bounds.top, bounds.left + std::max(0, bounds.Width()),
                  bounds.top + std::max(0, bounds.Height())};
  if (sane == bounds_) return;
  bounds_ = sane;
  Invalidate();
}

void TScCustomStatusPane::SetAlignment(TAlignment value) {
  if (StoreChanged(alignment_, value)) Invalidate();
}
void TScCustomStatusPane::SetAutoSize(bool value) {
  if (StoreChanged(autoSize_, value)) AdjustSize();
}
void TScCustomStatusPane::SetDefaultWidth(int value) {
  if (StoreChanged(defaultWidth_, value)) AdjustSize();
}
void TScCustomStatusPane::SetBlinkColor(TColor value) {
  if (StoreChanged(blinkColor_, value)) Invalidate();
}
void TScCustomStatusPane::SetBorderWidth(int value) {
  if (StoreChanged(borderWidth_, std::max(0, value))) Invalidate();
}
void TScCustomStatusPane::SetCaptionOffset(int value) {
  // The offset both moves the text and counts in the automatic width, so a change needs a repaint
  // and a new measurement.
  if (!StoreChanged(captionOffset_, value)) return;
  Invalidate();
  AdjustSize();
}
void TScCustomStatusPane::SetFlatColor(TColor value) {
  if (StoreChanged(flatColor_, value)) Invalidate();
}
void TScCustomStatusPane::SetFlatColorAdjustment(int value) {
  if (StoreChanged(flatColorAdjustment_, value)) Invalidate();
}
void TScCustomStatusPane::SetTransparent(bool value) {
  if (StoreChanged(transparent_, value)) Invalidate();
}

void TScCustomStatusPane::SetCaption(const std::string& value) {
  if (value == caption_) return;
  caption_ = value;
  Invalidate();
  AdjustSize();
}

void TScCustomStatusPane::SetFrameStyle(TFrameStyle value) {
  if (value == frame_.FrameStyle) return;
  frame_.FrameStyle = value;
  Invalidate();
}

void TScCustomStatusPane::SetFillColor(TColor value) {
  // An explicit fill colour ends the link to the control's colour, even when the value equals the
  // current one.
  parentFillColor_ = false;
  if (value == fillColor_) return;
  fillColor_ = value;
  Invalidate();
}

void TScCustomStatusPane::SetParentFillColor(bool value) {
  if (value == parentFillColor_) return;
  parentFillColor_ = value;
  // Turning the link on copies the control's colour at once, except during loading, when only the
  // flag is stored. Turning it off keeps the current fill.
  if (parentFillColor_ && !IsLoading()) {
    fillColor_ = frame_.Color;
    Invalidate();
  }
}

void TScCustomStatusPane::SetColor(TColor value) {
  frame_.ParentColor = false;
  frame_.Color = value;
  // The fill is written directly because SetFillColor would clear parentFillColor_ and break the
  // link.
  if (parentFillColor_) fillColor_ = value;
  Invalidate();
}

// Only the flag changes here; the colour itself arrives with the next ParentColorChanged.
void TScCustomStatusPane::SetParentColor(bool value) { frame_.ParentColor = value; }

void TScCustomStatusPane::ParentColorChanged(TColor parentColor) {
  if (!frame_.ParentColor) return;
  frame_.Color = parentColor;
  if (parentFillColor_) fillColor_ = parentColor;
  Invalidate();
}

void TScCustomStatusPane::SetFont(const Font& font) {
  font_ = font;
  // During loading only the font is stored; Loaded derives the text colours and the width from it
  // later.
  if (IsLoading()) return;
  fontColor_ = font.color;
  // A blinking pane keeps the colour of its current phase, and the next off phase picks up the new
  // font colour.
  if (!blinking_) textColor_ = fontColor_;
  AdjustSize();
  Invalidate();
}

void TScCustomStatusPane::SetEnabled(bool value) {
  if (value == enabled_) return;
  enabled_ = value;
  Invalidate();
}

void TScCustomStatusPane::SetBlinking(bool value) {
  if (value == blinking_) return;
  blinking_ = value;
  // Switching on draws nothing until the list sends the next phase. Switching off restores the
  // font colour at once, so the text can't stay in the blink colour.
  if (!blinking_) {
    blinkOn_ = false;
    textColor_ = fontColor_;
    RepaintNow();
  }
}

std::uint16_t TScCustomStatusPane::BlinkIntervalOn() const { return AcquireBlinkingControlsList().BlinkIntervalOn(); }
void TScCustomStatusPane::SetBlinkIntervalOn(std::uint16_t ms) { AcquireBlinkingControlsList().SetBlinkIntervalOn(ms); }
std::uint16_t TScCustomStatusPane::BlinkIntervalOff() const { return AcquireBlinkingControlsList().BlinkIntervalOff(); }
void TScCustomStatusPane::SetBlinkIntervalOff(std::uint16_t ms) {
  AcquireBlinkingControlsList().SetBlinkIntervalOff(ms);
}

void TScCustomStatusPane::BlinkState(int state) {
  // The list's signal is ignored by a pane that isn't blinking; any nonzero state means the on
  // phase.
  if (blinking_) SetBlinkPhase(state != 0);
}

void TScCustomStatusPane::SetBlinkPhase(bool on) {
  blinkOn_ = on;
  textColor_ = on ? blinkColor_ : fontColor_;
  RepaintNow();
}

void TScCustomStatusPane::Loaded() {
  TScFramedControl::Loaded();
  if (!frame_.ParentColor) transparent_ = false;  // a pane with its own colour loads opaque
  fontColor_ = font_.color;
  textColor_ = font_.color;
  // This comes after the base Loaded because AdjustSize does nothing while the pane is still
  // loading.
  AdjustSize();
}

int TScCustomStatusPane::TextWidth(const std::string& text) const { return MeasureText(font_, text).cx; }

void TScCustomStatusPane::AdjustSize() {
  if (IsLoading() || !autoSize_) return;
  // A strongly negative caption offset could make the sum negative, so the width stops at zero.
  const int width = std::max(0, GetAutoWidth());
  if (width == Width()) return;
  // The left edge stays put and the new width is stored before OnResize, since the widget reads it
  // there. The SetBounds that follows from the widget's resize event then finds equal bounds and
  // returns.
  bounds_.right = bounds_.left + width;
  Invalidate();
  if (OnResize) OnResize();
}

int TScCustomStatusPane::GetAutoWidth() const {
  if (caption_.empty()) return defaultWidth_;
  // With the defaults, a text 50 wide gives 50 + 2 + 2 + 6 = 60. In a flat frame the text rect
  // then runs from 2 to 58 and left-aligned text from 5 to 55, so 3 pixels stay free on the right.
  return TextWidth(caption_) + 2 * borderWidth_ + captionOffset_ + 6;
}

Rect TScCustomStatusPane::GetTextRect() const {
  // The inset is the border plus the frame's thickness: none, one pixel for the flat, status and
  // popup styles, two for the others. A flat pane of 100 by 20 with border 1 gives 2, 2, 98, 18. A
  // very small pane gives an empty rect, which DrawCaption tests for.
  int inset = borderWidth_;
  switch (frame_.FrameStyle) {
    case fsNone: break;
    case fsFlat:
    case fsStatus:
    case fsPopup: inset += 1; break;
    default: inset += 2; break;
  }
  return {inset, inset, Width() - inset, Height() - inset};
}

bool TScCustomStatusPane::ExecuteHintAction(const std::string& hint) {
  if (!autoHint_) return false;
  SetCaption(hint);
  return true;
}

bool TScCustomStatusPane::IsUnderSizeGrip() const {
  // Pane and bar share the bar's coordinates: the pane reaches the client's right edge.
  return host_ && host_->PaneGripShown() && bounds_.right >= host_->PaneClientRight();
}

bool TScCustomStatusPane::HitsSizeGrip(Point point) const {
  if (!IsUnderSizeGrip()) return false;
  // The bar's right edge is converted to pane coordinates. With the client ending at 300 and the
  // pane starting at 200, edge is 100 and x from 88 to 99 hits, over the pane's full height.
  const int edge = host_->PaneClientRight() - bounds_.left;
  return point.x >= edge - 12 && point.x < edge && point.y >= 0 && point.y < Height();
}

void TScCustomStatusPane::ApplyFrameController() {
  TScFrameController* controller = FrameController();
  if (!controller || !controller->Model().FrameVisible) return;
  const FrameModel& model = controller->Model();
  // The notification value is a bit set indexed by member, so the pane takes over only the
  // properties whose bit is set.
  const auto wants = [&](TScFrameControllerPropertyConnection member) {
    return (FrameControllerNotifications() >> member) & 1;
  };
  if (wants(fcpFrameStyle)) SetFrameStyle(model.FrameStyle);
  if (wants(fcpFrameColor)) {
    flatColor_ = model.FrameColor;
    // The adjustment is cleared so that the controller's colour is drawn without a luminance
    // shift.
    flatColorAdjustment_ = 0;
  }
  if (wants(fcpColor)) SetFillColor(model.Color);
  if (wants(fcpParentColor)) SetParentColor(model.ParentColor);
  Invalidate();
}

void TScCustomStatusPane::Paint(Canvas& canvas) const {
  // The frame goes first because an opaque pane fills its whole area there, which would cover the
  // caption.
  DrawFrame(canvas);
  DrawCaption(canvas, caption_);
}

void TScCustomStatusPane::DrawFrame(Canvas& canvas) const {
  Rect r{0, 0, Width(), Height()};
  if (!transparent_) {
    canvas.SetBrush({frame_.Color, BrushStyle::Solid});
    canvas.FillRect(r);
  }
  // The background above covers the border strip too; from here on the frame is drawn inside it.
  r = {r.left + borderWidth_, r.top + borderWidth_, r.right - borderWidth_, r.bottom - borderWidth_};
  if (host_ && host_->PaneVisualStyle() == vsGradient) {
    // On a gradient bar only a separator, and none for the first pane.
    if (bounds_.left > host_->PaneSeparatorLimit()) {
      canvas.SetPen({GetBarGradientColors(host_->PaneGradientColorStyle()).frame, 1, PenStyle::Solid});
      canvas.MoveTo(r.left, r.top + 1);
      canvas.LineTo(r.left, r.bottom - 1);
    }
    return;
  }
  if (frame_.FrameStyle == fsFlat) {
    PaintCutCornerFrame(canvas, r, ShiftColorLuminance(flatColor_, flatColorAdjustment_));
  } else {
    PaintBorder(canvas, r, frame_.FrameStyle);
  }
}

Point TScCustomStatusPane::CaptionAnchor(const Rect& r, int& align) const {
  // The line is centred by the height of "Pp", not of the caption, so the text keeps its height
  // when the caption changes. In a rect from 2 to 18 with a text height of 13, y is 2 + 3 / 2 = 3.
  const int y = r.top + (r.Height() - MeasureText(font_, "Pp").cy) / 2;
  switch (alignment_) {
    case taRightJustify: align = textalign::kRight; return {r.right - captionOffset_ - 1, y};
    // Centred text ignores the caption offset, which applies to the left and right alignments
    // only.
    case taCenter: align = textalign::kCenter; return {r.left + r.Width() / 2, y};
    default: align = textalign::kLeft; return {r.left + captionOffset_ + 1, y};
  }
}

void TScCustomStatusPane::DrawCaption(Canvas& canvas, const std::string& text) const {
  // The call is virtual, so a pane with a field label gets the narrowed rect and its caption fill
  // stays clear of the label's share.
  const Rect r = GetTextRect();
  if (r.IsEmpty()) return;
  Font font = font_;
  // Grey wins over the blink colour while the pane is disabled.
  font.color = enabled_ ? textColor_ : syscolor::Value(syscolor::kGrayText);
  canvas.SetFont(font);
  int align = 0;
  const Point at = CaptionAnchor(r, align);
  canvas.SetTextAlign(align | textalign::kTop);
  if (transparent_) {
    canvas.SetBkMode(BkMode::Transparent);
  } else {
    canvas.SetBkMode(BkMode::Opaque);
    canvas.SetBkColor(fillColor_);
    canvas.SetBrush({fillColor_, BrushStyle::Solid});
    canvas.FillRect(r);
  }
  // The clip cuts off text wider than the cell; the saved state is restored so that later drawing
  // isn't clipped.
  canvas.Save();
  canvas.IntersectClipRect(r);
  canvas.TextOut(at.x, at.y, text);
  canvas.Restore();
}

// ---- TScCustomFieldStatus ----

void TScCustomFieldStatus::SetFieldLabel(const std::string& value) {
  if (value == fieldLabel_) return;
  fieldLabel_ = value;
  Invalidate();
}

void TScCustomFieldStatus::SetFieldLabelColor(TColor value) {
  if (value == fieldLabelColor_) return;
  fieldLabelColor_ = value;
  Invalidate();
}

int TScCustomFieldStatus::LabelShare() const {
  // A label 30 wide with offset 2 takes 34 pixels; without a label the pane measures like a plain
  // one.
  return fieldLabel_.empty() ? 0 : TextWidth(fieldLabel_) + 2 * CaptionOffset();
}

int TScCustomFieldStatus::GetAutoWidth() const { return TScCustomStatusPane::GetAutoWidth() + LabelShare(); }

Rect TScCustomFieldStatus::GetTextRect() const {
  Rect r = TScCustomStatusPane::GetTextRect();
  // In a pane narrower than its label the left edge stops at the right one, leaving an empty rect
  // and so no caption.
  r.left = std::min(r.right, r.left + LabelShare());
  return r;
}

void TScCustomFieldStatus::DrawCaption(Canvas& canvas, const std::string& text) const {
  TScCustomStatusPane::DrawCaption(canvas, text);
  if (fieldLabel_.empty()) return;
  // The base rect is asked for by name because the override has already cut off the label's share.
  Rect r = TScCustomStatusPane::GetTextRect();
  // With a label 30 wide and offset 2 the label's rect is 34 wide, ending where the caption's rect
  // starts.
  r.right = std::min(r.right, r.left + TextWidth(fieldLabel_) + CaptionOffset() + 2);
  if (r.IsEmpty()) return;
  Font font = GetFont();
  font.color = Enabled() ? fieldLabelColor_ : syscolor::Value(syscolor::kGrayText);
  canvas.SetFont(font);
  canvas.SetTextAlign(textalign::kLeft | textalign::kTop);
  if (Transparent()) {
    canvas.SetBkMode(BkMode::Transparent);
  } else {
    canvas.SetBkMode(BkMode::Opaque);
    canvas.SetBkColor(FillColor());
  }
  const int y = r.top + (r.Height() - MeasureText(GetFont(), "Pp").cy) / 2;
  canvas.Save();
  canvas.IntersectClipRect(r);
  canvas.TextOut(r.left + CaptionOffset() + 1, y, fieldLabel_);
  canvas.Restore();
}

// ---- TScStatusPaneWidget ----

TScStatusPaneWidget::TScStatusPaneWidget(QWidget* parent, const QString& name,
                                         std::unique_ptr<TScCustomStatusPane> pane)
    : QWidget(parent), pane_(std::move(pane)) {
  setObjectName(name);
  // Without a background of its own the widget lets the bar show through a transparent pane.
  setAttribute(Qt::WA_TranslucentBackground);
  const Rect& b = pane_->Bounds();
  setGeometry(b.left, b.top, b.Width(), b.Height());
  pane_->SetHost(this);
  // The callback holds a pointer to this widget, so the destructor clears it.
  pane_->OnResize = [this] { resize(pane_->Width(), pane_->Height()); };
}

TScStatusPaneWidget::~TScStatusPaneWidget() {
  // The pane outlives this destructor body, so both links are cut first and its own teardown can't
  // call back into the widget.
  pane_->SetHost(nullptr);
  pane_->OnResize = nullptr;
}

AutomationResult TScStatusPaneWidget::Get(const QString& property) {
  if (property.isEmpty() || property.compare("caption", Qt::CaseInsensitive) == 0)
    return AutomationResult::Ok(QString::fromStdString(pane_->Caption()));
  return AutomationTarget::Get(property);
}

void TScStatusPaneWidget::paintEvent(QPaintEvent*) {
  QtCanvas canvas(this);
  pane_->Paint(canvas);
}

// The position is passed on as well as the size, because the separator and grip tests use the
// pane's place in the bar.
void TScStatusPaneWidget::resizeEvent(QResizeEvent*) { pane_->SetBounds({x(), y(), x() + width(), y() + height()}); }

void TScStatusPaneWidget::moveEvent(QMoveEvent*) { pane_->SetBounds({x(), y(), x() + width(), y() + height()}); }

void TScStatusPaneWidget::changeEvent(QEvent* event) {
  // Qt also sends this event when a parent's enabled state changes the widget's, so the pane greys
  // along with its bar.
  if (event->type() == QEvent::EnabledChange) pane_->SetEnabled(isEnabled());
  QWidget::changeEvent(event);
}

}  // namespace vandrel
