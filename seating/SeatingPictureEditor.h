#pragma once

// The seating-picture editor: the canvas window that shows the view being
// drawn, its tool window with the view, background, seat and object controls,
// and the dialog that copies the selected seat's look to every seat. Nothing
// reaches the tables until the view is saved.

#include <QGroupBox>
#include <QScrollArea>
#include <QSize>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "controls/ScButton.h"
#include "controls/ScRadioGroup.h"
#include "database/DataModule1.h"
#include "database/DataModule2.h"
#include "database/GEVrsSeat.h"
#include "platform/canvas/Picture.h"
#include "platform/forms/Form.h"
#include "platform/forms/StdControls.h"
#include "platform/forms/StdDialogs.h"

namespace vandrel {

class DisplayPaintBox;
class SeatingHost;
class TScSpinEdit;

// What the editor works on: the main window (its input dialog and chosen
// view), the seating-picture data module, the main window's view list and the
// name of the view that cannot be deleted or renamed; the delegate data
// module for the check against the seating list (none: the check does nothing).
struct SeatingPictureEditorContext {
  SeatingHost* host = nullptr;
  TDM2* dm2 = nullptr;
  std::vector<vrsviews>* viewList = nullptr;
  QString defaultViewName;
  TDM1* dm1 = nullptr;
};

// A styled push button whose face shows a colour (0x00BBGGRR): theme
// drawing is off, so the face colour is what the operator sees. A disabled
// button shows the plain face; its colour comes back when it is enabled.
class ColorFaceButton : public TScButtonWidget {
 public:
  ColorFaceButton(QWidget* parent, const QString& name);
  Color FaceColor() const { return color_; }
  void SetFaceColor(Color color);
  void SetCaption(const QString& caption);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void ShowFace();
  Color color_ = 0;
};

// An outline sample: a line as wide as the shown width, with the width's
// number over it.
class OutlineSample : public QWidget {
 public:
  OutlineSample(QWidget* parent, const QString& name);
  Color PenColor() const { return pen_; }
  void SetPenColor(Color color);
  int ShownWidth() const { return width_; }
  void SetShownWidth(int width);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Color pen_ = 0;
  int width_ = 0;
};

// An up-down pair beside an outline sample: it only reports which half was
// pressed; its own position never changes.
class OutlineUpDown : public QWidget {
 public:
  OutlineUpDown(QWidget* parent, const QString& name);
  std::function<void(bool up)> OnChangingEx;
};

// The key pad: a focusable field that takes the arrow keys (with Ctrl, Alt
// and Shift) and the object letters, showing one of two pictures.
class KeyPad : public QWidget {
 public:
  KeyPad(QWidget* parent, const QString& name);
  void SetImage(int image);
  int ImageIndex() const { return image_; }
  std::function<void(int key, Qt::KeyboardModifiers modifiers)> OnKeyDown;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  int image_ = 0;
};

class TEditVRSeatingToolbarForm;

// The canvas window: the paint box with the view's background and symbols.
// The paint box is the view: its size is the view's size, at least what the
// seats and the picture need. The window shows it whole where its screen has
// room, and scrolls it where the screen is smaller than the view.
class TEditVRSeatingForm : public Form {
 public:
  TEditVRSeatingForm(QWidget* owner, const SeatingPictureEditorContext& context);
  ~TEditVRSeatingForm() override;

  // The main window's 500 ms tick.
  void BlinkTick();
  // Makes the view width x height (never below what the seats and the
  // picture need) and sizes the window to show it, within its screen.
  void SetPictureSize(int width, int height);
  void GetSeatBounds(std::uint32_t& minX, std::uint32_t& maxX, std::uint32_t& minY, std::uint32_t& maxY) const;
  void CenterSeats();
  // The resize rule as a minimum size: the span of the seats' anchors (at
  // least 1 x 1) or the picture's size, whichever is larger.
  QSize MinimumPaintBoxSize() const;
  // The paint box takes the view's size anew (after the seats or the picture
  // changed), and the window follows it within its screen.
  void UpdateMinimumSize();
  void RepaintPicture();
  void ShowToolBarClick();

  DisplayPaintBox& ThePaintBox() const { return *paintBox_; }
  TEditVRSeatingToolbarForm* Toolbar() const { return toolbar_; }
  const SeatingPictureEditorContext& Context() const { return context_; }
  // Symbols drawn from here on draw into the paint box (only inside a draw).
  void DrawIntoBox(const std::function<void()>& draw);

  int BlinkCount = 0;
  bool BlinkPhase = false;
  std::uint32_t ShownSeat = 0;
  int SelectedObject = 0;
  SeatMap Seats;
  SeatMap::iterator SelectedSeat;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormShow();
  void ShowToolbarFirst();
  void PlaceToolbar();
  void FormResize();
  void FormCloseQuery(bool& canClose);
  void FormHide();
  void Paint(Canvas& canvas, int width, int height);
  void SetSeatsCanvas(Canvas* canvas);
  // The view's size: what the operator or the stored view made it, at least
  // what the seats and the picture need.
  QSize ViewSize() const;
  // What the window takes beside the view, and the most its screen holds.
  QSize WindowExtra() const;
  QSize ScreenRoom() const;
  QSize LeastWindowSize() const;
  // Sizes the window to show the view whole, or as much as its screen holds.
  void FitWindowToView();

  SeatingPictureEditorContext context_;
  QScrollArea* panel_ = nullptr;
  // The size the operator gave the view by sizing the window, or the stored
  // view's; the picture and the seats may need more for a while.
  QSize chosenSize_;
  // Window sizes asked for and not yet reported back: their resize is the
  // editor's own, not the operator's.
  std::vector<QSize> askedSizes_;
  bool sizing_ = false;
  DisplayPaintBox* paintBox_ = nullptr;
  TEditVRSeatingToolbarForm* toolbar_ = nullptr;
};

// The apply-to-all dialog; its check boxes keep their states between uses.
class TEditVRSAllForm : public Form {
 public:
  explicit TEditVRSAllForm(QWidget* owner);
  CheckBox *PresentCheckBox, *YesCheckBox, *NoCheckBox, *AbstainCheckBox;
  CheckBox *ShapeCheckBox, *OnColorCheckBox, *OffColorCheckBox, *AngleCheckBox;
  CheckBox *OnOutlineWidthCheckBox, *OnOutlineColorCheckBox, *OffOutlineWidthCheckBox, *OffOutlineColorCheckBox;
  CheckBox *SizeCheckBox, *PromptCheckBox;
  Button *OKButton, *CancelButton;
};

// The tool window: views, background, seat and object controls.
class TEditVRSeatingToolbarForm : public Form, public SeatPictureEditor {
 public:
  TEditVRSeatingToolbarForm(QWidget* owner, TEditVRSeatingForm& canvas);
  ~TEditVRSeatingToolbarForm() override;

  // Views, background, saving.
  void MarkViewModified() override;
  bool Modified() const;
  int SaveIfModified(bool prompt);
  // The stored background: a file that is no picture leaves the view none.
  void LoadBackgroundPicture(const QString& path);
  void FillViewList(std::int32_t viewID);
  int FindViewName(const QString& name, bool showMessage, int ignoreIndex);
  void ShowViewSize(int width, int height);
  void SelectViewComboBoxChange();
  void NewViewBitBtnClick(bool copy);
  void DeleteViewBitBtnClick();
  void RenameViewBitBtnClick();
  void CenterViewBitBtnClick();
  void StretchViewBitBtnClick();
  void SelectBackgroundImageButtonClick();
  void NoBackgroundImageButtonClick();
  void SelectBackgroundColorButtonClick();
  void SaveButtonClick();
  void CloseButtonClick();

  // Seats and objects.
  bool AddSeat(std::uint32_t number, GEVrsSeat* templateSeat);
  void AddSeat(std::uint32_t seatNumber) override;  // the default seat as template
  bool RemoveSeatNumber(std::uint32_t number);      // 0: the selected seat
  void RemoveSeat(std::uint32_t seatNumber) override { RemoveSeatNumber(seatNumber); }
  void AddSeatBitBtnClick(bool copy);
  void RemoveSeatBitBtnClick();
  void SetAllSeatsBitBtnClick();
  void VerifySeatsBitBtnClick();
  void SelectSeatScSpinEditChanging();
  void SelectSeatScSpinEditChange();
  // Steps the seat number field by delta seats (the spin buttons, the key pad).
  void StepSeat(int delta);
  void PresentObjectRadioButtonClick(int object);  // -1: refresh only
  void ShapeComboBoxChange(bool byOperator);
  void AsYesCheckBoxClick();
  void ColorButtonClick(ColorFaceButton* button);
  void OutlineSizeChanging(bool on, bool up);
  void AngleScSpinEditChange();
  void MoveSelection(int direction, bool fast);
  void ResizeSelectedObject(int direction, bool fast);
  void SetArrowButtonState(Button* button, int state);
  void SpeedEditListBoxKeyDown(int key, Qt::KeyboardModifiers modifiers);
  void SetKeyPadImage(int image);
  void RefreshObjectDisplays();
  void ShowObjectSize(std::uint32_t width, std::uint32_t height);
  void ShowSeatRadioGroupClick();
  void SeatStateRadioGroupClick();
  void DefaultObjectCheckBoxClick();

  // The template of Add and of the seating-list check: the default seat of
  // this view while it is loaded, afterwards a copy taken when the view was
  // left (so no later load can leave it pointing at a replaced symbol).
  GEVrsSeat* DefaultSeat();
  std::uint32_t DefaultSeatNumber() const { return defaultNumber_; }

  bool Initializing = false;
  Color ViewBackgroundColor = 255;
  Picture BackgroundPicture;
  QString BackgroundImagePath;
  QString PictureFolder;
  int EditedViewIndex = -1;
  int RememberedSeatNumber = 0;
  bool FastStep = false;
  int KeyPadImage = 0;
  QString DefaultCaption;

  // Components, named as the window's components.
  QGroupBox *ViewGroupBox, *BackgroundGroupBox, *FormControlGroupBox;
  ComboBox* SelectViewComboBox;
  Button *NewViewBitBtn, *CopyViewBitBtn, *DeleteViewBitBtn, *RenameViewBitBtn, *CenterViewBitBtn, *StretchViewBitBtn;
  Label* ShowPaintBoxSize;
  Edit* SelectBackgroundImageEdit;
  Button *SelectBackgroundImageButton, *NoBackgroundImageButton;
  ColorFaceButton* SelectBackgroundColorButton;
  Button *SaveButton, *CloseButton;
  OpenDialog* OpenPictureDialog;
  ColorDialog* TheColorDialog;

  QGroupBox *SelectObjectGroupBox, *EditObjectGroupBox, *SeatGroupBox;
  RadioButton *PresentObjectRadioButton, *YesObjectRadioButton, *NoObjectRadioButton, *AbstainObjectRadioButton;
  ComboBox* ShapeComboBox;
  ColorFaceButton *SelectOnColorButton, *SelectOffColorButton, *OnOutlineColorButton, *OffOutlineColorButton;
  OutlineSample *ShowOnOutlineListBox, *ShowOffOutlineListBox;
  OutlineUpDown *OnOutlineSizeUpDown, *OffOutlineSizeUpDown;
  TScSpinEdit* AngleScSpinEdit;
  Button *PositionDownSpeedButton, *PositionLeftSpeedButton, *PositionUpSpeedButton, *PositionRightSpeedButton;
  Button *SizeDownSpeedButton, *SizeLeftSpeedButton, *SizeUpSpeedButton, *SizeRightSpeedButton;
  RadioButton *MoveObjectRadioButton, *MoveGroupRadioButton;
  KeyPad* SpeedEditListBox;
  Label* ShowObjectSizeLabel;
  CheckBox* AsYesCheckBox;
  TScSpinEdit* SelectSeatScSpinEdit;
  Button *AddSeatBitBtn, *CopySeatBitBtn, *RemoveSeatBitBtn, *SetAllSeatsBitBtn, *VerifySeatsBitBtn;
  TScRadioGroup *ShowSeatRadioGroup, *SeatStateRadioGroup;
  CheckBox* DefaultObjectCheckBox;
  TEditVRSAllForm* EditVRSAllForm;

 private:
  void CreateComponents();
  // The steps of building the window.
  void BuildViewGroup();
  void BuildBackgroundGroup();
  void BuildSeatGroup();
  void BuildObjectChoice();
  void BuildEditObjectGroup();
  void BuildFormControls();
  void ConnectHandlers();
  void ConnectArrowButtons();
  void InitializeToolbar();
  void FormShow();
  void LoadSelectedView();
  // The background shown: picture read from chosen, kept as its path (empty
  // for none).
  void ShowBackground(const QString& chosen, const QString& kept, Picture picture);
  bool HasSelectedSeat() const;
  GEVrsSeat& Selected();
  int AskText(int promptId, int maxLength, QString& text);
  void SetSeatField(int value);
  void SetAngleField(int value);
  int SeatFieldValue() const;
  int AngleFieldValue() const;
  void SetOffControls(bool enabled);
  void KeepDefaultSeatAcrossLoad();
  std::vector<Button*> ArrowButtons() const;

  TEditVRSeatingForm& canvas_;
  int seatFieldTag_ = 0;
  int angleFieldTag_ = 0;
  int asYesTag_ = 0;
  int defaultTag_ = 0;
  std::uint32_t defaultNumber_ = 0;       // the default seat in the loaded view, 0 none
  std::optional<GEVrsSeat> defaultCopy_;  // the default seat of a view left behind
};

// The open seating-picture editor's windows, null while none is open (the main
// window's 500 ms tick calls EditVRSeatingForm->BlinkTick()).
extern TEditVRSeatingForm* EditVRSeatingForm;
extern TEditVRSeatingToolbarForm* EditVRSeatingToolbarForm;

}  // namespace vandrel
