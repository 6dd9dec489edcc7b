/*
 * Creates a pseudo-terminal pair and holds both ends: the master for the caller, the slave so that
 * it stays open and in raw mode. Open closes an earlier pair first, and a failed Open leaves
 * nothing open.
 */
#include "platform/os/PseudoTerminal.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vandrel {

PseudoTerminal::~PseudoTerminal() { Close(); }

bool PseudoTerminal::Open() {
  Close();
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
    // The message is built before Close, whose own calls could change errno.
    error_ = std::string("cannot create a pseudo-terminal: ") + std::strerror(errno);
    Close();
    return false;
  }
  char name[128];
  if (::ptsname_r(master_, name, sizeof name) != 0) {
    error_ = std::string("cannot name the pseudo-terminal: ") + std::strerror(errno);
    Close();
    return false;
  }
  slavePath_ = name;
  slaveKeeper_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (slaveKeeper_ >= 0) {
    // Raw mode stops echo, line editing and newline translation, so binary data passes unchanged.
    termios tio{};
    if (::tcgetattr(slaveKeeper_, &tio) == 0) {
      ::cfmakeraw(&tio);
      ::tcsetattr(slaveKeeper_, TCSANOW, &tio);
    }
  }
  return true;
}

void PseudoTerminal::Close() {
  if (slaveKeeper_ >= 0) ::close(slaveKeeper_);
  if (master_ >= 0) ::close(master_);
  slaveKeeper_ = master_ = -1;
  slavePath_.clear();
}

}  // namespace vandrel
