/*
 * Builds four small windows in code: two modal questions, a progress window and the splash. The
 * questions place their controls from measured text widths and answer through modal results 1 and
 * 2, after which the caller reads the value from the same object. The progress window and the
 * splash enter themselves in a global pointer once their controls exist and take themselves out
 * when they go. The start-up functions reach the splash's bar through that pointer and do nothing,
 * or return 0, without a splash, so the splash has to be made before progress is counted.
 */
#include "console/SmallDialogs.h"

#include <QDateTime>
#include <QDateTimeEdit>
#include <QMouseEvent>

#include "controls/ScDateTimePickerWidget.h"
#include "controls/ScEditWidget.h"
#include "controls/ScLabel.h"
#include "controls/ScProgressBarWidget.h"
#include "engine/StringTable.h"
#include "platform/forms/Application.h"
#include "platform/forms/FormKit.h"
#include "platform/os/ProgramIdentity.h"

namespace vandrel {

// Neither pointer owns its window. Each holds the window made last, and a window clears it only
// while it still points to itself.
TProgressBarForm* ProgressBarForm = nullptr;
TSplashForm* SplashForm = nullptr;

QString ApplicationTitle() {
  if (Application* app = Application::Instance(); app && !app->Title().isEmpty()) return app->Title();
  return QString::fromUtf8(kProgramTitle);
}

// Constructors call this at their end, also long after start-up, so a Tag of 0 has to leave the
// bar alone.
void AdvanceStartupProgress() {
  Application* app = Application::Instance();
  if (!app || app->Tag() == 0 || !SplashForm) return;
  SplashForm->StartProgramScProgressBar->State().AdvancePart();
}

// The total is not remembered without a splash: a call made before the splash exists is lost.
void BeginStartupProgress(int totalParts) {
  if (!SplashForm) return;
  SplashForm->StartProgramScProgressBar->State().SetTotalParts(totalParts);
  SplashForm->StartProgramScProgressBar->State().SetPartsComplete(0);
}

int StartupPartsComplete() { return SplashForm ? SplashForm->StartProgramScProgressBar->State().PartsComplete() : 0; }

int StartupTotalParts() { return SplashForm ? SplashForm->StartProgramScProgressBar->State().TotalParts() : 0; }

void ShowSplashAgain() {
  if (!SplashForm) return;
  SplashForm->StartProgramScProgressBar->State().SetPartsComplete(0);
  // With the timer off no tick closes the window, and SplashImageClick accepts a click at once,
  // whatever the countdown was left at.
  SplashForm->SplashTimer->SetEnabled(false);
  SplashForm->show();
  SplashForm->raise();
  // Paints at once, without waiting for the event loop to get its turn.
  SplashForm->repaint();
}

namespace {

constexpr int kSmallButtonWidth = 75, kSmallButtonHeight = 25;

}  // namespace

// ---- TInputStringForm ----

TInputStringForm::TInputStringForm(QWidget* owner) : Form(owner, QStringLiteral("InputStringForm")) {
  SetCaption(ApplicationTitle());
  SetPosition(Position::OwnerFormCenter);
  SetClientSize(kDesignedWidth, kDesignedHeight);

  StringEditCaption = new Label(this, QStringLiteral("StringEditCaption"));
  StringEditCaption->move(8, 4);
  TextInput = new TScEdit(this, QStringLiteral("TextInput"));
  TextInput->setGeometry(8, 20, kDesignedWidth - 16, 21);
  OKButton = new Button(this, QStringLiteral("OKButton"));
  // Both buttons start at x 0; FormResize, called at the end, gives them their real places.
  OKButton->setGeometry(0, 43, kSmallButtonWidth, kSmallButtonHeight);
  OKButton->SetDefault(true);
  OKButton->SetModalResult(1);
  OKButton->SetCaption(LoadStr(strOk62));
  CancelButton = new Button(this, QStringLiteral("CancelButton"));
  CancelButton->setGeometry(0, 43, kSmallButtonWidth, kSmallButtonHeight);
  CancelButton->SetCancel(true);
  CancelButton->SetModalResult(2);
  CancelButton->SetCaption(LoadStr(strCancel63));
  SetPasswordChar(QChar());
  SetActiveControl(TextInput);

  // The two buttons with their gaps always fit; the designed minimum stays
  // when the window system's frame is narrower than it assumes.
  const int frame = FrameWidth();
  // The 32 is an 8 margin at each side and the 16 between the buttons. Without a frame the buttons
  // need 75 + 75 + 32 = 182 and the designed 190 wins; with a frame of 16 they need 198, which
  // wins.
  const int minimum = std::max(kDesignedMinWidth, frame + OKButton->width() + CancelButton->width() + 32);
  // The minimum was worked out for the whole window, but the widget's width leaves the frame out,
  // so the frame comes off again.
  setMinimumWidth(minimum - frame);
  // bottom() is the last row inside the button, hence the + 1: 67 + 1 + 8 gives the designed
  // height of 76.
  SetClientSize(std::max(width(), minimum - frame), OKButton->geometry().bottom() + 1 + 8);

  OnResize = Bind(this, &TInputStringForm::FormResize);
  OnShow = Bind(this, &TInputStringForm::FormShow);
  // The size was set before the handler was bound, so the first layout is asked for by hand.
  FormResize(this);
}

void TInputStringForm::SetPrompt(const QString& text) {
  StringEditCaption->SetCaption(text);
  FitWidthToPrompt();
}

// Measures the label as it stands, so the prompt has to be set first. A label at x 8 that is 300
// wide ends at 307 and gives a client width of 316. The present width plays no part: a shorter
// prompt later narrows the window again, down to its minimum.
void TInputStringForm::FitWidthToPrompt() {
  // Client width: the window's width less its frame.
  SetClientSize(std::max(minimumWidth(), StringEditCaption->geometry().right() + 1 + 8), height());
  FormResize(this);
}

void TInputStringForm::SetText(const QString& text) { TextInput->SetText(text.toStdString()); }
QString TInputStringForm::GetText() const { return QString::fromStdString(TextInput->GetText()); }
void TInputStringForm::SetMaxLength(int length) { TextInput->State().SetMaxLength(length); }
// Only null or not null counts. The character itself is not used; the edit's password mode chooses
// what it draws.
void TInputStringForm::SetPasswordChar(QChar c) {
  TextInput->setEchoMode(c.isNull() ? QLineEdit::Normal : QLineEdit::Password);
}
void TInputStringForm::SetOKButtonCaption(const QString& text) { OKButton->SetCaption(text); }
void TInputStringForm::SetCancelButtonCaption(const QString& text) { CancelButton->SetCaption(text); }

// Works from the right edge inwards, and OK is placed from Cancel's new position, so Cancel has to
// move first. At a client width of 271 the edit is 255 wide, Cancel goes to 188 and OK to 97.
void TInputStringForm::FormResize(QObject*) {
  TextInput->resize(ClientWidth() - TextInput->x() - 8, TextInput->height());
  CancelButton->move(ClientWidth() - CancelButton->width() - 8, CancelButton->y());
  OKButton->move(CancelButton->x() - OKButton->width() - 16, OKButton->y());
}

void TInputStringForm::FormShow(QObject*) { SetActiveControl(TextInput); }

// ---- TDialogPromptTimeForm ----

TDialogPromptTimeForm::TDialogPromptTimeForm(QWidget* owner) : Form(owner, QStringLiteral("DialogPromptTimeForm")) {
  SetCaption(ApplicationTitle());
  SetPosition(Position::OwnerFormCenter);
  SetClientSize(kDesignedWidth, kDesignedHeight);

  MessageLabel = new Label(this, QStringLiteral("MessageLabel"));
  MessageLabel->move(8, 8);
  TimeCaptionLabel = formkit::MakeLabel(this, QStringLiteral("TimeCaptionLabel"), LoadStr(strTimeCaption), 8, 32);
  SelectCurrentRadioButton = new RadioButton(this, QStringLiteral("SelectCurrentRadioButton"));
  SelectCurrentRadioButton->SetCaption(LoadStr(strTimeCurrent));
  SelectCustomRadioButton = new RadioButton(this, QStringLiteral("SelectCustomRadioButton"));
  SelectCustomRadioButton->SetCaption(LoadStr(strTimeCustom));
  // The row follows the texts' widths: the field takes what is left of it.
  SelectCurrentRadioButton->setGeometry(TimeCaptionLabel->geometry().right() + 8, 30,
                                        SelectCurrentRadioButton->sizeHint().width(), 17);
  SelectCustomRadioButton->setGeometry(SelectCurrentRadioButton->geometry().right() + 6, 30,
                                       SelectCustomRadioButton->sizeHint().width(), 17);
  TimeEdit = new TScDateTimePicker(this, QStringLiteral("TimeEdit"));
  TimeEdit->State().SetKind(dtkTime);
  // With timeLeft at 170 the field gets 272 - 8 - 170 = 94 and the window stays 272 wide. At 200
  // only 64 would be left, so the field takes 84 and the window grows to 292.
  const int timeLeft = SelectCustomRadioButton->geometry().right() + 6;
  // A font wider than the design widens the window rather than cutting the time.
  const int timeWidth = std::max(kDesignedWidth - 8 - timeLeft, 84);
  TimeEdit->setGeometry(timeLeft, 28, timeWidth, 21);
  SetClientSize(timeLeft + timeWidth + 8, kDesignedHeight);
  // The buttons are placed from the client width, so they come after the line that may have
  // widened the window.
  OKButton = formkit::MakeButton(this, QStringLiteral("OKButton"), LoadStr(strTimeOk), ClientWidth() - 168, 56,
                                 kSmallButtonWidth, kSmallButtonHeight);
  OKButton->SetDefault(true);
  OKButton->SetModalResult(1);
  CancelButton = formkit::MakeButton(this, QStringLiteral("CancelButton"), LoadStr(strTimeCancel), ClientWidth() - 83,
                                     56, kSmallButtonWidth, kSmallButtonHeight);
  CancelButton->SetCancel(true);
  CancelButton->SetModalResult(2);

  OnShow = Bind(this, &TDialogPromptTimeForm::FormShow);
  // Both buttons share one handler, which reads the mark and not the sender.
  SelectCurrentRadioButton->OnClick = Bind(this, &TDialogPromptTimeForm::SelectCurrentRadioButtonClick);
  SelectCustomRadioButton->OnClick = Bind(this, &TDialogPromptTimeForm::SelectCurrentRadioButtonClick);
  AdvanceStartupProgress();
}

// Every showing starts afresh from the present time and "Current"; a time entered at an earlier
// showing is not kept.
void TDialogPromptTimeForm::FormShow(QObject*) {
  TimeEdit->State().SetTime(QTime::currentTime());
  SelectCurrentRadioButton->SetChecked(true);
  // Checking in code fires no click when the mark was already there: the
  // field follows the mark here as well.
  SelectCurrentRadioButtonClick(SelectCurrentRadioButton);
}

void TDialogPromptTimeForm::SelectCurrentRadioButtonClick(QObject*) {
  TimeEdit->setEnabled(!SelectCurrentRadioButton->Checked());
}

// The field's enabled state stands for the choice, so the click handler must keep it in step with
// the mark. With "Current" the clock is read at this call, not when OK was pressed, so two calls
// can give different times.
QTime TDialogPromptTimeForm::ChosenTime() const {
  return TimeEdit->isEnabled() ? TimeEdit->State().Time() : QTime::currentTime();
}

// ---- TProgressBarForm ----

StepProgressBar::StepProgressBar(QWidget* parent, const QString& name) : QProgressBar(parent) {
  setObjectName(name);
  setRange(0, 100);
  setValue(0);
  setTextVisible(false);
}

// QProgressBar ignores a value above its maximum. Without the clamp a step of 10 from 95 in a
// range of 100 would leave the bar at 95 and never fill it.
void StepProgressBar::StepIt() { setValue(std::min(maximum(), value() + step_)); }

TProgressBarForm::TProgressBarForm(QWidget* owner) : Form(owner, QStringLiteral("ProgressBarForm")) {
  // No close box: the users close the window when their work is done.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
  SetCaption(LoadStr(strStartingVoteMode));
  SetPosition(Position::OwnerFormCenter);
  SetClientSize(kDesignedWidth, kDesignedHeight);
  ProgressBar = new StepProgressBar(this, QStringLiteral("ProgressBar"));
  ProgressBar->setGeometry(8, 16, 277, 33);
  // Replaces the default step of 10, so that a caller can set the maximum to its number of items.
  ProgressBar->SetStep(1);
  OnClose = [this](QObject* sender, CloseAction& action) { FormClose(sender, action); };
  ProgressBarForm = this;
  AdvanceStartupProgress();
}

// Covers a window destroyed without being closed. The comparison keeps an older window from
// clearing the pointer of a newer one.
TProgressBarForm::~TProgressBarForm() {
  if (ProgressBarForm == this) ProgressBarForm = nullptr;
}

void TProgressBarForm::FormClose(QObject*, CloseAction& action) {
  action = CloseAction::Free;
  // The pointer goes at once: nobody steps a window that is on its way out.
  if (ProgressBarForm == this) ProgressBarForm = nullptr;
}

// ---- TSplashForm ----

TSplashForm::TSplashForm(QWidget* owner) : Form(owner, QStringLiteral("SplashForm")) {
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
  SetPosition(Position::OwnerFormCenter);
  SetClientSize(kDesignedWidth, kDesignedHeight);

  SplashImage = new Image(this, QStringLiteral("SplashImage"));
  SplashImage->setGeometry(0, 0, kDesignedWidth, 263);
  SplashImage->installEventFilter(this);
  LinkPanel = new Panel(this, QStringLiteral("LinkPanel"));
  LinkPanel->setGeometry(0, 263, kDesignedWidth, 30);
  // Without this the panel would not paint the white set in its palette.
  LinkPanel->setAutoFillBackground(true);
  QPalette white = LinkPanel->palette();
  white.setColor(QPalette::Window, Qt::white);
  LinkPanel->setPalette(white);
  LinkTextLabel = new Label(LinkPanel, QStringLiteral("LinkTextLabel"));
  LinkTextLabel->SetCaption(QStringLiteral("Conference system"));
  LinkTextLabel->move(8, (30 - LinkTextLabel->height()) / 2);
  // The two links one above the other at the panel's right edge.
  WebLinkLabel = new Label(LinkPanel, QStringLiteral("WebLinkLabel"));
  WebLinkLabel->SetCaption(QStringLiteral("www.vandrel.example"));
  SupportLinkLabel = new Label(LinkPanel, QStringLiteral("SupportLinkLabel"));
  SupportLinkLabel->SetCaption(QStringLiteral("support@vandrel.example"));
  for (Label* link : {WebLinkLabel, SupportLinkLabel}) {
    QFont small = link->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    link->setFont(small);
  }
  // The links are placed after their font was made smaller, because their right edges are worked
  // out from the final widths.
  WebLinkLabel->move(kDesignedWidth - WebLinkLabel->width() - 8, 1);
  SupportLinkLabel->move(kDesignedWidth - SupportLinkLabel->width() - 8, 29 - SupportLinkLabel->height());

  VersionScLabel = new TScLabelWidget(this, QStringLiteral("VersionScLabel"));
  // With automatic sizing off the label keeps its 113 wide box, inside which the text can sit at
  // the right.
  VersionScLabel->Label().SetAutoSize(false);
  VersionScLabel->Label().SetAlignment(taRightJustify);
  VersionScLabel->Label().SetTransparent(true);
  VersionScLabel->setGeometry(kDesignedWidth - 113 - 8, 263 - 20, 113, 16);

  StartProgramScProgressBar = new TScProgressBar(this, QStringLiteral("StartProgramScProgressBar"));
  StartProgramScProgressBar->State().SetShowPercent(false);
  StartProgramScProgressBar->State().SetBorderOuter(fsNone);
  StartProgramScProgressBar->State().SetBorderInner(fsNone);
  // The bar starts at 299 - 6 = 293, exactly where the link panel ends (263 + 30).
  StartProgramScProgressBar->setGeometry(0, kDesignedHeight - 6, kDesignedWidth, 6);

  SplashTimer = new Timer(this, QStringLiteral("SplashTimer"));
  SplashTimer->SetInterval(500);
  SplashTimer->OnTimer = Bind(this, &TSplashForm::SplashTimerTimer);
  // Closing only hides the splash: it lives as long as the program.
  OnClose = [](QObject*, CloseAction& action) { action = CloseAction::Hide; };
  InitializeSplash();
  SplashForm = this;
}

TSplashForm::~TSplashForm() {
  if (SplashForm == this) SplashForm = nullptr;
}

// Sets the countdown and the texts only; the timer and the bar are left as they are.
void TSplashForm::InitializeSplash() {
  SplashCountdown = kStartCountdown;
  SetCaption(LoadStr(strSplashWelcome));
  VersionScLabel->Label().SetCaption(LoadStr(strSplashVersion).toStdString() + versionInfo_.GetVersionString(2));
}

// The timer is not stopped here, so ticks can follow the close. The test for 0 keeps them from
// closing again and the unsigned countdown from wrapping to 65535.
void TSplashForm::SplashTimerTimer(QObject*) {
  if (SplashCountdown == 0) return;
  if (--SplashCountdown == 0) close();
}

// A countdown below 5 means that at least two ticks of 500 ms have passed, so a stray click right
// at the start does not close the splash.
void TSplashForm::SplashImageClick(QObject*) {
  if (SplashCountdown < kStartCountdown - 1 || !SplashTimer->Enabled()) close();
}

bool TSplashForm::eventFilter(QObject* watched, QEvent* event) {
  // Only a left button released over the picture counts as a click; the event goes on to the base
  // class's filter either way.
  if (watched == SplashImage && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
    Application::Instance() ? Application::Instance()->Guard(this, [this] { SplashImageClick(SplashImage); })
                            : SplashImageClick(SplashImage);
  return Form::eventFilter(watched, event);
}

}  // namespace vandrel
