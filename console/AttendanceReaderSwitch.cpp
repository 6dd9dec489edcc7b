#include "console/AttendanceReaderSwitch.h"

#include "platform/os/MainThread.h"

namespace vandrel {

void AttendanceReaderSwitch::Restart(int mode, bool force) {
  if (LastAttendanceMode == kFirstCall) {
    LastAttendanceMode = mode;
  } else if (mode != LastAttendanceMode || force) {
    Stop();
    LastAttendanceMode = mode;
  }
  if (mode == 1 && !reader_ && make_) reader_ = make_();
}

void AttendanceReaderSwitch::Stop() {
  if (!reader_) return;
  reader_->Terminate();
  // The reader hands its lines to the main thread: events run while it
  // finishes its last pass.
  Thread* reader = reader_.get();
  WaitProcessingEvents([reader] { return reader->Finished() || !reader->Started(); }, nullptr, kStopBound);
  reader_.reset();
}

}  // namespace vandrel
