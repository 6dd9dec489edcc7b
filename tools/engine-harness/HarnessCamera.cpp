// The harness's camera commands: a VISCA chain and a telemetry transmitter,
// each on a port of its own, driven as camera tracking and the camera
// settings window drive them.

#include <QEvent>
#include <QObject>
#include <cstdio>
#include <iostream>

#include "engine/AppMessages.h"
#include "platform/os/MainThread.h"
#include "tools/engine-harness/Harness.h"

namespace harness {

using namespace vandrel;

namespace {

// The VISCA thread's failure message, printed as the main window would show it.
class FailureReceiver final : public QObject {
 public:
  explicit FailureReceiver(std::function<void(int stage)> onFailure) : onFailure_(std::move(onFailure)) {}
  // Events of other types keep QObject's handling. Each application message is reported as
  // handled, but only the VISCA thread failure reaches the callback, with its WParam as the stage.
  bool event(QEvent* e) override {
    if (e->type() != AppMessageEvent::EventType()) return QObject::event(e);
    auto* m = static_cast<AppMessageEvent*>(e);
    if (m->Message() == WM_VISCA_THREAD_FAILED) onFailure_(static_cast<int>(m->WParam()));
    return true;
  }

 private:
  std::function<void(int)> onFailure_;
};

// A port given as a number n (COMn) or as a device path.
void PortOf(const std::string& text, int& number, std::string& path) {
  // The text "3" gives number 3 and an empty path, while "0", "256" or "/dev/ttyS0" gives number 0
  // and the text itself as path. Callers set a device path only when path is not empty.
  std::int64_t n = 0;
  number = 0;
  path.clear();
  if (Number(text, n) && n > 0 && n < 256)
    number = static_cast<int>(n);
  else
    path = text;
}

// Words before from are skipped, so a command without arguments yields true and an empty list. On
// false, out still holds the numbers read before the bad word.
bool Numbers(const std::vector<std::string>& w, std::size_t from, std::vector<std::int64_t>& out) {
  out.clear();
  for (std::size_t i = from; i < w.size(); ++i) {
    std::int64_t v = 0;
    if (!Number(w[i], v)) return false;
    out.push_back(v);
  }
  return true;
}

}  // namespace

void Harness::CameraLogLine(std::int32_t code, bool, const std::string& text, bool) {
  std::cerr << "log " << code << ' ' << text << std::endl;
}

// The receiver is created on first use and then kept, so a chain opened again reports to the same
// object. It is declared before visca_, so member destruction releases the chain before its
// failure target.
QObject* Harness::CameraFailureTarget() {
  if (!cameraFailures_)
    cameraFailures_ = std::make_unique<FailureReceiver>(
        [this](int stage) { Answer("camera-failed " + std::to_string(stage) + " " + VISCAThreadFailureText()); });
  return cameraFailures_.get();
}

void Harness::HandleVISCACameraEvent(std::int32_t type, std::int32_t value) {
  std::string line = "camera-event " + std::to_string(type) + " " + std::to_string(value);
  // Only the two inquiries have reply bytes to show. The test of visca_ covers an event handled
  // when no chain is held, which then prints just its type and value.
  if ((type == VISCA_CMD_ZOOM_INQUIRY || type == VISCA_CMD_PAN_TILT_INQUIRY) && visca_) {
    const visca_reply slot = visca_->ReplySlot(type);
    std::string hex;
    // Room for two hex digits and the terminator. Reply bytes 0x05 0x50 print as "0550", and a
    // reply of length zero prints as "-" so the line keeps its number of fields.
    char digits[3];
    for (int i = 0; i < slot.length; ++i) {
      std::snprintf(digits, sizeof digits, "%02X", slot.data[i]);
      hex += digits;
    }
    line += " " + std::to_string(slot.camera) + " " + (hex.empty() ? "-" : hex);
  }
  Answer(line);
}

void Harness::Camera(const Words& w) {
  const std::string& op = w[1];
  // The slots belong to the tracker, so this is answered before the test for an open chain.
  if (op == "slots" && w.size() == 2) return CameraSlots();
  if (op == "open" && w.size() == 3) {
    // A second open reuses the existing object and only sets the port again. A refused open also
    // leaves the object in place.
    if (!visca_) {
      VISCALinkSetup setup;
      setup.calls = &core_->Calls();
      setup.events = this;
      setup.log = CameraLogLine;
      setup.failureTarget = CameraFailureTarget();
      visca_ = std::make_unique<viscacamcont>(false, setup);
    }
    int number;
    std::string path;
    PortOf(w[2], number, path);
    visca_->SetPort(number);
    if (!path.empty()) visca_->SetPortDevice(path);
    if (visca_->OpenPort(true, true)) return Answer("ok");
    std::cerr << "engine-harness: camera port: " << visca_->LastPortError() << std::endl;
    return Answer("refused");
  }
  // From here on each command needs the chain object that open creates.
  if (!visca_) return Answer("refused");
  std::vector<std::int64_t> n;
  if (!Numbers(w, 2, n)) return Answer("error camera arguments are numbers");
  // These casts check no range: 65535 given as a 16-bit argument is passed on as -1.
  auto i16 = [](std::int64_t v) { return static_cast<std::int16_t>(v); };
  auto i32 = [](std::int64_t v) { return static_cast<int>(v); };
  auto result = [&](bool ok) { Answer(ok ? "ok" : "refused"); };
  if (op == "bus" && n.empty()) {
    result(visca_->InitializeBus());
  } else if (op == "count" && n.empty()) {
    Answer("ok " + std::to_string(visca_->GetNumberOfCameras()));
  } else if (op == "close" && n.empty()) {
    // The result is taken before the object is released. The object goes even when closing fails,
    // so the next open builds a new one.
    const bool closed = visca_->OpenPort(false, true);
    visca_.reset();
    result(closed);
  } else if (op == "ZoomDirect" && n.size() == 2) {
    result(visca_->ZoomDirect(i32(n[0]), i16(n[1])));
  } else if (op == "PanTiltDrive" && n.size() == 6) {
    result(visca_->PanTiltDrive(i32(n[0]), n[1] != 0, i32(n[2]), i32(n[3]), i16(n[4]), i16(n[5])));
  } else if (op == "Home" && n.size() == 1) {
    result(visca_->Home(i32(n[0])));
  } else if (op == "InquireZoomPosition" && n.size() == 1) {
    result(visca_->InquireZoomPosition(i32(n[0])));
  } else if (op == "InquirePanTiltPosition" && n.size() == 1) {
    result(visca_->InquirePanTiltPosition(i32(n[0])));
  } else {
    Answer("error unknown camera command");
  }
}

void Harness::Telemetry(const Words& w) {
  const std::string& op = w[1];
  if (op == "settings" && w.size() == 8) {
    std::vector<std::int64_t> n;
    // Word 2 is the port and may be a path, so the numbers start at word 3 and the eight words
    // leave exactly five of them.
    if (!Numbers(w, 3, n)) return Answer("error telemetry settings <n|path> <speed> <bits> <stop> <parity> <dtr>");
    if (!telemetry_) telemetry_ = std::make_unique<bbvtx1500camcom>();
    int number;
    std::string path;
    PortOf(w[2], number, path);
    telemetry_->SetPortSettings(number, static_cast<int>(n[0]), static_cast<int>(n[1]), static_cast<int>(n[2]),
                                static_cast<int>(n[3]), static_cast<int>(n[4]));
    if (!path.empty()) telemetry_->SetPortDevice(path);
    // As camera tracking does: a serial port and the telemetry commands.
    telemetry_->SetInterfaceKind(0);
    telemetry_->SetProtocolKind(0);
    return Answer("ok");
  }
  if (!telemetry_) return Answer("refused");
  std::vector<std::int64_t> n;
  // In "goto 12 home" the last word is no number, so Numbers fails. This flag lets that one form
  // past the check below.
  const bool home = op == "goto" && w.size() == 4 && w[3] == "home";
  if (!Numbers(w, 2, n) && !home) return Answer("error telemetry arguments are numbers");
  if (op == "add" && n.size() == 3) {
    // Checked before the cast to unsigned, where 4294967296 would otherwise become 0.
    if (n[0] < 0 || n[0] > UINT32_MAX) return Answer("refused");
    Answer(telemetry_->AddPreset(static_cast<unsigned>(n[0]), static_cast<int>(n[1]), static_cast<int>(n[2]))
               ? "ok"
               : "refused");
  } else if (op == "connect" && w.size() == 2) {
    Answer("ok " + std::to_string(telemetry_->Connect()));
  } else if (op == "goto" && (w.size() == 3 || home)) {
    std::int64_t position = 0;
    // A position that is no number or does not fit 32 unsigned bits is answered with 0, without
    // calling the link.
    if (!Number(w[2], position) || position < 0 || position > UINT32_MAX) return Answer("ok 0");
    Answer("ok " + std::to_string(telemetry_->GoToPosition(static_cast<unsigned>(position), home)));
  } else if (op == "disconnect" && w.size() == 2) {
    // The object stays after a disconnect, so later commands still find it.
    telemetry_->Disconnect();
    Answer("ok");
  } else {
    Answer("error unknown telemetry command");
  }
}

}  // namespace harness
