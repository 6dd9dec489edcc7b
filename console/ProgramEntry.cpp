#include "console/ProgramEntry.h"

#include <QApplication>
#include <QEvent>
#include <QMetaObject>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

#include "console/BatchedSettingsWrites.h"
#include "console/MainForm.h"
#include "console/OperatorStep.h"
#include "console/OurMessageBox.h"
#include "console/ProgramWindows.h"
#include "console/SessionEndAnswer.h"
#include "console/SoundEffectPlayer.h"
#include "database/DatabaseFolders.h"
#include "engine/Regstri.h"
#include "engine/StringTable.h"
#include "platform/canvas/ClassicPalette.h"
#include "platform/forms/Application.h"
#include "platform/forms/AutomationRunner.h"
#include "platform/forms/GuardedApplication.h"
#include "platform/forms/PlatformWarnings.h"
#include "platform/forms/PrintQueue.h"
#include "platform/forms/ProgramMainWindow.h"
#include "platform/forms/SessionEnd.h"
#include "platform/os/DialogService.h"
#include "platform/os/HeapPolicy.h"
#include "platform/os/InstanceLock.h"
#include "platform/os/Paths.h"
#include "platform/tables/TableEngineConfig.h"
#include "programreports/DataModuleDataSets.h"
#include "reports/ProgramPrinter.h"
#include "reportviewers/ReportViewers.h"

namespace vandrel {

namespace fs = std::filesystem;

bool SilentSetupRun = false;
bool SetupRunWithNotice = false;
bool UserIsAdministrator = false;
std::uint32_t OperatingSystemKind = 0;
fs::path CommonAppDataFolder;

namespace {

constexpr const char kNetDirNode[] = "\\DRIVERS\\NATIVE\\INIT";
constexpr const char kNetDirEntry[] = "NET DIR";
constexpr const char kTerminated[] =
    "Vandrel Control has terminated,\r\nplease report to support@vandrel.example with\r\n"
    "as much details as possible, thank you!";

void ShowProgramMessage(const QString& text, int iconKind = MSGBOX_ICON_WARNING) {
  Dialogs().ShowMessageBox(text, iconKind, MSGBOX_BUTTONS_OK, 0, QString::fromUtf8(kProgramTitle));
}

// Signals become events of the main thread: the handler only writes the
// signal's number into a pipe that the event loop watches.
int signalPipe[2] = {-1, -1};

void OnSignal(int signal) {
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(signal);
  [[maybe_unused]] ssize_t n = ::write(signalPipe[1], &byte, 1);
  errno = saved;
}

void InstallSignalHandlers() {
  if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
}

// Runs the main window's answers to the signals that arrived.
void WatchSignals(QObject* parent) {
  if (signalPipe[0] < 0) return;
  auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, parent);
  QObject::connect(notifier, &QSocketNotifier::activated, parent, [] {
    unsigned char byte;
    while (::read(signalPipe[0], &byte, 1) == 1) {
      if (!MainForm) continue;
      if (byte == SIGTERM)
        MainForm->SessionEndRequested();
      else if (byte == SIGINT)
        MainForm->CloseBoxClicked();
    }
  });
}

// The main window's close ends the program, whatever other windows are
// still shown (the audience display on a screen of its own): Qt alone would
// wait for the last of them. And a quit from outside (the session manager's
// word that the session ends) closes the main window first, by its own
// rules, before the other windows; a refused close keeps the program. A quit
// that comes while an operator's step runs waits for the step (the stop's
// attendance dialog, cut short, would leave its delegate log to the reset),
// then closes the window.
class ProgramEnd final : public QObject {
 public:
  explicit ProgramEnd(TMainForm& mainWindow) : mainWindow_(mainWindow) {
    mainWindow_.installEventFilter(this);
    QCoreApplication::instance()->installEventFilter(this);
  }
  ~ProgramEnd() override {
    QCoreApplication::instance()->removeEventFilter(this);
    mainWindow_.removeEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &mainWindow_ && event->type() == QEvent::Close) {
      // The close's handlers run here, to their end, so that whether the
      // close went through is known at once: they ask their questions in
      // boxes whose event loops would run a queued look at the window while
      // it is still shown. A close that went through ends the program,
      // whatever other windows are still open; the end does not ask them
      // (Qt's quit would, and a window that stays would keep the program).
      static_cast<QObject&>(mainWindow_).event(event);
      if (event->isAccepted())
        QMetaObject::invokeMethod(
            this, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
      return true;
    } else if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit && mainWindow_.isVisible()) {
      if (OperatorStep::Running()) {
        mainWindow_.CloseAfterStep();
        event->ignore();
        return true;
      }
      if (!mainWindow_.close()) {
        event->ignore();
        return true;
      }
    }
    return false;
  }

 private:
  TMainForm& mainWindow_;
};

bool HasDisplay() {
  if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return true;
  return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// Without a home folder the start ends before anything is written: every
// folder of the program lies in it. The reason goes to the output, where it
// is read when no display shows the box.
void TellNoHomeFolder(const std::string& why, bool display) {
  static const QString text = QStringLiteral("OS error, terminating!");
  std::fprintf(stderr, "%s: %s (%s)\n", kProgramTitle, text.toUtf8().constData(), why.c_str());
  if (display) ShowProgramMessage(text, MSGBOX_ICON_STOP);
}

}  // namespace

CommandLineRequest ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLineRequest request;
  for (const std::string& argument : arguments) {
    std::istringstream words(argument);
    for (std::string word; words >> word;) {
      if (word[0] == kSilentSetupWordLetter) request.SilentSetupRun = true;
      if (word[0] == kSetupWithNoticeWordLetter) request.SetupRunWithNotice = true;
    }
  }
  return request;
}

fs::path WantedNetDir(const fs::path& commonAppDataFolder) { return commonAppDataFolder / "TableEngine" / "TE_NETDIR"; }

bool SetUpnativeNetDir(const fs::path& commonAppDataFolder, bool userIsAdministrator, bool silentSetupRun,
                       TableEngineConfig& config) {
  const fs::path wanted = WantedNetDir(commonAppDataFolder);
  std::string current;
  switch (config.Read(kNetDirNode, kNetDirEntry, current)) {
    case TableEngineConfig::Status::Ok: break;
    case TableEngineConfig::Status::NoFile:
      // A table engine that was never configured runs on its defaults, which
      // name no shared folder: the set-up below gives it one.
      current.clear();
      break;
    case TableEngineConfig::Status::NoEntry:
    case TableEngineConfig::Status::Unreadable:
      // A configuration without the entry, or one that cannot be read, is
      // left as it is for whoever repairs the installation.
      ShowProgramMessage(LoadStr(strIncorrectlyInstalled), MSGBOX_ICON_STOP);
      return false;
  }

  bool changed = false;
  if (current != wanted.string()) {
    if (!userIsAdministrator) {
      ShowProgramMessage(LoadStr(strUpdateNeedsAdministrator));
      return false;
    }
    if (config.Write(kNetDirNode, kNetDirEntry, wanted.string())) return false;
    changed = true;
  }

  std::error_code error;
  if (fs::is_directory(wanted, error)) return !changed;
  if (!paths::CreateFolder(wanted, error)) {
    ShowProgramMessage(LoadStr(strIncorrectlyInstalled), MSGBOX_ICON_STOP);
    return false;
  }
  if (!changed) return true;
  // The engine must be restarted on the new setting.
  if (!silentSetupRun) ShowProgramMessage(LoadStr(strUpdateDone), MSGBOX_ICON_INFORMATION);
  return false;
}

int ProgramMain(int argc, char** argv) {
  // Before the first block: the heap's treatment of large ones is the
  // program's own from the start, not an accident of what it freed.
  KeepLargeBlocksInHeap();
  PrepareStartHeap();
  InstallSignalHandlers();
  // Settled before any library asks for the home folder.
  std::string noHome;
  const bool homeFound = paths::SettleHomeFolder(noHome);
  // Without a display the program still runs, on a screen of its own.
  const bool display = HasDisplay();
  if (!display) qputenv("QT_QPA_PLATFORM", "offscreen");
  GuardedApplication app(argc, argv);
  SilenceNeedlessPlatformWarnings();
  // The classic look on every desktop: one style, and the fixed classic
  // colours instead of the desktop's palette.
  QApplication::setStyle(QStringLiteral("Fusion"));
  UseClassicPalette();
  // The main window greys its printer settings by the queue count: the print
  // service is asked meanwhile, on a thread of its own. Begun once the
  // application is made, whose loading of libraries it would hold up.
  const printqueue::QueueNamesAhead queueNamesAhead;

  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const CommandLineRequest request = ParseCommandLine(arguments);
  SilentSetupRun = request.SilentSetupRun;
  SetupRunWithNotice = request.SetupRunWithNotice;

  MessageBoxDialogService dialogService;
  InstallDialogService(&dialogService);
  auto messageBox = std::make_unique<TMessageBoxForm>();
  MessageBoxForm = messageBox.get();
  // The box takes the application's name when it is made; the program's
  // boxes are captioned with its title.
  MessageBoxCaption = QString::fromUtf8(kProgramTitle);

  TableEngineConfig tableEngineConfig;
  UserIsAdministrator = tableEngineConfig.UserIsAdministrator();
  // The platform answers the newest system version the program knows, so
  // there is no unknown-version warning here.
  OperatingSystemKind = 7;

  // The single-instance locks outlive the windows; they are dropped when the
  // process ends, whichever way. One is the session's; the other lies beside
  // the data root's tables, which a copy in another session would share.
  InstanceLock instanceLock(InstanceLock::DefaultFile("vandrel-control"));
  std::optional<InstanceLock> dataRootLock;
  try {
    std::string error;
    if (!homeFound) {
      TellNoHomeFolder(noHome, display);
    } else if (!OpenSettingsRegistry(error)) {
      ShowProgramMessage(QString::fromStdString(RegistryErrorMessage(error)), MSGBOX_ICON_STOP);
    } else {
      std::error_code folderError;
      CommonAppDataFolder = paths::CommonDataFolder();
      if (!paths::CreateFolder(CommonAppDataFolder, folderError)) {
        ShowProgramMessage(QStringLiteral("OS error, terminating!"), MSGBOX_ICON_STOP);
      } else if (SetUpnativeNetDir(CommonAppDataFolder, UserIsAdministrator, SilentSetupRun, tableEngineConfig)) {
        // A lock that cannot be taken at all (no runtime folder to write in)
        // does not keep the operator from working.
        DatabaseFolders folders(DatabaseLocations::FromSystem());
        folders.SetUpDataRoot();
        dataRootLock.emplace(InstanceLock::FolderFile(folders.DataRoot, kDataRootLockName));
        if (instanceLock.TryAcquire() == InstanceLock::Result::HeldElsewhere ||
            dataRootLock->TryAcquire() == InstanceLock::Result::HeldElsewhere) {
          ShowProgramMessage(LoadStr(strAlreadyStarted));
        } else if (SilentSetupRun) {
        } else if (SetupRunWithNotice) {
          ShowProgramMessage(LoadStr(strInstalledAndReady), MSGBOX_ICON_INFORMATION);
        } else {
          QApplication::setApplicationName(QString::fromUtf8(kProgramTitle));
          // The report engine finds its document writers through the registry,
          // and its expressions the data modules' tables through their source.
          reportviewers::RegisterReportViewers();
          reports::RegisterDataModuleDataSets();
          // Every print goes to the system's queue (the chosen or default
          // one); the printer outlives the windows that print on it.
          reports::ProgramPrinter printer;
          printer.Install();
          Application application;
          application.SetTitle(QString::fromUtf8(kProgramTitle));
          // What the windows store as they close and as they go (places,
          // shown windows, the tab shown) is written once, after the last
          // of them: a write refused then is told once and the close goes on.
          std::optional<BatchedSettingsWrites> closeWrites;
          MainFormSetup setup;
          setup.waveDeviceCount = CountSoundOutputs();
          setup.closeBegins = [&closeWrites] {
            if (!closeWrites) closeWrites.emplace();
          };
          auto mainForm = std::make_unique<TMainForm>(nullptr, std::move(setup));
          MainForm = mainForm.get();
          SetProgramMainWindow(mainForm.get());
          auto windows = std::make_unique<ProgramWindows>(*mainForm);
          WatchSignals(mainForm.get());
          auto programEnd = std::make_unique<ProgramEnd>(*mainForm);
          // The X11 session manager's end request: allowed or refused as
          // SIGTERM is; the close itself follows the manager's word that
          // the session ends (Qt's quit).
          WatchSessionEnd(mainForm.get(), [](SessionEndRequest& request) {
            if (!MainForm) return;
            AnswerSessionEnd(request, SessionEndWindow{[] { return MainForm->PrepareSessionEnd(); },
                                                       [] { MainForm->CloseAfterStep(); }});
          });
          mainForm->show();
          // The engine's queued calls are delivered from here on.
          if (mainForm->CentralUnit()) mainForm->CentralUnit()->EndStartup();
          mainForm->StartConferenceAtProgramStart();
          // The event loop's first turn paints the windows shown; a call
          // posted from that turn runs in the next, when the start is over.
          QTimer::singleShot(0, [] { QTimer::singleShot(0, [] { EndStartHeap(); }); });
          // Start-up has ended: a test driving the program from outside
          // reaches it from here on; its quit is the close box.
          std::unique_ptr<AutomationRunner> automation = StartAutomationFromEnvironment([] {
            if (MainForm) MainForm->CloseBoxClicked();
          });
          QApplication::exec();
          automation.reset();
          windows.reset();
          programEnd.reset();
          SetProgramMainWindow(nullptr);
          mainForm.reset();
          MainForm = nullptr;
          if (closeWrites) closeWrites->Commit();
        }
      }
    }
  } catch (const std::exception& e) {
    ShowProgramMessage(QString::fromLocal8Bit(e.what()), MSGBOX_ICON_STOP);
  } catch (...) {
    ShowProgramMessage(QString::fromUtf8(kTerminated), MSGBOX_ICON_STOP);
  }
  MainForm = nullptr;  // an exception may have ended the window's life early
  CloseSettingsRegistry();
  MessageBoxForm = nullptr;
  InstallDialogService(nullptr);
  return 0;
}

}  // namespace vandrel
