#pragma once

// TScRadioGroup: a styled group box showing one radio button per item in up
// to 16 columns, with ItemIndex the one checked item; the layout of its item
// buttons (ArrangeRadioItems).

#include <QPointer>

#include <functional>
#include <string>
#include <vector>

#include "controls/ScCheckBox.h"
#include "controls/ScGroupBoxWidget.h"

namespace vandrel {

// The settings the item layout reads.
struct RadioItemsLayout {
  Rect client;    // the group's client rectangle (after its caption and frame)
  int width = 0;  // the group's width
  int columns = 1;
  bool spaceEvenly = false;
  int startX = 8;
  int startY = 2;
  int verticalSpacing = 3;
  int itemHeight = 17;
  int borderWidth = 0;
  int glyphWidth = 13;
  bool rightToLeft = false;
};
// Where each item button goes; a hidden item gets an empty rectangle and
// leaves no gap. captionWidths: each caption's width in the item font.
// Visible item v sits in column v div rows, row v mod rows.
std::vector<Rect> ArrangeRadioItems(const RadioItemsLayout& layout, const std::vector<bool>& visible,
                                    const std::vector<int>& captionWidths);

// An item button of a radio group.
class TScGroupButton : public TScRadioButton {};

class TScRadioGroup : public TScGroupBox {
 public:
  TScRadioGroup(QWidget* parent, const QString& name);
  ~TScRadioGroup() override;

  const std::vector<std::string>& Items() const { return items_; }
  // An ItemIndex past the new items moves to the last one.
  void SetItems(const std::vector<std::string>& items);
  int ItemIndex() const { return itemIndex_; }
  // Clamped to -1 .. count - 1. OnChanging is asked first: a refusal keeps
  // the index and checks nothing new. While the form is being set up the
  // index is only stored.
  void SetItemIndex(int value);
  int Columns() const { return columns_; }
  void SetColumns(int value);  // 1 to 16
  bool SpaceEvenly() const { return spaceEvenly_; }
  void SetSpaceEvenly(bool value);
  int StartXPos() const { return startX_; }
  void SetStartXPos(int value);
  int StartYPos() const { return startY_; }
  void SetStartYPos(int value);
  int VerticalSpacing() const { return verticalSpacing_; }
  void SetVerticalSpacing(int value);
  int ItemHeight() const { return itemHeight_; }
  void SetItemHeight(int value);
  // The items' font follows the group's font until set on its own.
  const Font& ItemFont() const { return itemFont_; }
  void SetItemFont(const Font& font);
  void SetFont(const Font& font);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool value);
  bool ItemHotTrack() const { return itemHotTrack_; }
  void SetItemHotTrack(bool value);
  TColor ItemFrameColor() const { return itemFrameColor_; }
  void SetItemFrameColor(TColor value);
  bool CanModify() const { return !readOnly_; }

  // The form's initialisation step reaches the group through this: the
  // stored ItemIndex is checked at Loaded without OnChanging or OnClick.
  TScComponent& Component() override { return loading_; }

  // The item buttons, in item order.
  int ButtonCount() const { return static_cast<int>(buttons_.size()); }
  TScGlyphButtonWidget* Button(int index) const;
  void ArrangeButtons();

  // May refuse a new item: set allow to false.
  std::function<void(QObject* sender, int newIndex, bool& allow)> OnChanging;
  NotifyEvent OnChange;

  // Automation: set (the item index), get (the item index).
  AutomationResult SetValue(const QString& value) override;
  AutomationResult Get(const QString& property) override;

  // Called by the item buttons.
  void ButtonClicked(TScGroupButton& button);
  // Arrow keys of an item: to the previous or next visible item (wrapping).
  void MoveSelection(int step);

 protected:
  void Realign() override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  bool CanChange(int index);
  void UpdateButtons();
  void CheckReverting(int index, bool checked);

  class Loading : public TScComponent {
   public:
    explicit Loading(TScRadioGroup& group) : group_(group) {}
    void Loaded() override;

   private:
    TScRadioGroup& group_;
  };

  Loading loading_{*this};
  std::vector<std::string> items_;
  std::vector<QPointer<TScGlyphButtonWidget>> buttons_;
  int itemIndex_ = -1;
  int columns_ = 1;
  bool spaceEvenly_ = false;
  int startX_ = 8;
  int startY_ = 2;
  int verticalSpacing_ = 3;
  int itemHeight_ = 17;
  Font itemFont_;
  bool itemFontChanged_ = false;
  bool readOnly_ = false;
  bool itemHotTrack_ = false;
  TColor itemFrameColor_ = clBtnShadow;
  bool reverting_ = false;
};

}  // namespace vandrel
