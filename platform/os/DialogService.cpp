#include "platform/os/DialogService.h"
#include "platform/os/DialogSeam.h"

#include <fcntl.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QFile>
#include <QVariant>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace vandrel {

namespace {

DialogService* installedService = nullptr;

std::mutex answererMutex;
dialogseam::Answerer answerer;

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
  if (::close(fd) != 0) ok = false;
  return ok;
}

}  // namespace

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
  q.defaultIndex = defaultButton >= 0 && defaultButton < static_cast<int>(q.results.size()) ? defaultButton : 0;
  return q;
}

void InstallAnswerer(Answerer a) {
  std::lock_guard lock(answererMutex);
  answerer = std::move(a);
}

void RemoveAnswerer() { InstallAnswerer(nullptr); }

ScopedAnswerer::ScopedAnswerer(Answerer a) {
  std::lock_guard lock(answererMutex);
  previous_ = std::move(answerer);
  answerer = std::move(a);
}

ScopedAnswerer::~ScopedAnswerer() {
  std::lock_guard lock(answererMutex);
  answerer = std::move(previous_);
}

QString DialogLogLine(const BoxQuestion& question) {
  return OneLine(question.caption) + u'\t' + OneLine(question.text) + u'\t' + OneLine(question.buttonWords.join(u'|'));
}

std::optional<int> Intercept(const BoxQuestion& question) {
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
    if (answer == kShowBox) return std::nullopt;
    return answer;
  }
  if (logging) return question.DefaultResult();
  if (NobodyCanSee()) {
    std::fprintf(stderr, "unanswered message box, default taken: %s\n", DialogLogLine(question).toUtf8().constData());
    return question.DefaultResult();
  }
  return std::nullopt;
}

}  // namespace dialogseam
}  // namespace vandrel
