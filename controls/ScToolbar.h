#pragma once

// TScToolbar: the panel that lays its controls out in rows in the order of
// its control list; TScToolbarControlList; the toolbar's and the spacer's
// widgets.

#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "controls/ScPanel.h"
#include "controls/ScPanelWidget.h"
#include "controls/ScToolbarButton.h"
#include "controls/ScToolbarLayout.h"
#include "platform/forms/ImageList.h"

namespace vandrel {

class TScRegIniFile;

enum TScToolbarTextOptions : int { ttoNoTextLabels = 0, ttoShowTextLabels, ttoSelectiveTextOnRight, ttoCustom };

// Texts a customisation dialog would show; no window shows one.
struct TScCustomizeCaptions {
  std::string Title = "Customize Toolbar";
  std::string Hint = "Uncheck to hide control";
  std::string Close = "Close";
  std::string MoveUp = "Move Up";
  std::string MoveDown = "Move Down";
  std::string TextOptions = "Text Options";
  std::string NoTextLabels = "No text labels";
  std::string ShowTextLabels = "Show text labels";
  std::string SelectiveTextOnRight = "Selective text on right";
};

// The toolbar's state: layout settings, the button settings it hands to
// its buttons, the border that follows its alignment (AutoStyle) and the
// tiled background.
class TScToolbar : public TScCustomPanel {
 public:
  TScToolbar();

  TToolbarAlign ToolbarAlign() const;
  // With AutoStyle the groove moves to the side facing the window's
  // interior; with AutoResize the size is reset for the next layout.
  void SetAlign(TAlign value);
  bool AutoResize() const { return autoResize_; }
  void SetAutoResize(bool value);
  // A toolbar inside another toolbar never resizes itself.
  void SetInsideToolbar(bool value);
  bool AutoStyle() const { return autoStyle_; }
  void SetAutoStyle(bool value) { autoStyle_ = value; }
  void ApplyAutoStyle(TAlign align);
  const Bitmap& Background() const { return background_; }
  void SetBackground(const Bitmap& bitmap);
  TOrientation Orientation() const { return orientation_; }
  void SetOrientation(TOrientation value);
  int RowHeight() const { return rowHeight_; }
  void SetRowHeight(int value);
  bool ShowDivider() const { return showDivider_; }
  void SetShowDivider(bool value);
  bool ShowButtonCaptions() const { return showButtonCaptions_; }
  void SetShowButtonCaptions(bool value);
  TButtonLayout ButtonLayout() const { return buttonLayout_; }
  void SetButtonLayout(TButtonLayout value);
  int ButtonWidth() const { return buttonWidth_; }
  void SetButtonWidth(int value);
  int ButtonHeight() const { return buttonHeight_; }
  void SetButtonHeight(int value);
  TScToolbarTextOptions TextOptions() const { return textOptions_; }
  void SetTextOptions(TScToolbarTextOptions value);
  void SetupButtons(int width, int height, bool showCaptions);
  bool WrapControls() const { return wrapControls_; }
  void SetWrapControls(bool value);
  int Margin() const { return margin_; }
  void SetMargin(int value);
  int TopMargin() const { return topMargin_; }
  void SetTopMargin(int value);
  TScCustomizeCaptions CustomizeCaptions;
  TScRegIniFile* RegIniFile = nullptr;

  bool OverflowShown() const { return overflowShown_; }
  void SetOverflowShown(bool value);

  void SetBorderInner(TFrameStyleEx value) override;
  void SetBorderOuter(TFrameStyleEx value) override;
  void SetBorderSides(TSides value) override;
  void SetVisualStyle(TScVisualStyle value) override;
  void SetGradientColorStyle(TScGradientColorStyle value) override;

  void Loaded() override;
  Point GetInvalidationMargins() const override;
  void Paint(Canvas& canvas) const override;
  void DrawCaptionText(Canvas&, const Rect&) const override {}  // never a caption

  ToolbarLayoutParams LayoutParams() const;

  // The widget's side: lay the controls out again; the button settings
  // changed (the buttons take them); SetupButtons's values for every
  // toolbar button; Loaded.
  std::function<void()> OnPositionControls;
  std::function<void()> OnButtonSettingsChanged;
  std::function<void(int width, int height, bool showCaption, TButtonLayout layout)> OnSetupButtons;
  std::function<void(TOrientation)> OnOrientationChanged;
  // The toolbar asks for a new size of itself (AutoResize after SetAlign).
  std::function<void(int width, int height)> OnResizeRequest;
  std::function<void()> OnLoaded;

 private:
  void PositionControls() const {
    if (OnPositionControls && !IsLoading()) OnPositionControls();
  }
  void ButtonSettingChanged();

  bool autoResize_ = true;
  bool insideToolbar_ = false;
  bool autoStyle_ = true;
  Bitmap background_;
  TOrientation orientation_ = orHorizontal;
  int rowHeight_ = 25;
  bool showDivider_ = true;
  bool showButtonCaptions_ = false;
  TButtonLayout buttonLayout_ = blGlyphLeft;
  int buttonWidth_ = 25;
  int buttonHeight_ = 25;
  TScToolbarTextOptions textOptions_ = ttoNoTextLabels;
  bool updatingTextOptions_ = false;
  bool wrapControls_ = true;
  bool overflowShown_ = false;
  int margin_ = 4;
  int topMargin_ = 2;
};

// The toolbar's ordered controls. While the toolbar is being initialised
// the controls named (by control or by name) are only noted; Loaded
// resolves the names against the form: unknown names are dropped, controls
// that sit elsewhere are left out, and the toolbar's children not listed
// are appended in child order.
class TScToolbarControlList {
 public:
  struct Item {
    QPointer<QWidget> control;
    const QObject* identity;  // the control, also while it is being destroyed
    std::string name;
  };

  int Count() const { return static_cast<int>(items_.size()); }
  const Item& operator[](int index) const { return items_[static_cast<std::size_t>(index)]; }
  int IndexOf(const QObject* control) const;
  int IndexOfName(const std::string& name) const;  // ignoring case
  int AddControl(QWidget* control);
  int AddControlName(const std::string& name);
  int RemoveControl(const QObject* control);
  int RemoveControlName(const std::string& name);
  // The names in list order, each its control's current name.
  std::vector<std::string> ControlNames() const;

  // During initialisation: note a control or a name for ControlsAreLoaded.
  void NoteControl(QWidget* control);
  void NoteControlName(const std::string& name);
  void ControlsAreLoaded(QWidget& owner, QWidget& toolbar);

 private:
  std::vector<Item> items_;
  std::vector<std::string> noted_;
  bool hasNoted_ = false;
};

// The toolbar's widget: keeps the control list (children are appended as
// they come, removed as they go), lays them out through LayOutToolbar,
// resizes itself and places the overflow button.
class TScToolbarWidget : public TScPanel {
 public:
  TScToolbarWidget(QWidget* parent, const QString& name);

  TScToolbar& Toolbar() { return static_cast<TScToolbar&>(State()); }
  TScToolbarControlList& ToolbarControls() { return list_; }
  // While the toolbar is initialised these note; afterwards they add and lay out.
  void AddControl(QWidget* control);
  void AddControlName(const std::string& name);
  void PositionControls();
  // The overflow button's widget, once the overflow was first needed.
  QWidget* OverflowButton() const { return overflow_; }
  // The images tool buttons without a list of their own draw from.
  ImageList* Images() const { return images_; }
  void SetImages(ImageList* list);
  // The tool buttons take the toolbar's button settings again.
  void AdoptToolbarStyles();

 protected:
  void Realign() override;
  void childEvent(QChildEvent* event) override;

 private:
  TScToolbarControlList list_;
  QPointer<QWidget> overflow_;
  QPointer<ImageList> images_;
  bool positioning_ = false;
};

// A spacer's widget: paints the groove, turns with the toolbar.
class TScSpacerWidget : public QWidget, public TScControlWidget {
 public:
  TScSpacerWidget(QWidget* parent, const QString& name);
  TScSpacer& Spacer() { return spacer_; }
  void SetOrientation(TOrientation value);
  TScComponent& Component() override { return spacer_; }
  QWidget* AutomationWidget() override { return this; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  TScSpacer spacer_;
};

}  // namespace vandrel
