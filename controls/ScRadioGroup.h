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
  TColor ItemHighlightColor() const { return itemHighlightColor_; }
  void SetItemHighlightColor(TColor value);
  TColor ItemHotTrackColor() const { return itemHotTrackColor_; }
  void SetItemHotTrackColor(TColor value);
  TScHotTrackColorType ItemHotTrackColorType() const { return itemHotTrackColorType_; }
  void SetItemHotTrackColorType(TScHotTrackColorType value);
  TTextStyle TextStyle() const { return textStyle_; }
  void SetTextStyle(TTextStyle value);
  bool LightTextStyle() const { return lightTextStyle_; }
  void SetLightTextStyle(bool value);
  TColor TextHighlightColor() const { return textHighlightColor_; }
  void SetTextHighlightColor(TColor value);
  TColor TextShadowColor() const { return textShadowColor_; }
  void SetTextShadowColor(TColor value);
  int TextShadowDepth() const { return textShadowDepth_; }
  void SetTextShadowDepth(int value);
  TColor ReadOnlyColor() const { return readOnlyColor_; }
  void SetReadOnlyColor(TColor value);
  bool ReadOnlyColorOnFocus() const { return readOnlyColorOnFocus_; }
  void SetReadOnlyColorOnFocus(bool value);
  TColor TransparentColor() const { return transparentColor_; }
  void SetTransparentColor(TColor value);
  TColor WinMaskColor() const { return winMaskColor_; }
  void SetWinMaskColor(TColor value);
  // A strip of six radio cells handed to every item; empty: the drawn glyph.
  const Bitmap& CustomGlyphs() const { return customGlyphs_; }
  void SetCustomGlyphs(const Bitmap& strip);
  // An image list of radio cells handed to every item (wins over the strip).
  ImageList* CustomGlyphImages() const { return glyphImages_; }
  void SetCustomGlyphImages(ImageList* list);
  bool TabOnEnter() const { return tabOnEnter_; }
  void SetTabOnEnter(bool value) { tabOnEnter_ = value; }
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
  TColor itemHighlightColor_ = clHighlight;
  TColor itemHotTrackColor_ = 0x149BF0;
  TScHotTrackColorType itemHotTrackColorType_ = htctActual;
  TTextStyle textStyle_ = tsNormal;
  bool lightTextStyle_ = false;
  TColor textHighlightColor_ = clBtnHighlight;
  TColor textShadowColor_ = clBtnShadow;
  int textShadowDepth_ = 2;
  TColor readOnlyColor_ = clInfoBk;
  bool readOnlyColorOnFocus_ = false;
  TColor transparentColor_ = 0x008080;
  TColor winMaskColor_ = 0x00FF00;
  Bitmap customGlyphs_;
  QPointer<ImageList> glyphImages_;
  bool tabOnEnter_ = false;
  bool reverting_ = false;
};

}  // namespace vandrel
