/*
 * Adapts the two concrete camera links to the interfaces that tracking uses, and makes them on
 * request. Each adapter holds its link by value and passes calls and results straight through, so
 * link and adapter live and die together. The VISCA adapter adds an order of its own: resume on
 * construction, port number before opening, port closed before the thread is ended.
 */
#include "camera/TrackingLinks.h"

namespace vandrel {

namespace {

class VISCATrackingLink final : public TrackingVISCALink {
 public:
  explicit VISCATrackingLink(const VISCALinkSetup& setup) : link_(true, setup) { link_.Resume(); }
  bool Open(int portNumber) override {
    // OpenPort takes no port number, so the number has to be set first.
    link_.SetPort(portNumber);
    return link_.OpenPort(true, true);
  }
  // The port is closed before the thread is told to end. Opening this object again is not
  // supported; a new run needs a new link from the factory.
  void Close() override {
    link_.OpenPort(false, true);
    link_.Terminate();
  }
  bool InitializeBus() override { return link_.InitializeBus(); }
  int GetNumberOfCameras() const override { return link_.GetNumberOfCameras(); }
  bool PanTiltDrive(int camera, bool absolute, int panSpeed, int tiltSpeed, std::int16_t pan,
                    std::int16_t tilt) override {
    return link_.PanTiltDrive(camera, absolute, panSpeed, tiltSpeed, pan, tilt);
  }
  bool ZoomDirect(int camera, std::int16_t zoom) override { return link_.ZoomDirect(camera, zoom); }
  // Without this override and the next two, the base class defaults would report no disabled
  // camera and no failed line.
  std::vector<int> DisabledCameras() const override { return link_.DisabledCameras(); }
  bool LineFailed() const override { return link_.LineFailed(); }
  std::string LineName() const override { return link_.LineName(); }

 private:
  viscacamcont link_;  // its destructor ends and joins the thread
};

class TelemetryTrackingLink final : public TrackingTelemetryLink {
 public:
  explicit TelemetryTrackingLink(const TelemetryLinkSetup& setup) : link_(setup) {}
  void SetPortSettings(int portNumber, int speed, int dataBits, int stopBits, int parity, int dtr) override {
    link_.SetPortSettings(portNumber, speed, dataBits, stopBits, parity, dtr);
  }
  bool SetInterfaceKind(int kind) override { return link_.SetInterfaceKind(kind); }
  bool SetProtocolKind(int kind) override { return link_.SetProtocolKind(kind); }
  void ClearPresets() override { link_.ClearPresets(); }
  bool AddPreset(unsigned position, int camera, int preset) override {
    return link_.AddPreset(position, camera, preset);
  }
  // The int is passed on unchanged: 1 means connected, so callers must compare with 1 rather than
  // test for non-zero.
  int Connect() override { return link_.Connect(); }
  void Disconnect() override { link_.Disconnect(); }
  int GoToPosition(unsigned position, bool home) override { return link_.GoToPosition(position, home); }
  bool LineFailed() const override { return link_.LineFailed(); }
  std::string LineName() const override { return link_.LineName(); }

 private:
  bbvtx1500camcom link_;
};

}  // namespace

// Each call makes a separate link from the set-up held at that moment, and the caller owns it.
std::unique_ptr<TrackingVISCALink> ProgramTrackingLinks::MakeVISCALink() {
  return std::make_unique<VISCATrackingLink>(visca_);
}

std::unique_ptr<TrackingTelemetryLink> ProgramTrackingLinks::MakeTelemetryLink() {
  return std::make_unique<TelemetryTrackingLink>(telemetry_);
}

}  // namespace vandrel
