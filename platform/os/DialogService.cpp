/*
 * Answers message boxes, questions and progress calls for code that knows no window, and holds the
 * one point where a box can be answered without being shown. A request becomes a BoxQuestion with
 * button words, modal results and a default index; Intercept then tries the unseen sink, the log,
 * the answerer and the display check in that order. An empty result means that the box has to be
 * shown, and the headless service takes the default instead. The sink and the answerer are
 * process-wide and share one mutex; the installed service is a plain pointer without a lock.
 */
#include "platform/os/DialogService.h"
#include "platform/os/DialogSeam.h"

#include <fcntl.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QFile>
#include <QVariant>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace vandrel {

namespace {

DialogService* installedService = nullptr;

// Held only to copy or swap the two functions below, not while Intercept runs one, so a callback
// can open another box or install an answerer without a deadlock.
std::mutex answererMutex;
dialogseam::Answerer answerer;
dialogseam::UnseenSink unseen;  // guarded by answererMutex

// Escapes what would break the one-line-per-box layout of the log.
QString OneLine(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    QChar c = text[i];
    if (c == u'\r') {
      out += QStringLiteral("\\n");
      if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    } else if (c == u'\n') {
      out += QStringLiteral("\\n");
    } else if (c == u'\t') {
      out += QStringLiteral("\\t");
    } else {
      out += c;
    }
  }
  return out;
}

// Appends one whole line with a single write, so boxes of several processes
// sharing one log never interleave within a line.
bool AppendLine(const QByteArray& path, const QByteArray& line) {
  int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0660);
  if (fd < 0) return false;
  const char* data = line.constData();
  qsizetype left = line.size();
  bool ok = true;
  // A short write leaves a rest for the next pass; an interrupted one wrote nothing and is
  // repeated.
  while (left > 0) {
    ssize_t n = ::write(fd, data, static_cast<size_t>(left));
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    data += n;
    left -= n;
  }
  // Some file systems report a failed write only at close, so its result counts too.
  if (::close(fd) != 0) ok = false;
  return ok;
}

// The framework's own words, for a service whose installer gave none.
const QStringList kEnglishButtonWords{"OK",        "Cancel", "Yes",   "No",    "Yes to all",
                                      "No to all", "Abort",  "Retry", "Ignore"};

}  // namespace

int ModalResultOf(QuestionButton button) {
  switch (button) {
    case QuestionButton::Ok: return kModalOk;
    case QuestionButton::Cancel: return kModalCancel;
    case QuestionButton::Yes: return kModalYes;
    case QuestionButton::No: return kModalNo;
    case QuestionButton::YesToAll: return kModalYesToAll;
    case QuestionButton::NoToAll: return kModalNoToAll;
    case QuestionButton::Abort: return kModalAbort;
    case QuestionButton::Retry: return kModalRetry;
    case QuestionButton::Ignore: return kModalIgnore;
  }
  return kModalNone;
}

// Searches through ModalResultOf, so the two directions cannot disagree. 6 gives Yes; 0 and 8
// belong to no button and give nothing.
std::optional<QuestionButton> QuestionButtonOf(int modalResult) {
  for (int i = 0; i < kQuestionButtonCount; ++i) {
    auto button = static_cast<QuestionButton>(i);
    if (ModalResultOf(button) == modalResult) return button;
  }
  return std::nullopt;
}

HeadlessDialogService::HeadlessDialogService() : buttonWords_(kEnglishButtonWords) {}

void HeadlessDialogService::SetButtonWords(const QStringList& words) {
  buttonWords_ = words;
  // Three words passed in stay at 0 to 2, and English fills in from index 3, "No". An empty word
  // within the list is kept, as only the length is looked at.
  for (qsizetype i = buttonWords_.size(); i < kEnglishButtonWords.size(); ++i) buttonWords_ << kEnglishButtonWords[i];
}

QuestionButton HeadlessDialogService::Ask(const Question& question) {
  const QString caption = question.caption.isEmpty() ? MessageBoxCaption() : question.caption;
  dialogseam::BoxQuestion box = dialogseam::MakeQuestion(question, caption, buttonWords_);
  // Unlike ShowMessageBox, which hands an answerer's number on as it is, this checks it against
  // the buttons offered.
  return dialogseam::ChosenButton(question, dialogseam::Intercept(box).value_or(box.DefaultResult()));
}

int HeadlessDialogService::ShowMessageBox(const QString& text, int iconKind, int buttonSet, int defaultButton,
                                          const QString& caption) {
  dialogseam::BoxQuestion question =
      dialogseam::MakeQuestion(text, iconKind, buttonSet, defaultButton, caption, buttonWords_);
  // There is no window to show: without an answer the box takes its default button.
  return dialogseam::Intercept(question).value_or(question.DefaultResult());
}

QString HeadlessDialogService::MessageBoxCaption() const {
  if (!caption_.isEmpty()) return caption_;
  return QCoreApplication::applicationName();
}

void HeadlessDialogService::OpenProgress(const QString& caption, int maximum) {
  progressOpen_ = true;
  progressCaption_ = caption;
  progressMaximum_ = maximum;
  progressPosition_ = 0;
}

void HeadlessDialogService::StepProgress() {
  // Steps beyond the maximum or with no progress open are ignored, so stepping does not carry the
  // position past the maximum.
  if (progressOpen_ && progressPosition_ < progressMaximum_) ++progressPosition_;
}

DialogService& Dialogs() {
  static HeadlessDialogService headless;
  return installedService ? *installedService : headless;
}

void InstallDialogService(DialogService* service) { installedService = service; }

namespace dialogseam {

bool NobodyCanSee() {
  // Only a GUI application has a platform name; the property keeps this layer
  // free of the GUI module.
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return true;
  const QString platform = app->property("platformName").toString();
  if (platform.isEmpty()) return true;
  return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

int BoxQuestion::DefaultResult() const {
  if (defaultIndex >= 0 && defaultIndex < static_cast<int>(results.size())) return results[defaultIndex];
  return results.empty() ? kModalOk : results.front();
}

BoxQuestion MakeQuestion(const QString& text, int iconKind, int buttonSet, int defaultButton, const QString& caption,
                         const QStringList& words) {
  // The indices follow QuestionButton: 0 OK, 1 Cancel, 2 Yes, 3 No. A short list gives empty words
  // rather than a read past its end.
  auto word = [&](int i) { return i < words.size() ? words[i] : QString(); };
  BoxQuestion q;
  q.caption = caption;
  q.text = text;
  q.iconKind = iconKind;
  switch (buttonSet) {
    case MSGBOX_BUTTONS_OK_CANCEL:
      q.buttonWords = {word(0), word(1)};
      q.results = {kModalOk, kModalCancel};
      q.escapeResult = kModalCancel;
      break;
    case MSGBOX_BUTTONS_YES_NO:
      q.buttonWords = {word(2), word(3)};
      q.results = {kModalYes, kModalNo};
      break;
    case MSGBOX_BUTTONS_YES_NO_CANCEL:
      q.buttonWords = {word(2), word(3), word(1)};
      q.results = {kModalYes, kModalNo, kModalCancel};
      q.escapeResult = kModalCancel;
      break;
    default:
      q.buttonWords = {word(0)};
      q.results = {kModalOk};
      break;
  }
  // defaultButton is a position and not a modal result: 2 in a Yes, No, Cancel box is Cancel,
  // while 3 or -1 falls back to Yes.
  q.defaultIndex = defaultButton >= 0 && defaultButton < static_cast<int>(q.results.size()) ? defaultButton : 0;
  return q;
}

BoxQuestion MakeQuestion(const Question& question, const QString& caption, const QStringList& words) {
  BoxQuestion q;
  q.caption = caption;
  q.text = question.text;
  q.iconKind = question.iconKind;
  std::vector<QuestionButton> buttons = question.buttons;
  if (buttons.empty()) buttons = {QuestionButton::Ok};
  for (QuestionButton button : buttons) {
    const auto index = static_cast<qsizetype>(button);
    q.buttonWords << (index < words.size() ? words[index] : QString());
    q.results.push_back(ModalResultOf(button));
  }
  // With Yes, YesToAll, No, Cancel and No as default, the results are 6, 10, 7, 2 and the index is
  // 2. A default that is not offered gives index 0.
  const auto focus = std::find(buttons.begin(), buttons.end(), question.defaultButton);
  q.defaultIndex = focus == buttons.end() ? 0 : static_cast<int>(focus - buttons.begin());
  q.escapeResult = question.escapeButton ? ModalResultOf(*question.escapeButton) : kModalNone;
  return q;
}

QuestionButton ChosenButton(const Question& question, int modalResult) {
  const std::optional<QuestionButton> button = QuestionButtonOf(modalResult);
  if (!button) return question.defaultButton;
  if (question.buttons.empty()) return *button == QuestionButton::Ok ? *button : question.defaultButton;
  // With Yes and No offered, an answer of 2 is a known button, Cancel, but not one of these, so
  // the default is returned.
  if (std::find(question.buttons.begin(), question.buttons.end(), *button) == question.buttons.end())
    return question.defaultButton;
  return *button;
}

void InstallAnswerer(Answerer a) {
  std::lock_guard lock(answererMutex);
  answerer = std::move(a);
}

void RemoveAnswerer() { InstallAnswerer(nullptr); }

ScopedAnswerer::ScopedAnswerer(Answerer a) {
  std::lock_guard lock(answererMutex);
  // The earlier answerer comes back in the destructor, so nested scopes have to end in reverse
  // order; otherwise an older one would be restored over a newer.
  previous_ = std::move(answerer);
  answerer = std::move(a);
}

ScopedAnswerer::~ScopedAnswerer() {
  std::lock_guard lock(answererMutex);
  answerer = std::move(previous_);
}

UnseenBoxes::UnseenBoxes(UnseenSink sink) {
  std::lock_guard lock(answererMutex);
  previous_ = std::move(unseen);
  unseen = std::move(sink);
}

UnseenBoxes::~UnseenBoxes() {
  std::lock_guard lock(answererMutex);
  unseen = std::move(previous_);
}

QString DialogLogLine(const BoxQuestion& question) {
  // The fields are escaped before they are joined, so a line holds exactly two tabs and can be
  // split at them.
  return OneLine(question.caption) + u'\t' + OneLine(question.text) + u'\t' + OneLine(question.buttonWords.join(u'|'));
}

std::optional<int> Intercept(const BoxQuestion& question) {
  UnseenSink sink;
  {
    std::lock_guard lock(answererMutex);
    sink = unseen;
  }
  // A sink ends the matter: with one in place neither the log nor the answerer sees the box.
  if (sink) {
    sink(question);
    return question.DefaultResult();
  }
  const char* logPath = std::getenv("VANDREL_DIALOG_LOG");
  const bool logging = logPath && *logPath;
  if (logging) {
    QByteArray line = DialogLogLine(question).toUtf8() + '\n';
    if (!AppendLine(QByteArray(logPath), line))
      std::fprintf(stderr, "dialog log %s cannot be written: %s", logPath, line.constData());
  }
  Answerer current;
  {
    std::lock_guard lock(answererMutex);
    current = answerer;
  }
  if (current) {
    int answer = current(question);
    // This comes before the logging check, so an answerer can have a box shown in a logged run
    // too.
    if (answer == kShowBox) return std::nullopt;
    return answer;
  }
  // A logged run with no answerer does not wait for anybody: the default is taken even where a
  // display exists.
  if (logging) return question.DefaultResult();
  if (NobodyCanSee()) {
    std::fprintf(stderr, "unanswered message box, default taken: %s\n", DialogLogLine(question).toUtf8().constData());
    return question.DefaultResult();
  }
  return std::nullopt;
}

}  // namespace dialogseam
}  // namespace vandrel
