/*
 * Drives cameras to whoever is speaking, over either a telemetry link or a VISCA link. Starting
 * opens the link outside the lock and then installs it under mutex_, which also guards the
 * settings, slots and queues. With VISCA, a unit is first aimed at, then confirmed when its
 * speaker starts, and released when the speaker stops; each camera's slot records that progress.
 * The timer only counts slot ticks down and reports link faults, while the drives that follow an
 * expiry are sent by ServiceCameras, which has to be called regularly. With telemetry, the start
 * and stop of a speaker go straight to the link, without slots.
 */
#include "camera/CameraTracker.h"

#include <QTimer>
#include <algorithm>
#include <chrono>

#include "engine/StringTable.h"
#include "platform/forms/FormKit.h"
#include "platform/os/DialogService.h"
#include "platform/os/MainThread.h"

namespace vandrel {

namespace {

int Limit(int v, int low, int high) { return std::clamp(v, low, high); }

}  // namespace

// Brings the numbers into the ranges the tracker works with, so a neutral timeout of 25 becomes
// 10. A mode outside the known range becomes -1, which Aim treats like exclusive mode: when no
// camera is available, the request is dropped.
CameraSystemSettings CameraSystemSettings::Limited() const {
  CameraSystemSettings s = *this;
  s.port = Limit(port, 1, 32);
  s.panSpeed = Limit(panSpeed, 1, 18);
  s.tiltSpeed = Limit(tiltSpeed, 1, 14);
  s.neutralTimeout = Limit(neutralTimeout, 0, 10);
  if (mode < VISCA_CAMERA_MODE_EXCLUSIVE || mode > VISCA_CAMERA_MODE_MAXIMIZE) s.mode = -1;
  return s;
}

// The initializers read setup_ and not the parameter, which has already been moved from. Link
// factories passed in the setup are used by reference and must outlive the tracker; without them
// it creates and owns its own.
CameraTracker::CameraTracker(CameraTrackerSetup setup)
    : setup_(std::move(setup)),
      ownLinks_(setup_.links ? nullptr : std::make_unique<ProgramTrackingLinks>()),
      links_(setup_.links ? *setup_.links : *ownLinks_),
      trackingActive_(setup_.trackingActive) {}

CameraTracker::~CameraTracker() { StopCameraSystem(); }

// Speeds, mode and neutral timeout are read from settings_ at each use, so a change reaches
// running tracking at once. The serial port values are read only when a link is opened.
void CameraTracker::SetSettings(const CameraSystemSettings& settings) {
  std::lock_guard lock(mutex_);
  settings_ = settings.Limited();
}

CameraSystemSettings CameraTracker::Settings() const {
  std::lock_guard lock(mutex_);
  return settings_;
}

// The new flag is not given the current state; it is first written at the next start, restart or
// stop. Because the destructor stops the system and stores false, the flag must outlive the
// tracker or be replaced with null first.
void CameraTracker::SetTrackingActiveFlag(std::atomic<bool>* flag) {
  std::lock_guard lock(mutex_);
  trackingActive_ = flag;
}

void CameraTracker::SetTrackingActive(bool active) {
  if (trackingActive_) trackingActive_->store(active);
}

// A pause function in the setup replaces the wait entirely. The steady clock keeps a change of the
// system time from stretching or cutting the wait.
void CameraTracker::Pause(int ms) {
  if (setup_.pause) return setup_.pause(ms);
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  WaitProcessingEvents([&] { return std::chrono::steady_clock::now() >= until; }, nullptr,
                       std::chrono::milliseconds(ms + 1000));
}

void CameraTracker::ShowStartFailure() {
  if (setup_.showStartFailure) return setup_.showStartFailure();
  formkit::MessageBox(LoadStr(strCameraSystemFailedToStart), MSGBOX_ICON_INFORMATION);
}

void CameraTracker::Notice(const QString& text) {
  if (setup_.notice) setup_.notice(text);
}

// With an interval of zero or less no timer is made, and the owner has to call TrackingTimerTick
// itself. An existing timer is kept, so a restart can call this again without doubling the tick
// rate.
void CameraTracker::StartTimer() {
  if (setup_.timerIntervalMs <= 0 || timer_) return;
  timer_ = std::make_unique<QTimer>();
  timer_->setInterval(setup_.timerIntervalMs);
  QObject::connect(timer_.get(), &QTimer::timeout, [this] {
    TrackingTimerTick();
    WatchLinks();
  });
  timer_->start();
}

// Returns a connected link, or null after telling the user. Port settings and presets are handed
// over before Connect, and a failed link is destroyed before the message appears, so it is not
// kept alive while the message is open.
std::unique_ptr<TrackingTelemetryLink> CameraTracker::ConnectTelemetry(const CameraSystemSettings& s,
                                                                       const CameraTrackingData& data) {
  std::unique_ptr<TrackingTelemetryLink> link = links_.MakeTelemetryLink();
  link->SetPortSettings(s.port, s.speed, s.dataBits, s.stopBits, s.parity, 0);
  link->SetInterfaceKind(0);
  link->SetProtocolKind(0);
  link->ClearPresets();
  for (const telemetry_position& row : data.telemetryPositions)
    link->AddPreset(row.position, row.camera, row.preset);  // refused rows are skipped
  if (link->Connect() != 1) {
    link.reset();  // ends and joins the link's thread within its bound
    ShowStartFailure();
  }
  return link;
}

std::unique_ptr<TrackingVISCALink> CameraTracker::OpenVISCA(const CameraSystemSettings& s) {
  std::unique_ptr<TrackingVISCALink> link = links_.MakeVISCALink();
  if (!link->Open(s.port)) {
    link.reset();  // ends and joins the link's thread within its bound
    ShowStartFailure();
  }
  return link;
}

// Returns false only when the link cannot be opened. A system that already runs, or settings that
// name neither kind of link, count as success.
bool CameraTracker::StartCameraSystem(const CameraTrackingData& data) {
  CameraSystemSettings s;
  {
    std::lock_guard lock(mutex_);
    if (visca_ || telemetry_) return true;  // already running
    s = settings_;
    if (s.IsTelemetry() || s.IsVISCA()) {
      // Recorded before the link is opened, so that RestartCameraSystem can try again with the
      // same data after a failed start.
      started_ = true;
      data_ = data;
      toldCameras_.reset();
      toldLine_ = false;
    }
  }
  if (s.IsTelemetry()) {
    std::unique_ptr<TrackingTelemetryLink> link = ConnectTelemetry(s, data);
    if (!link) return false;
    StartTimer();
    std::lock_guard lock(mutex_);
    unitPositions_ = data.unitPositions;
    channelSelection_ = {};
    telemetry_ = std::move(link);
    suspended_ = false;
    SetTrackingActive(true);
    return true;
  }
  if (!s.IsVISCA()) return true;

  std::unique_ptr<TrackingVISCALink> link = OpenVISCA(s);
  if (!link) return false;
  {
    std::lock_guard lock(mutex_);
    // StopCameraSystem resets the slots but leaves camerasInUse_ and waitingSpeakers_ as they
    // were, so a new run empties them before its link is installed.
    ResetSlots();
    camerasInUse_.clear();
    waitingSpeakers_.clear();
  }
  StartTimer();
  link->InitializeBus();  // a bus that does not answer still counts as started
  // The count bounds later loops that index the slots, so an answer outside 0 to VISCA_MAX_CAMERAS
  // must not get through.
  const int count = std::clamp(link->GetNumberOfCameras(), 0, VISCA_MAX_CAMERAS);
  Pause(100);
  {
    std::lock_guard lock(mutex_);
    trackedCameraCount_ = count;
    presetPositions_ = data.presetPositions;
    unitPositions_ = data.unitPositions;
    visca_ = std::move(link);
    // Needs the link, the camera count and the preset positions set above; without the link or a
    // neutral position it returns without moving anything. Tracking is released only afterwards,
    // still under the same lock.
    MoveAllToNeutral();
    suspended_ = false;
    SetTrackingActive(true);
  }
  return true;
}

// Takes the links out of the members under the lock, works on them unlocked, and puts one back
// when it is ready. Returns false if no start was recorded since the last stop, if the link cannot
// be opened, or if the settings name no link.
bool CameraTracker::RestartCameraSystem() {
  CameraSystemSettings s;
  CameraTrackingData data;
  bool suspended = false;
  std::unique_ptr<TrackingVISCALink> visca;
  std::unique_ptr<TrackingTelemetryLink> telemetry;
  {
    std::lock_guard lock(mutex_);
    if (!started_) return false;
    s = settings_;
    data = data_;
    // A restart in vote mode leaves tracking suspended, as the vote's end
    // expects to find it; otherwise it goes on once the link is back.
    suspended = suspended_ && (visca_ || telemetry_);
    // No engine call finds the link while it is restarted.
    SetTrackingActive(false);
    suspended_ = true;
    ResetSlots();
    camerasInUse_.clear();
    waitingSpeakers_.clear();
    channelSelection_ = {};
    visca = std::move(visca_);
    telemetry = std::move(telemetry_);
    toldCameras_.reset();
    toldLine_ = false;
  }
  Notice({});
  // Must run with mutex_ held, after the link is back in its member. The active flag stays false
  // if tracking was suspended before.
  const auto resume = [&] {
    suspended_ = suspended;
    if (!suspended) SetTrackingActive(true);
  };
  // A line that cannot be opened again stays named in the notice, beside
  // the failed start's message.
  const auto failed = [&] {
    {
      std::lock_guard lock(mutex_);
      toldLine_ = true;
    }
    Notice(LoadStr(strCameraLineFailedNotice).arg(QStringLiteral("COM%1").arg(s.port)));
    return false;
  };
  if (s.IsTelemetry()) {
    // The telemetry link connects once: a new one opens the line again.
    if (telemetry) {
      telemetry->Disconnect();
      telemetry.reset();
    }
    telemetry = ConnectTelemetry(s, data);
    if (!telemetry) return failed();
    StartTimer();
    std::lock_guard lock(mutex_);
    unitPositions_ = data.unitPositions;
    telemetry_ = std::move(telemetry);
    resume();
    return true;
  }
  if (!s.IsVISCA()) return false;
  // A VISCA link whose line still works is kept open and only has its bus set up again. A new one
  // is opened after a line failure, or when there was none because an earlier attempt failed.
  if (visca && visca->LineFailed()) {
    visca->Close();
    visca.reset();
  }
  if (!visca) {
    visca = OpenVISCA(s);
    if (!visca) return failed();
  }
  StartTimer();
  visca->InitializeBus();  // its AddressSet answer enables the cameras on the bus
  const int count = std::clamp(visca->GetNumberOfCameras(), 0, VISCA_MAX_CAMERAS);
  std::lock_guard lock(mutex_);
  trackedCameraCount_ = count;
  presetPositions_ = data.presetPositions;
  unitPositions_ = data.unitPositions;
  visca_ = std::move(visca);
  // In vote mode the cameras show the vote, as the vote's start put them.
  if (suspended)
    MoveAllCamerasToVotePosition();
  else
    MoveAllToNeutral();
  resume();
  return true;
}

// Reports a failed line once and each disabled camera once per run; toldLine_ and toldCameras_
// remember what was said until a start, restart or stop clears them.
void CameraTracker::WatchLinks() {
  std::vector<QString> notices;
  {
    // The main thread never waits for an engine call: the next tick looks.
    std::unique_lock lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock()) return;
    const bool lineFailed = (visca_ && visca_->LineFailed()) || (telemetry_ && telemetry_->LineFailed());
    if (lineFailed && !toldLine_) {
      toldLine_ = true;
      const std::string line = visca_ ? visca_->LineName() : telemetry_->LineName();
      notices.push_back(LoadStr(strCameraLineFailedNotice).arg(QString::fromStdString(line)));
    }
    // Single cameras are looked at only while the line works, so a failed line gives one notice
    // and not one more for each camera behind it.
    if (visca_ && !lineFailed) {
      for (int camera : visca_->DisabledCameras()) {
        if (camera < 1 || camera > VISCA_MAX_CAMERAS || toldCameras_.test(static_cast<std::size_t>(camera))) continue;
        toldCameras_.set(static_cast<std::size_t>(camera));
        notices.push_back(LoadStr(strCameraDisabledNotice).arg(camera));
      }
    }
  }
  // Sent after the lock is released, so the notice callback can call back into the tracker.
  for (const QString& text : notices) Notice(text);
}

// Can be called when nothing runs, as the destructor does. The order matters: the neutral drives
// need visca_, so they are sent before the link is moved out, and the port is closed only after
// they have had time to leave.
void CameraTracker::StopCameraSystem() {
  std::unique_ptr<TrackingVISCALink> visca;
  std::unique_ptr<TrackingTelemetryLink> telemetry;
  bool told = false;
  {
    std::lock_guard lock(mutex_);
    SetTrackingActive(false);
    suspended_ = true;
    ResetSlots();
    if (visca_) MoveAllToNeutral();
    // From here on no engine call finds a link: none is inside one either,
    // since each holds the lock for as long as it uses it.
    visca = std::move(visca_);
    telemetry = std::move(telemetry_);
    told = toldLine_ || toldCameras_.any();
    started_ = false;
    data_ = {};
    toldCameras_.reset();
    toldLine_ = false;
  }
  // An empty text clears the notice, and is sent only if this run had put one up.
  if (told) Notice({});
  if (telemetry) {
    telemetry->Disconnect();
    telemetry.reset();
  }
  if (visca) {
    Pause(250);  // the neutral drives leave before the port closes
    // The timer ends before the link closes; the reset at the end covers the case where no VISCA
    // link was open.
    timer_.reset();
    visca->Close();
    visca.reset();
  }
  timer_.reset();
}

void CameraTracker::AimCameraAtUnit(int channel, std::uint32_t unit) {
  std::lock_guard lock(mutex_);
  Aim(channel, unit);
}

// Expects mutex_ held. Goes from unit to position to the cameras' presets, and ends quietly if the
// unit or its position is unknown.
void CameraTracker::Aim(int channel, std::uint32_t unit) {
  if (suspended_ || !visca_) return;
  const auto u = unitPositions_.find(unit);
  if (u == unitPositions_.end()) return;
  const auto p = presetPositions_.find(u->second);
  if (p == presetPositions_.end()) return;
  int camera = 0;
  // Takes the lowest-numbered camera that has this position programmed and is free or waiting to
  // return. If camera 1 is on a speaker and camera 2 is returning, camera 2 is taken.
  for (int n = 1; n <= trackedCameraCount_; ++n) {
    const camera_slot& slot = slots_[static_cast<std::size_t>(n - 1)];
    if (p->second.cameras[static_cast<std::size_t>(n - 1)].programmed &&
        (slot.state == CAMERA_SLOT_FREE || slot.state == CAMERA_SLOT_RETURNING)) {
      camera = n;
      break;
    }
  }
  if (camera == 0) {
    // Started appends to camerasInUse_, so the front is the camera that has been on its speaker
    // longest. Cameras still aiming are not in the list; if it is empty, the request is dropped.
    if (settings_.mode == VISCA_CAMERA_MODE_MOST_RECENT) {
      if (camerasInUse_.empty()) return;
      camera = camerasInUse_.front();
      camerasInUse_.pop_front();
    } else if (settings_.mode == VISCA_CAMERA_MODE_MAXIMIZE) {
      waitingSpeakers_.push_back({channel, unit});
      return;
    } else {
      return;
    }
  }
  camera_slot& slot = slots_[static_cast<std::size_t>(camera - 1)];
  // The aim holds for CAMERA_AIM_TICKS unless Started confirms it. Overwriting the channel also
  // cuts off the former speaker, whose later stop no longer finds this camera.
  slot = {CAMERA_SLOT_AIMING, CAMERA_AIM_TICKS, channel};
  Drive(camera, p->second);
}

void CameraTracker::SpeakerStarted(int channel, std::uint32_t unit) {
  std::lock_guard lock(mutex_);
  if (suspended_) return;
  if (telemetry_) {
    if (channel < 1 || channel > 3) return;
    const auto u = unitPositions_.find(unit);
    if (u == unitPositions_.end()) return;
    const int camera = telemetry_->GoToPosition(u->second, false);
    if (camera == 0) return;
    channelSelection_[static_cast<std::size_t>(channel - 1)] = {u->second, camera, 0};
    // One camera can serve only the latest of the three channels. If channel 1 holds camera 2 and
    // channel 2 then gets camera 2, channel 1's position becomes 0, so its stop sends nothing and
    // leaves the camera with channel 2.
    for (int c = 1; c <= 3; ++c) {
      telemetry_position& other = channelSelection_[static_cast<std::size_t>(c - 1)];
      if (c != channel && other.camera == camera) other.position = 0;
    }
    return;
  }
  Started(channel);
}

// Expects mutex_ held. Only confirms an earlier aim for the same channel: a start without one
// changes nothing. Once on a speaker, a slot is no longer counted down.
void CameraTracker::Started(int channel) {
  if (suspended_ || !visca_) return;
  for (int n = 1; n <= trackedCameraCount_; ++n) {
    camera_slot& slot = slots_[static_cast<std::size_t>(n - 1)];
    if (slot.state == CAMERA_SLOT_AIMING && slot.channel == channel) {
      slot.ticks = 0;
      slot.state = CAMERA_SLOT_ON_SPEAKER;
      if (settings_.mode == VISCA_CAMERA_MODE_MOST_RECENT) camerasInUse_.push_back(n);
      return;
    }
  }
}

void CameraTracker::SpeakerStopped(int channel) {
  std::lock_guard lock(mutex_);
  if (suspended_) return;
  if (telemetry_) {
    if (channel < 1 || channel > 3) return;
    telemetry_position& selection = channelSelection_[static_cast<std::size_t>(channel - 1)];
    if (selection.position != 0) telemetry_->GoToPosition(selection.position, true);
    selection = {};
    return;
  }
  if (!visca_) return;
  int camera = 0;
  for (int n = 1; n <= trackedCameraCount_ && camera == 0; ++n) {
    const camera_slot& slot = slots_[static_cast<std::size_t>(n - 1)];
    if ((slot.state == CAMERA_SLOT_AIMING || slot.state == CAMERA_SLOT_ON_SPEAKER) && slot.channel == channel)
      camera = n;
  }
  if (camera == 0) {
    // The speaker never got a camera, so any waiting request must go too, or a camera would later
    // turn to someone who has finished.
    waitingSpeakers_.remove_if([channel](const chan_id_pair& w) { return w.channel == channel; });
    return;
  }
  camera_slot& slot = slots_[static_cast<std::size_t>(camera - 1)];
  slot.ticks = 0;
  if (settings_.mode == VISCA_CAMERA_MODE_MOST_RECENT) camerasInUse_.remove(camera);
  // Set before the waiting list is served, because Aim accepts a returning camera and can
  // therefore hand this one straight to the next speaker.
  slot.state = CAMERA_SLOT_RETURNING;
  if (waitingSpeakers_.empty()) {
    // The timeout in seconds becomes ticks of 100 ms: 3 gives 30. The camera stays where it is
    // meanwhile and can be aimed again.
    slot.ticks = settings_.neutralTimeout * 1000 / 100;
    if (slot.ticks == 0) {
      // The timer skips slots whose count is already 0, so a timeout of 0 has to raise the expiry
      // itself and be served here.
      slotTimerExpired_ = true;
      Service();
    }
  } else {
    ServeOldestWaiting();
  }
}

// The list must not be empty. The entry is copied and removed before Aim, which may append to the
// same list. Started follows at once, so the slot does not wait for another start report.
void CameraTracker::ServeOldestWaiting() {
  const chan_id_pair next = waitingSpeakers_.front();
  waitingSpeakers_.pop_front();
  // Aiming may append it again (no camera has its position): it then waits
  // behind the others, not in front of them.
  Aim(next.channel, next.unit);
  Started(next.channel);
}

void CameraTracker::ServiceCameras() {
  std::lock_guard lock(mutex_);
  Service();
}

// Expects mutex_ held. Does nothing until a slot has run out, so frequent calls cost little.
void CameraTracker::Service() {
  if (suspended_ || !visca_ || !slotTimerExpired_) return;
  slotTimerExpired_ = false;
  for (int n = 1; n <= VISCA_MAX_CAMERAS; ++n) {
    camera_slot& slot = slots_[static_cast<std::size_t>(n - 1)];
    if (slot.ticks != 0) continue;
    if (slot.state == CAMERA_SLOT_AIMING) {
      // Freed before anything else: Aim can then choose this camera for a waiting speaker, and the
      // slot is free even if no neutral position is programmed and MoveCameraToNeutral returns
      // early.
      slot.state = CAMERA_SLOT_FREE;
      if (waitingSpeakers_.empty())
        MoveCameraToNeutral(n);
      else
        ServeOldestWaiting();
    } else if (slot.state == CAMERA_SLOT_RETURNING) {
      slot.state = CAMERA_SLOT_FREE;
      MoveCameraToNeutral(n);
    }
  }
}

void CameraTracker::TrackingTimerTick() {
  // The main thread never waits for an engine call that is handing its
  // drives to the link: a tick that finds the lock taken is counted and
  // applied with the next one.
  std::unique_lock lock(mutex_, std::try_to_lock);
  if (!lock.owns_lock()) {
    ++missedTicks_;
    return;
  }
  // Adds the ticks missed while the lock was taken. After two missed ticks this one counts as 3,
  // and a slot with 2 left stops at 0 and is marked as expired.
  const int ticks = 1 + missedTicks_.exchange(0);
  for (camera_slot& slot : slots_) {
    if ((slot.state == CAMERA_SLOT_AIMING || slot.state == CAMERA_SLOT_RETURNING) && slot.ticks > 0) {
      slot.ticks = std::max(0, slot.ticks - ticks);
      if (slot.ticks == 0) slotTimerExpired_ = true;
    }
  }
}

// Expects mutex_ held, visca_ set and a camera number from 1; the arrays are indexed from 0.
void CameraTracker::Drive(int camera, const viscapreset& position) {
  const viscapreset::camera& c = position.cameras[static_cast<std::size_t>(camera - 1)];
  // The link's refusals are ignored: a camera that does not take the command
  // stays where it is.
  visca_->PanTiltDrive(camera, true, settings_.panSpeed, settings_.tiltSpeed, c.pan, c.tilt);
  visca_->ZoomDirect(camera, static_cast<std::int16_t>(c.zoom));
}

void CameraTracker::MoveCameraToNeutral(int camera) {
  if (!visca_) return;
  const auto neutral = presetPositions_.find(CAMERA_POSITION_NEUTRAL);
  if (neutral == presetPositions_.end()) return;
  if (!neutral->second.cameras[static_cast<std::size_t>(camera - 1)].programmed) return;
  Drive(camera, neutral->second);
  slots_[static_cast<std::size_t>(camera - 1)].state = CAMERA_SLOT_FREE;
}

void CameraTracker::MoveAllCamerasToNeutral() {
  std::lock_guard lock(mutex_);
  MoveAllToNeutral();
}

// Expects mutex_ held. Cameras without a programmed neutral position neither move nor change their
// slot.
void CameraTracker::MoveAllToNeutral() {
  if (!visca_) return;
  const auto neutral = presetPositions_.find(CAMERA_POSITION_NEUTRAL);
  if (neutral == presetPositions_.end()) return;
  for (int n = 1; n <= trackedCameraCount_; ++n) {
    if (!neutral->second.cameras[static_cast<std::size_t>(n - 1)].programmed) continue;
    Drive(n, neutral->second);
    slots_[static_cast<std::size_t>(n - 1)].state = CAMERA_SLOT_FREE;
  }
}

// A camera without a vote position goes to neutral instead, but if there is no vote entry at all,
// no camera moves. Cameras sent to the vote position keep their slot state.
void CameraTracker::MoveAllCamerasToVotePosition() {
  std::lock_guard lock(mutex_);
  if (!visca_) return;
  const auto vote = presetPositions_.find(CAMERA_POSITION_VOTE);
  if (vote == presetPositions_.end()) return;
  for (int n = 1; n <= trackedCameraCount_; ++n) {
    if (vote->second.cameras[static_cast<std::size_t>(n - 1)].programmed)
      Drive(n, vote->second);
    else
      MoveCameraToNeutral(n);
  }
}

// While suspended, aims, starts, stops and expiries are ignored. Resetting the slots keeps an old
// countdown from moving a camera after tracking resumes.
void CameraTracker::SuspendTracking() {
  std::lock_guard lock(mutex_);
  suspended_ = true;
  if (visca_) ResetSlots();
}

// Moves no camera; each stays where it is until the next aim or an explicit move.
void CameraTracker::ResumeTracking() {
  std::lock_guard lock(mutex_);
  suspended_ = false;
}

void CameraTracker::ResetCameraSlots() {
  std::lock_guard lock(mutex_);
  ResetSlots();
}

// Expects mutex_ held. The expiry mark goes with the slots, since it refers to counts that no
// longer exist.
void CameraTracker::ResetSlots() {
  slots_.fill(camera_slot{});
  slotTimerExpired_ = false;
}

std::array<camera_slot, VISCA_MAX_CAMERAS> CameraTracker::CameraSlots() const {
  std::lock_guard lock(mutex_);
  return slots_;
}

std::list<int> CameraTracker::CamerasInUse() const {
  std::lock_guard lock(mutex_);
  return camerasInUse_;
}

std::list<chan_id_pair> CameraTracker::WaitingSpeakers() const {
  std::lock_guard lock(mutex_);
  return waitingSpeakers_;
}

bool CameraTracker::TrackingSuspended() const {
  std::lock_guard lock(mutex_);
  return suspended_;
}

int CameraTracker::TrackedCameraCount() const {
  std::lock_guard lock(mutex_);
  return trackedCameraCount_;
}

// Returns an empty selection for a channel outside 1 to 3. A position of 0 beside a camera number
// means another channel has since taken that camera.
telemetry_position CameraTracker::TX1500ChannelSelection(int channel) const {
  std::lock_guard lock(mutex_);
  if (channel < 1 || channel > 3) return {};
  return channelSelection_[static_cast<std::size_t>(channel - 1)];
}

// Also false while a restart has the link taken out.
bool CameraTracker::VISCARunning() const {
  std::lock_guard lock(mutex_);
  return visca_ != nullptr;
}

bool CameraTracker::TelemetryRunning() const {
  std::lock_guard lock(mutex_);
  return telemetry_ != nullptr;
}

}  // namespace vandrel
