#pragma once

// The small windows the rest of the console uses: a one-line text question,
// a question for a time of day, a plain progress window and the start-up
// splash (also the About window).

#include <QProgressBar>
#include <QTime>
#include <cstdint>

#include "controls/ScVersionInfo.h"
#include "platform/forms/Form.h"
#include "platform/forms/StdControls.h"

namespace vandrel {

class TScEdit;
class TScDateTimePicker;
class TScLabelWidget;
class TScProgressBar;

// The caption of the console's question dialogs: the application's title.
QString ApplicationTitle();

// Asks for one line of text. The caller sets the prompt and the text, shows
// it modally (1 = OK or Enter, 2 = Cancel, Escape or the close box) and reads
// the text back.
class TInputStringForm : public Form {
 public:
  // The designed client size and the designed minimum window width.
  static constexpr int kDesignedWidth = 271, kDesignedHeight = 76, kDesignedMinWidth = 190;

  explicit TInputStringForm(QWidget* owner = nullptr);

  // The prompt; the window widens to show it whole (never below its minimum).
  void SetPrompt(const QString& text);
  void SetText(const QString& text);
  QString GetText() const;
  void SetMaxLength(int length);
  // A non-null character hides the typed text (the operator's password).
  void SetPasswordChar(QChar c);
  void SetOKButtonCaption(const QString& text);
  void SetCancelButtonCaption(const QString& text);

  void FitWidthToPrompt();
  void FormResize(QObject* sender);
  void FormShow(QObject* sender);

  Label* StringEditCaption;
  TScEdit* TextInput;
  Button* OKButton;
  Button* CancelButton;
};

// Asks for a time of day: the present time ("Current") or one the operator
// enters ("Custom").
class TDialogPromptTimeForm : public Form {
 public:
  static constexpr int kDesignedWidth = 272, kDesignedHeight = 88;

  explicit TDialogPromptTimeForm(QWidget* owner = nullptr);

  void FormShow(QObject* sender);
  void SelectCurrentRadioButtonClick(QObject* sender);

  // The time the answer stands for: the entered one with "Custom", else now.
  QTime ChosenTime() const;

  Label* TimeCaptionLabel;
  Label* MessageLabel;
  RadioButton* SelectCurrentRadioButton;
  RadioButton* SelectCustomRadioButton;
  TScDateTimePicker* TimeEdit;
  Button* OKButton;
  Button* CancelButton;
};

// The framework's progress bar with a step: callers set the maximum and step
// it once per item.
class StepProgressBar : public QProgressBar {
 public:
  StepProgressBar(QWidget* parent, const QString& name);
  int Step() const { return step_; }
  void SetStep(int step) { step_ = step; }
  void StepIt();

 private:
  int step_ = 10;
};

// A plain progress window above every other. Closing it destroys it.
class TProgressBarForm : public Form {
 public:
  static constexpr int kDesignedWidth = 292, kDesignedHeight = 67;

  explicit TProgressBarForm(QWidget* owner = nullptr);
  ~TProgressBarForm() override;

  void FormClose(QObject* sender, CloseAction& action);

  StepProgressBar* ProgressBar;
};

// The start-up splash: the picture, the program's version and the start-up
// progress. It closes by itself 3 s after it was made, or by a click on the
// picture once a second has passed; the About splash (timer off) only by the
// click. Closing only hides it.
class TSplashForm : public Form {
 public:
  static constexpr int kDesignedWidth = 302, kDesignedHeight = 299;
  static constexpr int kStartCountdown = 6;

  explicit TSplashForm(QWidget* owner = nullptr);
  ~TSplashForm() override;

  void InitializeSplash();
  void SplashTimerTimer(QObject* sender);
  void SplashImageClick(QObject* sender);

  // Half-seconds left before the splash closes by itself.
  std::uint16_t SplashCountdown = kStartCountdown;

  Image* SplashImage;
  Panel* LinkPanel;
  Label* LinkTextLabel;
  Label* WebLinkLabel;
  Label* SupportLinkLabel;
  TScLabelWidget* VersionScLabel;
  TScProgressBar* StartProgramScProgressBar;
  Timer* SplashTimer;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TScVersionInfo versionInfo_;
};

// The open progress window and the splash; null while none exists.
extern TProgressBarForm* ProgressBarForm;
extern TSplashForm* SplashForm;

// During start-up (the application's Tag non-zero) the splash's bar advances
// one part; every window made then calls it.
void AdvanceStartupProgress();
// The splash's start-up bar: set to count totalParts from none; and what it
// counts now (0 without a splash).
void BeginStartupProgress(int totalParts);
int StartupPartsComplete();
int StartupTotalParts();
// The splash shown again (Help, About): its bar empty and its closing timer
// off, so it stays until its picture is clicked.
void ShowSplashAgain();

}  // namespace vandrel
