/*
 * Draws the status bar, lays out its panes and lets the user resize the form by the grip.
 * TScStatusBar holds the style, caption and grip state; TScStatusBarWidget supplies what only Qt
 * knows, namely the child panes and whether the form can be resized. On a resize the widget
 * measures the panes, has the bar scale the widths, applies them and then passes the event to the
 * panel. The grip is drawn and hit only while gripValid_ is set, so the widget refreshes it before
 * painting and on a press.
 */
#include "controls/ScStatusBar.h"

#include <QChildEvent>
#include <QMouseEvent>
#include <QWindow>

#include <cmath>

#include "controls/ScPainting.h"
#include "platform/canvas/QtCanvas.h"

namespace vandrel {

// A strip 13 pixels wide at the right end, over the full height: for a width of 200 it covers x
// from 187 to 199.
Rect SizeGripRect(int width, int height) { return {width - 13, 0, width, height}; }

void PaintSizeGrip(Canvas& canvas, const Rect& rect, TScVisualStyle style, TScGradientColorStyle gradientStyle) {
  TColor light = clBtnHighlight, dark = clBtnShadow;
  if (style == vsGradient) {
    const BarGradientColors colors = GetBarGradientColors(gradientStyle);
    light = colors.start;
    dark = colors.frame;
  }
  // Six small squares on a 4-pixel grid form a triangle: one in the top row, two in the middle,
  // three at the bottom, stacked against the right edge.
  auto dots = [&](TColor color, int r, int b) {
    canvas.SetBrush({color, BrushStyle::Solid});
    canvas.SetPen({color, 1, PenStyle::Solid});
    for (auto [dx, dy] : {std::pair{4, 12}, {4, 8}, {4, 4}, {8, 8}, {8, 4}, {12, 4}})
      canvas.Rectangle({r - dx, b - dy, r - dx + 2, b - dy + 2});
  };
  // The light dots go first and the dark ones a pixel up and to the left, so the dark ones lie on
  // top and the light ones show as their lower right edge.
  dots(light, rect.right - 1, rect.bottom);
  dots(dark, rect.right - 2, rect.bottom - 1);
}

// Each pane takes the share of delta that it had of the old width. Widths 100 and 50 in a bar of
// 200 that grows by 20 become 110 and 55. Without an old width, the panes share delta equally.
// Each pane is rounded by itself, so the sum can be a few pixels off.
std::vector<int> ScalePaneWidths(const std::vector<int>& widths, int lastWidth, int delta) {
  std::vector<int> out;
  out.reserve(widths.size());
  for (int width : widths) {
    const float ratio = lastWidth > 0 ? static_cast<float>(width) / static_cast<float>(lastWidth)
                                      : 1.0f / static_cast<float>(widths.size());
    out.push_back(width + static_cast<int>(std::nearbyint(static_cast<float>(delta) * ratio)));
  }
  return out;
}

// ---- TScStatusBar ----

TScStatusBar::TScStatusBar() {
  Align = alBottom;
  // Calls the panel's setters directly, because the bar's own ones would clear autoStyle_.
  TScCustomPanel::SetBorderInner(fsNone);
  TScCustomPanel::SetBorderOuter(fsNone);
  TScCustomPanel::SetBorderSides(kAllSides);
  SetSize(Width(), 19);
  SetBorderWidth(0);
}

void TScStatusBar::ApplyAutoStyle() {
  TScCustomPanel::SetBorderInner(fsNone);
  TScCustomPanel::SetBorderOuter(fsNone);
  TScCustomPanel::SetBorderSides(kAllSides);
  SetSize(Width(), 19);
  SetBorderWidth(0);
}

void TScStatusBar::SetBorderInner(TFrameStyleEx value) {
  // Setting the present value keeps the automatic style; only a real change ends it and lets the
  // border survive Loaded. The two setters below follow the same rule.
  if (value == BorderInner()) return;
  TScCustomPanel::SetBorderInner(value);
  autoStyle_ = false;
}

void TScStatusBar::SetBorderOuter(TFrameStyleEx value) {
  if (value == BorderOuter()) return;
  TScCustomPanel::SetBorderOuter(value);
  autoStyle_ = false;
}

void TScStatusBar::SetBorderSides(TSides value) {
  if (value == BorderSides()) return;
  TScCustomPanel::SetBorderSides(value);
  autoStyle_ = false;
}

void TScStatusBar::SetSimpleStatus(bool value) {
  if (value == simpleStatus_) return;
  // Stored before the callback, so that a layout run by showing or hiding panes already sees the
  // new mode.
  simpleStatus_ = value;
  if (OnShowPanes) OnShowPanes(!value);
  Invalidate();
}

void TScStatusBar::SetSimpleCaption(const std::string& value) {
  if (value == simpleCaption_) return;
  simpleCaption_ = value;
  Invalidate();
}

void TScStatusBar::SetSimpleFrameStyle(TFrameStyle value) {
  if (value == simpleFrameStyle_) return;
  simpleFrameStyle_ = value;
  Invalidate();
}

void TScStatusBar::SetShowSizeGrip(bool value) {
  if (value == showSizeGrip_) return;
  showSizeGrip_ = value;
  Invalidate();
}

// Masking turns a negative coordinate into a large one: -1 becomes 65535 and misses the grip.
bool TScStatusBar::HitsSizeGrip(Point point) const {
  const Rect grip = SizeGripRect(Width(), Height());
  // The press's coordinates as the window system hands them: unsigned words.
  const int x = point.x & 0xFFFF, y = point.y & 0xFFFF;
  return showSizeGrip_ && gripValid_ && x >= grip.left && x < grip.right && y >= grip.top && y < grip.bottom;
}

void TScStatusBar::Loaded() {
  TScCustomPanel::Loaded();
  // Runs after the stored properties are in, so the standard borders and the height of 19 replace
  // them unless a border setter has ended the automatic style.
  if (autoStyle_) ApplyAutoStyle();
}

Rect TScStatusBar::GetClientRect() const {
  Rect r = TScCustomPanel::GetClientRect();
  // Themes are off: the panes reach a pixel past the frame.
  r.bottom += 1;
  if (simpleStatus_) {
    r.top = 2;
  } else {
    // The panes start a pixel higher than the simple caption's area and reach a pixel further on
    // both sides.
    r.top = 1;
    r.left -= 1;
    r.right += 1;
  }
  return r;
}

GradientColorPair TScStatusBar::GetGradientColors() const {
  // The stop colour comes first in the pair, for custom and built-in gradients alike.
  if (GradientColorStyle() == gcsCustom) return {GradientColorStop(), GradientColorStart()};
  const BarGradientColors bar = GetBarGradientColors(GradientColorStyle());
  return {bar.stop, bar.start};
}

void TScStatusBar::DrawSimpleFrame(Canvas& canvas, const Rect& r) const {
  if (VisualStyle() != vsClassic) return;
  if (simpleFrameStyle_ == fsFlat) {
    const auto [flat, adjustment] = GetFlatColorAndAdjustment();
    PaintCutCornerFrame(canvas, r, ShiftColorLuminance(flat, adjustment));
  } else {
    PaintBorder(canvas, r, simpleFrameStyle_);
  }
}

void TScStatusBar::Paint(Canvas& canvas) const {
  TScCustomPanel::Paint(canvas);
  Rect r = GetClientRect();
  // Takes back the extra pixel that GetClientRect adds for the panes.
  r.bottom -= 1;
  if (simpleStatus_) {
    DrawSimpleFrame(canvas, r);
    r = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    if (!simpleCaption_.empty() && !r.IsEmpty()) {
      canvas.SetFont(GetFont());
      canvas.SetBkMode(BkMode::Transparent);
      canvas.SetTextAlign(textalign::kLeft | textalign::kTop);
      // Measures "Pp", a capital and a descender, instead of the caption, so the text keeps its
      // height on the bar whatever it says.
      const int y = r.top + (r.Height() - canvas.TextHeight("Pp")) / 2;
      canvas.Save();
      canvas.IntersectClipRect(r);
      canvas.TextOut(r.left + 2, y, simpleCaption_);
      canvas.Restore();
    }
  }
  // Drawn last, so that the grip stays on top of a long caption.
  DrawSizeGrip(canvas);
}

void TScStatusBar::DrawSizeGrip(Canvas& canvas) const {
  if (!showSizeGrip_ || !gripValid_) return;
  Rect r = GetClientRect();
  r.bottom -= 1;
  PaintSizeGrip(canvas, r, VisualStyle(), GradientColorStyle());
}

std::vector<int> TScStatusBar::Resize(int width, const std::vector<int>& paneWidths) {
  // Since lastWidth_ keeps the last usable width, going from 200 to 30 and then to 220 scales the
  // panes by 20, not by 190.
  if (width < 50) return paneWidths;  // not recorded either
  std::vector<int> out = paneWidths;
  // The first width has nothing to compare with, so it is only recorded and the panes keep their
  // widths.
  if (firstResize_) {
    firstResize_ = false;
    delta_ = 0;
  } else {
    delta_ = width - lastWidth_;
    if (autoScalePanes_ && !paneWidths.empty() && delta_ != 0) out = ScalePaneWidths(paneWidths, lastWidth_, delta_);
  }
  lastWidth_ = width;
  return out;
}

// ---- TScStatusBarWidget ----

namespace {
// Holds the function that replaces the system's resize; while it is empty, the window system does
// the work.
SizeGripRequest& GripRequest() {
  static SizeGripRequest request;
  return request;
}
}  // namespace

void SetSizeGripRequest(SizeGripRequest request) { GripRequest() = std::move(request); }

TScStatusBarWidget::TScStatusBarWidget(QWidget* parent, const QString& name)
    : TScPanel(parent, name, std::make_unique<TScStatusBar>()) {
  setMouseTracking(true);
  resize(width(), Bar().Height());
  Bar().OnShowPanes = [this](bool visible) {
    for (QWidget* pane : Panes()) pane->setVisible(visible);
  };
}

// A form counts as fixed if its minimum and maximum sizes are equal or it has the fixed-dialog
// flag. A maximized form has no use for the grip, nor has a bar that is itself the window.
bool TScStatusBarWidget::FormSizeable() const {
  const QWidget* form = window();
  if (!form || form == this) return false;
  const bool fixed =
      form->minimumSize() == form->maximumSize() || form->windowFlags().testFlag(Qt::MSWindowsFixedSizeDialogHint);
  return !fixed && !form->isMaximized();
}

std::vector<QWidget*> TScStatusBarWidget::Panes() const {
  std::vector<QWidget*> panes;
  for (QObject* child : children())
    if (auto* widget = qobject_cast<QWidget*>(child); widget && !widget->isWindow()) panes.push_back(widget);
  return panes;
}

void TScStatusBarWidget::Realign() {
  TScPanel::Realign();
  // Panes from the left in child order, each at its width, at full height.
  const Rect client = Bar().GetClientRect();
  int x = client.left;
  for (QWidget* pane : Panes()) {
    // Linked on every pass, so that a pane added later gets its bar as well. Qt can send
    // ChildAdded while the child is still being constructed; the cast then fails, and a later pass
    // can make the link.
    if (auto* status = dynamic_cast<TScStatusPaneWidget*>(pane)) status->Pane().SetStatusBar(&Bar());
    // A hidden pane leaves no gap. In simple mode the panes are hidden by the bar itself, so they
    // are placed all the same and are ready when they return. isHidden() is false for a pane that
    // merely waits for its window to show.
    if (pane->isHidden() && !Bar().SimpleStatus()) continue;
    pane->setGeometry(x, client.top, pane->width(), std::max(0, client.Height()));
    x += pane->width();
  }
}

void TScStatusBarWidget::paintEvent(QPaintEvent* event) {
  // Maximizing or fixing the form changes the answer, so it is asked again at each paint.
  Bar().SetSizeGripValid(FormSizeable());
  TScPanel::paintEvent(event);
}

void TScStatusBarWidget::resizeEvent(QResizeEvent* event) {
  std::vector<int> widths;
  const std::vector<QWidget*> panes = Panes();
  for (QWidget* pane : panes) widths.push_back(pane->width());
  // Resize returns one width per pane on every path, so the loop below can index both vectors
  // alike.
  const std::vector<int> scaled = Bar().Resize(width(), widths);
  for (std::size_t i = 0; i < panes.size(); ++i)
    if (scaled[i] != widths[i]) panes[i]->resize(std::max(0, scaled[i]), panes[i]->height());
  TScPanel::resizeEvent(event);
}

void TScStatusBarWidget::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  // The form may have changed since the last paint. A hit also implies that window() is a form
  // other than this bar.
  Bar().SetSizeGripValid(FormSizeable());
  if (event->button() == Qt::LeftButton && Bar().HitsSizeGrip({at.x(), at.y()})) {
    QWidget* form = window();
    if (GripRequest())
      GripRequest()(*form);
    else if (form->windowHandle())
      form->windowHandle()->startSystemResize(Qt::BottomEdge | Qt::RightEdge);
    event->accept();
    return;
  }
  TScPanel::mousePressEvent(event);
}

void TScStatusBarWidget::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  // Relies on the grip state left by the last paint or press.
  if (Bar().HitsSizeGrip({at.x(), at.y()}))
    setCursor(Qt::SizeFDiagCursor);
  else
    unsetCursor();
  TScPanel::mouseMoveEvent(event);
}

void TScStatusBarWidget::childEvent(QChildEvent* event) {
  TScPanel::childEvent(event);
  // Closes the gap of a removed pane and places a new one after its siblings.
  if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved) Realign();
}

}  // namespace vandrel
