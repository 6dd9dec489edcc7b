#pragma once

// AttendanceReaderSwitch: starts and stops the automatic attendance reader
// as the AutomaticAttendance setting says (0 off, 1 the access terminals'
// attendance files). The first call only notes the setting (and starts a
// reader when it is on); later calls stop a running reader when the setting
// changed or a restart is forced (a changed file or terminal), then start
// one when the setting is on. The close sets the mode to 2 and forces: the
// reader stops and none starts.

#include <chrono>
#include <functional>
#include <memory>

#include "platform/os/Thread.h"

namespace vandrel {

class AttendanceReaderSwitch {
 public:
  // Makes and starts a reader for the stored file and terminal; null when
  // it cannot be made (nothing is shown: there is no reader).
  using Factory = std::function<std::unique_ptr<Thread>()>;
  static constexpr int kFirstCall = 2;
  // How long a stop waits (processing events) for the reader's last hand-off.
  static constexpr std::chrono::milliseconds kStopBound{5000};

  explicit AttendanceReaderSwitch(Factory make) : make_(std::move(make)) {}
  ~AttendanceReaderSwitch() { Stop(); }
  AttendanceReaderSwitch(const AttendanceReaderSwitch&) = delete;
  AttendanceReaderSwitch& operator=(const AttendanceReaderSwitch&) = delete;

  // mode: the AutomaticAttendance setting now (2 at the close).
  void Restart(int mode, bool force);
  bool Running() const { return reader_ != nullptr; }
  Thread* Reader() const { return reader_.get(); }

  // The mode last applied; kFirstCall before the first call.
  int LastAttendanceMode = kFirstCall;

 private:
  void Stop();

  Factory make_;
  std::unique_ptr<Thread> reader_;
};

}  // namespace vandrel
