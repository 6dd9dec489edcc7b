#pragma once

// The engine harness stands in for the main window: it starts the engine
// through the composition root, keeps the main window's meeting state, prints
// every notice as it is delivered and answers one command line at a time.

#include <QSocketNotifier>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "camera/CameraTracker.h"
#include "camera/bbvtx1500camcom.h"
#include "camera/viscacamcont.h"
#include "engine/ConferenceCore.h"
#include "engine/ConferenceHost.h"
#include "engine/confcont.h"
#include "platform/tables/TableEngine.h"

namespace harness {

// A whole decimal number; false for anything else.
bool Number(const std::string& text, std::int64_t& out);

struct Options {
  std::string port;  // a number n (COMn) or a device path
  std::filesystem::path data;
  std::filesystem::path seats;
  std::filesystem::path viscaPositions;      // lines position,camera,zoom,pan,tilt
  std::filesystem::path telemetryPositions;  // lines position,camera,preset
};

class Harness : public vandrel::SimpleConferenceHost, public vandrel::VISCACameraEventHandler {
 public:
  explicit Harness(Options options);
  ~Harness() override;

  // Sets up the data root and the seats, then starts the engine's core.
  // False with a message on stderr when the harness cannot run.
  bool Start();
  // Feeds one command line (main thread).
  void Feed(const std::string& line);
  void EndOfInput();

  void HandleEngineNotice(vandrel::EngineNotice notice, std::int32_t arg1, std::int32_t arg2) override;
  // The camera links' events, as the main window gets them (HarnessCamera.cpp).
  void HandleVISCACameraEvent(std::int32_t type, std::int32_t value) override;

 private:
  using Words = std::vector<std::string>;
  void Pump();
  void Execute(const std::string& line);
  void Answer(const std::string& line);
  bool LoadSeats(std::vector<std::string>& problems);
  void RemoveRow(bool speakerList, std::uint32_t unit);
  void List(bool speakerList);
  void Channels();
  void Set(const Words& w);
  void Get(const Words& w);
  void Call(const Words& w);
  void Quit();
  // Votes, audio and telephone (HarnessVotes.cpp): false when the
  // operation is none of theirs.
  bool VoteCall(const Words& w);
  void TallyListing();
  void SeatListing(const std::string& seat);
  void EnterVote(const Words& w);
  void SetAudio(const Words& w);
  // The VISCA chain and the telemetry link (HarnessCamera.cpp).
  void Camera(const Words& w);
  void Telemetry(const Words& w);
  // Camera tracking as the main window drives it (HarnessTracking.cpp).
  bool LoadPositionFiles(std::vector<std::string>& errors);
  bool EnsureSeatingTable(std::vector<std::string>& problems);
  void WriteSeatCameraPosition(std::int64_t seat, std::int64_t unit, std::int64_t position);
  void ConferenceCameras(bool start);
  void VoteModeCameras(bool on);
  void CameraSlots();
  QObject* CameraFailureTarget();
  static void CameraLogLine(std::int32_t code, bool error, const std::string& text, bool detailed);
  std::filesystem::path SeatingFolder() const { return dataRoot_ / "DB_Standard"; }
  vandrel::ConferenceController& Engine() { return core_->Engine(); }

  Options options_;
  std::filesystem::path dataRoot_;
  vandrel::ProgramTrackingLinks trackingLinks_;
  std::unique_ptr<vandrel::CameraTracker> tracker_;
  std::unique_ptr<vandrel::ConferenceCore> core_;
  std::unique_ptr<vandrel::TableSession> session_;
  std::unique_ptr<QObject> cameraFailures_;  // receives the VISCA thread's failure message
  std::unique_ptr<vandrel::viscacamcont> visca_;
  std::unique_ptr<vandrel::bbvtx1500camcom> telemetry_;
  std::unique_ptr<QSocketNotifier> input_;
  std::string partial_;
  std::deque<std::string> lines_;
  bool busy_ = false;
  bool waiting_ = false;
  bool quitting_ = false;
};

}  // namespace harness
