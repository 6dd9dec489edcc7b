/*
 * Lets tracking run without hardware and shows a test what it asked for. The factory's links
 * append text to one FakeLinkRecord, which the factory owns, so the factory must outlive every
 * link; the test collects the text with Take. The opens, cameras, connectResult and driveDelayUs
 * switches are copied when a link is made, so a change affects only later links. On the VISCA side
 * a pan-tilt drive is held back until the zoom that completes it; on the telemetry side a move is
 * looked up in the presets added before.
 */
#pragma once

// Camera links that only record what tracking asks of them: drives as
// "<camera>><position>" (the position read back from the pan the test's
// presets give it), telemetry calls as "goto <position>" and "home <position>".

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "camera/CameraTracker.h"
#include "camera/TrackingLinks.h"

namespace vandrel::test {

// The pan the tests store for a camera at a position; DrivenPosition reads it back.
inline std::int16_t TestPan(unsigned position, int camera) {
  // Camera 2 gives -102 at vote and 1202 at position 12, so the sign alone marks vote. Positions
  // up to 326 with cameras below 100 fit in 16 bits.
  if (position == CAMERA_POSITION_VOTE) return static_cast<std::int16_t>(-100 - camera);
  return static_cast<std::int16_t>(position * 100 + static_cast<unsigned>(camera));
}
// Dropping the last two digits removes the camera: 1202 gives 12, while 2 (position 0, camera 2)
// gives N.
inline std::string DrivenPosition(std::int16_t pan) {
  if (pan < 0) return "V";
  if (pan / 100 == 0) return "N";
  return std::to_string(pan / 100);
}

struct FakeLinkRecord {
  std::mutex mutex;
  std::vector<std::string> calls;
  std::atomic<int> linksAlive{0};
  std::atomic<int> linksMade{0};
  std::atomic<bool> callAfterClose{false};
  std::atomic<int> insideDrive{0};  // calls inside a drive now
  void Add(const std::string& call) {
    std::lock_guard lock(mutex);
    calls.push_back(call);
  }
  // Empties the list under the same lock, so each call is returned by exactly one Take.
  std::string Take() {
    std::lock_guard lock(mutex);
    std::string joined;
    for (const std::string& c : calls) joined += (joined.empty() ? "" : " ") + c;
    calls.clear();
    return joined;
  }
};

class FakeVISCALink final : public TrackingVISCALink {
 public:
  FakeVISCALink(FakeLinkRecord& record, bool opens, int cameras, int driveDelayUs)
      : record_(record), opens_(opens), cameras_(cameras), delayUs_(driveDelayUs) {
    ++record_.linksAlive;
    ++record_.linksMade;
  }
  ~FakeVISCALink() override { --record_.linksAlive; }
  bool Open(int portNumber) override {
    record_.Add("open " + std::to_string(portNumber));
    return opens_;
  }
  // The flag goes up before the entry is added, and Open never clears it.
  void Close() override {
    closed_ = true;
    record_.Add("close");
  }
  bool InitializeBus() override {
    record_.Add("bus");
    return cameras_ > 0;
  }
  int GetNumberOfCameras() const override { return cameras_; }
  bool PanTiltDrive(int camera, bool absolute, int panSpeed, int tiltSpeed, std::int16_t pan, std::int16_t) override {
    Used();
    last_ = camera;
    lastPan_ = pan;
    speeds_ = std::to_string(panSpeed) + "/" + std::to_string(tiltSpeed) + (absolute ? "" : " relative");
    return true;
  }
  // After a drive of camera 2 to pan 1202 this records 2>12.
  bool ZoomDirect(int camera, std::int16_t) override {
    Used();
    // A drive is the pair; the zoom names the position the pan-tilt drive went to.
    record_.Add(camera == last_ ? std::to_string(camera) + ">" + DrivenPosition(lastPan_)
                                : "zoom-without-drive " + std::to_string(camera));
    return true;
  }
  const std::string& Speeds() const { return speeds_; }

 private:
  // Checks closed_ on both sides of the delay, so a Close that lands while the call is sleeping is
  // caught as well as one that came before.
  void Used() {
    ++record_.insideDrive;
    if (closed_) record_.callAfterClose = true;
    if (delayUs_ > 0) std::this_thread::sleep_for(std::chrono::microseconds(delayUs_));
    if (closed_) record_.callAfterClose = true;
    --record_.insideDrive;
  }
  FakeLinkRecord& record_;
  bool opens_;
  int cameras_;
  int delayUs_;
  std::atomic<bool> closed_{false};
  int last_ = 0;
  std::int16_t lastPan_ = 0;
  std::string speeds_;
};

class FakeTelemetryLink final : public TrackingTelemetryLink {
 public:
  FakeTelemetryLink(FakeLinkRecord& record, int connectResult) : record_(record), connect_(connectResult) {
    ++record_.linksAlive;
    ++record_.linksMade;
  }
  ~FakeTelemetryLink() override { --record_.linksAlive; }
  // The numbers after the port run together: 2, 9600, 8, 1, 0, 0 gives "port 2 96008100".
  void SetPortSettings(int portNumber, int speed, int dataBits, int stopBits, int parity, int dtr) override {
    record_.Add("port " + std::to_string(portNumber) + " " + std::to_string(speed) + std::to_string(dataBits) +
                std::to_string(stopBits) + std::to_string(parity) + std::to_string(dtr));
  }
  bool SetInterfaceKind(int) override { return true; }
  bool SetProtocolKind(int) override { return true; }
  void ClearPresets() override { table_.clear(); }
  bool AddPreset(unsigned position, int camera, int preset) override {
    if (camera < 1 || camera > 96) return false;
    table_.push_back({position, camera, preset});
    return true;
  }
  // Only a result of 1 counts as connected; any other value is handed back and later moves return
  // 0.
  int Connect() override {
    connected_ = connect_ == 1;
    return connect_;
  }
  void Disconnect() override {
    connected_ = false;
    record_.Add("disconnect");
  }
  // The first matching preset wins and its camera is returned; 0 means not connected or no such
  // position, and then nothing is recorded.
  int GoToPosition(unsigned position, bool home) override {
    if (!connected_) return 0;
    for (const telemetry_position& row : table_)
      if (row.position == position) {
        record_.Add((home ? "home " : "goto ") + std::to_string(position));
        return row.camera;
      }
    return 0;
  }

 private:
  FakeLinkRecord& record_;
  int connect_;
  bool connected_ = false;
  std::vector<telemetry_position> table_;
};

class FakeTrackingLinks final : public TrackingLinkFactory {
 public:
  FakeLinkRecord record;
  bool opens = true;
  int cameras = 2;
  int connectResult = 1;
  int driveDelayUs = 0;
  // Not owned: it dangles once the caller destroys the link.
  FakeVISCALink* lastVISCA = nullptr;

  std::unique_ptr<TrackingVISCALink> MakeVISCALink() override {
    auto link = std::make_unique<FakeVISCALink>(record, opens, cameras, driveDelayUs);
    lastVISCA = link.get();
    return link;
  }
  std::unique_ptr<TrackingTelemetryLink> MakeTelemetryLink() override {
    return std::make_unique<FakeTelemetryLink>(record, connectResult);
  }
};

}  // namespace vandrel::test
