/*
 * Keeps radio buttons in step with a list of captions and one chosen index. SetItems and loading
 * go through UpdateButtons, which makes or deletes buttons, and ArrangeButtons, which places them
 * and hands them font, colours and read-only state. A choice comes from code through SetItemIndex
 * or from the user through ButtonClicked; both ask OnChanging first, then fire OnChange before
 * OnClick. Since checking a button by code can raise its click too, reverting_ marks the checks
 * that must not count as a choice.
 */
#include "controls/ScRadioGroup.h"

#include <QApplication>
#include <QKeyEvent>

#include <algorithm>

#include "platform/canvas/QtCanvas.h"

namespace vandrel {

// Fills column by column. Hidden items take no place and keep an empty rectangle, so the result
// still has one entry per item. With 5 shown in 2 columns there are 3 rows: three items go in the
// first column, two in the second.
std::vector<Rect> ArrangeRadioItems(const RadioItemsLayout& l, const std::vector<bool>& visible,
                                    const std::vector<int>& captionWidths) {
  const size_t n = visible.size();
  std::vector<Rect> out(n);
  const int columns = std::clamp(l.columns, 1, 16);
  const int shown = static_cast<int>(std::count(visible.begin(), visible.end(), true));
  if (shown == 0) return out;
  const int rows = (shown + columns - 1) / columns;
  // Column widths: even, or each fitted to its widest caption.
  std::vector<int> widths(columns, 0);
  if (l.spaceEvenly) {
    // Width 200, startX 8, border 1 and 2 columns give (200 - 8 - 2 - 10) / 2 = 90 per column, so
    // the second starts at 90 + 1 + 8 = 99.
    std::fill(widths.begin(), widths.end(), (l.width - l.startX - 2 * l.borderWidth - 10) / columns);
  } else {
    // Counts shown items just as the placing loop below does; the two must agree, or a caption
    // would widen the wrong column.
    int v = 0;
    for (size_t i = 0; i < n; ++i) {
      if (!visible[i]) continue;
      const int column = v++ / rows;
      const int caption = i < captionWidths.size() ? captionWidths[i] : 0;
      widths[column] = std::max(widths[column], caption + l.glyphWidth + 12);
    }
  }
  const int top = l.client.top + l.startY;
  int v = 0;
  for (size_t i = 0; i < n; ++i) {
    if (!visible[i]) continue;
    const int column = v / rows, row = v % rows;
    ++v;
    const int y = top + row * (l.itemHeight + l.verticalSpacing);
    int before = 0;
    for (int c = 0; c < column; ++c) before += widths[c];
    int x, w;
    if (l.spaceEvenly) {
      x = column * widths[column] + l.borderWidth + l.startX;
      if (l.rightToLeft) x = l.client.Width() - (column * widths[column] + l.borderWidth) - widths[column] - l.startX;
      w = widths[column];
    } else {
      x = before + l.borderWidth + l.startX;
      // The 4 pixels taken off the button's width are added to x, so the right edge keeps its
      // place and the gap between columns falls on the left.
      if (l.rightToLeft) x = l.client.Width() - before - l.borderWidth - widths[column] - l.startX + 4;
      w = widths[column] - 4;
    }
    // A group too narrow for its columns yields a negative width, which becomes 0 here instead of
    // an inverted rectangle.
    out[i] = {x, y, x + std::max(0, w), y + l.itemHeight};
  }
  return out;
}

namespace {

std::string Trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return {};
  const size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

// An item button: the arrow keys walk the group; a read-only group takes no key.
class TScGroupButtonWidget : public TScGlyphButtonWidget {
 public:
  TScGroupButtonWidget(TScRadioGroup& group, const QString& name)
      : TScGlyphButtonWidget(&group, name, std::make_unique<TScGroupButton>()), group_(group) {}

 protected:
  // Arrows end here even when the group can't be modified, so the base class never handles them.
  // Space and Backspace reach it only when a change is allowed.
  void keyPressEvent(QKeyEvent* event) override {
    switch (event->key()) {
      case Qt::Key_Left:
      case Qt::Key_Up:
        if (group_.CanModify()) group_.MoveSelection(-1);
        return;
      case Qt::Key_Right:
      case Qt::Key_Down:
        if (group_.CanModify()) group_.MoveSelection(1);
        return;
      case Qt::Key_Space:
      case Qt::Key_Backspace:
        if (!group_.CanModify()) return;
        break;
      default: break;
    }
    TScGlyphButtonWidget::keyPressEvent(event);
  }
  void keyReleaseEvent(QKeyEvent* event) override {
    // The press of Space was held back, so its release is too.
    if (event->key() == Qt::Key_Space && !group_.CanModify()) return;
    TScGlyphButtonWidget::keyReleaseEvent(event);
  }

 private:
  TScRadioGroup& group_;
};

}  // namespace

TScRadioGroup::TScRadioGroup(QWidget* parent, const QString& name) : TScGroupBox(parent, name) {
  resize(width(), 105);
  // Set directly rather than by SetItemFont, which would set itemFontChanged_ and stop the items
  // from following SetFont.
  itemFont_.name = "Tahoma";
  itemFont_.height = -11;
}

TScRadioGroup::~TScRadioGroup() = default;

TScGlyphButtonWidget* TScRadioGroup::Button(int index) const {
  // An index of -1, no choice, also yields nullptr, and CheckReverting relies on that.
  if (index < 0 || index >= ButtonCount()) return nullptr;
  return buttons_[static_cast<size_t>(index)];
}

void TScRadioGroup::SetItems(const std::vector<std::string>& items) {
  items_ = items;
  // A shorter list pulls the choice back to its last item without any event: index 4 becomes 2
  // with three items, and -1 with none.
  if (itemIndex_ >= static_cast<int>(items_.size())) itemIndex_ = static_cast<int>(items_.size()) - 1;
  UpdateButtons();
}

void TScRadioGroup::CheckReverting(int index, bool checked) {
  TScGlyphButtonWidget* b = Button(index);
  if (!b) return;
  // ButtonClicked returns at once while the flag is set, so this check neither asks OnChanging nor
  // fires events.
  reverting_ = true;
  b->GlyphButton().SetChecked(checked);
  reverting_ = false;
}

void TScRadioGroup::UpdateButtons() {
  const size_t n = items_.size();
  // Surplus buttons go from the end, so the others keep their index and are reused with new
  // captions.
  while (buttons_.size() > n) {
    delete buttons_.back().data();
    buttons_.pop_back();
  }
  while (buttons_.size() < n) {
    auto* b = new TScGroupButtonWidget(*this, objectName() + "Item" + QString::number(buttons_.size()));
    auto& radio = static_cast<TScGroupButton&>(b->GlyphButton());
    radio.SetAlignmentVertical(avCenter);
    radio.SetAutoSize(false);
    radio.SetEnabled(isEnabled());
    radio.OnClick = [this, &radio](QObject*) { ButtonClicked(radio); };
    // A new child widget starts hidden in Qt, and ArrangeButtons gives hidden buttons no place.
    b->show();
    buttons_.emplace_back(b);
  }
  for (size_t i = 0; i < n; ++i) buttons_[i]->GlyphButton().SetCaption(items_[i]);
  if (itemIndex_ >= 0) CheckReverting(itemIndex_, true);
  ArrangeButtons();
  update();
}

void TScRadioGroup::Loading::Loaded() {
  // The base call comes before UpdateButtons, because ArrangeButtons does nothing while
  // IsLoading() holds.
  TScComponent::Loaded();
  group_.State().Loaded();
  group_.itemIndex_ = std::clamp(group_.itemIndex_, -1, group_.ButtonCount() - 1);
  group_.UpdateButtons();
}

bool TScRadioGroup::CanChange(int index) {
  bool allow = true;
  if (OnChanging) OnChanging(this, index, allow);
  return allow;
}

void TScRadioGroup::SetItemIndex(int value) {
  if (loading_.IsLoading()) {
    // The buttons may not exist yet, so the raw value is stored and Loaded clamps it.
    itemIndex_ = value;
    return;
  }
  value = std::clamp(value, -1, ButtonCount() - 1);
  if (value == itemIndex_) return;
  // The handler is asked before anything changes: a refusal leaves all as it was.
  if (!CanChange(value)) return;
  const int old = itemIndex_;
  // Stored before the events, so handlers read the new index.
  itemIndex_ = value;
  CheckReverting(old, false);
  CheckReverting(itemIndex_, true);
  Fire(OnChange, this);
  Fire(OnClick, this);
}

void TScRadioGroup::ButtonClicked(TScGroupButton& button) {
  if (reverting_) return;
  int index = -1;
  for (int i = 0; i < ButtonCount(); ++i)
    if (&Button(i)->GlyphButton() == &button) index = i;
  if (index < 0) return;
  if (CanChange(index)) {
    itemIndex_ = index;
    Fire(OnChange, this);
    Fire(OnClick, this);
    return;
  }
  // Refused: the earlier item is checked again (or none).
  reverting_ = true;
  // Drops the flag on every way out, an exception included; left set, it would make ButtonClicked
  // ignore all later clicks.
  struct Clear {
    bool& flag;
    ~Clear() { flag = false; }
  } clear{reverting_};
  if (itemIndex_ == -1) {
    button.SetChecked(false);
  } else {
    Button(itemIndex_)->GlyphButton().SetChecked(true);
    // The focus goes back to the earlier item only if it was inside the group, so a refusal never
    // takes it from another control.
    if (hasFocus() || (QApplication::focusWidget() && isAncestorOf(QApplication::focusWidget())))
      Button(itemIndex_)->setFocus(Qt::OtherFocusReason);
  }
}

void TScRadioGroup::MoveSelection(int step) {
  const int n = ButtonCount();
  if (n < 2) return;
  const int start = std::max(itemIndex_, 0);
  int i = start;
  do {
    // Adding n keeps the remainder from going negative: from item 0 of 4, a step of -1 gives 3.
    // The walk wraps at both ends and stops after one full circle.
    i = (i + step + n) % n;
    if (Button(i)->isVisibleTo(this)) {
      // Focus moves before the check: if OnChanging then refuses, ButtonClicked finds the focus
      // inside the group and returns it to the earlier item.
      Button(i)->setFocus(Qt::TabFocusReason);
      Button(i)->GlyphButton().SetChecked(true);  // as the keyboard focus does
      return;
    }
  } while (i != start);
}

void TScRadioGroup::SetColumns(int value) {
  if (StoreChanged(columns_, std::clamp(value, 1, 16))) ArrangeButtons();
}

// Even ReadOnly and ItemFrameColor rearrange, because ArrangeButtons is where the buttons receive
// those values.
#define VANDREL_RADIO_GROUP_SETTER(Name, field)          \
  void TScRadioGroup::Set##Name(decltype(field) value) { \
    if (StoreChanged(field, value)) ArrangeButtons();    \
  }
VANDREL_RADIO_GROUP_SETTER(SpaceEvenly, spaceEvenly_)
VANDREL_RADIO_GROUP_SETTER(StartXPos, startX_)
VANDREL_RADIO_GROUP_SETTER(StartYPos, startY_)
VANDREL_RADIO_GROUP_SETTER(VerticalSpacing, verticalSpacing_)
VANDREL_RADIO_GROUP_SETTER(ItemHeight, itemHeight_)
VANDREL_RADIO_GROUP_SETTER(ReadOnly, readOnly_)
VANDREL_RADIO_GROUP_SETTER(ItemHotTrack, itemHotTrack_)
VANDREL_RADIO_GROUP_SETTER(ItemFrameColor, itemFrameColor_)
#undef VANDREL_RADIO_GROUP_SETTER

void TScRadioGroup::SetItemFont(const Font& font) {
  // From here on SetFont leaves the items alone. The font's line height replaces an ItemHeight set
  // earlier, so a custom height must be set afterwards.
  itemFontChanged_ = true;
  itemFont_ = font;
  itemHeight_ = GetFontLineHeight(font);
  ArrangeButtons();
}

void TScRadioGroup::SetFont(const Font& font) {
  State().SetFont(font);
  if (!itemFontChanged_) {
    itemFont_ = font;
    ArrangeButtons();
  }
}

void TScRadioGroup::ArrangeButtons() {
  if (buttons_.empty() || loading_.IsLoading()) return;
  RadioItemsLayout l;
  const Rect client = State().AdjustClientRect();
  l.client = client;
  l.width = width();
  l.columns = columns_;
  l.spaceEvenly = spaceEvenly_;
  l.startX = startX_;
  l.startY = startY_;
  l.verticalSpacing = verticalSpacing_;
  l.itemHeight = itemHeight_;
  l.borderWidth = State().BorderWidth();
  l.rightToLeft = layoutDirection() == Qt::RightToLeft;
  std::vector<bool> visible;
  std::vector<int> widths;
  for (const auto& b : buttons_) {
    // isHidden reports an explicit hide, not whether the form is on screen, so the layout also
    // works before the form is shown.
    visible.push_back(!b->isHidden());
    widths.push_back(MeasureText(itemFont_, StripAccelChars(Trimmed(b->GlyphButton().Caption()))).cx);
  }
  const std::vector<Rect> rects = ArrangeRadioItems(l, visible, widths);
  for (size_t i = 0; i < buttons_.size(); ++i) {
    TScGlyphButtonWidget& b = *buttons_[i];
    if (!visible[i]) continue;
    b.setGeometry(rects[i].left, rects[i].top, rects[i].Width(), rects[i].Height());
    TScCustomGlyphButton& radio = b.GlyphButton();
    radio.SetSize(rects[i].Width(), rects[i].Height());
    radio.SetFont(itemFont_);
    radio.SetFrameColor(itemFrameColor_);
    radio.SetHotTrack(itemHotTrack_);
    // The qualified name calls this class's version directly, past any override.
    radio.TScCustomGlyphButton::SetReadOnly(readOnly_);
  }
}

void TScRadioGroup::Realign() {
  TScGroupBox::Realign();
  ArrangeButtons();
}

void TScRadioGroup::resizeEvent(QResizeEvent* event) {
  TScGroupBox::resizeEvent(event);
  ArrangeButtons();
}

void TScRadioGroup::changeEvent(QEvent* event) {
  TScGroupBox::changeEvent(event);
  // The drawn button has an enabled state of its own, which Qt does not change along with the
  // widget's.
  if (event->type() == QEvent::EnabledChange)
    for (const auto& b : buttons_) b->GlyphButton().SetEnabled(isEnabled());
}

AutomationResult TScRadioGroup::SetValue(const QString& value) {
  bool ok = false;
  const int index = value.toInt(&ok);
  if (!ok) return AutomationResult::Error("set: " + objectName() + " takes an item index");
  // Ok means only that the text was a number: the index is clamped, so 99 on three items picks 2,
  // and a refusal by OnChanging is not reported.
  SetItemIndex(index);
  return AutomationResult::Ok();
}

AutomationResult TScRadioGroup::Get(const QString& property) {
  if (property.compare("itemindex", Qt::CaseInsensitive) == 0) return AutomationResult::Ok(QString::number(itemIndex_));
  return TScGroupBox::Get(property);
}

}  // namespace vandrel
