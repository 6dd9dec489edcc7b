/*
 * Computes where a dialog bar's three buttons go and how large the bar must be, then applies both
 * to a panel of child buttons. Two plain functions work from a layout record alone; the setters
 * edit that record and rerun UpdateSize and then ArrangeButtons, in that order, because a row is
 * measured from the bar's right edge. A resize arranges again, so the buttons follow the dialog.
 * Clicks on the buttons come out as the panel's own events.
 */
#include "controls/ScDialogButtons.h"

#include <algorithm>

#include "controls/ScPainting.h"
#include "platform/canvas/QtCanvas.h"

namespace vandrel {

std::array<Rect, 3> ArrangeDialogButtons(const DialogButtonsLayout& l) {
  std::array<Rect, 3> out{};
  const int H = l.buttonHeight;
  const auto& w = l.widths;
  const auto& v = l.visible;
  if (l.align == alLeft || l.align == alRight) {
    // With H = 25 and all three visible the tops are 8, 41 and 74. A hidden button takes no slot:
    // without OK, Cancel moves up to 8 and Help to 41.
    const int tops[3] = {8, v[0] ? H + 16 : 8, 8 + ((v[0] ? 1 : 0) + (v[1] ? 1 : 0)) * (H + 8)};
    for (int i = 0; i < 3; ++i)
      if (v[i]) out[i] = {6, tops[i], 6 + w[i], tops[i] + H};
    return out;
  }
  // A visible button reserves its width plus an 8 pixel gap, a hidden one nothing, so the rest
  // close up towards the right edge.
  const int help = v[2] ? w[2] + 8 : 0;
  const int cancel = v[1] ? w[1] + 8 : 0;
  const int ok = v[0] ? w[0] + 8 : 0;
  // For width 300, widths of 75 and Help hidden, OK starts at 300 - 83 - 83 = 134 and Cancel at
  // 217, ending 8 pixels before the edge.
  int lefts[3] = {l.width - ok - cancel - help, l.width - (w[1] + 8) - help, l.width - w[2] - 8};
  if (l.rightToLeft) {
    // Mirrors the positions within the bar: OK's 134 becomes 300 - 134 - 75 = 91 and Cancel's 217
    // becomes 8. Help mirrors to 8 whatever its width.
    lefts[0] = l.width - lefts[0] - w[0];
    lefts[1] = l.width - lefts[1] - w[1];
    lefts[2] = 8;
  }
  for (int i = 0; i < 3; ++i)
    if (v[i]) out[i] = {lefts[i], 6, lefts[i] + w[i], 6 + H};
  return out;
}

int DialogButtonsExtent(const DialogButtonsLayout& l) {
  if (l.align == alLeft || l.align == alRight) {
    int widest = 0;
    // Hidden buttons do not count; with none visible the bar is still 12 wide.
    for (int i = 0; i < 3; ++i)
      if (l.visible[i]) widest = std::max(widest, l.widths[i]);
    return widest + 12;
  }
  return l.buttonHeight + 11;
}

TScDialogButtons::TScDialogButtons(QWidget* parent, const QString& name) : TScPanel(parent, name) {
  State().SetBorderOuter(fsNone);  // no outer border
  resize(width(), 36);
  static const char* const kNames[] = {"OKButton", "CancelButton", "HelpButton"};
  for (int i = 0; i < 3; ++i) {
    // Each button's state is created as a TScBitBtn, which the static_cast in Button() relies on.
    // The panel is the Qt parent and so deletes the widgets.
    buttons_[i] = new TScButtonWidget(this, name + kNames[i], std::make_unique<TScBitBtn>());
    buttons_[i]->State().SetCaption(KindInfo(i == 0 ? bkOK : i == 1 ? bkCancel : bkHelp).caption);
  }
  Button(kOk).SetModalResult(1);
  Button(kOk).SetDefault(true);
  Button(kCancel).SetModalResult(2);
  Button(kCancel).SetCancel(true);
  // Matches the layout's default of Help not visible; the two must agree, since arranging reads
  // only the layout.
  buttons_[kHelp]->hide();
  // The handlers receive the panel as sender, not the button that was clicked.
  Button(kOk).OnClick = [this](QObject*) { Fire(OnClickOk, this); };
  Button(kCancel).OnClick = [this](QObject*) { Fire(OnClickCancel, this); };
  Button(kHelp).OnClick = [this](QObject*) { Fire(OnClickHelp, this); };
  UpdateSize();
  ArrangeButtons();
}

void TScDialogButtons::SetAlign(TAlign value) {
  if (!StoreChanged(layout_.align, value)) return;
  UpdateSize();
  ArrangeButtons();
  update();
}

void TScDialogButtons::SetButtonWidth(Index index, int width) {
  layout_.widths[index] = std::max(0, width);
  UpdateSize();
  ArrangeButtons();
  update();
}

void TScDialogButtons::SetShowButton(Index index, bool value) {
  layout_.visible[index] = value;
  buttons_[index]->setVisible(value);
  // Without a Cancel button, Escape goes to OK.
  if (index == kCancel) Button(kOk).SetCancel(!value);
  UpdateSize();
  ArrangeButtons();
}

void TScDialogButtons::SetShowDivider(bool value) {
  if (StoreChanged(showDivider_, value)) update();
}

void TScDialogButtons::SetShowGlyphs(bool value) {
  if (!StoreChanged(showGlyphs_, value)) return;
  const TBitBtnKind kinds[] = {bkOK, bkCancel, bkHelp};
  for (int i = 0; i < 3; ++i) {
    // Turning glyphs off assigns an empty bitmap and leaves the glyph count as it was.
    TScBitBtn& b = Button(static_cast<Index>(i));
    b.SetGlyph(value ? KindGlyph(kinds[i]) : Bitmap());
    if (value) b.SetNumGlyphs(2);
  }
  update();
}

void TScDialogButtons::SetButtonColor(TColor value) {
  for (int i = 0; i < 3; ++i) Button(static_cast<Index>(i)).SetColor(value);
}

void TScDialogButtons::SetButtonFrameColor(TColor value) {
  for (int i = 0; i < 3; ++i) Button(static_cast<Index>(i)).SetFrameColor(value);
}

void TScDialogButtons::SetHotTrack(bool value) {
  for (int i = 0; i < 3; ++i) Button(static_cast<Index>(i)).SetHotTrack(value);
}

void TScDialogButtons::ChangeScale(int multiplier, int divisor) {
  if (divisor == 0) return;
  // The product is taken in 64 bits so it cannot overflow before the division, which drops the
  // fraction: 25 * 120 / 96 gives 31. Each call starts from the already rounded values, so
  // repeated scalings add up their rounding.
  auto scale = [&](int v) { return static_cast<int>(static_cast<std::int64_t>(v) * multiplier / divisor); };
  layout_.buttonHeight = scale(layout_.buttonHeight);
  defaultWidth_ = scale(defaultWidth_);
  for (int& w : layout_.widths) w = scale(w);
  UpdateSize();
  ArrangeButtons();
}

// Sets only the dimension across the bar and keeps the other. With alNone or alClient the size is
// left alone. Callers arrange explicitly afterwards, because a resize to the same size brings no
// resize event.
void TScDialogButtons::UpdateSize() {
  const int extent = DialogButtonsExtent(layout_);
  if (layout_.align == alLeft || layout_.align == alRight)
    resize(extent, height());
  else if (layout_.align == alTop || layout_.align == alBottom)
    resize(width(), extent);
}

void TScDialogButtons::ArrangeButtons() {
  // Width and reading direction are taken from the widget on each call, so the stored copies need
  // no upkeep elsewhere.
  layout_.width = width();
  layout_.rightToLeft = layoutDirection() == Qt::RightToLeft;
  const std::array<Rect, 3> rects = ArrangeDialogButtons(layout_);
  for (int i = 0; i < 3; ++i)
    buttons_[i]->setGeometry(rects[i].left, rects[i].top, rects[i].Width(), rects[i].Height());
}

void TScDialogButtons::resizeEvent(QResizeEvent* event) {
  TScPanel::resizeEvent(event);
  ArrangeButtons();
}

void TScDialogButtons::paintEvent(QPaintEvent* event) {
  TScPanel::paintEvent(event);
  if (!showDivider_) return;
  // The divider goes on the edge facing the dialog's content; alBottom, alNone and alClient keep
  // the top.
  TSides side = sdTop;
  if (layout_.align == alTop) side = sdBottom;
  if (layout_.align == alLeft) side = sdRight;
  if (layout_.align == alRight) side = sdLeft;
  QtCanvas canvas(this);
  PaintBorderSides(canvas, {0, 0, width(), height()}, fsGroove, side);
}

}  // namespace vandrel
