#pragma once

// TMessageBoxForm: the program's message box, and the dialog service over it.

#include <QString>
#include <array>

#include "platform/forms/Form.h"
#include "platform/forms/StdControls.h"
#include "platform/os/DialogSeam.h"

class QScrollArea;

namespace vandrel {

// The program's modal message box: a text, one of four icons, one of four
// button sets, the focus on a chosen button; returns the modal result of the
// button pressed (1 OK, 2 Cancel, 6 Yes, 7 No). A question asked while the box
// is up is shown in a box of its own above it; one asked off the main thread
// never touches the box and takes its default answer.
class TMessageBoxForm : public Form {
 public:
  explicit TMessageBoxForm(QWidget* owner = nullptr);
  ~TMessageBoxForm() override;

  int ShowMessageBox(const QString& text, int iconKind, int buttonSet, int defaultButton, const QString& caption);

  void SetCaption(const QString& text);
  void SetMessageText(const QString& text);
  void SetIconKind(int kind);
  void SetButtonSet(int set);
  void SetDefaultButton(int index);
  void ArrangeLayout();

  int CurrentIconKind() const { return IconKind; }
  int CurrentDefaultButton() const { return DefaultButton; }
  int RecordedFrameWidth() const { return FrameWidth_; }
  int RecordedFrameHeight() const { return FrameHeight_; }
  // Where the text stands in the client area (the label's box; a text too
  // tall for the screen scrolls inside it).
  QRect MessageRect() const;
  // The question the box asks as it stands (its visible buttons, the focus).
  dialogseam::BoxQuestion Question() const;

  // Components.
  Label* MessageLabel;
  Image* WarningImage;
  Image* InformationImage;
  Image* QuestionImage;
  Image* StopImage;
  Button* Button1;
  Button* Button2;
  Button* Button3;

 protected:
  // Enter presses the button that has the focus, so that button shows its
  // focus frame from the start, not only once a key has moved the focus.
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void InitializeBox();
  QRect AvailableArea() const;
  // Draws the four icons, once.
  void DrawIcons();

  QScrollArea* MessagePane;
  int FrameWidth_ = 0;
  int FrameHeight_ = 0;
  int DefaultButton = 0;
  int IconKind = 0;
  bool iconsDrawn_ = false;
  std::array<QString, 4> ButtonWords;
};

// The instance callers ask (created by the main window) and the caption every
// caller passes: the application title.
extern TMessageBoxForm* MessageBoxForm;
extern QString MessageBoxCaption;

// The console's dialog service for the lower layers: message boxes through
// MessageBoxForm, with the button words of the string table; a question with
// one of the box's four button sets is shown in the box, one with other
// buttons takes its default until a question window exists; progress is
// counted until the progress window takes it over.
class MessageBoxDialogService : public HeadlessDialogService {
 public:
  MessageBoxDialogService();
  QuestionButton Ask(const Question& question) override;
  int ShowMessageBox(const QString& text, int iconKind, int buttonSet, int defaultButton,
                     const QString& caption) override;
  QString MessageBoxCaption() const override;
};

}  // namespace vandrel
