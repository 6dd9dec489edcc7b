/*
 * Lays out and draws push buttons with a picture beside the caption, and builds on them a button
 * that opens a menu. A kind brings a caption, a modal result, default and cancel roles and a
 * picture drawn at run time. Caption and picture rectangles come from the same margin, spacing and
 * layout, so a change to one calculation needs its match in the other. The menu button opens on
 * the press, not on the click; a closing time and a skip flag, shared by press, click and F4, keep
 * one action from opening the menu twice.
 */
#include "controls/ScBitBtn.h"

#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <array>

#include "controls/ScGlyphStrip.h"
#include "platform/canvas/QtCanvas.h"
#include "platform/os/Clock.h"

namespace vandrel {

namespace {

// Indexed by the value of TBitBtnKind, so the rows must keep the order of that enumeration, with
// bkAll last. A row holds caption, modal result, default role and cancel role.
constexpr BitBtnKindInfo kKinds[] = {
    {"", 0, false, false},       {"OK", 1, true, false},       {"Cancel", 2, false, true},  {"&Help", 0, false, false},
    {"&Yes", 6, true, false},    {"&No", 7, false, true},      {"&Close", 0, false, false}, {"Abort", 3, false, false},
    {"&Retry", 4, false, false}, {"&Ignore", 5, false, false}, {"&All", 8, false, false},
};

// The kinds' pictures: simple marks in 16 x 16, olive the transparent colour.
Bitmap DrawKindGlyph(TBitBtnKind kind) {
  constexpr QRgb kOlive = 0xFF808000;  // the transparent colour (the bottom-left pixel)
  // Two cells of 16 x 16 side by side: the normal picture on the left, the disabled one on the
  // right.
  QImage image(32, 16, QImage::Format_RGB32);
  image.fill(kOlive);
  {
    // The inner block ends the painter before the loops below read and write single pixels of the
    // same image.
    QPainter p(&image);
    // Smoothed line edges would blend with the olive. Such pixels no longer equal kOlive, so they
    // would not be transparent and would count as part of the mark in the loops below.
    p.setRenderHint(QPainter::Antialiasing, false);
    auto pen = [&](QColor c, int w) { p.setPen(QPen(c, w, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin)); };
    switch (kind) {
      case bkOK:
      case bkYes:
        pen(QColor(0, 128, 0), 2);
        p.drawPolyline(QPolygon({QPoint(3, 8), QPoint(6, 11), QPoint(12, 4)}));
        break;
      case bkAll:
        pen(QColor(0, 128, 0), 2);
        p.drawPolyline(QPolygon({QPoint(1, 8), QPoint(4, 11), QPoint(9, 4)}));
        p.drawPolyline(QPolygon({QPoint(6, 8), QPoint(9, 11), QPoint(14, 4)}));
        break;
      case bkCancel:
      case bkAbort:
        pen(QColor(192, 0, 0), 2);
        p.drawLine(4, 4, 11, 11);
        p.drawLine(11, 4, 4, 11);
        if (kind == bkAbort) {
          pen(QColor(192, 0, 0), 1);
          p.drawEllipse(1, 1, 13, 13);
        }
        break;
      case bkNo:
        pen(QColor(192, 0, 0), 2);
        p.drawEllipse(3, 3, 10, 10);
        p.drawLine(5, 11, 11, 5);
        break;
      case bkHelp:
      case bkIgnore: {
        pen(QColor(0, 0, 160), 1);
        QFont font("Liberation Sans");
        font.setPixelSize(14);
        font.setBold(true);
        p.setFont(font);
        p.drawText(QRect(0, 0, 16, 15), Qt::AlignCenter, kind == bkHelp ? "?" : "!");
        break;
      }
      case bkClose:
        pen(QColor(0, 0, 128), 1);
        p.drawRect(4, 2, 8, 12);
        p.drawPoint(10, 8);
        break;
      case bkRetry:
        pen(QColor(0, 0, 160), 2);
        // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock. This one
        // starts at the top and runs three quarters round, leaving the upper right open; the short
        // line at its start makes the arrow.
        p.drawArc(3, 3, 10, 10, 90 * 16, 270 * 16);
        p.drawLine(8, 3, 10, 1);
        break;
      case bkCustom: break;
    }
  }
  // The disabled cell: the mark in the shadow colour over its highlight, one pixel down and right.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      if (image.pixel(x, y) != kOlive) {
        // The highlight goes only where the mark leaves olive, and the bounds keep it inside the
        // cell and off the bottom row. A mark pixel at (5, 5) with olive at (6, 6) gives white at
        // (22, 6) here and grey at (21, 5) in the next loop.
        if (x + 1 < 16 && y + 1 < 15 && image.pixel(x + 1, y + 1) == kOlive)
          image.setPixel(16 + x + 1, y + 1, 0xFFFFFFFF);
      }
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      if (image.pixel(x, y) != kOlive) image.setPixel(16 + x, y, 0xFF808080);
  // Whatever was drawn, this corner must stay olive, because it names the transparent colour.
  image.setPixel(0, 15, kOlive);
  return Bitmap(image);
}

}  // namespace

const BitBtnKindInfo& KindInfo(TBitBtnKind kind) {
  // A value out of range is not an error: below the first kind it gives bkCustom, above the last
  // one bkAll.
  const int i = std::clamp(static_cast<int>(kind), 0, static_cast<int>(bkAll));
  return kKinds[i];
}

const Bitmap& KindGlyph(TBitBtnKind kind) {
  static std::array<Bitmap, 11> cache;  // the one cache of the program, filled on first use
  // A flag of its own is needed, since the empty bitmap of bkCustom is a finished result too. The
  // callers get a reference into the cache, which lasts as long as the program.
  static std::array<bool, 11> made{};
  const int i = std::clamp(static_cast<int>(kind), 0, static_cast<int>(bkAll));
  if (!made[i]) {
    cache[i] = kind == bkCustom ? Bitmap() : DrawKindGlyph(static_cast<TBitBtnKind>(i));
    made[i] = true;
  }
  return cache[i];
}

// ---- TScBitBtn ----

TScBitBtn::TScBitBtn() = default;

void TScBitBtn::GlyphChanged() {
  const int count = GlyphCountOf(glyph_);
  if (count != 0) numGlyphs_ = count;  // a strip of another shape keeps the count
  Invalidate();
}

void TScBitBtn::SetGlyph(const Bitmap& glyph) {
  glyph_ = glyph;
  // From now on Kind() answers bkCustom. SetKind therefore writes glyph_ directly and clears this
  // flag.
  glyphModified_ = true;
  GlyphChanged();
}

void TScBitBtn::SetNumGlyphs(int value) {
  if (StoreChanged(numGlyphs_, std::clamp(value, 1, 4))) Invalidate();
}

// The kind is checked when asked for, not when a property changes. A difference found here is
// stored, so putting the property back later does not bring the kind back. The caption is not
// compared: an OK button with another text remains bkOK.
TBitBtnKind TScBitBtn::Kind() const {
  if (kind_ != bkCustom) {
    const BitBtnKindInfo& info = KindInfo(kind_);
    if (Default() != info.isDefault || Cancel() != info.isCancel || ModalResult() != info.modalResult || glyphModified_)
      kind_ = bkCustom;
  }
  return kind_;
}

void TScBitBtn::SetKind(TBitBtnKind value) {
  if (value == kind_) return;
  if (value != bkCustom) {
    const BitBtnKindInfo& info = KindInfo(value);
    SetDefault(info.isDefault);
    SetCancel(info.isCancel);
    // While the button is being loaded, a caption it already has wins over that of the kind.
    if (!(IsLoading() && !Caption().empty())) SetCaption(info.caption);
    SetModalResult(info.modalResult);
    glyph_ = KindGlyph(value);
    GlyphChanged();
    // Set after GlyphChanged, which may have changed the count; the kinds' pictures have two
    // cells.
    numGlyphs_ = 2;
    glyphModified_ = false;
  }
  kind_ = value;
  Invalidate();
}

VANDREL_SC_SETTER(TScBitBtn, Layout, layout_, Invalidate)
VANDREL_SC_SETTER(TScBitBtn, Spacing, spacing_, Invalidate)
VANDREL_SC_SETTER(TScBitBtn, ImageIndex, imageIndex_, Invalidate)
VANDREL_SC_SETTER(TScBitBtn, DisabledIndex, disabledIndex_, Invalidate)

void TScBitBtn::SetMargin(int value) {
  // -1 is the lowest value let through and means no fixed margin; the layout code tests for M >=
  // 0. Lower values are ignored.
  if (value < -1) return;
  if (StoreChanged(margin_, value)) Invalidate();
}

void TScBitBtn::SetImages(ImageList* value) {
  // Only the pointer is kept, so the list must live as long as the button draws from it.
  images_ = value;
  Invalidate();
}

bool TScBitBtn::UsesImage() const { return images_ && imageIndex_ != -1; }
bool TScBitBtn::HasPicture() const { return UsesImage() || !glyph_.IsEmpty(); }

Size TScBitBtn::GetGlyphSize() const {
  if (UsesImage()) return {images_->Width(), images_->Height()};
  return GlyphCellSize(glyph_, numGlyphs_);
}

TButtonLayout TScBitBtn::EffectiveLayout() const {
  // Only the left layout is mirrored for right-to-left text; a right layout stays on the right.
  return layout_ == blGlyphLeft && RightToLeft() ? blGlyphRight : layout_;
}

int TScBitBtn::CaptionHeight() const {
  QImage image(1, 1, QImage::Format_RGB32);
  QtCanvas canvas(&image);
  canvas.SetFont(GetFont());
  // This must be the base class's rectangle: GetCaptionRect of this class calls CaptionHeight
  // itself for the top and bottom layouts, and the two would call each other without end. The 1 x
  // 1 image only lends a canvas with the font, as kCalcRect measures and draws nothing.
  Rect r = TScButton::GetCaptionRect();
  return canvas.DrawText(
      Caption(), r,
      drawtext::kCalcRect | drawtext::kWordBreak | drawtext::kExpandTabs | drawtext::kVCenter | drawtext::kCenter);
}

Rect TScBitBtn::GetCaptionRect() const {
  Rect r = TScButton::GetCaptionRect();
  if (!HasPicture()) return r;
  const Size g = GetGlyphSize();
  const int M = margin_, S = spacing_, H = Height();
  switch (EffectiveLayout()) {
    case blGlyphLeft: r.left += M + g.cx + S; break;
    case blGlyphRight: r.right -= M + g.cx + S; break;
    case blGlyphTop:
      if (M >= 0) {
        r.top += M + g.cy + S;
      } else {
        const int t = CaptionHeight();
        // Without a margin, picture, spacing and caption are centred as one block. With H 60, a
        // picture 16 high, a caption of 13 and spacing 4 the block starts at 13, and the caption's
        // top moves down by 13 + 16 = 29.
        r.top += (H - g.cy - t - S) / 2 + g.cy;
        r.bottom = r.top + t;
      }
      break;
    case blGlyphBottom:
      if (M >= 0) {
        r.bottom -= M + g.cy + S;
      } else {
        const int t = CaptionHeight();
        r.top += (H - g.cy - t - S) / 2;
        r.bottom = r.top + t;
      }
      break;
  }
  return r;
}

Rect TScBitBtn::GetGlyphRect() const {
  Rect r = TScButton::GetCaptionRect();
  // The shift of the pressed look is taken out first and added again at the end, because some
  // layouts set a coordinate from the button's height and would lose it.
  if (PressedLook()) r = MovedRect(r, -1, -1);
  const Size g = GetGlyphSize();
  const int M = margin_, S = spacing_, H = Height();
  const TButtonLayout layout = EffectiveLayout();
  if (M >= 0) {
    switch (layout) {
      case blGlyphLeft: r.left += M; break;
      case blGlyphRight: r.left = r.right - M - g.cx; break;
      case blGlyphTop: r.top += M; break;
      case blGlyphBottom: r.top = r.bottom - M - g.cy; break;
    }
  } else {
    const int t = layout == blGlyphTop || layout == blGlyphBottom ? CaptionHeight() : 0;
    switch (layout) {
      case blGlyphLeft: break;
      case blGlyphRight: r.left = r.right - g.cx; break;
      case blGlyphTop: r.top = (H - g.cy - t - S) / 2; break;
      case blGlyphBottom: r.top += t + (H - g.cy - t - S) / 2; break;
    }
  }
  // Across the layout's direction the picture is centred, rounding up: in 23 pixels of room a
  // picture 16 high starts 4 down.
  if (layout == blGlyphLeft || layout == blGlyphRight)
    r.top += (r.bottom - r.top - g.cy + 1) / 2;
  else
    r.left += (r.right - r.left - g.cx + 1) / 2;
  r.right = r.left + g.cx;
  r.bottom = r.top + g.cy;
  if (PressedLook()) r = MovedRect(r, 1, 1);
  return r;
}

void TScBitBtn::DrawContents(Canvas& canvas) const {
  TScButton::DrawContents(canvas);
  const Rect r = GetGlyphRect();
  // The image list is drawn for custom buttons only; a button of a standard kind keeps its own
  // picture.
  if (Kind() == bkCustom && UsesImage()) {
    if (disabledIndex_ == -1)
      PaintListImage(canvas, {r.left, r.top}, *images_, imageIndex_, Enabled());
    else
      PaintListImage(canvas, {r.left, r.top}, *images_, Enabled() ? imageIndex_ : disabledIndex_, true);
    return;
  }
  if (glyph_.IsEmpty()) return;
  int cell = 0;
  // The cells are up, disabled, down and exclusive, in that order. A state counts only if the
  // strip has its cell, so a strip of two shows cell 0 while pressed.
  if (numGlyphs_ == 4 && State() == bsExclusive)
    cell = 3;
  else if (numGlyphs_ >= 3 && (State() == bsDown || PressedLook()))
    cell = 2;
  else if (numGlyphs_ >= 2 && !Enabled())
    cell = 1;
  PaintGlyphCell(canvas, {r.left, r.top}, glyph_, numGlyphs_, cell);
}

// ---- TScMenuButton ----

std::uint32_t ControlTickCount() {
  if (ScSteppedTimers* seam = ScSteppedTimers::Current()) return seam->Clock().TickCount();
  return SystemClock::Instance().TickCount();
}

Point MenuButtonPopupPoint(const Rect& buttonScreen, int menuWidth, bool rightToLeft, int workAreaRight) {
  Point p{rightToLeft ? buttonScreen.right : buttonScreen.left, buttonScreen.bottom};
  // A menu that would pass the right edge is moved so that the two right edges meet. For a button
  // from 1800 to 1910, a menu 200 wide and an edge at 1920, x becomes 1800 + 110 - 200 = 1710.
  if (p.x + menuWidth > workAreaRight) p.x += buttonScreen.Width() - menuWidth;
  return p;
}

TScMenuButton::TScMenuButton() { SetSize(110, Height()); }

VANDREL_SC_SETTER(TScMenuButton, ShowArrow, showArrow_, Invalidate)

void TScMenuButton::DropDown() {
  if (!menu_) return;
  // Runs before the menu shows, so the handler can still change its items.
  if (OnDropDown) OnDropDown(menu_);
  if (ShowMenu) ShowMenu(*this);
}

void TScMenuButton::MenuMouseDown(bool leftButton, bool plain) {
  MouseDown(leftButton);
  if (!menu_ || !leftButton || !plain) return;
  const std::uint32_t now = ControlTickCount();
  // Unsigned subtraction stays right when the counter wraps: closed at 0xFFFFFFF0 and pressed at
  // 0x10 gives 32 ms. A press 60 ms after closing is swallowed, one after 150 ms opens the menu
  // again.
  if (closedTick_ != 0 && now - closedTick_ < 100) {
    // The press that closed the menu does not open it again.
    skipNextClick_ = true;
    closedTick_ = 0;
  } else {
    DropDown();
    skipNextClick_ = true;
    // Read after DropDown returns, so it is the time of closing only because ShowMenu waits for
    // the menu to close.
    closedTick_ = ControlTickCount();
    if (closedTick_ == 0) closedTick_ = 1;  // 0 means "never closed"
  }
  MouseUp(true, true);  // the button does not stay pressed; its click is swallowed
}

bool TScMenuButton::F4() {
  DropDown();
  skipNextClick_ = true;
  return menu_ != nullptr;
}

void TScMenuButton::Click() {
  if (skipNextClick_) {
    skipNextClick_ = false;
    return;
  }
  // Without a menu, or when pressed by key, this is an ordinary click. Otherwise a click from code
  // opens the menu as a press would, and the skip flag set there stops the click that follows from
  // opening it again.
  if (!menu_ || KeyWasPressed()) {
    TScButton::Click();
    return;
  }
  MenuMouseDown(true, true);
}

Rect TScMenuButton::GetCaptionRect() const {
  Rect r = TScBitBtn::GetCaptionRect();
  if (showArrow_) (RightToLeft() ? r.left += 14 : r.right -= 14);
  return r;
}

Rect TScMenuButton::GetGlyphRect() const {
  Rect r = TScBitBtn::GetGlyphRect();
  if (!showArrow_) return r;
  const TButtonLayout layout = EffectiveLayout();
  if (layout == blGlyphRight) r = MovedRect(r, -14, 0);
  // Half of the 14 pixels kept for the arrow, so the picture stays centred in the width that is
  // left.
  if (layout == blGlyphTop || layout == blGlyphBottom) r = MovedRect(r, -7, 0);
  return r;
}

void TScMenuButton::Paint(Canvas& canvas) const {
  TScBitBtn::Paint(canvas);
  if (!showArrow_) return;
  const TColor color = Enabled() ? clWindowText : clBtnShadow;
  int x = RightToLeft() ? 8 : Width() - 12;
  int y = Height() / 2 + 2;
  if (PressedLook()) ++x, ++y;
  canvas.SetPen({color, 1, PenStyle::Solid});
  canvas.SetBrush({color, BrushStyle::Solid});
  // A small triangle pointing down. On an enabled, unpressed button of 110 x 25 its tip is at (98,
  // 14) and its upper edge runs from 95 to 101 at height 11.
  canvas.Polygon({{x, y}, {x - 3, y - 3}, {x + 3, y - 3}});
}

// ---- TScMenuButtonWidget ----

TScMenuButtonWidget::TScMenuButtonWidget(QWidget* parent, const QString& name)
    : TScButtonWidget(parent, name, std::make_unique<TScMenuButton>()) {
  resize(MenuButton().Width(), MenuButton().Height());
  MenuButton().ShowMenu = [this](TScMenuButton& button) {
    QMenu* menu = button.DropDownMenu();
    if (!menu) return;
    int widest = 0;
    const QFontMetrics metrics(menu->font());
    // The menu's width is estimated from its longest text before it is shown, because the popup
    // point needs it to keep the menu on the screen.
    for (QAction* action : menu->actions()) widest = std::max(widest, metrics.horizontalAdvance(action->text()));
    const QPoint topLeft = mapToGlobal(QPoint(0, 0));
    const Rect screenRect{topLeft.x(), topLeft.y(), topLeft.x() + width(), topLeft.y() + height()};
    QScreen* monitor =
        FindMonitorAt(QPoint(button.RightToLeft() ? screenRect.right : screenRect.left, screenRect.bottom));
    // QRect::right() is the last column inside the area, so 1 is added to get the edge that
    // MenuButtonPopupPoint compares with.
    const int right = monitor ? GetMonitorWorkArea(*monitor).right() + 1 : GetWorkAreaWidth(*this);
    const Point at = MenuButtonPopupPoint(screenRect, widest + 56, button.RightToLeft(), right);
    menu->exec(QPoint(at.x, at.y));  // returns when the menu has closed
  };
}

void TScMenuButtonWidget::mousePressEvent(QMouseEvent* event) {
  // A held modifier or a second mouse button makes the press not plain; the button then goes down
  // like an ordinary one and no menu opens.
  const bool plain = event->modifiers() == Qt::NoModifier && event->buttons() == Qt::LeftButton;
  MenuButton().MenuMouseDown(event->button() == Qt::LeftButton, plain);
}

void TScMenuButtonWidget::keyPressEvent(QKeyEvent* event) {
  // F4 without a menu returns false and goes on to the base class like other keys.
  if (event->key() == Qt::Key_F4 && MenuButton().F4()) return;
  TScButtonWidget::keyPressEvent(event);
}

}  // namespace vandrel
