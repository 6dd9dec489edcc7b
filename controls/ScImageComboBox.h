#pragma once

// TScCustomImageComboBox: a combo box of item objects with a caption, an
// image and an indentation level (a path of folders shown as a tree).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/ScComboBox.h"

namespace vandrel {

class ImageList;
class TScCustomImageComboBox;

class TScImageComboBoxItem {
 public:
  TScImageComboBoxItem(TScCustomImageComboBox& owner, std::string caption, int imageIndex, int indentLevel);

  // The position the list gave it when it was added (not updated later).
  int Index = -1;
  void* Data = nullptr;
  int IndentLevel() const { return indentLevel_; }
  void SetIndentLevel(int value);
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int value);
  // 0 to 3, or -1 for none.
  int OverlayIndex() const { return overlayIndex_; }
  void SetOverlayIndex(int value);
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& value);

 private:
  TScCustomImageComboBox& owner_;
  std::string caption_;
  int imageIndex_;
  int indentLevel_;
  int overlayIndex_ = -1;
};

using ImageComboItemEvent = std::function<void(QObject* sender, TScImageComboBoxItem* item)>;

// Items made by AddItem are owned by the control: however an entry goes
// (Delete, ClearItems, a plain item deletion, the control's end), its item
// is announced through OnDeleteItem and then freed.
class TScCustomImageComboBox : public TScCustomComboBox {
 public:
  TScCustomImageComboBox();
  ~TScCustomImageComboBox() override;

  TScImageComboBoxItem* AddItem(const std::string& caption, int imageIndex, int indentLevel);
  // The item of an entry, or nullptr for an entry without one.
  TScImageComboBoxItem* GetImageComboBoxItem(int index) const;
  void ClearItems() override;
  // Captions compared without case; an entry without item is an empty caption.
  int IndexOf(const std::string& caption) const override;
  int IndexOfItem(const TScImageComboBoxItem* item) const;
  // Entries without an item are skipped.
  int IndexOfData(const void* data) const;

  const ImageList* Images() const { return images_; }
  void SetImages(const ImageList* images);
  int ItemIndent() const { return itemIndent_; }
  void SetItemIndent(int value);
  bool AutoSizeHeight() const { return autoSizeHeight_; }
  void SetAutoSizeHeight(bool value) { autoSizeHeight_ = value; }
  // The item height from the font's cell height and the images.
  void DoAutoSize(int fontHeight);
  int FontHeight() const { return fontHeight_; }

  void DrawItem(Canvas& canvas, int index, const Rect& rect, bool selected, bool editPart) const override;

  ImageComboItemEvent OnDeleteItemObject;
  ImageComboItemEvent OnGetItemData;

 protected:
  void DeleteItem(void* data) override;

 private:
  friend class TScImageComboBoxItem;
  std::vector<std::unique_ptr<TScImageComboBoxItem>> owned_;
  const ImageList* images_ = nullptr;
  int itemIndent_ = 12;
  bool autoSizeHeight_ = true;
  int fontHeight_ = 13;
};

using TScImageComboBox = TScCustomImageComboBox;

}  // namespace vandrel
