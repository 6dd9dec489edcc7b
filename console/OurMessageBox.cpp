#include "console/OurMessageBox.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <utility>

#include "console/SmallDialogs.h"
#include "engine/DialogWords.h"
#include "engine/StringTable.h"
#include "platform/forms/Application.h"
#include "platform/forms/ProgramMainWindow.h"
#include "platform/os/MainThread.h"

namespace vandrel {

TMessageBoxForm* MessageBoxForm = nullptr;
QString MessageBoxCaption;

namespace {

constexpr int kButtonWordMax = 31;
constexpr int kIconSize = 40;
constexpr int kIconLeft = 12;
constexpr int kIconTop = 12;
constexpr int kLabelLeft = 64;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
constexpr int kButtonGap = 5;
constexpr int kMinWindowWidth = 150;
constexpr int kMinWindowHeight = 120;
// Below the buttons, as the height rule leaves it: 34 - the 10 above the buttons.
constexpr int kBottomMargin = 24;

QString AppTitle() {
  if (Application* app = Application::Instance()) return app->Title();
  return QCoreApplication::applicationName();
}

enum class Picture { Warning, Information, Question, Stop };

// The four 40 x 40 icons, drawn on a transparent ground.
QPixmap DrawIcon(Picture picture) {
  QPixmap pixmap(kIconSize, kIconSize);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  QFont font(QStringLiteral("Liberation Serif"));
  font.setPixelSize(28);
  font.setBold(true);
  p.setFont(font);
  QRectF disc(3, 3, 34, 34);
  switch (picture) {
    case Picture::Warning: {
      QPainterPath triangle;
      triangle.moveTo(20, 2);
      triangle.lineTo(38, 36);
      triangle.lineTo(2, 36);
      triangle.closeSubpath();
      p.setPen(QPen(Qt::black, 1.5));
      p.setBrush(QColor(255, 220, 0));
      p.drawPath(triangle);
      p.setPen(Qt::black);
      p.drawText(QRectF(0, 8, 40, 30), Qt::AlignCenter, QStringLiteral("!"));
      break;
    }
    case Picture::Information:
    case Picture::Question:
      p.setPen(QPen(Qt::black, 1.5));
      p.setBrush(picture == Picture::Information ? QColor(255, 255, 255) : QColor(0, 0, 200));
      p.drawEllipse(disc);
      p.setPen(picture == Picture::Information ? QColor(0, 0, 200) : QColor(255, 255, 255));
      p.drawText(disc, Qt::AlignCenter, picture == Picture::Information ? QStringLiteral("i") : QStringLiteral("?"));
      break;
    case Picture::Stop:
      p.setPen(QPen(Qt::black, 1.5));
      p.setBrush(QColor(220, 0, 0));
      p.drawEllipse(disc);
      p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(13, 13), QPointF(27, 27));
      p.drawLine(QPointF(27, 13), QPointF(13, 27));
      break;
  }
  return pixmap;
}

}  // namespace

TMessageBoxForm::TMessageBoxForm(QWidget* owner) : Form(owner, QStringLiteral("MessageBoxForm")) {
  // Dialog border without border icons: no system menu, no close box.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  SetPosition(Position::OwnerFormCenter);
  // The classic 8 point dialog font, through its metric twin.
  setFont(QFont(QStringLiteral("Liberation Sans"), 8));
  SetClientSize(249, 93);

  MessagePane = new QScrollArea(this);
  MessagePane->setObjectName(QStringLiteral("MessagePane"));
  MessagePane->setFrameShape(QFrame::NoFrame);
  MessagePane->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  MessagePane->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  MessagePane->setFocusPolicy(Qt::NoFocus);
  MessagePane->setWidgetResizable(false);
  MessagePane->viewport()->setAutoFillBackground(false);
  MessageLabel = new Label(nullptr, QStringLiteral("MessageLabel"));
  MessageLabel->setFont(font());
  MessagePane->setWidget(MessageLabel);
  MessagePane->move(kLabelLeft, kIconTop);

  // The icons are drawn as the box is first shown (DrawIcons): the box is
  // made at every start, most starts show it never.
  Image** images[] = {&WarningImage, &InformationImage, &QuestionImage, &StopImage};
  const char* imageNames[] = {"WarningImage", "InformationImage", "QuestionImage", "StopImage"};
  for (int i = 0; i < 4; ++i) {
    *images[i] = new Image(this, QString::fromLatin1(imageNames[i]));
    (*images[i])->setGeometry(kIconLeft + 8 * i, kIconTop, kIconSize, kIconSize);
  }

  Button** buttons[] = {&Button1, &Button2, &Button3};
  for (int i = 0; i < 3; ++i) {
    *buttons[i] = new Button(this, QStringLiteral("Button%1").arg(i + 1));
    (*buttons[i])->resize(kButtonWidth, kButtonHeight);
  }
  setTabOrder(Button1, Button2);
  setTabOrder(Button2, Button3);

  InitializeBox();
}

TMessageBoxForm::~TMessageBoxForm() {
  if (MessageBoxForm == this) MessageBoxForm = nullptr;
}

void TMessageBoxForm::InitializeBox() {
  // The frame is known once the window exists in the window system. Made
  // so, not by asking its id: a window whose id is asked counts as a native
  // child of its owner, and Qt then gives every control of the owner a window
  // of its own. A box asked above this one would leave this box's controls
  // in such windows, which a desktop left unpainted and deaf to the mouse.
  create();
  FrameWidth_ = FrameWidth();
  FrameHeight_ = FrameHeight();
  setMinimumSize(std::max(0, kMinWindowWidth - FrameWidth_), std::max(0, kMinWindowHeight - FrameHeight_));
  SetIconKind(0);
  SetButtonSet(0);
  SetDefaultButton(0);
  Form::SetCaption(AppTitle());
  for (int i = 0; i < 4; ++i) ButtonWords[i] = LoadStr(strButtonOk + i).left(kButtonWordMax);
  for (Image* image : {WarningImage, InformationImage, QuestionImage, StopImage}) image->move(kIconLeft, kIconTop);
  MessageBoxCaption = AppTitle();
}

int TMessageBoxForm::ShowMessageBox(const QString& text, int iconKind, int buttonSet, int defaultButton,
                                    const QString& caption) {
  if (!mainthread::IsMainThread()) {
    // Only the main thread may touch or show a window: a worker's question
    // passes the seam on its own, the default answers it, and the box (which
    // may be up) stays as it is.
    const dialogseam::BoxQuestion question = dialogseam::MakeQuestion(
        text, iconKind, buttonSet, defaultButton, caption, QStringList(ButtonWords.begin(), ButtonWords.end()));
    if (auto answer = dialogseam::Intercept(question)) return *answer;
    std::fprintf(stderr, "message box asked off the main thread, default taken: %s\n",
                 dialogseam::DialogLogLine(question).toUtf8().constData());
    return question.DefaultResult();
  }
  if (InModal()) {
    // Asked while this box is up (by a timer, a queued call, a handler of the
    // answer): the question gets a box of its own above this one, which keeps
    // its text, its buttons and its answer.
    QPointer<TMessageBoxForm> nested = new TMessageBoxForm(this);
    const int result = nested->ShowMessageBox(text, iconKind, buttonSet, defaultButton, caption);
    delete nested.data();
    return result;
  }
  SetCaption(caption);
  SetMessageText(text);
  SetIconKind(iconKind);
  SetButtonSet(buttonSet);
  SetDefaultButton(defaultButton);
  // The progress window stays on top of the other windows; a question asked
  // while it shows comes above it, where the operator sees its buttons. Set
  // only when it changes: a flag set again remakes the box's window.
  if (const bool onTop = ProgressBarForm && ProgressBarForm->isVisible();
      windowFlags().testFlag(Qt::WindowStaysOnTopHint) != onTop)
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
  const dialogseam::BoxQuestion question = Question();
  if (auto answer = dialogseam::Intercept(question)) return *answer;
  return ExecModal();
}

void TMessageBoxForm::SetCaption(const QString& text) { Form::SetCaption(text); }

void TMessageBoxForm::DrawIcons() {
  if (iconsDrawn_) return;
  iconsDrawn_ = true;
  const std::pair<Image*, Picture> icons[] = {{WarningImage, Picture::Warning},
                                              {InformationImage, Picture::Information},
                                              {QuestionImage, Picture::Question},
                                              {StopImage, Picture::Stop}};
  for (const auto& [image, picture] : icons) image->SetPicture(DrawIcon(picture));
}

void TMessageBoxForm::showEvent(QShowEvent* event) {
  DrawIcons();
  Form::showEvent(event);
  // Showing a window takes back the mark that the keyboard moved the focus.
  setAttribute(Qt::WA_KeyboardFocusChange);
}

void TMessageBoxForm::SetMessageText(const QString& text) {
  MessageLabel->SetCaption(text);
  ArrangeLayout();
}

void TMessageBoxForm::SetIconKind(int kind) {
  Image* shown = nullptr;
  switch (kind) {
    case 0:
    case 1: shown = WarningImage; break;
    case 2:
    case 3: shown = InformationImage; break;
    case 4: shown = QuestionImage; break;
    case 5:
    case 6:
    case 7: shown = StopImage; break;
    default: return;
  }
  for (Image* image : {WarningImage, InformationImage, QuestionImage, StopImage}) image->setVisible(image == shown);
  IconKind = kind;
}

void TMessageBoxForm::SetButtonSet(int set) {
  SetActiveControl(nullptr);
  struct Slot {
    bool visible;
    int word;  // index into ButtonWords
    int result;
    bool cancel;
  };
  static constexpr Slot kSets[4][3] = {
      {{true, 0, kModalOk, false}, {false, 0, 0, false}, {false, 0, 0, false}},
      {{true, 0, kModalOk, false}, {true, 1, kModalCancel, true}, {false, 0, 0, false}},
      {{true, 2, kModalYes, false}, {true, 3, kModalNo, false}, {false, 0, 0, false}},
      {{true, 2, kModalYes, false}, {true, 3, kModalNo, false}, {true, 1, kModalCancel, true}},
  };
  if (set < 0 || set > 3) return;
  Button* buttons[] = {Button1, Button2, Button3};
  for (int i = 0; i < 3; ++i) {
    const Slot& slot = kSets[set][i];
    buttons[i]->setVisible(slot.visible);
    if (!slot.visible) continue;
    buttons[i]->SetCaption(ButtonWords[slot.word]);
    buttons[i]->SetModalResult(slot.result);
    buttons[i]->SetCancel(slot.cancel);
  }
  // A hidden button's cancel flag must not answer Escape.
  Button1->SetCancel(false);
  if (set >= 2) Button2->SetCancel(false);
  if (set < 3) Button3->SetCancel(false);
  Button* focus = Button1;
  if ((set == 1 || set == 2) && DefaultButton == 1) focus = Button2;
  if (set == 3 && DefaultButton == 1) focus = Button2;
  if (set == 3 && DefaultButton == 2) focus = Button3;
  SetActiveControl(focus);
  ArrangeLayout();
}

void TMessageBoxForm::SetDefaultButton(int index) {
  Button* buttons[] = {Button1, Button2, Button3};
  if (index < 0 || index > 2) return;
  Button* picked = buttons[index];
  SetActiveControl(picked->isVisibleTo(this) ? picked : nullptr);
  DefaultButton = index;
}

QRect TMessageBoxForm::AvailableArea() const {
  QScreen* screen = nullptr;
  if (QWidget* owner = parentWidget() ? parentWidget() : ProgramMainWindow()) screen = owner->screen();
  if (!screen) screen = this->screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

void TMessageBoxForm::ArrangeLayout() {
  // The text's box. It never makes the window outgrow the screen: a text
  // wider than the screen allows wraps, one taller scrolls.
  const QRect area = AvailableArea();
  const int maxWidth = std::max(kButtonWidth, area.width() - FrameWidth_ - kLabelLeft - 8);
  const int maxHeight =
      std::max(kIconSize, area.height() - FrameHeight_ - kIconTop - 10 - kButtonHeight - kBottomMargin);
  const QFont& textFont = MessageLabel->font();
  const QString& text = MessageLabel->Caption();
  int wrap = 0;
  QSize textSize = Label::MeasureText(textFont, text, 0);
  int scrollWidth = 0;
  if (textSize.width() > maxWidth) {
    wrap = maxWidth;
    textSize = Label::MeasureText(textFont, text, wrap);
  }
  if (textSize.height() > maxHeight) {
    scrollWidth = MessagePane->verticalScrollBar()->sizeHint().width();
    wrap = std::max(1, std::min(maxWidth, textSize.width() + scrollWidth) - scrollWidth);
    textSize = Label::MeasureText(textFont, text, wrap);
  }
  MessageLabel->SetWrapWidth(wrap);
  MessageLabel->resize(textSize);
  const int labelWidth = textSize.width() + (textSize.height() > maxHeight ? scrollWidth : 0);
  const int labelHeight = std::min(textSize.height(), maxHeight);
  MessagePane->resize(labelWidth, labelHeight);

  // Vertical: the label is centred on the icon when it is the shorter, and
  // the buttons stand 10 pixels below whichever reaches lower. The height is
  // taken from the label's new top, so a box never depends on the previous one.
  const int d = (WarningImage->height() - labelHeight) / 2;
  int referenceBottom;
  if (d >= 0) {
    MessagePane->move(kLabelLeft, WarningImage->y() + d);
    referenceBottom = WarningImage->y() + WarningImage->height();
  } else {
    MessagePane->move(kLabelLeft, WarningImage->y());
    referenceBottom = MessagePane->y() + labelHeight;
  }
  const int windowHeight = MessagePane->y() + labelHeight + Button1->height() + FrameHeight_ + 34;
  for (Button* button : {Button1, Button2, Button3}) button->move(button->x(), referenceBottom + 10);

  // Horizontal.
  int rowWidth = Button1->width();
  if (Button2->isVisibleTo(this)) rowWidth += Button2->width() + kButtonGap;
  if (Button3->isVisibleTo(this)) rowWidth += Button3->width() + kButtonGap;
  const int labelRight = MessagePane->x() + labelWidth;
  int windowWidth;
  bool centred = rowWidth < labelRight - 8;
  if (centred)
    windowWidth = labelRight + FrameWidth_ + 8;
  else
    windowWidth = rowWidth + FrameWidth_ + 16;
  SetClientSize(windowWidth - FrameWidth_, windowHeight - FrameHeight_);
  Button1->move(centred ? (ClientWidth() - rowWidth) / 2 : 8, Button1->y());
  if (Button2->isVisibleTo(this)) Button2->move(Button1->x() + Button1->width() + kButtonGap, Button1->y());
  if (Button3->isVisibleTo(this)) Button3->move(Button2->x() + Button2->width() + kButtonGap, Button1->y());
}

QRect TMessageBoxForm::MessageRect() const { return MessagePane->geometry(); }

dialogseam::BoxQuestion TMessageBoxForm::Question() const {
  dialogseam::BoxQuestion q;
  q.caption = Caption();
  q.text = MessageLabel->Caption();
  q.iconKind = IconKind;
  for (Button* button : {Button1, Button2, Button3}) {
    if (!button->isVisibleTo(this)) continue;
    if (button == ActiveControl()) q.defaultIndex = static_cast<int>(q.results.size());
    if (button->Cancel()) q.escapeResult = button->ModalResult();
    q.buttonWords << button->Caption();
    q.results.push_back(button->ModalResult());
  }
  return q;
}

void TMessageBoxForm::closeEvent(QCloseEvent* event) {
  // Without a close box only a set with a cancel button may be closed; it then answers Cancel.
  for (Button* button : {Button1, Button2, Button3}) {
    if (button->isVisibleTo(this) && button->Cancel()) {
      Form::closeEvent(event);
      return;
    }
  }
  event->ignore();
}

MessageBoxDialogService::MessageBoxDialogService() { SetButtonWords(DialogButtonWords()); }

namespace {
// The box's button set that offers exactly the question's buttons, in the box's order.
std::optional<int> ClassicButtonSet(const Question& question) {
  using B = QuestionButton;
  const std::pair<int, std::vector<B>> sets[] = {
      {MSGBOX_BUTTONS_OK, {B::Ok}},
      {MSGBOX_BUTTONS_OK_CANCEL, {B::Ok, B::Cancel}},
      {MSGBOX_BUTTONS_YES_NO, {B::Yes, B::No}},
      {MSGBOX_BUTTONS_YES_NO_CANCEL, {B::Yes, B::No, B::Cancel}},
  };
  const std::vector<B> buttons = question.buttons.empty() ? std::vector<B>{B::Ok} : question.buttons;
  for (const auto& [set, setButtons] : sets)
    if (buttons == setButtons) return set;
  return std::nullopt;
}
}  // namespace

QuestionButton MessageBoxDialogService::Ask(const Question& question) {
  const std::optional<int> set = ClassicButtonSet(question);
  if (!set) return HeadlessDialogService::Ask(question);
  std::vector<QuestionButton> buttons = question.buttons.empty() ? std::vector{QuestionButton::Ok} : question.buttons;
  const auto focus = std::find(buttons.begin(), buttons.end(), question.defaultButton);
  const int defaultIndex = focus == buttons.end() ? 0 : static_cast<int>(focus - buttons.begin());
  const QString caption = question.caption.isEmpty() ? MessageBoxCaption() : question.caption;
  return dialogseam::ChosenButton(question,
                                  ShowMessageBox(question.text, question.iconKind, *set, defaultIndex, caption));
}

int MessageBoxDialogService::ShowMessageBox(const QString& text, int iconKind, int buttonSet, int defaultButton,
                                            const QString& caption) {
  if (MessageBoxForm) return MessageBoxForm->ShowMessageBox(text, iconKind, buttonSet, defaultButton, caption);
  return HeadlessDialogService::ShowMessageBox(text, iconKind, buttonSet, defaultButton, caption);
}

QString MessageBoxDialogService::MessageBoxCaption() const {
  if (!vandrel::MessageBoxCaption.isEmpty()) return vandrel::MessageBoxCaption;
  return HeadlessDialogService::MessageBoxCaption();
}

}  // namespace vandrel
