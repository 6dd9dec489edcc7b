/*
 * Runs a pulseaudio daemon as a child process for a test. Start writes a startup script into a
 * temporary folder, forks, and polls the socket under XDG_RUNTIME_DIR until a connection succeeds;
 * Stop, which the destructor also calls, ends the child and reaps it. Both share pid_, which is
 * positive only while there is a child left to reap. The socket path is fixed when Start reads
 * XDG_RUNTIME_DIR, so the test's environment must be set before that.
 */
#include "tests/support/PrivatePulseAudio.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <chrono>
#include <cstring>
#include <thread>

#include "tests/support/TestSupport.h"

namespace vandrel::test {

namespace {

constexpr auto kStartBound = std::chrono::seconds(20);

// Whether a client can connect to the socket now.
bool Accepts(const QString& socketPath) {
  const QByteArray path = socketPath.toLocal8Bit();
  sockaddr_un address{};
  // The path must leave room for a terminating zero, which the zeroed address supplies: with a
  // 108-byte sun_path, 107 bytes fit and 108 are refused.
  if (path.size() >= static_cast<qsizetype>(sizeof address.sun_path)) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // Connecting proves more than the file's existence: a socket file with no listener behind it
  // refuses the connection.
  const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

QString LogText(const QString& file) {
  QFile log(file);
  return log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll()).trimmed() : QString();
}

}  // namespace

PrivatePulseAudio::~PrivatePulseAudio() { Stop(); }

bool PrivatePulseAudio::Start(QString& reason) {
  const QString daemon = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
  if (daemon.isEmpty()) {
    reason = QStringLiteral("pulseaudio is not installed (package pulseaudio)");
    return false;
  }
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (runtime.isEmpty() || !QFileInfo(runtime).isDir()) {
    reason = QStringLiteral("no XDG_RUNTIME_DIR for the sound server");
    return false;
  }
  folder_ = QString::fromStdString(MakeTempFolder("pulse").string());
  socket_ = QDir(runtime).filePath(QStringLiteral("pulse/native"));
  const QString script = QDir(folder_).filePath(QStringLiteral("null-sink.pa"));
  const QString log = QDir(folder_).filePath(QStringLiteral("pulse.log"));
  {
    // The block closes the file, which flushes it before the daemon reads it.
    QFile file(script);
    const QByteArray text =
        "load-module module-null-sink sink_name=null\n"
        "load-module module-native-protocol-unix\n"
        "set-default-sink null\n";
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
      reason = QStringLiteral("cannot write ") + script;
      return false;
    }
  }

  // The arguments are built before the fork, so the child need not allocate: another thread could
  // have held the allocator's lock at that moment.
  const QByteArray program = daemon.toLocal8Bit();
  const QByteArray scriptOption = ("--file=" + script).toLocal8Bit();
  const QByteArray logOption = ("--log-target=file:" + log).toLocal8Bit();
  const pid_t parent = ::getpid();
  pid_ = ::fork();
  if (pid_ < 0) {
    reason = QStringLiteral("fork failed");
    return false;
  }
  if (pid_ == 0) {
    // It goes with the test process however that ends.
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Had the parent died before prctl took effect, no death signal would come; a changed parent
    // id reveals that case.
    if (::getppid() != parent) ::_exit(1);
    ::execl(program.constData(), program.constData(), "-n", scriptOption.constData(), "--daemonize=no",
            "--exit-idle-time=-1", "--use-pid-file=no", logOption.constData(), nullptr);
    ::_exit(127);
  }
  ::setpgid(pid_, pid_);
  const auto deadline = std::chrono::steady_clock::now() + kStartBound;
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    // The child has ended early, with status 127 if execl failed. This call has reaped it, so pid_
    // is cleared to keep Stop from signalling a reused id.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      reason = QStringLiteral("pulseaudio cannot run here: ") + LogText(log);
      return false;
    }
    if (Accepts(socket_)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  Stop();
  reason = QStringLiteral("pulseaudio did not answer on ") + socket_;
  return false;
}

void PrivatePulseAudio::Stop() {
  // Allows repeated calls, and keeps -1 away from kill, where it would mean every process we may
  // signal.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  int status = 0;
  // Zero means the child is still running. After five seconds SIGKILL follows, and the blocking
  // waitpid then leaves no zombie.
  while (::waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  pid_ = -1;
}

}  // namespace vandrel::test
