#pragma once

#include <string>

namespace vandrel {

// The master side of a pseudo-terminal in raw mode, for peers that stand in
// for serial devices (the simulated central unit, test doubles). The program
// opens SlavePath() as its serial port.
class PseudoTerminal {
 public:
  PseudoTerminal() = default;
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  bool Open();  // false with LastError() set
  void Close();
  int MasterFd() const { return master_; }
  const std::string& SlavePath() const { return slavePath_; }
  const std::string& LastError() const { return error_; }

 private:
  int master_ = -1;
  int slaveKeeper_ = -1;  // keeps the slave side alive so reads do not fail with EIO between opens
  std::string slavePath_;
  std::string error_;
};

}  // namespace vandrel
