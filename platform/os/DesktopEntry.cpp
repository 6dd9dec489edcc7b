#include "platform/os/DesktopEntry.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QUrl>
#include <cerrno>
#include <map>

#include "platform/os/RegularFile.h"

namespace vandrel {

namespace {

// \s \n \t \r \\ of a desktop entry's string values; other escapes stay as written.
QString UnescapeDesktopValue(const QString& raw) {
  QString out;
  out.reserve(raw.size());
  for (qsizetype i = 0; i < raw.size(); ++i) {
    if (raw[i] != '\\' || i + 1 >= raw.size()) {
      out += raw[i];
      continue;
    }
    const QChar next = raw[++i];
    if (next == 's')
      out += ' ';
    else if (next == 'n')
      out += '\n';
    else if (next == 't')
      out += '\t';
    else if (next == 'r')
      out += '\r';
    else if (next == '\\')
      out += '\\';
    else {
      out += '\\';
      out += next;
    }
  }
  return out;
}

QStringList SplitDesktopList(const QString& value) {
  QStringList items;
  for (const QString& part : value.split(';'))
    if (!part.trimmed().isEmpty()) items << part.trimmed();
  return items;
}

bool DesktopBool(const QString& value) { return value.trimmed() == QLatin1String("true"); }

}  // namespace

std::optional<DesktopEntry> ParseDesktopEntry(const QByteArray& text, const QString& locale) {
  std::map<QString, QString> keys;
  bool inGroup = false;
  bool seenGroup = false;
  for (const QByteArray& rawLine : text.split('\n')) {
    const QString line = QString::fromUtf8(rawLine).trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    if (line.startsWith('[')) {
      // Only the first group named so counts; later groups (actions) are not the entry.
      inGroup = !seenGroup && line == QLatin1String("[Desktop Entry]");
      seenGroup = seenGroup || inGroup;
      continue;
    }
    if (!inGroup) continue;
    const qsizetype eq = line.indexOf('=');
    if (eq <= 0) continue;
    const QString key = line.left(eq).trimmed();
    // The first occurrence of a key wins.
    keys.emplace(key, line.mid(eq + 1).trimmed());
  }
  if (!seenGroup) return std::nullopt;
  auto value = [&](const QString& key) {
    auto it = keys.find(key);
    return it == keys.end() ? QString() : UnescapeDesktopValue(it->second);
  };
  auto localized = [&](const QString& key) {
    QString lang = locale.isEmpty() ? QLocale().name() : locale;
    lang = lang.section('.', 0, 0).section('@', 0, 0);
    for (const QString& tag : {lang, lang.section('_', 0, 0)})
      if (!tag.isEmpty() && tag != QLatin1String("C"))
        if (auto it = keys.find(key + '[' + tag + ']'); it != keys.end()) return UnescapeDesktopValue(it->second);
    return value(key);
  };
  DesktopEntry entry;
  entry.type = value(QStringLiteral("Type"));
  entry.name = localized(QStringLiteral("Name"));
  entry.comment = localized(QStringLiteral("Comment"));
  entry.icon = value(QStringLiteral("Icon"));
  entry.exec = value(QStringLiteral("Exec"));
  entry.tryExec = value(QStringLiteral("TryExec"));
  entry.workingDirectory = value(QStringLiteral("Path"));
  entry.url = value(QStringLiteral("URL"));
  entry.mimeTypes = SplitDesktopList(value(QStringLiteral("MimeType")));
  entry.noDisplay = DesktopBool(value(QStringLiteral("NoDisplay")));
  entry.hidden = DesktopBool(value(QStringLiteral("Hidden")));
  entry.terminal = DesktopBool(value(QStringLiteral("Terminal")));
  if (entry.type.isEmpty() || entry.name.isEmpty()) return std::nullopt;
  if (entry.type == QLatin1String("Application") && entry.exec.trimmed().isEmpty()) return std::nullopt;
  if (entry.type == QLatin1String("Link") && entry.url.trimmed().isEmpty()) return std::nullopt;
  return entry;
}

std::optional<DesktopEntry> ReadDesktopEntryFile(const QByteArray& path) {
  // An entry is a few hundred bytes; a huge file is no entry.
  const std::optional<QByteArray> text = ReadRegularFile(path, 1024 * 1024);
  if (!text) return std::nullopt;
  std::optional<DesktopEntry> entry = ParseDesktopEntry(*text);
  if (entry) entry->file = QFile::decodeName(path);
  return entry;
}

std::optional<DesktopEntry> ReadDesktopEntry(const QString& file) {
  std::optional<DesktopEntry> entry = ReadDesktopEntryFile(QFile::encodeName(file));
  if (entry) entry->file = file;
  return entry;
}

bool IsDesktopFileName(const QString& path) { return path.endsWith(QLatin1String(".desktop")); }

std::optional<QStringList> SplitExecLine(const QString& exec) {
  QStringList args;
  QString current;
  bool inArg = false;
  bool quoted = false;
  for (qsizetype i = 0; i < exec.size(); ++i) {
    const QChar c = exec[i];
    if (quoted) {
      if (c == '"') {
        quoted = false;
      } else if (c == '\\' && i + 1 < exec.size() && QStringLiteral("\"`$\\").contains(exec[i + 1])) {
        current += exec[++i];
      } else {
        current += c;
      }
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\n') {
      if (inArg) args << current;
      current.clear();
      inArg = false;
      continue;
    }
    inArg = true;
    if (c == '"')
      quoted = true;
    else
      current += c;
  }
  if (quoted) return std::nullopt;
  if (inArg) args << current;
  if (args.isEmpty()) return std::nullopt;
  return args;
}

std::optional<QString> LinkLocalPath(const DesktopEntry& entry) {
  const QString address = entry.url.trimmed();
  if (address.startsWith('/')) return QDir::cleanPath(address);
  const QUrl url(address);
  if (!url.isLocalFile()) return std::nullopt;
  return QDir::cleanPath(url.toLocalFile());
}

QByteArray FileUrlOfPath(const QByteArray& path) { return "file://" + path.toPercentEncoding("/"); }

namespace {

// The text of an entry (its Exec line, name, file) as a program's argument.
QByteArray ArgumentText(const QString& text) { return QFile::encodeName(text); }

// One argument with its single-value codes expanded; the list codes were
// taken out by the caller. Nothing for an unknown code.
std::optional<QByteArray> ExpandExecArgument(const QString& arg, const DesktopEntry& entry, const QByteArray* file) {
  QByteArray out;
  QString text;  // the argument's own characters since the last code
  for (qsizetype i = 0; i < arg.size(); ++i) {
    if (arg[i] != '%' || i + 1 >= arg.size()) {
      text += arg[i];
      continue;
    }
    out += ArgumentText(text);
    text.clear();
    const QChar code = arg[++i];
    switch (code.unicode()) {
      case '%': out += '%'; break;
      case 'f':
        if (file) out += *file;
        break;
      case 'u':
        if (file) out += FileUrlOfPath(*file);
        break;
      case 'c': out += ArgumentText(entry.name); break;
      case 'k': out += ArgumentText(entry.file); break;
      case 'd':
      case 'D':
      case 'n':
      case 'N':
      case 'v':
      case 'm': break;  // deprecated: removed
      default: return std::nullopt;
    }
  }
  return out + ArgumentText(text);
}

// Runs a program in a grandchild that is no child of ours, so that nothing
// waits for it; the child between ends at once. A pipe closed by the exec
// tells whether the program ran. Between the fork and the exec only calls
// that are safe in the copy of a program with threads are made.
bool SpawnDetached(const QByteArray& program, const QByteArrayList& argv, const QByteArray& folder) {
  QByteArrayList keep = argv;
  keep.front() = program;
  std::vector<char*> args;
  for (QByteArray& arg : keep) args.push_back(arg.data());
  args.push_back(nullptr);
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return false;
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(report[0]);
    ::close(report[1]);
    return false;
  }
  if (child == 0) {
    ::close(report[0]);
    ::setsid();
    const pid_t grandchild = ::fork();
    if (grandchild != 0) ::_exit(grandchild < 0 ? 1 : 0);
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::signal(SIGPIPE, SIG_DFL);
    // The program does not inherit our terminal input; its output goes where ours does.
    const int null = ::open("/dev/null", O_RDONLY);
    if (null > 0) {
      ::dup2(null, 0);
      ::close(null);
    }
    // Where the folder cannot be entered, the program runs in ours.
    [[maybe_unused]] const int entered = ::chdir(folder.constData());
    ::execv(program.constData(), args.data());
    const int code = errno;
    [[maybe_unused]] const ssize_t told = ::write(report[1], &code, sizeof code);
    ::_exit(127);
  }
  ::close(report[1]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int code = 0;
  ssize_t n = 0;
  do n = ::read(report[0], &code, sizeof code);
  while (n < 0 && errno == EINTR);
  ::close(report[0]);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 && n == 0;
}

}  // namespace

std::optional<std::vector<QByteArrayList>> ExpandExec(const DesktopEntry& entry, const std::vector<QByteArray>& paths,
                                                      QString* error) {
  auto fail = [&](const QString& text) -> std::optional<std::vector<QByteArrayList>> {
    if (error) *error = text;
    return std::nullopt;
  };
  const std::optional<QStringList> args = SplitExecLine(entry.exec);
  if (!args) return fail(QStringLiteral("The program line of \"%1\" cannot be read.").arg(entry.name));
  bool single = false;
  bool list = false;
  for (const QString& arg : *args) {
    if (arg == QLatin1String("%F") || arg == QLatin1String("%U")) {
      list = true;
      continue;
    }
    for (qsizetype i = 0; i + 1 < arg.size(); ++i) {
      if (arg[i] != '%') continue;
      const QChar code = arg[i + 1];
      if (code == 'F' || code == 'U' || code == 'i')
        if (arg.size() != 2) return fail(QStringLiteral("The program line of \"%1\" cannot be read.").arg(entry.name));
      if (code == 'f' || code == 'u') single = true;
      ++i;
    }
  }
  // %f or %u alone: one command per file; otherwise one command.
  std::vector<const QByteArray*> runs;
  if (single && !list && paths.size() > 1)
    for (const QByteArray& p : paths) runs.push_back(&p);
  else
    runs.push_back(paths.empty() ? nullptr : &paths.front());
  std::vector<QByteArrayList> commands;
  for (const QByteArray* file : runs) {
    QByteArrayList argv;
    for (const QString& arg : *args) {
      if (arg == QLatin1String("%F")) {
        for (const QByteArray& p : paths) argv << p;
        continue;
      }
      if (arg == QLatin1String("%U")) {
        for (const QByteArray& p : paths) argv << FileUrlOfPath(p);
        continue;
      }
      if (arg == QLatin1String("%i")) {
        if (!entry.icon.isEmpty()) argv << QByteArray("--icon") << ArgumentText(entry.icon);
        continue;
      }
      const std::optional<QByteArray> expanded = ExpandExecArgument(arg, entry, file);
      if (!expanded) return fail(QStringLiteral("The program line of \"%1\" cannot be read.").arg(entry.name));
      // A code that expanded to nothing (%f without files) leaves no empty argument.
      if (expanded->isEmpty() && arg.contains('%') && !arg.contains(QLatin1String("%%"))) continue;
      argv << *expanded;
    }
    if (argv.isEmpty()) return fail(QStringLiteral("The program line of \"%1\" cannot be read.").arg(entry.name));
    commands.push_back(argv);
  }
  return commands;
}

bool LaunchDetached(const QByteArrayList& argv, const QString& workingDirectory, QString* error) {
  if (argv.isEmpty()) {
    if (error) *error = QStringLiteral("No program was named.");
    return false;
  }
  QByteArray program = argv.front();
  if (!program.contains('/')) {
    const QString found = QStandardPaths::findExecutable(QFile::decodeName(program));
    if (found.isEmpty()) {
      if (error) *error = QStringLiteral("The program \"%1\" cannot be found.").arg(QFile::decodeName(program));
      return false;
    }
    program = QFile::encodeName(found);
  }
  const QString dir =
      workingDirectory.isEmpty() || !QFileInfo(workingDirectory).isDir() ? QDir::homePath() : workingDirectory;
  // It returns once the program was executed; it never waits for it to end.
  if (!SpawnDetached(program, argv, QFile::encodeName(dir))) {
    if (error) *error = QStringLiteral("The program \"%1\" cannot be started.").arg(QFile::decodeName(program));
    return false;
  }
  return true;
}

bool LaunchDesktopEntry(const DesktopEntry& entry, const std::vector<QByteArray>& paths, QString* error) {
  if (entry.type != QLatin1String("Application")) {
    if (error) *error = QStringLiteral("\"%1\" is no program.").arg(entry.name);
    return false;
  }
  const std::optional<std::vector<QByteArrayList>> commands = ExpandExec(entry, paths, error);
  if (!commands) return false;
  // A program that needs a terminal runs in the system's terminal emulator where there is one.
  const QString terminal =
      entry.terminal ? QStandardPaths::findExecutable(QStringLiteral("x-terminal-emulator")) : QString();
  for (QByteArrayList argv : *commands) {
    if (!terminal.isEmpty()) argv = QByteArrayList{QFile::encodeName(terminal), QByteArray("-e")} + argv;
    if (!LaunchDetached(argv, entry.workingDirectory, error)) return false;
  }
  return true;
}

}  // namespace vandrel
