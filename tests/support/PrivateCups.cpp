/*
 * Runs a cupsd on a Unix socket in a fresh folder under /tmp and drives it with the CUPS
 * command-line tools. Start writes the configuration, the pass-through filter and its PPD, forks
 * the server and returns once lpstat gets an answer. Queues added after that print to files in the
 * folder's out directory, which OutputFile and JobOptions locate by queue name. Nothing tells the
 * test that a job is done, so WaitForJobs polls lpstat until the list is empty or shows a failure.
 * Stop ends the process group and must come before the folder is removed, the order Discard keeps.
 */
#include "tests/support/PrivateCups.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>
#include <thread>

namespace vandrel::test {

namespace {

// Bounds the wait for a tool's start and the wait for its end separately, and also the wait for
// cupsd's first answer.
constexpr auto kToolBound = std::chrono::seconds(20);
constexpr const char* kCupsd = "/usr/sbin/cupsd";

// A short write counts as a failure. The permissions are set explicitly at the end, so the umask
// of the test process does not decide whether cupsd and its filters can read the file.
bool WriteFile(const QString& path, const QByteArray& text, QFile::Permissions permissions) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size()) return false;
  file.close();
  return file.setPermissions(permissions);
}

// A driver description whose one filter copies the document unchanged, so
// the queue's file holds the PDF as the program sent it; A4, Letter and A5
// paper and two trays.
QByteArray PassThroughPpd(const QString& filter) {
  QByteArray ppd = R"ppd(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "PASSPDF.PPD"
*Manufacturer: "Test"
*Product: "(Pass-through PDF)"
*ModelName: "Pass-through PDF"
*ShortNickName: "Pass-through PDF"
*NickName: "Pass-through PDF"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: True
*DefaultColorSpace: RGB
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsFilter2: "application/pdf application/vnd.cups-pdf 0 FILTER"
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*PageSize Letter/US Letter: "<</PageSize[612 792]>>setpagedevice"
*PageSize A5/A5: "<</PageSize[420 595]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: A4
*PageRegion A4/A4: "<</PageSize[595 842]>>setpagedevice"
*PageRegion Letter/US Letter: "<</PageSize[612 792]>>setpagedevice"
*PageRegion A5/A5: "<</PageSize[420 595]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: A4
*ImageableArea A4/A4: "18 18 577 824"
*ImageableArea Letter/US Letter: "18 18 594 774"
*ImageableArea A5/A5: "18 18 402 577"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595 842"
*PaperDimension Letter/US Letter: "612 792"
*PaperDimension A5/A5: "420 595"
*OpenUI *InputSlot/Media Source: PickOne
*OrderDependency: 20 AnySetup *InputSlot
*DefaultInputSlot: Upper
*InputSlot Upper/Upper Tray: ""
*InputSlot Lower/Lower Tray: ""
*CloseUI: *InputSlot
)ppd";
  // replace changes every occurrence, so the word FILTER in capitals may stand in the PPD text
  // only where the filter's path belongs.
  return ppd.replace("FILTER", filter.toUtf8());
}

// Runs a program to its end and returns what it wrote. Error output is merged in, so on a failure
// the returned text is also the message; ok is true only for a normal exit with code 0.
QString RunTool(const QString& program, const QStringList& arguments, bool& ok) {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, arguments);
  ok = process.waitForStarted(static_cast<int>(std::chrono::milliseconds(kToolBound).count())) &&
       process.waitForFinished(static_cast<int>(std::chrono::milliseconds(kToolBound).count()));
  if (!ok) {
    // The short wait after the kill lets the process be reaped before the QProcess object is
    // destroyed.
    process.kill();
    process.waitForFinished(1000);
    return program + QStringLiteral(" did not finish");
  }
  ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
  return QString::fromLocal8Bit(process.readAll());
}

}  // namespace

// cupsd is stopped first because it keeps writing into the folder while it runs. A non-empty
// VANDREL_KEEP_TEST_DIRS leaves the folder on disk for inspection. Clearing folder_ makes a second
// call, such as the destructor's after an explicit one, do nothing.
void PrivateCups::Discard() {
  Stop();
  if (!folder_.isEmpty() && qEnvironmentVariableIsEmpty("VANDREL_KEEP_TEST_DIRS")) QDir(folder_).removeRecursively();
  folder_.clear();
}

// On a false return the folder may already exist; folder_ still names it, so Discard removes it
// later.
bool PrivateCups::Start(QString& reason) {
  if (!QFileInfo(QString::fromLatin1(kCupsd)).isExecutable()) {
    reason = QStringLiteral("cupsd is not installed (package cups)");
    return false;
  }
  // Filters run as lp when cupsd runs as root: the folder must be one lp can
  // reach, so not inside the test's private home.
  QByteArray pattern = "/tmp/vandrel-cups-XXXXXX";
  if (!::mkdtemp(pattern.data())) {
    reason = QStringLiteral("no folder for cupsd in /tmp");
    return false;
  }
  // mkdtemp has filled in the six X's inside pattern itself and made the folder with mode 0700,
  // which the chmod then widens.
  folder_ = QString::fromLocal8Bit(pattern);
  ::chmod(pattern.constData(), 0755);
  const QDir dir(folder_);
  // Of these, out is opened to all users, because the filter, running as lp under a root cupsd,
  // creates its options file there.
  for (const char* sub : {"spool", "cache", "state", "log", "ppd", "filter", "out"}) dir.mkpath(QLatin1String(sub));
  ::chmod(dir.filePath(QStringLiteral("out")).toLocal8Bit().constData(), 0777);
  socket_ = dir.filePath(QStringLiteral("cups.sock"));

  // Allow all together with DefaultAuthType None lets lpadmin and cupsdisable change queues
  // without asking for a password.
  const QByteArray conf = "Listen " + socket_.toLocal8Bit() +
                          "\nLogLevel warn\nWebInterface No\nBrowsing No\nDefaultAuthType None\n"
                          "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                          "<Policy default>\n  <Limit All>\n    Order allow,deny\n    Allow all\n  </Limit>\n"
                          "</Policy>\n";
  // FileDevice Yes is needed because cupsd otherwise refuses the file: device addresses that
  // AddQueue gives its queues.
  const QByteArray files =
      "FileDevice Yes\nServerRoot " + folder_.toLocal8Bit() + "\nRequestRoot " + dir.filePath("spool").toLocal8Bit() +
      "\nTempDir " + dir.filePath("spool").toLocal8Bit() + "\nCacheDir " + dir.filePath("cache").toLocal8Bit() +
      "\nStateDir " + dir.filePath("state").toLocal8Bit() + "\nErrorLog " +
      dir.filePath("log/error_log").toLocal8Bit() + "\nAccessLog " + dir.filePath("log/access_log").toLocal8Bit() +
      "\nPageLog " + dir.filePath("log/page_log").toLocal8Bit() + "\n";
  const QString filter = dir.filePath(QStringLiteral("filter/passthrough"));
  const auto readable = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
  if (!WriteFile(dir.filePath("cupsd.conf"), conf, readable) ||
      !WriteFile(dir.filePath("cups-files.conf"), files, readable) ||
      !WriteFile(filter,
                 "#!/bin/sh\nprintf '%s\\n' \"$5\" > \"${DEVICE_URI#file://}.options\"\n"
                 "if [ -n \"$6\" ]; then exec cat \"$6\"; else exec cat; fi\n",
                 readable | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther) ||
      !WriteFile(dir.filePath("passthrough.ppd"), PassThroughPpd(filter), readable)) {
    reason = QStringLiteral("cannot write the configuration in ") + folder_;
    return false;
  }

  // Both paths are made before the fork, so the child allocates nothing before exec; another
  // thread could have held the allocator's lock at the moment of the fork.
  const QByteArray confPath = dir.filePath("cupsd.conf").toLocal8Bit();
  const QByteArray filesPath = dir.filePath("cups-files.conf").toLocal8Bit();
  // Taken before the fork so that the child can tell whether its parent is still the same process.
  const pid_t parent = ::getpid();
  pid_ = ::fork();
  if (pid_ < 0) {
    reason = QStringLiteral("fork failed");
    return false;
  }
  // Parent and child both call setpgid, so the group exists whichever of them runs first and Stop
  // can signal it by -pid_.
  if (pid_ == 0) {
    // Its own process group, so a stop reaches every filter it started, and
    // it goes with the test process however that ends.
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // A parent that ended before prctl took effect would send no signal, so the child checks for
    // that case and leaves by itself.
    if (::getppid() != parent) ::_exit(1);
    ::execl(kCupsd, kCupsd, "-f", "-c", confPath.constData(), "-s", filesPath.constData(), nullptr);
    ::_exit(127);
  }
  ::setpgid(pid_, pid_);
  ::setenv("CUPS_SERVER", socket_.toLocal8Bit().constData(), 1);
  const auto deadline = std::chrono::steady_clock::now() + kToolBound;
  QString output;
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    // A return of pid_ means cupsd has already ended and is now reaped. pid_ is reset because the
    // system may reuse the number, and Stop would signal whatever group has it then.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      QFile log(dir.filePath("log/error_log"));
      log.open(QIODevice::ReadOnly);
      reason = QStringLiteral("cupsd cannot run here: ") + QString::fromLocal8Bit(log.readAll()).trimmed();
      return false;
    }
    // The cheap file check comes first, so no lpstat is started before cupsd has made its socket.
    if (QFileInfo::exists(socket_) && Tool(QStringLiteral("lpstat"), {QStringLiteral("-r")}, output)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  Stop();
  reason = QStringLiteral("cupsd did not answer on ") + socket_;
  return false;
}

// The server option goes in front because these tools work through their arguments in order, and
// an option that precedes -h would be carried out against another server. On failure output holds
// the tool's error text.
bool PrivateCups::Tool(const QString& program, const QStringList& arguments, QString& output) const {
  bool ok = false;
  output = RunTool(program, QStringList{QStringLiteral("-h"), socket_} + arguments, ok);
  return ok;
}

// Also the base of the queue's device address and of its options file, so a change here moves all
// three together.
QString PrivateCups::OutputFile(const QString& name) const {
  return QDir(folder_).filePath(QStringLiteral("out/") + name + QStringLiteral(".pdf"));
}

// Empty both when no job has reached the filter and when the job had no options. The script
// overwrites the file for each job, and trimming removes the newline it adds.
QString PrivateCups::JobOptions(const QString& name) const {
  QFile file(OutputFile(name) + QStringLiteral(".options"));
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
}

// The order matters to lpadmin: -E after -p enables the queue and lets it accept jobs, while
// before -p it asks for encryption.
bool PrivateCups::AddQueue(const QString& name, bool makeDefault, QString& error) {
  QStringList arguments{QStringLiteral("-p"),
                        name,
                        QStringLiteral("-E"),
                        QStringLiteral("-v"),
                        QStringLiteral("file://") + OutputFile(name),
                        QStringLiteral("-P"),
                        QDir(folder_).filePath(QStringLiteral("passthrough.ppd"))};
  if (!Tool(QStringLiteral("lpadmin"), arguments, error)) return false;
  // The default is set by a second call, once the queue exists; if that call fails, the queue
  // itself stays.
  return !makeDefault || Tool(QStringLiteral("lpadmin"), {QStringLiteral("-d"), name}, error);
}

bool PrivateCups::StopQueue(const QString& name, QString& error) {
  return Tool(QStringLiteral("cupsdisable"), {name}, error);
}

bool PrivateCups::RemoveQueue(const QString& name, QString& error) {
  return Tool(QStringLiteral("lpadmin"), {QStringLiteral("-x"), name}, error);
}

// Asks at least once, even with a bound of zero. An lpstat that fails is no verdict and is tried
// again until the deadline.
bool PrivateCups::WaitForJobs(std::chrono::milliseconds bound, QString* why) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  QString jobs, queues;
  // With the multiline option ^ matches at each line's start, so "printer A disabled since" is
  // found anywhere in the list and "printer A is idle" is not.
  const QRegularExpression stopped(QStringLiteral("^printer \\S+ disabled"), QRegularExpression::MultilineOption);
  do {
    // lpstat -o lists the jobs not yet completed; a job whose filter or
    // backend failed stays listed for its retries, marked with the alert.
    if (Tool(QStringLiteral("lpstat"), {QStringLiteral("-l"), QStringLiteral("-o")}, jobs)) {
      // This test precedes the look at the queues, so a stopped queue fails the wait only while
      // some job is left.
      if (jobs.trimmed().isEmpty()) return true;
      QString failure;
      if (jobs.contains(QStringLiteral("job-completed-with-errors")))
        failure = QStringLiteral("a job failed in its queue");
      else if (Tool(QStringLiteral("lpstat"), {QStringLiteral("-p")}, queues) && queues.contains(stopped))
        failure = QStringLiteral("a queue stopped with a job unfinished");
      if (!failure.isEmpty()) {
        if (why) *why = failure + u'\n' + Diagnosis();
        return false;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (std::chrono::steady_clock::now() < deadline);
  if (why)
    *why = QStringLiteral("a job was unfinished after %1 ms\n").arg(static_cast<qint64>(bound.count())) + Diagnosis();
  return false;
}

// A tool that fails leaves its error text in place of its list, so the message shows that too.
QString PrivateCups::Diagnosis() const {
  QString jobs, queues;
  Tool(QStringLiteral("lpstat"), {QStringLiteral("-l"), QStringLiteral("-o")}, jobs);
  Tool(QStringLiteral("lpstat"), {QStringLiteral("-l"), QStringLiteral("-p")}, queues);
  QFile log(QDir(folder_).filePath(QStringLiteral("log/error_log")));
  QString tail;
  if (log.open(QIODevice::ReadOnly)) {
    // A failed job's log lists its filters' environment first: left out.
    QStringList lines = QString::fromLocal8Bit(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
    lines.removeIf([](const QString& line) {
      return line.contains(QStringLiteral("] envp[")) || line.contains(QStringLiteral("] argv["));
    });
    // Cut after the filtering, so the twenty lines are all ones worth reading: of 50 lines the
    // last 20 start at index 30, and with 5 lines the start is held at 0.
    tail = lines.mid(std::max<qsizetype>(0, lines.size() - 20)).join(u'\n');
  }
  // arg with several strings replaces all markers in one pass, so a "%1" inside a job list or the
  // log stays as it is.
  return QStringLiteral("print service %1\njobs:\n%2\nqueues:\n%3\nlog:\n%4")
      .arg(socket_, jobs.trimmed(), queues.trimmed(), tail);
}

// Asks the group to end, allows it five seconds and then kills it. Does nothing when no server is
// running, so Discard may follow an explicit Stop.
void PrivateCups::Stop() {
  if (pid_ <= 0) return;
  ::kill(-pid_, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  int status = 0;
  // waitpid gives 0 while cupsd still runs; its end, or an error, leaves the loop.
  while (::waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(-pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Filters it left behind go with their group.
  ::kill(-pid_, SIGKILL);
  pid_ = -1;
}

// The "-" sends the text to standard output, where RunTool collects it. An empty result stands for
// a failed run as well as for a PDF without text.
QString PrivateCups::PdfText(const QString& file) {
  bool ok = false;
  const QString text = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")}, ok);
  return ok ? text : QString();
}

// From "Page size:      595 x 842 pts (A4)" this returns "595 x 842 pts (A4)", since the dot does
// not match a line's end.
QString PrivateCups::PdfPageSize(const QString& file) {
  bool ok = false;
  const QString info = RunTool(QStringLiteral("pdfinfo"), {file}, ok);
  const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("Page size:\\s*(.*)")).match(info);
  return ok && match.hasMatch() ? match.captured(1).trimmed() : QString();
}

}  // namespace vandrel::test
