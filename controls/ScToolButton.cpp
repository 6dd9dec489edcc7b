/*
 * Keeps a tool button's size, look and press state in a plain object and wraps it in a widget that
 * feeds it Qt's events. The mouse calls change state_, down_ and mouseOver_, and Paint derives the
 * face, image and caption from them. Toolbar values arrive in a settings struct that the widget
 * fills and the button holds by pointer; a UseToolbar flag decides whether its value is taken
 * over. Buttons of one group reach each other through Siblings, which the widget supplies along
 * with ShowMenu. Invalidate fits the widget to the button's size.
 */
#include "controls/ScToolButton.h"

#include <QEnterEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>

#include <algorithm>

#include "controls/ScBitBtn.h"  // ControlTickCount, AcceleratorOf
#include "controls/ScGlyphStrip.h"
#include "controls/ScPainting.h"
#include "controls/ScTextEffects.h"
#include "controls/ScToolbar.h"
#include "platform/canvas/QtCanvas.h"
#include "platform/forms/Events.h"
#include "platform/forms/HeldCommand.h"

namespace vandrel {

TScToolButton::TScToolButton() = default;

void TScToolButton::SetWidth(int value) {
  value = std::max(0, value);
  if (value == width_) return;
  width_ = value;
  // Only a real change outside loading ends the following of the toolbar; setting the present
  // width again leaves useSize_ as it was.
  if (!IsLoading()) useSize_ = false;
  Invalidate();
}

void TScToolButton::SetHeight(int value) {
  value = std::max(0, value);
  if (value == height_) return;
  height_ = value;
  if (!IsLoading()) useSize_ = false;
  Invalidate();
}

void TScToolButton::SetCaption(const std::string& value) {
  if (!StoreChanged(caption_, value)) return;
  // The text width feeds WidthForCaption, so a button that follows the toolbar's size has to be
  // measured again.
  AdoptToolbarStyles();
  Invalidate();
}

VANDREL_SC_SETTER(TScToolButton, Font, font_, Invalidate)
VANDREL_SC_SETTER(TScToolButton, Color, color_, Invalidate)
VANDREL_SC_SETTER(TScToolButton, ImageIndex, imageIndex_, Invalidate)
VANDREL_SC_SETTER(TScToolButton, HotIndex, hotIndex_, Invalidate)
VANDREL_SC_SETTER(TScToolButton, DownIndex, downIndex_, Invalidate)
VANDREL_SC_SETTER(TScToolButton, DisabledIndex, disabledIndex_, Invalidate)
VANDREL_SC_SETTER(TScToolButton, Alignment, alignment_, Invalidate)
VANDREL_SC_SETTER(TScToolButton, GradientColorStyle, gradientColorStyle_, Invalidate)
VANDREL_SC_SETTER(TScToolButton, Flat, flat_, RepaintNow)
VANDREL_SC_SETTER(TScToolButton, Transparent, transparent_, Invalidate)

void TScToolButton::SetEnabled(bool value) {
  if (!StoreChanged(enabled_, value)) return;
  // Ends a press in progress, so the release still to come does not click. Enabling again brings a
  // latched button back to bsExclusive, not to bsUp.
  if (!enabled_) dragging_ = false;
  state_ = !enabled_ ? bsDisabled : down_ && groupIndex_ != 0 ? bsExclusive : bsUp;
  Invalidate();
}

void TScToolButton::SetToolStyle(TScToolStyle value) {
  if (!StoreChanged(toolStyle_, value)) return;
  groupIndex_ = 0;
  down_ = false;
  if (state_ == bsExclusive) state_ = bsUp;
  if (!IsLoading()) {
    // SetWidth clears useSize_, but this change comes from the style and not from a size set by
    // hand, so the flag is put back. A 25 pixel button becomes 39 wide as a drop-down and returns
    // to 25 on the way back.
    const bool keep = useSize_;
    SetWidth(width_ + (value == tsDropDown ? kArrowWidth : -kArrowWidth));
    useSize_ = keep;
  }
  Invalidate();
}

void TScToolButton::SetImages(ImageList* list) {
  images_ = list;
  // The sizes go straight into the fields, not through SetWidth and SetHeight, so useSize_ stays
  // as it was. The button is never made smaller here.
  if (list) {
    // The button grows to hold the list's images.
    if (width_ < list->Width()) width_ = list->Width();
    if (height_ < list->Height()) height_ = list->Height();
  }
  Invalidate();
}

void TScToolButton::SetLayout(TButtonLayout value) {
  if (!StoreChanged(layout_, value)) return;
  if (!IsLoading()) useLayout_ = false;
  Invalidate();
}

void TScToolButton::SetShowCaption(bool value) {
  if (!StoreChanged(showCaption_, value)) return;
  useShowCaption_ = false;
  Invalidate();
}

void TScToolButton::SetVisualStyle(TScVisualStyle value) {
  if (!StoreChanged(visualStyle_, value)) return;
  useVisualStyle_ = false;
  Invalidate();
}

// Turning a UseToolbar flag on takes the toolbar's value at once.
#define VANDREL_USE_TOOLBAR_SETTER(Name, field)         \
  void TScToolButton::Set##Name(bool value) {           \
    if (!StoreChanged(field, value)) return;            \
    if (toolbar_ && !IsLoading()) AdoptToolbarStyles(); \
    Invalidate();                                       \
  }
// Turning a flag off also runs AdoptToolbarStyles, which then skips that value because its flag is
// already false, so the button keeps what it shows.
VANDREL_USE_TOOLBAR_SETTER(UseToolbarButtonLayout, useLayout_)
VANDREL_USE_TOOLBAR_SETTER(UseToolbarButtonSize, useSize_)
VANDREL_USE_TOOLBAR_SETTER(UseToolbarShowCaption, useShowCaption_)
VANDREL_USE_TOOLBAR_SETTER(UseToolbarVisualStyle, useVisualStyle_)
#undef VANDREL_USE_TOOLBAR_SETTER

void TScToolButton::SetToolbar(const ToolbarButtonSettings* toolbar) {
  // Only the pointer is kept, so the settings must outlive their use here or be cleared with
  // nullptr first. Passing the same pointer again adopts settings whose contents have changed.
  toolbar_ = toolbar;
  if (toolbar_ && !IsLoading()) AdoptToolbarStyles();
}

// The setters called here take a changed value for one set by hand and clear its flag, so each
// block sets its flag again. Caption and layout come before size because WidthForCaption reads
// both. With a toolbar width of 25, a 16 pixel image at the left and a 40 pixel caption, a
// drop-down gets max(25 + 14, 16 + 40 + 12 + 14) = 82.
void TScToolButton::AdoptToolbarStyles() {
  if (!toolbar_) return;
  const ToolbarButtonSettings& t = *toolbar_;
  if (useShowCaption_) {
    SetShowCaption(t.showCaptions);
    useShowCaption_ = true;
  }
  if (useLayout_) {
    SetLayout(t.layout);
    useLayout_ = true;
  }
  if (useSize_) {
    SetWidth(std::max(t.buttonWidth + (toolStyle_ == tsDropDown ? kArrowWidth : 0), WidthForCaption()));
    SetHeight(t.buttonHeight);
    useSize_ = true;
  }
  if (useVisualStyle_) {
    SetVisualStyle(t.visualStyle);
    SetGradientColorStyle(t.gradientColorStyle);
    useVisualStyle_ = true;
  }
}

ImageList* TScToolButton::EffectiveImages() const {
  // images_ is a QPointer and turns null when its list is destroyed; the button then falls back on
  // the toolbar's list.
  if (images_) return images_;
  return toolbar_ ? toolbar_->images : nullptr;
}

void TScToolButton::Broadcast() {
  if (!Siblings || groupIndex_ == 0) return;
  for (TScToolButton* other : Siblings())
    if (other && other != this) other->GroupButtonPressed(groupIndex_, *this);
}

void TScToolButton::SetGroupIndex(int value) {
  // Group 0 means no group, and a button in it cannot stay latched. A drop-down button is held
  // there whatever value is passed.
  groupIndex_ = toolStyle_ == tsDropDown ? 0 : value;
  if (groupIndex_ == 0 && down_) {
    down_ = false;
    state_ = bsUp;
  }
  // Tells the new group at once: if this button is down, another latched member goes up, and the
  // members take over its allowAllUp_.
  Broadcast();
  Invalidate();
}

void TScToolButton::SetAllowAllUp(bool value) {
  allowAllUp_ = value;
  Broadcast();
}

void TScToolButton::SetDown(bool value) {
  if (groupIndex_ == 0) value = false;
  // A latched button refuses to go up unless allowAllUp_ is set, so a click on it cannot leave the
  // group without a latched member. It still goes up when another member is latched, through
  // GroupButtonPressed.
  if (value == down_ || (down_ && !allowAllUp_)) return;
  down_ = value;
  state_ = down_ ? bsExclusive : bsUp;
  if (down_) Broadcast();
  Invalidate();
}

void TScToolButton::GroupButtonPressed(int groupIndex, TScToolButton& sender) {
  if (groupIndex != groupIndex_ || &sender == this) return;
  // down_ is cleared directly because SetDown would refuse while allowAllUp_ is false. The
  // sender's allowAllUp_ is copied even when neither button is down, which carries SetAllowAllUp
  // through the group.
  if (sender.down_ && down_) {
    down_ = false;
    state_ = bsUp;
    Invalidate();
  }
  allowAllUp_ = sender.allowAllUp_;
}

int TScToolButton::ImageToDraw(bool* enabled) const {
  bool on = enabled_;
  int index = -1;
  ImageList* list = EffectiveImages();
  if (list && imageIndex_ != -1) {
    // With a split button's menu open only the arrow part counts as pressed, so the body keeps its
    // normal image.
    const bool pressed = state_ == bsDown || state_ == bsExclusive || (state_ == bsDropDown && !IsSplit());
    const bool hot = mouseOver_ && enabled_ && hotIndex_ != -1;
    // A pressed image wins over the hot one. The down and disabled images are reported as enabled,
    // since they already show their state. For a disabled button with image 3, the result is 3
    // with enabled false, or 7 with enabled true if disabledIndex_ is 7.
    if (pressed && downIndex_ != -1) {
      index = downIndex_;
      on = true;
    } else if (disabledIndex_ == -1) {
      index = hot ? hotIndex_ : imageIndex_;
    } else {
      index = enabled_ ? (hot ? hotIndex_ : imageIndex_) : disabledIndex_;
      on = true;
    }
  }
  if (enabled) *enabled = on;
  return index;
}

Size TScToolButton::GetImageSize() const {
  ImageList* list = EffectiveImages();
  if (!list || imageIndex_ == -1) return {};
  return {list->Width(), list->Height()};
}

int TScToolButton::WidthForCaption() const {
  const int arrow = toolStyle_ == tsDropDown ? kArrowWidth : 0;
  // Without a caption only the arrow's width is returned, so the toolbar's button width wins the
  // max in AdoptToolbarStyles.
  if (!showCaption_ || caption_.empty()) return arrow;
  const int text = MeasureText(font_, caption_).cx;
  ImageList* images = EffectiveImages();
  const int image = images ? images->Width() : 0;
  // Image and caption add up only when they stand side by side. With the image above or below, the
  // text alone sets the width, and a wider image is not counted.
  if (layout_ == blGlyphLeft || layout_ == blGlyphRight) return image + text + 12 + arrow;
  return text + 8 + arrow;
}

Rect TScToolButton::CaptionRoom() const {
  Rect r = ShrunkRect(Rect{0, 0, width_ - (toolStyle_ == tsDropDown ? kArrowWidth : 0), height_}, 2);
  const Size g = GetImageSize();
  // No image, so the caption has the whole face. Otherwise the image's size and the same gap of 4
  // pixels that CalcLayoutRects uses are taken off on the image's side.
  if (g.cx == 0) return r;
  switch (layout_) {
    case blGlyphRight: r.right -= g.cx + 4; break;
    case blGlyphTop: r.top += g.cy + 4; break;
    case blGlyphBottom: r.bottom -= g.cy + 4; break;
    default: r.left += g.cx + 4; break;
  }
  return r;
}

void TScToolButton::CalcLayoutRects(Rect& glyph, Rect& text) const {
  Rect r{0, 0, width_ - (toolStyle_ == tsDropDown ? kArrowWidth : 0), height_};
  r = ShrunkRect(r, 2);
  const Size g = GetImageSize();
  const int gw = g.cx, gh = g.cy;
  int gx, gy, d;
  text = {};
  if (showCaption_ && !caption_.empty()) {
    const Size t = MeasureText(font_, caption_);
    const int tw = t.cx, th = t.cy;
    int tx, ty;
    // Image, gap of 4 and text are centred as one block. With the image at the left, an inner rect
    // from x 2 to 98, a 16 pixel image and a 40 pixel text, gx = 2 + (96 - 16 - 4 - 40) / 2 = 20
    // and tx = 20 + 16 + 4 = 40.
    switch (layout_) {
      case blGlyphRight:
        gx = r.right - gw - (r.Width() - gw - 4 - tw) / 2;
        gy = r.top + (r.Height() - gh) / 2;
        tx = gx - tw - 4;
        ty = r.top + (r.Height() - th) / 2;
        break;
      case blGlyphTop:
        gx = r.left + (r.Width() - gw) / 2;
        gy = r.top + (r.Height() - gh - 4 - th) / 2;
        tx = r.left + (r.Width() - tw) / 2;
        ty = gy + gh + 4;
        break;
      case blGlyphBottom:
        gx = r.left + (r.Width() - gw) / 2;
        gy = r.bottom - gh - (r.Height() - gh - 4 - th) / 2;
        tx = r.left + (r.Width() - tw) / 2;
        ty = gy - th - 4;
        break;
      default:
        gx = r.left + (r.Width() - gw - 4 - tw) / 2;
        gy = r.top + (r.Height() - gh) / 2;
        tx = gx + gw + 4;
        ty = r.top + (r.Height() - th) / 2;
        break;
    }
    text = {tx, ty, tx + tw, ty + th};
    // The leftmost drawn item sets the alignment offset.
    if (layout_ == blGlyphTop || layout_ == blGlyphBottom)
      d = (gw > 0 ? std::min(gx, tx) : tx) - 4;
    else
      d = (gw > 0 ? std::min(gx, tx) : tx) - 4;
  } else {
    // The image stands alone in the centre. text stays empty, which tells Paint to draw no
    // caption.
    gx = r.left + (r.Width() - gw) / 2;
    gy = r.top + (r.Height() - gh) / 2;
    d = gx - 4;
  }
  glyph = {gx, gy, gx + gw, gy + gh};
  // d is how far the centred block's left edge lies beyond x 4. If that edge is at 20, d is 16:
  // left alignment moves the block back to 4, and right alignment moves it the same 16 pixels the
  // other way.
  const int shift = alignment_ == taLeftJustify ? -d : alignment_ == taRightJustify ? d : 0;
  glyph = MovedRect(glyph, shift, 0);
  if (!text.IsEmpty()) text = MovedRect(text, shift, 0);
  const bool pressed = state_ == bsDown || state_ == bsExclusive || (state_ == bsDropDown && !IsSplit());
  // The contents sink by one pixel with the press, except in the gradient look, which shows the
  // press by its colours alone.
  if (pressed && visualStyle_ != vsGradient) {
    glyph = MovedRect(glyph, 1, 1);
    if (!text.IsEmpty()) text = MovedRect(text, 1, 1);
  }
}

// ---- Mouse ----

void TScToolButton::MouseDown(bool leftButton, bool plain, int x, int) {
  if (!leftButton || !enabled_) return;
  // The menu opens on the press, not on the release, and this path never sets dragging_, so the
  // release that follows does nothing. On a split button 39 wide the arrow part starts at x = 25;
  // without a click handler the whole face opens the menu. A press with a modifier key takes the
  // normal path below.
  if (toolStyle_ == tsDropDown && plain && menu_ && (x >= width_ - kArrowWidth || !IsSplit())) {
    const std::uint32_t now = ControlTickCount();
    // The unsigned difference stays right when the tick counter wraps. With the menu closed at
    // 5000, a press at 5060 is swallowed; the mark is then cleared, so the next press opens the
    // menu.
    if (closedTick_ != 0 && now - closedTick_ < 100) {
      closedTick_ = 0;  // the press that closed the menu does not open it again
      return;
    }
    // Set before DropDown, because the widget's ShowMenu returns only after the menu has closed,
    // and the button has to look open meanwhile.
    state_ = bsDropDown;
    RepaintNow();
    DropDown();
    // Read after the menu has closed. Zero stands for no recent close, so a tick of 0 is stored as
    // 1.
    closedTick_ = std::max<std::uint32_t>(1, ControlTickCount());
    state_ = down_ ? bsExclusive : bsUp;
    Invalidate();
    return;
  }
  if (!down_ || state_ == bsExclusive) {
    state_ = bsDown;
    Invalidate();
  }
  dragging_ = true;
}

void TScToolButton::MouseMove(int x, int y) {
  if (!dragging_) return;
  // Dragging off an unlatched button raises it and coming back sinks it again; a latched one looks
  // latched wherever the mouse is.
  const ButtonState next = Inside(x, y) ? (down_ ? bsExclusive : bsDown) : (down_ ? bsExclusive : bsUp);
  if (StoreChanged(state_, next)) Invalidate();
}

void TScToolButton::MouseUp(bool leftButton, int x, int y) {
  if (!leftButton || !dragging_) return;
  dragging_ = false;
  const bool inside = Inside(x, y);
  bool click = inside;
  if (groupIndex_ == 0) {
    state_ = bsUp;
    // Drops the hot look after a click until the mouse enters again.
    if (inside) mouseOver_ = false;
  } else if (inside) {
    const bool was = down_;
    SetDown(!down_);
    // A latched button that may not go up keeps down_, and then there is no click either.
    click = down_ != was;
    // SetDown may return early without touching state_, which would leave the button in bsDown.
    state_ = down_ ? bsExclusive : bsUp;
  } else {
    state_ = down_ ? bsExclusive : bsUp;
  }
  Invalidate();
  // Comes last, so the handler finds the button with its new state and the drag ended.
  if (click) Click();
}

void TScToolButton::MouseEnter() {
  mouseOver_ = true;
  if (HotLook()) RepaintNow();
}

void TScToolButton::MouseLeave() {
  mouseOver_ = false;
  if (HotLook()) RepaintNow();
}

void TScToolButton::Click() {
  // Not split means there is no OnClick to run, so the menu is the button's only action.
  if (toolStyle_ == tsDropDown && !IsSplit()) {
    DropDown();
    return;
  }
  Fire(OnClick, Sender);
}

void TScToolButton::DropDown() {
  if (!menu_) return;
  // Runs before the menu shows, so the handler can still fill it. ShowMenu asks the button for its
  // menu again and so also picks up one that the handler has put in its place.
  if (OnDropDown) OnDropDown(menu_);
  if (ShowMenu) ShowMenu(*this);
}

// ---- Painting ----

void TScToolButton::DrawFace(Canvas& canvas, Rect& r) const {
  // r comes back as the area inside the border, so the fill and pattern in Paint leave the frame
  // visible. With a hot look nothing is drawn while the button is idle, and r stays the whole
  // button.
  const bool active = state_ == bsDown || state_ == bsExclusive || state_ == bsDropDown || (mouseOver_ && enabled_);
  if (!HotLook()) {
    r = PaintBorder(canvas, r, state_ == bsDown || state_ == bsExclusive ? fsLowered : fsButtonUp);
    return;
  }
  if (!active) return;
  if (visualStyle_ == vsGradient) {
    HotTrackColors c = GetHotTrackColors(gradientColorStyle_);
    if (gradientColorStyle_ == gcsCustom) c = {SelectionFrameColor, SelectionColorStart, SelectionColorStop};
    r = PaintSolidBorder(canvas, r, c.frame);
    TColor top = c.start, bottom = c.stop;
    // A press turns the gradient round. A latched button under the mouse looks the same as a
    // pressed one; away from the mouse it starts from a darkened stop colour, which sets it apart
    // from both.
    if (state_ == bsDown || state_ == bsDropDown) {
      top = c.stop;
      bottom = c.start;
    } else if (state_ == bsExclusive) {
      if (mouseOver_ && down_) {
        top = c.stop;
        bottom = c.start;
      } else if (!mouseOver_) {
        top = DarkenColor(c.stop, 40);
        bottom = c.start;
      }
    }
    PaintGradient(canvas, r, gdHorizontalEnd, top, bottom);
    return;
  }
  r = PaintBorder(canvas, r, state_ == bsDown || state_ == bsExclusive ? fsStatus : fsPopup);
}

void TScToolButton::DrawDropDownArrow(Canvas& canvas) const {
  const int x = width_ - kArrowWidth;
  if (state_ == bsDropDown) {
    // A split button sinks only its arrow part while the menu is open; otherwise the whole button
    // sinks.
    const Rect part = IsSplit() ? Rect{x, 0, width_, height_} : Rect{0, 0, width_, height_};
    PaintBorder(canvas, part, fsStatus);
  } else if (enabled_ && (mouseOver_ || !HotLook()) && IsSplit()) {
    const int sep = x + (state_ == bsDown && visualStyle_ != vsGradient ? 1 : 0);
    if (visualStyle_ == vsGradient) {
      canvas.SetPen({GetHotTrackColors(gradientColorStyle_).frame, 1, PenStyle::Solid});
      canvas.MoveTo(sep - 1, 0);
      canvas.LineTo(sep - 1, height_);
    } else if (state_ != bsDown) {
      canvas.SetPen({clBtnHighlight, 1, PenStyle::Solid});
      canvas.MoveTo(sep, 0);
      canvas.LineTo(sep, height_);
      canvas.SetPen({clBtnShadow, 1, PenStyle::Solid});
      canvas.MoveTo(sep - 1, 0);
      canvas.LineTo(sep - 1, height_);
    }
  }
  const TColor color = enabled_ ? clWindowText : clBtnShadow;
  // At 39 by 25 the tip is at (31, 14) and the upper corners are at (29, 12) and (33, 12), a small
  // triangle pointing down. It shifts by one pixel along with the pressed image and caption.
  int ax = width_ - 8, ay = height_ / 2 + 2;
  if ((state_ == bsDown || state_ == bsDropDown) && visualStyle_ != vsGradient) ++ax, ++ay;
  canvas.SetPen({color, 1, PenStyle::Solid});
  canvas.SetBrush({color, BrushStyle::Solid});
  canvas.Polygon({{ax, ay}, {ax - 2, ay - 2}, {ax + 2, ay - 2}});
}

void TScToolButton::Paint(Canvas& canvas) const {
  Rect r{0, 0, width_, height_};
  // The order matters: the face sets r, the background and the latch pattern fill it, and arrow,
  // image and caption go on top.
  DrawFace(canvas, r);
  if (!transparent_) {
    canvas.SetBrush({color_, BrushStyle::Solid});
    canvas.FillRect(r);
  }
  if (visualStyle_ != vsGradient && state_ == bsExclusive && !(flat_ && mouseOver_)) {
    // A chequered 8 by 8 tile marks the latched state: pixels with an even x + y get the lighter
    // dot, half of the 64. A flat button under the mouse goes without it.
    Bitmap pattern(8, 8, ColorToRGB(transparent_ ? clBtnFace : color_));
    const TColor dot = transparent_ ? clBtnHighlight : LightenColor(color_, 20);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        if ((x + y) % 2 == 0) pattern.SetPixel(x, y, ColorToRGB(dot));
    TileBitmap(canvas, pattern, r);
  }
  if (toolStyle_ == tsDropDown) DrawDropDownArrow(canvas);
  Rect glyph, text;
  CalcLayoutRects(glyph, text);
  bool on = true;
  const int index = ImageToDraw(&on);
  // An index other than -1 comes only from an existing list, so EffectiveImages() is not null
  // here.
  if (index != -1) PaintListImage(canvas, {glyph.left, glyph.top}, *EffectiveImages(), index, on);
  if (showCaption_ && !text.IsEmpty()) {
    Font font = font_;
    font.color = !enabled_                                        ? clBtnShadow
                 : state_ == bsDown && visualStyle_ != vsGradient ? syscolor::Value(syscolor::kHighlightText)
                                                                  : font_.color;
    canvas.SetFont(font);
    canvas.SetBkMode(BkMode::Transparent);
    Rect t = text;
    canvas.DrawText(caption_, t, drawtext::kCenter | drawtext::kVCenter | drawtext::kWordBreak | drawtext::kExpandTabs);
  }
}

// ---- TScToolButtonWidget ----

TScToolButtonWidget::TScToolButtonWidget(QWidget* parent, const QString& name) : QWidget(parent) {
  setObjectName(name);
  button_.Sender = this;
  button_.SetHost(this);
  // The parent's children are searched at each call, so buttons added, removed or moved later need
  // no registration. Only direct children of the same parent can form a group.
  button_.Siblings = [this] {
    std::vector<TScToolButton*> out;
    if (!parentWidget()) return out;
    for (QObject* child : parentWidget()->children())
      if (auto* peer = dynamic_cast<TScToolButtonWidget*>(child); peer && peer != this) out.push_back(&peer->button_);
    return out;
  };
  button_.ShowMenu = [this](TScToolButton& b) {
    // exec blocks until the menu closes, which MouseDown relies on when it notes the closing time.
    // The menu hangs from the button's lower left corner.
    if (QMenu* menu = b.DropDownMenu()) menu->exec(mapToGlobal(QPoint(0, height())));
  };
  resize(button_.Width(), button_.Height());
  AdoptToolbarStyles();
}

TScToolButtonWidget::~TScToolButtonWidget() {
  // settings_ is declared after button_ and so is destroyed before it; the button must let go of
  // that pointer, and of this widget as its host, while both still exist.
  button_.SetToolbar(nullptr);
  button_.SetHost(nullptr);
}

void TScToolButtonWidget::AdoptToolbarStyles() {
  auto* toolbar = dynamic_cast<TScToolbarWidget*>(parentWidget());
  // Off a toolbar the button keeps the values it adopted last but loses the toolbar's images.
  if (!toolbar) {
    button_.SetToolbar(nullptr);
    return;
  }
  const TScToolbar& t = toolbar->Toolbar();
  // settings_ is a copy, so a later change on the toolbar reaches the button only when this method
  // runs again.
  settings_.images = toolbar->Images();
  settings_.buttonWidth = t.ButtonWidth();
  settings_.buttonHeight = t.ButtonHeight();
  settings_.showCaptions = t.ShowButtonCaptions();
  settings_.layout = t.ButtonLayout();
  settings_.visualStyle = t.VisualStyle();
  settings_.gradientColorStyle = t.GradientColorStyle();
  button_.SetToolbar(&settings_);
}

void TScToolButtonWidget::Invalidate() {
  // Resizes only on a difference: once the sizes agree, resizeEvent leaves the button alone and
  // the two do not call each other in circles.
  if (width() != button_.Width() || height() != button_.Height()) resize(button_.Width(), button_.Height());
  update();
}

AutomationResult TScToolButtonWidget::Click() {
  if (!ShownEnabled(*this)) return AutomationResult::Error("click: " + objectName() + " is not enabled");
  // The point (1, 1) lies on the body, so a split button clicks and does not open its menu. A
  // drop-down without a click handler opens its menu in MouseDown, and the call returns only after
  // it has closed.
  button_.MouseDown(true, true, 1, 1);
  button_.MouseUp(true, 1, 1);
  return AutomationResult::Ok();
}

std::optional<AutomationCaption> TScToolButtonWidget::Caption() {
  if (!button_.ShowCaption() || button_.Caption().empty()) return std::nullopt;
  const Rect room = button_.CaptionRoom();
  AutomationCaption caption;
  caption.text = QString::fromStdString(button_.Caption());
  caption.font = QtFontFor(button_.GetFont());
  // The room turns negative when the image is larger than the face, so width and height are held
  // at 0 or more.
  caption.area = QRect(room.left, room.top, std::max(0, room.Width()), std::max(0, room.Height()));
  caption.alignment = Qt::AlignCenter;
  caption.mnemonics = true;
  return caption;
}

AutomationResult TScToolButtonWidget::Get(const QString& property) {
  // An empty property name means the caption. Names are compared without regard to case, and
  // unknown ones go to the base class.
  if (property.isEmpty() || property.compare("caption", Qt::CaseInsensitive) == 0)
    return AutomationResult::Ok(QString::fromStdString(button_.Caption()));
  if (property.compare("down", Qt::CaseInsensitive) == 0) return AutomationResult::Ok(button_.Down() ? "1" : "0");
  return AutomationTarget::Get(property);
}

bool TScToolButtonWidget::DialogKey(const QKeyEvent& event) {
  if (event.modifiers() & Qt::ControlModifier) return false;
  const QString text = event.text();
  // Keys that yield no text, or more than one character, cannot match an accelerator.
  if (text.size() != 1 || !ShownEnabled(*this) || !isVisible()) return false;
  const char32_t accel = AcceleratorOf(button_.Caption());
  if (accel == 0 || static_cast<char32_t>(text.at(0).toLower().unicode()) != accel) return false;
  button_.Click();  // a drop-down button without a click handler drops its menu
  return true;
}

void TScToolButtonWidget::paintEvent(QPaintEvent*) {
  QtCanvas canvas(this);
  button_.Paint(canvas);
}

void TScToolButtonWidget::resizeEvent(QResizeEvent*) {
  // The widget's size is the button's (a layout may move and size it).
  if (width() != button_.Width() || height() != button_.Height()) {
    const bool keep = button_.UseToolbarButtonSize();
    button_.SetWidth(width());
    button_.SetHeight(height());
    button_.SetUseToolbarButtonSize(keep);
  }
}

void TScToolButtonWidget::enterEvent(QEnterEvent*) { button_.MouseEnter(); }
void TScToolButtonWidget::leaveEvent(QEvent*) { button_.MouseLeave(); }

void TScToolButtonWidget::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  // buttons() holds all buttons now down, so a left press while the right one is held is not plain
  // and does not open the menu at once.
  const bool plain = event->modifiers() == Qt::NoModifier && event->buttons() == Qt::LeftButton;
  button_.MouseDown(event->button() == Qt::LeftButton, plain, p.x(), p.y());
}

void TScToolButtonWidget::mouseMoveEvent(QMouseEvent* event) {
  // Qt keeps sending moves to the pressed widget while the button is held, also from outside it,
  // so MouseMove gets coordinates beyond the edges and can raise the button.
  const QPoint p = event->position().toPoint();
  button_.MouseMove(p.x(), p.y());
}

void TScToolButtonWidget::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  button_.MouseUp(event->button() == Qt::LeftButton, p.x(), p.y());
}

void TScToolButtonWidget::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) button_.SetEnabled(ShownEnabled(*this));
  // A new parent may be another toolbar or none, so the settings are read again or dropped.
  if (event->type() == QEvent::ParentChange) AdoptToolbarStyles();
  QWidget::changeEvent(event);
}

}  // namespace vandrel
