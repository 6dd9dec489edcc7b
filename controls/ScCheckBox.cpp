/*
 * Holds the state, the drawing and the Qt widget of buttons that show a small glyph beside a
 * caption. The state classes reach the widget through two callbacks that its constructor installs:
 * AdjustBounds reports a new size through OnResize, and a radio button finds its group through
 * Siblings. Events travel the other way, from the widget's handlers to the state, and a toggle
 * ends in SetChecked or SetState, which repaint before they fire OnClick. DrawGlyphImage tries the
 * image list first, then the custom strip, the hot-track glyph and the classic look.
 */
#include "controls/ScCheckBox.h"

#include <QFocusEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

#include "controls/ScColors.h"
#include "controls/ScGlyphStrip.h"
#include "platform/canvas/QtCanvas.h"
#include "platform/forms/Events.h"

namespace vandrel {

// ---- TScCustomGlyphButton ----

TScCustomGlyphButton::TScCustomGlyphButton() {
  // A check box or radio button shows on the colour of what it sits on;
  // clWindow is its own colour once it stops following its parent.
  SetColor(clWindow);
  SetFollowsParentColor(true);
  SetHighlightColor(clHighlight);
  colors_.markColor = clHighlight;
}

VANDREL_SC_SETTER(TScCustomGlyphButton, ReadOnlyColor, colors_.readOnlyColor, Invalidate)
VANDREL_SC_SETTER(TScCustomGlyphButton, ReadOnlyColorOnFocus, colors_.readOnlyColorOnFocus, Invalidate)
VANDREL_SC_SETTER(TScCustomGlyphButton, FillColor, colors_.fillColor, Invalidate)
VANDREL_SC_SETTER(TScCustomGlyphButton, FocusColor, colors_.focusColor, Invalidate)
VANDREL_SC_SETTER(TScCustomGlyphButton, DisabledColor, colors_.disabledColor, Invalidate)
VANDREL_SC_SETTER(TScCustomGlyphButton, FrameColor, colors_.frameColor, Invalidate)
VANDREL_SC_SETTER(TScCustomGlyphButton, HotTrackStyle, hotTrackStyle_, Invalidate)
VANDREL_SC_SETTER(TScCustomGlyphButton, TransparentColor, transparentColor_, Invalidate)
VANDREL_SC_SETTER(TScCustomGlyphButton, WinMaskColor, winMaskColor_, Invalidate)

void TScCustomGlyphButton::SetAlignment(TAlignment value) {
  if (value == taCenter) value = taRightJustify;  // a glyph sits on one side
  if (StoreChanged(alignment_, value)) Invalidate();
}

void TScCustomGlyphButton::SetAutoSize(bool value) {
  autoSize_ = value;
  AdjustBounds();
}

void TScCustomGlyphButton::SetWordWrap(bool value) {
  wordWrap_ = value;
  AdjustBounds();
  // AdjustBounds may find auto-sizing off or the size unchanged, and the caption must still be
  // drawn with the new wrapping.
  Invalidate();
}

void TScCustomGlyphButton::SetReadOnly(bool value) {
  if (StoreChanged(readOnly_, value)) RepaintNow();
}

void TScCustomGlyphButton::SetCustomGlyphs(const Bitmap& strip) {
  customGlyphs_ = strip;
  GlyphsChanged();
}

void TScCustomGlyphButton::SetCustomGlyphImages(ImageList* list) {
  glyphImages_ = list;
  GlyphsChanged();
}

void TScCustomGlyphButton::GlyphsChanged() {
  // A list without images or with an empty cell size counts as absent. Either source turns custom
  // glyphs on, and a change of source overrides what SetUseCustomGlyphs set before.
  const bool listUsable =
      glyphImages_ && glyphImages_->Width() > 0 && glyphImages_->Height() > 0 && glyphImages_->Count() > 0;
  SetUseCustomGlyphs(listUsable || !customGlyphs_.IsEmpty());
}

bool TScCustomGlyphButton::DrawListCell(Canvas& canvas, const Rect& rect, int index) const {
  if (!useCustomGlyphs_ || !glyphImages_ || glyphImages_->Count() == 0) return false;
  PaintListImage(canvas, {rect.left, rect.top}, *glyphImages_, index, true);
  return true;
}

void TScCustomGlyphButton::SetUseCustomGlyphs(bool value) {
  // The list's cell size wins over the strip's, which is the strip's width shared among its cells:
  // 117 pixels over the 9 cells of a check box give 13. The size is settled before AdjustBounds,
  // which measures with it.
  useCustomGlyphs_ = value;
  if (value && glyphImages_ && glyphImages_->Count() > 0)
    glyphSize_ = {glyphImages_->Width(), glyphImages_->Height()};
  else if (value && !customGlyphs_.IsEmpty())
    glyphSize_ = {customGlyphs_.Width() / GlyphCells(), customGlyphs_.Height()};
  else
    glyphSize_ = {13, 13};
  if (!IsLoading()) AdjustBounds();
  Invalidate();
}

void TScCustomGlyphButton::SetCheckedFromAction(bool value) {
  suppressClick_ = true;
  // The destructor lowers the flag on each way out, an exception from SetChecked included; left
  // up, it would silence later clicks.
  struct Clear {
    bool& flag;
    ~Clear() { flag = false; }
  } clear{suppressClick_};
  SetChecked(value);
}

// With taRightJustify the glyph is on the left when reading left to right (false == true) and on
// the right when reading right to left (true == true); taLeftJustify gives the reverse.
bool TScCustomGlyphButton::GlyphOnRight() const { return RightToLeft() == (alignment_ == taRightJustify); }

Rect TScCustomGlyphButton::GetButtonRect() const {
  const int x = GlyphOnRight() ? Width() - glyphSize_.cx : 0;
  // For a 13-pixel glyph in a height of 30, the glyph starts at 2 for the top, 8 for the centre
  // and 15 for the bottom.
  int y = 2;
  if (AlignmentVertical() == avCenter) y = (Height() - glyphSize_.cy) / 2;
  if (AlignmentVertical() == avBottom) y = Height() - glyphSize_.cy - 2;
  return {x, y, x + glyphSize_.cx, y + glyphSize_.cy};
}

// Measures the caption in the room beside the glyph and fits the control to both. A caption of 50
// x 15 with a 13-pixel glyph gives 69 x 17, and a width of 69 leaves the same 50 pixels on the
// next run (69 - 2 - 17), so a wrapped caption keeps its line breaks.
void TScCustomGlyphButton::AdjustBounds() {
  if (IsLoading() || !autoSize_) return;
  Rect r{1, 1, Width() - 1, Height() - 1};
  r.right -= glyphSize_.cx + 4;
  r.right = std::max(r.right, r.left + 2);
  QImage image(1, 1, QImage::Format_RGB32);
  QtCanvas canvas(&image);
  canvas.SetFont(GetFont());
  canvas.DrawText(Caption(), r, drawtext::kCalcRect | drawtext::kExpandTabs | (wordWrap_ ? drawtext::kWordBreak : 0));
  const int height = std::max(glyphSize_.cy + 2, r.Height() + 2);
  const int width = r.Width() + glyphSize_.cx + 6;
  // Stopping here keeps an unchanged size from reaching OnResize and setting the widget's geometry
  // again.
  if (width == Width() && height == Height()) return;
  SetSize(width, height);
  // With the glyph on the right the right edge is held, so the glyph keeps its place while the
  // caption's side moves.
  if (OnResize) OnResize(width, height, GlyphOnRight());
}

void TScCustomGlyphButton::Loaded() {
  TScCustomButton::Loaded();
  // A box taller than one line of its font wraps its caption.
  if (GetFontLineHeight(GetFont()) < Height()) wordWrap_ = true;
  // AdjustBounds skips its work while loading, so the size is made up here. It comes after
  // wordWrap_ is settled, as wrapping alters the measured size.
  AdjustBounds();
}

void TScCustomGlyphButton::GlyphMouseDown(bool leftButton) {
  // Set before MouseDown, as the focus may arrive during it; FocusArrived then does not check a
  // radio button on the mere press.
  mousePressing_ = true;
  MouseDown(leftButton);
}

void TScCustomGlyphButton::MouseUp(bool leftButton, bool inside) {
  TScCustomButton::MouseUp(leftButton, inside);
  mousePressing_ = false;
}

int TScCustomGlyphButton::DrawState() const {
  // Disabled outranks pressed, and pressed outranks hovered.
  if (!Enabled()) return 3;
  if (PressedLook()) return 1;
  if (MouseOver()) return 2;
  return 0;
}

GlyphColors TScCustomGlyphButton::HotColors() const {
  GlyphColors c = colors_;
  c.focused = Focused();
  c.hotTrackStyle = hotTrackStyle_;
  c.markColor = HighlightColor();
  c.readOnly = readOnly_;
  if (HotTrackColorType() == htctActual) {
    c.hotStopColor = HotTrackColor();
    c.hotStartColor = MixColors(clWhite, HotTrackColor(), 190);
  } else {
    const TColor complement = GetComplementaryColor(HotTrackColor(), 180);
    c.hotStopColor = DarkenColor(complement, 30);
    c.hotStartColor = complement;
  }
  return c;
}

void TScCustomGlyphButton::Paint(Canvas& canvas) const {
  const Rect client{0, 0, Width(), Height()};
  if (!Transparent()) {
    canvas.SetBrush({GetColor(), BrushStyle::Solid});
    canvas.FillRect(client);
  }
  DrawGlyphImage(canvas, GetButtonRect());
  // The room for the words. The widget's Caption() repeats this sum for automation, so both must
  // change together. A width of 69 with a 13-pixel glyph on the left gives 18 to 68.
  Rect r{1, 1, Width() - 1, Height() - 1};
  if (GlyphOnRight())
    r.right -= glyphSize_.cx;
  else
    r.left += glyphSize_.cx + 4;
  unsigned flags = drawtext::kExpandTabs | (wordWrap_ ? drawtext::kWordBreak : 0u);
  if (RightToLeft()) flags |= drawtext::kRight;
  canvas.SetBrush({GetColor(), BrushStyle::Solid});
  DrawCaption(canvas, r, flags);
  if (ShowFocusCues() && Focused() && !Caption().empty())
    PaintDottedFrame(canvas, {r.left - 1, r.top - 1, r.right + 1, r.bottom + 1});
}

namespace {

// A cell of a custom strip, its transparent and window-mask colours applied.
void DrawStripCell(Canvas& canvas, const Rect& rect, const TScCustomGlyphButton& b, int cell) {
  const Bitmap& strip = b.CustomGlyphs();
  // Cells lie side by side: in a strip 117 wide with 9 cells, cell 4 covers columns 52 to 64.
  const int w = strip.Width() / b.GlyphCells();
  Bitmap out(w, strip.Height());
  for (int y = 0; y < strip.Height(); ++y) {
    for (int x = 0; x < w; ++x) {
      Color c = strip.Pixel(cell * w + x, y);
      // Mask pixels take the window colour. Pixels of the transparent colour take the control's
      // own colour when it is opaque; otherwise they stay, and DrawTransparent leaves them out.
      if (c == ColorToRGB(b.WinMaskColor())) c = ColorToRGB(clWindow);
      if (c == ColorToRGB(b.TransparentColor()) && !b.Transparent()) c = ColorToRGB(b.GetColor());
      out.SetPixel(x, y, c);
    }
  }
  canvas.DrawTransparent({rect.left, rect.top, rect.left + w, rect.top + strip.Height()}, out,
                         {0, 0, w, strip.Height()}, ColorToRGB(b.TransparentColor()));
}

// The classic sunken box: a two-pixel lowered frame around the window colour.
Rect ClassicBox(Canvas& canvas, const Rect& rect, bool pushedOrInactive) {
  const Rect inner = PaintCtl3DBorder(canvas, rect, true);
  canvas.SetBrush({pushedOrInactive ? clBtnFace : clWindow, BrushStyle::Solid});
  canvas.FillRect(inner);
  return inner;
}

}  // namespace

// ---- TScRadioButton ----

TScRadioButton::TScRadioButton() = default;

// Unchecking ends early, without OnClick and without touching the siblings, so the loop that
// clears the others cannot recurse. The siblings are cleared before OnClick fires, so a handler
// sees the group's new selection.
void TScRadioButton::SetChecked(bool value) {
  if (!StoreChanged(checked_, value)) return;
  tabStop_ = value;
  RepaintNow();
  if (!value) return;
  if (Siblings)
    for (TScRadioButton* other : Siblings())
      if (other && other != this) other->SetChecked(false);
  if (!suppressClick_) Fire(OnClick, Sender);
}

void TScRadioButton::SetReadOnly(bool value) {
  if (value == ReadOnly()) return;
  TScCustomGlyphButton::SetReadOnly(value);
  // The qualified call goes to the base class's version; the virtual one would make each sibling
  // spread the value again. An unchanged value returns above and reaches no sibling.
  if (Siblings)
    for (TScRadioButton* other : Siblings())
      if (other && other != this) other->TScCustomGlyphButton::SetReadOnly(value);
}

void TScRadioButton::ToggleState() {
  if (!checked_ && !ReadOnly()) SetChecked(true);
}

void TScRadioButton::FocusArrived(bool byMouse) {
  FocusIn();
  // MousePressing catches focus that a press brings under another reason than the mouse's. A
  // read-only button takes the focus without being checked.
  if (!byMouse && !MousePressing() && !ReadOnly()) SetChecked(true);
}

bool TScRadioButton::DialogKeyDown() {
  if (!Enabled()) return false;
  if (!suppressClick_) Fire(OnClick, Sender);
  return true;
}

void TScRadioButton::DrawGlyphImage(Canvas& canvas, const Rect& rect) const {
  {
    const bool hot = MouseOver() && HotTrack() && ListCount() > 6;
    // Cells pair unchecked and checked: 0 and 1 at rest, 2 and 3 pressed, 4 and 5 disabled, 6 and
    // 7 hot. Pressed is tested before hot, and disabled overrides both.
    int index = checked_ ? (PressedLook() ? 3 : hot ? 7 : 1) : (PressedLook() ? 2 : hot ? 6 : 0);
    if (!Enabled()) index = checked_ ? 5 : 4;
    if (DrawListCell(canvas, rect, index)) return;
  }
  if (UseCustomGlyphs() && !CustomGlyphs().IsEmpty()) {
    int cell = checked_ ? (PressedLook() ? 3 : 1) : (PressedLook() ? 2 : 0);
    if (!Enabled()) cell = checked_ ? 5 : 4;
    DrawStripCell(canvas, rect, *this, cell);
    return;
  }
  if (HotTrack()) {
    PaintRadioButtonGlyph(canvas, rect, checked_, DrawState(), HotColors(), GetColor(), Transparent(),
                          TransparentColor());
    return;
  }
  // The classic round button: a shadowed ring around the window colour, a dot when checked.
  const bool inactive = !Enabled();
  canvas.SetPen({clBtnShadow, 1, PenStyle::Solid});
  canvas.SetBrush({PressedLook() || inactive ? clBtnFace : clWindow, BrushStyle::Solid});
  canvas.Ellipse({rect.left, rect.top, rect.left + 12, rect.top + 12});
  if (checked_) {
    const TColor dot = inactive ? clBtnShadow : clBlack;
    canvas.SetPen({dot, 1, PenStyle::Solid});
    canvas.SetBrush({dot, BrushStyle::Solid});
    canvas.Ellipse({rect.left + 4, rect.top + 4, rect.left + 8, rect.top + 8});
  }
}

// ---- TScCustomCheckBox ----

TScCustomCheckBox::TScCustomCheckBox() = default;

void TScCustomCheckBox::SetState(TCheckBoxState value) {
  if (!StoreChanged(state_, value)) return;
  RepaintNow();
  if (!suppressClick_) Fire(OnClick, Sender);
}

void TScCustomCheckBox::ToggleState() {
  if (ReadOnly()) return;
  switch (state_) {
    // With allowGrayed_ the cycle is unchecked, grayed, checked, unchecked. A grayed box moves on
    // to checked even when allowGrayed_ is off.
    case cbUnchecked: SetState(allowGrayed_ ? cbGrayed : cbChecked); break;
    case cbChecked: SetState(cbUnchecked); break;
    case cbGrayed: SetState(cbChecked); break;
  }
}

void TScCustomCheckBox::PointerLeft() {
  // spacePending_ is left as it is, so a space bar still held toggles the box on release even
  // though the pressed look is gone.
  if (!Dragging()) SetPressedLook(false);
}

bool TScCustomCheckBox::SpaceDown() {
  if (ReadOnly()) return false;
  spacePending_ = true;
  SetPressedLook(true);
  return true;
}

bool TScCustomCheckBox::EscapeDown() {
  if (ReadOnly() || !spacePending_) return false;
  spacePending_ = false;
  SetPressedLook(false);
  return true;
}

bool TScCustomCheckBox::SpaceUp() {
  if (ReadOnly()) return false;
  SetPressedLook(false);
  // After Escape the release toggles nothing, yet it still counts as handled.
  if (spacePending_) ToggleState();
  return true;
}

void TScCustomCheckBox::DrawGlyphImage(Canvas& canvas, const Rect& rect) const {
  {
    const bool hot = MouseOver() && HotTrack() && ListCount() > 9;
    const int s = static_cast<int>(state_);
    // Each look takes a block of three cells, one per state: normal from 0, pressed from 3,
    // disabled from 6, hot from 9. A checked box (1) is cell 4 when pressed and cell 7 when
    // disabled.
    int index = PressedLook() ? 3 + s : hot ? 9 + s : s;
    if (!Enabled()) index = 6 + s;
    if (DrawListCell(canvas, rect, index)) return;
  }
  if (UseCustomGlyphs() && !CustomGlyphs().IsEmpty()) {
    int cell = static_cast<int>(state_) + (PressedLook() ? 3 : 0);
    if (!Enabled()) cell = 6 + static_cast<int>(state_);
    DrawStripCell(canvas, rect, *this, cell);
    return;
  }
  if (HotTrack()) {
    PaintCheckBoxGlyph(canvas, rect, state_, DrawState(), HotColors());
    return;
  }
  const bool inactive = !Enabled();
  // A grayed box borrows the face-coloured ground of a pressed or disabled one, and its mark takes
  // the shadow colour, which tells it from checked.
  const Rect inner = ClassicBox(canvas, rect, PressedLook() || inactive || state_ == cbGrayed);
  if (state_ == cbUnchecked) return;
  const TColor mark = inactive || state_ == cbGrayed ? clBtnShadow : clBlack;
  static constexpr int kMark[][2] = {{1, 3}, {1, 4}, {1, 5}, {2, 4}, {2, 5}, {2, 6}, {3, 5},
                                     {3, 6}, {3, 7}, {4, 4}, {4, 5}, {4, 6}, {5, 3}, {5, 4},
                                     {5, 5}, {6, 2}, {6, 3}, {6, 4}, {7, 1}, {7, 2}, {7, 3}};
  // The offsets reach 7, so the mark needs eight pixels each way; a 13-pixel glyph less its frame
  // leaves nine.
  for (const auto& p : kMark) canvas.SetPixel(inner.left + p[0], inner.top + p[1], mark);
}

// ---- TScGlyphButtonWidget ----

TScGlyphButtonWidget::TScGlyphButtonWidget(QWidget* parent, const QString& name,
                                           std::unique_ptr<TScCustomGlyphButton> button)
    : TScButtonWidget(parent, name, std::move(button)) {
  resize(GlyphButton().Width(), GlyphButton().Height());
  GlyphButton().OnResize = [this](int w, int h, bool keepRight) {
    // Taken before the geometry changes: a widget at x 100 and 69 wide ends at 169, so growing to
    // 80 with the right edge kept moves it to x 89.
    const int right = x() + width();
    setGeometry(keepRight ? right - w : x(), y(), w, h);
  };
  if (auto* radio = dynamic_cast<TScRadioButton*>(&GlyphButton())) {
    setFocusPolicy(Qt::StrongFocus);
    radio->Siblings = [this] {
      std::vector<TScRadioButton*> out;
      if (!parentWidget()) return out;
      // The search runs on each call, so buttons added or removed later are counted. Direct
      // children of one parent form a group; two groups need two parents.
      for (QObject* child : parentWidget()->children())
        if (auto* peer = dynamic_cast<TScGlyphButtonWidget*>(child); peer && peer != this)
          if (auto* r = dynamic_cast<TScRadioButton*>(&peer->GlyphButton())) out.push_back(r);
      return out;
    };
  }
}

std::optional<AutomationCaption> TScGlyphButtonWidget::Caption() {
  const TScCustomGlyphButton& button = GlyphButton();
  if (button.Caption().empty()) return std::nullopt;
  // The room Paint gives the words: beside the glyph, inside a pixel's edge.
  Rect room{1, 1, width() - 1, height() - 1};
  if (button.GlyphOnRight())
    room.right -= button.GlyphSize().cx;
  else
    room.left += button.GlyphSize().cx + 4;
  AutomationCaption caption;
  caption.text = QString::fromStdString(button.Caption());
  caption.font = QtFontFor(button.GetFont());
  caption.area = QRect(room.left, room.top, std::max(0, room.Width()), std::max(0, room.Height()));
  caption.alignment = (button.RightToLeft() ? Qt::AlignRight : Qt::AlignLeft) |
                      (button.AlignmentVertical() == avTop      ? Qt::AlignTop
                       : button.AlignmentVertical() == avBottom ? Qt::AlignBottom
                                                                : Qt::AlignVCenter);
  // Shown or not, an accelerator's '&' is never drawn.
  caption.mnemonics = true;
  if (button.WordWrap()) caption.wrapWidth = caption.area.width();
  return caption;
}

AutomationResult TScGlyphButtonWidget::Get(const QString& property) {
  // A grayed check box answers 0, as GetChecked is true for cbChecked alone.
  if (property.compare("checked", Qt::CaseInsensitive) == 0)
    return AutomationResult::Ok(GlyphButton().GetChecked() ? "1" : "0");
  return TScButtonWidget::Get(property);
}

AutomationResult TScGlyphButtonWidget::SetValue(const QString& value) {
  if (value != "0" && value != "1") return AutomationResult::Error("set: " + objectName() + " takes 0 or 1");
  // A check box that changes here fires OnClick as for a click. A checked radio button set to 0
  // goes out silently and leaves its siblings as they are.
  GlyphButton().SetChecked(value == "1");
  return AutomationResult::Ok();
}

void TScGlyphButtonWidget::mousePressEvent(QMouseEvent* event) {
  GlyphButton().GlyphMouseDown(event->button() == Qt::LeftButton);
}

void TScGlyphButtonWidget::keyPressEvent(QKeyEvent* event) {
  auto* box = dynamic_cast<TScCustomCheckBox*>(&GlyphButton());
  // A held space bar repeats its press; handling the repeats would arm the box again after Escape.
  if (!event->isAutoRepeat() && box) {
    if (event->key() == Qt::Key_Space && box->SpaceDown()) return;
    if (event->key() == Qt::Key_Escape && box->EscapeDown()) return;
  }
  if (GlyphButton().TabOnEnter() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    focusNextChild();
    return;
  }
  if (auto* radio = dynamic_cast<TScRadioButton*>(&GlyphButton());
      radio && event->key() == Qt::Key_Down && event->modifiers() == Qt::NoModifier && radio->DialogKeyDown())
    return;
  TScButtonWidget::keyPressEvent(event);
}

void TScGlyphButtonWidget::keyReleaseEvent(QKeyEvent* event) {
  auto* box = dynamic_cast<TScCustomCheckBox*>(&GlyphButton());
  // Repeated releases of a held key are passed over, otherwise the box would toggle while the key
  // is still down.
  if (box && !event->isAutoRepeat() && event->key() == Qt::Key_Space && box->SpaceUp()) return;
  TScButtonWidget::keyReleaseEvent(event);
}

void TScGlyphButtonWidget::focusInEvent(QFocusEvent* event) {
  if (auto* radio = dynamic_cast<TScRadioButton*>(&GlyphButton()))
    radio->FocusArrived(event->reason() == Qt::MouseFocusReason);
  else
    GlyphButton().FocusIn();
  QWidget::focusInEvent(event);
}

void TScGlyphButtonWidget::leaveEvent(QEvent* event) {
  if (auto* box = dynamic_cast<TScCustomCheckBox*>(&GlyphButton())) box->PointerLeft();
  TScButtonWidget::leaveEvent(event);
}

bool TScGlyphButtonWidget::DialogKey(const QKeyEvent& event) {
  if (event.modifiers() & Qt::ControlModifier) return false;
  const QString text = event.text();
  if (text.size() != 1 || !isEnabled()) return false;
  const char32_t accel = AcceleratorOf(GlyphButton().Caption());
  // An accelerator of 0 means the caption has none. The typed letter is lowered first, so Shift or
  // Caps Lock makes no difference.
  if (accel == 0 || static_cast<char32_t>(text.at(0).toLower().unicode()) != accel) return false;
  // The accelerator focuses the button: a radio button checks itself, a check box toggles.
  setFocus(Qt::ShortcutFocusReason);
  if (auto* radio = dynamic_cast<TScRadioButton*>(&GlyphButton())) {
    // The focus may already have checked the button through FocusArrived; SetChecked then does
    // nothing, so OnClick fires once. The call is still needed when the button had the focus
    // before.
    if (!radio->ReadOnly()) radio->SetChecked(true);
  } else if (auto* box = dynamic_cast<TScCustomCheckBox*>(&GlyphButton()); box && !box->ReadOnly()) {
    box->Toggle();
  }
  return true;
}

}  // namespace vandrel
