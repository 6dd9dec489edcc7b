/*
 * Offers the tool buttons that do not fit on the toolbar in a popup, and paints the button that
 * opens it. A press and release on that button leads to ShowPopup, which builds a second toolbar
 * filled with copies of the cut-off buttons. Clicking a copy only records its original in
 * selected_ and closes the panel; the original is clicked once the popup has returned. The copies
 * thus never run the original's handler themselves.
 */
#include "controls/ScToolbarPopup.h"

#include <QMouseEvent>

#include "controls/ScGradient.h"
#include "controls/ScPainting.h"
#include "controls/ScToolbar.h"
#include "platform/canvas/QtCanvas.h"
#include "platform/forms/HeldCommand.h"

namespace vandrel {

// Returns positions in the given list rather than the items, so the caller can look up its own
// parallel data. With toolbar width 200 and margin 4, a button ending at 203 is listed and one
// ending at exactly 196 is not, even if part of the former is still visible.
std::vector<int> OverflowItems(const std::vector<OverflowCandidate>& items, int toolbarWidth, int margin) {
  std::vector<int> out;
  for (size_t i = 0; i < items.size(); ++i) {
    const OverflowCandidate& c = items[i];
    if (c.toolButton && c.visible && c.left + c.width > toolbarWidth - margin) out.push_back(static_cast<int>(i));
  }
  return out;
}

void PaintToolbarPopupButton(Canvas& canvas, int width, int height, TScVisualStyle style, TColor toolbarColor,
                             TColor frameColor, const GradientColorPair& gradient, TGradientDirection direction,
                             bool down) {
  const Rect r{0, 0, width, height};
  const Rect inner = PaintSolidBorder(canvas, r, frameColor);
  if (style == vsGradient) {
    // Pressing swaps the two ends of the gradient; the other styles darken the toolbar colour
    // instead.
    PaintGradient(canvas, inner, direction, down ? gradient.stop : gradient.start,
                  down ? gradient.start : gradient.stop);
  } else {
    canvas.SetBrush({down ? DarkenColor(toolbarColor, 20) : toolbarColor, BrushStyle::Solid});
    canvas.FillRect(inner);
  }
  // The chevron: a bar over a small downward triangle, one pixel lower while pressed.
  const Color black = 0x000000;
  // For a button 14 by 25 that is not pressed, cx is 7 and y is 21: the triangle's tip is at row
  // 21, it widens upwards to 7 pixels at row 18, and the bar lies at row 16.
  const int cx = r.left + r.Width() / 2;
  const int y = r.bottom - (down ? 3 : 4);
  canvas.SetBrush({black, BrushStyle::Solid});
  canvas.FillRect({cx - 3, y - 5, cx + 4, y - 4});
  canvas.SetPixel(cx, y, black);
  for (int i = -1; i <= 1; ++i) canvas.SetPixel(cx + i, y - 1, black);
  for (int i = -2; i <= 2; ++i) canvas.SetPixel(cx + i, y - 2, black);
  for (int i = -3; i <= 3; ++i) canvas.SetPixel(cx + i, y - 3, black);
}

TScToolbarPopupButton::TScToolbarPopupButton(TScToolbarWidget& toolbar) : QWidget(&toolbar), toolbar_(toolbar) {
  setObjectName("OverflowButton");
}

void TScToolbarPopupButton::SetFrameColor(TColor value) {
  if (StoreChanged(frameColor_, value)) update();
}

void TScToolbarPopupButton::paintEvent(QPaintEvent*) {
  QtCanvas canvas(this);
  const TScToolbar& t = toolbar_.Toolbar();
  GradientColorPair pair = GetGradientColorPair(t.GradientColorStyle());
  // A custom style takes its colours from the toolbar's own start and stop in place of the
  // looked-up pair.
  if (t.GradientColorStyle() == gcsCustom) pair = {t.GradientColorStart(), t.GradientColorStop()};
  PaintToolbarPopupButton(canvas, width(), height(), t.VisualStyle(), t.Color(), frameColor_, pair,
                          t.GradientDirection(), down_);
}

void TScToolbarPopupButton::mousePressEvent(QMouseEvent*) {
  tracking_ = true;
  down_ = true;
  update();
}

void TScToolbarPopupButton::mouseMoveEvent(QMouseEvent* event) {
  if (!tracking_) return;
  const bool inside = rect().contains(event->position().toPoint());
  // While the press is held, dragging off the button raises it and dragging back lowers it again;
  // it repaints just when that state changes.
  if (StoreChanged(down_, inside)) update();
}

void TScToolbarPopupButton::mouseReleaseEvent(QMouseEvent*) {
  tracking_ = false;
  // A press that was dragged off has down_ false by now and opens nothing. Otherwise down_ is
  // cleared before ShowPopup, which returns only after the popup has closed.
  if (!down_) return;
  down_ = false;
  update();
  ShowPopup();
}

TScToolbarWidget* TScToolbarPopupButton::BuildPopupToolbar(TScPopupPanel& panel) {
  const TScToolbar& t = toolbar_.Toolbar();
  auto* popup = new TScToolbarWidget(&panel, "PopupToolbar");
  TScToolbar& p = popup->Toolbar();
  ScFormLoading loading(*popup);  // the copies are listed in order once set up
  p.SetBorderOuter(fsFlat);
  p.SetBorderSides(kAllSides);
  p.SetAlign(alNone);
  p.SetButtonWidth(t.ButtonWidth());
  p.SetButtonHeight(t.ButtonHeight());
  p.SetButtonLayout(t.ButtonLayout());
  p.SetShowButtonCaptions(t.ShowButtonCaptions());
  p.SetRowHeight(t.RowHeight());
  p.SetBackground(t.Background());
  p.SetVisualStyle(t.VisualStyle());
  p.SetGradientColorStyle(t.GradientColorStyle());
  p.SetGradientColorStart(t.GradientColorStart());
  p.SetGradientColorStop(t.GradientColorStop());
  p.SetGradientDirection(t.GradientDirection());
  p.SetColor(t.VisualStyle() == vsGradient ? clWindow : t.Color());
  popup->SetImages(toolbar_.Images());
  // Room for three buttons in a row plus the default margin of 4 on both sides: with buttons 25
  // wide the width is 83, the third ends at 79, which is still within 83 - 4, and a fourth wraps.
  // The height is left to the layout.
  popup->resize(3 * t.ButtonWidth() + 8, popup->height());
  std::vector<OverflowCandidate> candidates;
  std::vector<TScToolButtonWidget*> buttons;
  TScToolbarControlList& list = toolbar_.ToolbarControls();
  for (int i = 0; i < list.Count(); ++i) {
    QWidget* control = list[i].control;
    auto* button = dynamic_cast<TScToolButtonWidget*>(control);
    // Both vectors get an entry for each listed control, even one that is gone or is no tool
    // button, so that an index from OverflowItems fits buttons as well. Such entries have
    // toolButton false and are never picked, so the dereference below meets no null.
    buttons.push_back(button);
    candidates.push_back({button != nullptr, control && !control->isHidden(), control ? control->x() : 0,
                          control ? control->width() : 0});
  }
  for (int index : OverflowItems(candidates, toolbar_.width(), t.Margin())) {
    auto* copy = new TScPopupToolButton(popup, *this, *buttons[static_cast<size_t>(index)]);
    popup->AddControl(copy);
  }
  loading.Finish();
  popup->resize(3 * t.ButtonWidth() + 8, popup->height());
  // Laid out only now, when the copies are listed and the final width is set.
  popup->PositionControls();
  popup->show();
  return popup;
}

void TScToolbarPopupButton::CopyClicked(TScToolButtonWidget* original) {
  // Stored before closing, because ShowPopup reads it as soon as Popup returns.
  selected_ = original;
  if (panel_) panel_->Close();
}

void TScToolbarPopupButton::ShowPopup() {
  if (!window() || window() == this) return;
  // The panel lives on the stack for one showing, and the popup toolbar and its copies go with it
  // as its children. They are built afresh each time and so reflect the toolbar's current state.
  // panel_ is set only while the popup is up.
  TScPopupPanel panel(this, "OverflowPanel");
  panel_ = &panel;
  QFont font = panel.font();
  panel.setFont(font);
  BuildPopupToolbar(panel);
  // Cleared before showing, so that a popup dismissed without a choice clicks nothing.
  selected_ = nullptr;
  panel.Popup(this);
  panel_ = nullptr;
  // After the popup closed, the chosen button acts as if clicked on the toolbar.
  if (TScToolButtonWidget* chosen = selected_) chosen->Button().Click();
}

// Takes over the original's look and state but not its OnClick, which is replaced at the end by a
// call to CopyClicked.
TScPopupToolButton::TScPopupToolButton(QWidget* parent, TScToolbarPopupButton& overflow, TScToolButtonWidget& original)
    : TScToolButtonWidget(parent, original.objectName() + "Copy"), original_(&original) {
  const TScToolButton& s = original.Button();
  TScToolButton& b = Button();
  b.SetAlignment(s.Alignment());
  b.SetAllowAllUp(s.AllowAllUp());
  b.SetCaption(s.Caption());
  b.SetColor(s.GetColor());
  b.SetDisabledIndex(s.DisabledIndex());
  b.SetDropDownMenu(s.DropDownMenu());
  b.SetEnabled(s.Enabled());
  b.SetFlat(s.Flat());
  b.SetFont(s.GetFont());
  b.SetGradientColorStyle(s.GradientColorStyle());
  b.SetToolStyle(s.ToolStyle());
  b.SetGroupIndex(s.GroupIndex());
  b.SetDown(s.Down());
  b.SetHotIndex(s.HotIndex());
  b.SetImageIndex(s.ImageIndex());
  b.SetDownIndex(s.DownIndex());
  b.SetImages(s.Images());
  b.SetLayout(s.Layout());
  b.SelectionColorStart = s.SelectionColorStart;
  b.SelectionColorStop = s.SelectionColorStop;
  b.SelectionFrameColor = s.SelectionFrameColor;
  b.SetShowCaption(s.ShowCaption());
  b.SetTransparent(s.Transparent());
  b.SetUseToolbarButtonLayout(s.UseToolbarButtonLayout());
  b.SetUseToolbarShowCaption(s.UseToolbarShowCaption());
  b.SetUseToolbarVisualStyle(s.UseToolbarVisualStyle());
  b.SetVisualStyle(s.VisualStyle());
  b.SetWidth(s.Width());
  b.SetHeight(s.Height());
  b.SetUseToolbarButtonSize(s.UseToolbarButtonSize());
  // The widget's own enabled and hidden states are separate from the button's settings above and
  // are taken from the original widget.
  setEnabled(ShownEnabled(original));
  setVisible(!original.isHidden());
  // The copy's click closes the popup; the original is clicked afterwards.
  b.OnClick = [&overflow, this](QObject*) { overflow.CopyClicked(original_); };
}

}  // namespace vandrel
