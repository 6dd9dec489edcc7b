/*
 * Keeps a combo box's entries together with item objects that carry a caption, an image index and
 * an indent, and paints them as an indented list. The base list stores a raw pointer for an entry
 * while owned_ holds the object, so a lookup goes from index to pointer to a match in owned_.
 * Removal runs the other way: the DeleteItem override announces the item and then frees it. Item
 * setters call back into the owner to repaint, so an item must not outlive its combo box.
 */
#include "controls/ScImageComboBox.h"

#include <QString>

#include <algorithm>
#include <cstdlib>

#include "platform/forms/ImageList.h"

namespace vandrel {

TScImageComboBoxItem::TScImageComboBoxItem(TScCustomImageComboBox& owner, std::string caption, int imageIndex,
                                           int indentLevel)
    : owner_(owner), caption_(std::move(caption)), imageIndex_(imageIndex), indentLevel_(indentLevel) {}

void TScImageComboBoxItem::SetIndentLevel(int value) {
  indentLevel_ = value;
  owner_.Invalidate();
}
void TScImageComboBoxItem::SetImageIndex(int value) {
  imageIndex_ = value;
  owner_.Invalidate();
}
void TScImageComboBoxItem::SetOverlayIndex(int value) {
  // Out of range values move to the nearest end: 7 becomes 3 and -5 becomes -1.
  overlayIndex_ = std::clamp(value, -1, 3);
  owner_.Invalidate();
}
void TScImageComboBoxItem::SetCaption(const std::string& value) {
  caption_ = value;
  owner_.Invalidate();
}

TScCustomImageComboBox::TScCustomImageComboBox() {
  ShowFocus = false;
  SetStyle(csOwnerDrawFixed);
  DoAutoSize(fontHeight_);
}

// The entries must go here, while virtual calls still reach this class's DeleteItem and owned_
// still exists.
TScCustomImageComboBox::~TScCustomImageComboBox() { ClearItems(); }

TScImageComboBoxItem* TScCustomImageComboBox::AddItem(const std::string& caption, int imageIndex, int indentLevel) {
  owned_.push_back(std::make_unique<TScImageComboBoxItem>(*this, caption, imageIndex, indentLevel));
  TScImageComboBoxItem* item = owned_.back().get();
  // The object is in owned_ before the list learns its pointer, so a lookup made during Add
  // already finds it. Index is still -1 until Add returns.
  item->Index = Add(caption, item);
  return item;
}

TScImageComboBoxItem* TScCustomImageComboBox::GetImageComboBoxItem(int index) const {
  void* data = ItemData(index);
  // The stored pointer is compared and not dereferenced, so an entry carrying foreign data gives
  // nullptr.
  for (const auto& item : owned_)
    if (item.get() == data) return item.get();
  return nullptr;
}

void TScCustomImageComboBox::ClearItems() {
  while (Count() > 0) Delete(Count() - 1);
}

void TScCustomImageComboBox::DeleteItem(void* data) {
  auto it = std::find_if(owned_.begin(), owned_.end(), [&](const auto& item) { return item.get() == data; });
  if (it == owned_.end()) return;  // not an item of ours
  TScImageComboBoxItem* item = it->get();
  // The handler may add or remove items and so make the iterator stale; the raw pointer is kept
  // and looked up again afterwards.
  if (OnDeleteItemObject) GuardedCall(Sender, [&] { OnDeleteItemObject(Sender, item); });
  // Freed after its announcement, whichever way the entry went.
  it = std::find_if(owned_.begin(), owned_.end(), [&](const auto& owned) { return owned.get() == item; });
  if (it != owned_.end()) owned_.erase(it);
}

int TScCustomImageComboBox::IndexOf(const std::string& caption) const {
  const QString wanted = QString::fromStdString(caption);
  for (int i = 0; i < Count(); ++i) {
    const TScImageComboBoxItem* item = GetImageComboBoxItem(i);
    const QString text = item ? QString::fromStdString(item->Caption()) : QString();
    if (text.compare(wanted, Qt::CaseInsensitive) == 0) return i;
  }
  return -1;
}

int TScCustomImageComboBox::IndexOfItem(const TScImageComboBoxItem* item) const {
  for (int i = 0; i < Count(); ++i)
    if (ItemData(i) == item) return i;
  return -1;
}

int TScCustomImageComboBox::IndexOfData(const void* data) const {
  for (int i = 0; i < Count(); ++i) {
    const TScImageComboBoxItem* item = GetImageComboBoxItem(i);
    if (item && item->Data == data) return i;
  }
  return -1;
}

void TScCustomImageComboBox::SetImages(const ImageList* images) {
  images_ = images;
  Invalidate();
  if (!IsLoading()) DoAutoSize(fontHeight_);
}

void TScCustomImageComboBox::SetItemIndent(int value) {
  if (StoreChanged(itemIndent_, value)) Invalidate();
}

void TScCustomImageComboBox::DoAutoSize(int fontHeight) {
  fontHeight_ = fontHeight;
  if (!autoSizeHeight_) return;
  // The height may be negative, hence abs. A font height of 13 gives 17; images 16 high leave it
  // at 17, images 32 high raise it to 32.
  int height = std::abs(fontHeight) + 4;
  if (images_ && images_->Height() > height) height = images_->Height();
  SetItemHeight(height);
}

void TScCustomImageComboBox::DrawItem(Canvas& canvas, int index, const Rect& rect, bool selected, bool editPart) const {
  TScImageComboBoxItem* item = GetImageComboBoxItem(index);
  if (!item) return;
  // Asked before the item's fields are read, so what the handler fills in shows in this same
  // paint.
  if (OnGetItemData) GuardedCall(Sender, [&] { OnGetItemData(Sender, item); });
  const int indent = editPart ? 0 : item->IndentLevel();
  canvas.SetBrush(Brush{Color()});
  canvas.FillRect(rect);
  int imageWidth = 0;
  if (images_) {
    imageWidth = images_->Width();
    const QPixmap picture = images_->Get(item->ImageIndex());
    if (!picture.isNull()) {
      const Bitmap bitmap(picture.toImage().convertToFormat(QImage::Format_RGB32));
      // Centred in the row: with top 20, bottom 52 and images 16 high it starts at 28, leaving 8
      // above and below.
      canvas.Draw(rect.left + 2 + itemIndent_ * indent, (rect.top + rect.bottom - images_->Height()) / 2, bitmap);
    }
  }
  if (item->Caption().empty()) return;
  Rect text;
  // With indent 12, level 2 and images 16 wide, the picture starts at 26 and the text box at 45.
  // The image width is reserved even when the item has no picture, so captions stay in line.
  text.left = rect.left + 1 + itemIndent_ * indent + (images_ ? imageWidth + 4 : 4);
  text.top = rect.top;
  text.right = text.left + canvas.TextWidth(item->Caption()) + 3;
  text.bottom = rect.bottom - 1;
  canvas.SetBrush(Brush{selected ? clHighlight : Color()});
  canvas.FillRect(text);
  Font font = canvas.GetFont();
  font.color = !Enabled() ? clBtnShadow : selected ? syscolor::Value(syscolor::kHighlightText) : clBlack;
  canvas.SetFont(font);
  canvas.Save();
  canvas.IntersectClipRect(text);
  canvas.SetBkMode(BkMode::Transparent);
  canvas.TextOut(text.left + 1, text.top + 1, item->Caption());
  canvas.Restore();
}

}  // namespace vandrel
