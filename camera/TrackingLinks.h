#pragma once

// What camera tracking asks of the two camera links, and the factory that
// makes them. The program's links are a viscacamcont and a bbvtx1500camcom;
// tests give links that only record what they were asked.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "camera/bbvtx1500camcom.h"
#include "camera/viscacamcont.h"

namespace vandrel {

// A VISCA chain as tracking drives it.
class TrackingVISCALink {
 public:
  virtual ~TrackingVISCALink() = default;
  // Sets the port number and opens it, letting the main thread's messages run.
  virtual bool Open(int portNumber) = 0;
  // Closes the port and ends the link's thread; after it the link is only freed.
  virtual void Close() = 0;
  virtual bool InitializeBus() = 0;
  virtual int GetNumberOfCameras() const = 0;
  virtual bool PanTiltDrive(int camera, bool absolute, int panSpeed, int tiltSpeed, std::int16_t pan,
                            std::int16_t tilt) = 0;
  virtual bool ZoomDirect(int camera, std::int16_t zoom) = 0;
  // The cameras on the bus a time-out has disabled since the bus start.
  virtual std::vector<int> DisabledCameras() const { return {}; }
  // The line refused a read or a write; the link takes nothing until it is
  // opened again.
  virtual bool LineFailed() const { return false; }
  virtual std::string LineName() const { return {}; }
};

// A telemetry transmitter as tracking drives it.
class TrackingTelemetryLink {
 public:
  virtual ~TrackingTelemetryLink() = default;
  virtual void SetPortSettings(int portNumber, int speed, int dataBits, int stopBits, int parity, int dtr) = 0;
  virtual bool SetInterfaceKind(int kind) = 0;
  virtual bool SetProtocolKind(int kind) = 0;
  virtual void ClearPresets() = 0;
  virtual bool AddPreset(unsigned position, int camera, int preset) = 0;
  virtual int Connect() = 0;  // 1 connected
  virtual void Disconnect() = 0;
  virtual int GoToPosition(unsigned position, bool home) = 0;
  // The line refused a read or a write; the link takes nothing until it is
  // connected again.
  virtual bool LineFailed() const { return false; }
  virtual std::string LineName() const { return {}; }
};

class TrackingLinkFactory {
 public:
  virtual ~TrackingLinkFactory() = default;
  virtual std::unique_ptr<TrackingVISCALink> MakeVISCALink() = 0;
  virtual std::unique_ptr<TrackingTelemetryLink> MakeTelemetryLink() = 0;
};

// The program's links: a viscacamcont made with the given set-up (its
// events go to the main window) and a bbvtx1500camcom.
class ProgramTrackingLinks final : public TrackingLinkFactory {
 public:
  ProgramTrackingLinks() = default;
  ProgramTrackingLinks(VISCALinkSetup visca, TelemetryLinkSetup telemetry)
      : visca_(std::move(visca)), telemetry_(telemetry) {}
  // The VISCA link's set-up for the links made from now on.
  void SetVISCASetup(VISCALinkSetup visca) { visca_ = std::move(visca); }
  std::unique_ptr<TrackingVISCALink> MakeVISCALink() override;
  std::unique_ptr<TrackingTelemetryLink> MakeTelemetryLink() override;

 private:
  VISCALinkSetup visca_;
  TelemetryLinkSetup telemetry_;
};

}  // namespace vandrel
