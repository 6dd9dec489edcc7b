/*
 * Carries the state of three speaking channels between the central unit and the manager.
 * StatusPoll feeds the unit's reply into the manager, posts the changes that come out and then
 * reports the floor; Pass goes the other way, turning the manager's pending requests and events
 * into microphone commands and notices. ReportFloor reads the reply_ that StatusPoll has just
 * filled, so it may follow only an answered poll.
 */
#include "engine/SpeakingChannels.h"

#include <string>

#include "engine/ConferenceExchange.h"
#include "engine/ConferenceSettings.h"
#include "engine/FloorClearance.h"
#include "engine/Regstri.h"
#include "engine/SpeakingTimeWarning.h"

namespace vandrel {

SpeakingChannels::SpeakingChannels(ConferenceExchange& exchange, GEConferenceManager& manager,
                                   const ConferenceSettings& settings, SpeakingTimeWarning& warning,
                                   FloorClearance& clearance, CameraTracking* camera)
    : exchange_(exchange),
      manager_(manager),
      settings_(settings),
      warning_(warning),
      clearance_(clearance),
      camera_(camera) {
  if (!SettingsRegistry) return;
  // Read straight from the store, so a missing value is not written with a default and leaves its
  // flag alone. The try sits inside the loop so that one unreadable value does not stop the other
  // channels.
  for (int c = 1; c <= 3; ++c) {
    const std::string name = "BlockChannel_" + std::to_string(c);
    try {
      if (SettingsRegistry->ValueExists(name)) blocked_[c - 1] = SettingsRegistry->ReadInteger(name) != 0;
    } catch (const std::exception& e) {
      exchange_.Log(std::string("setting ") + name + " unreadable: " + e.what());
    }
  }
}

void SpeakingChannels::GetChannelStatus(std::uint8_t (&out)[10]) {
  // Bytes 0 to 5 are on, level and blocked for channels 1 and 2; channel 3 has the fourth level
  // between its own level and its blocked flag.
  out[0] = manager_.IsChannelOn(1);
  out[1] = levels_[0].load();
  out[2] = blocked_[0];
  out[3] = manager_.IsChannelOn(2);
  out[4] = levels_[1].load();
  out[5] = blocked_[1];
  out[6] = manager_.IsChannelOn(3);
  out[7] = levels_[2].load();
  out[8] = levels_[3].load();
  out[9] = blocked_[2];
}

bool SpeakingChannels::StatusPoll() {
  const bool answered = exchange_.Exchange(0, {CU_CMD_STATUS}, reply_, CU_CMD_STATUS);
  if (!answered) {
    exchange_.NoReply();
  } else {
    for (int c = 0; c < 3; ++c) {
      // A blocked channel counts as on for the manager whatever the unit says: with reply bytes 0,
      // 1, 0 and channel 1 blocked, channels 1 and 2 are on and 3 is off.
      if (reply_.Data[static_cast<std::size_t>(c)] != 0 || blocked_[c])
        manager_.SetChannelOn(c + 1);
      else
        manager_.SetChannelOff(c + 1);
    }
    for (int i = 0; i < 4; ++i) levels_[i] = reply_.Data[static_cast<std::size_t>(3 + i)];
  }
  // Runs after an unanswered poll too, and before the loop, so that a change it makes can be
  // posted at once.
  manager_.Tick();
  for (int c = 1; c <= 3; ++c) {
    std::uint32_t holder = 0;
    if (!manager_.TakeChannelChange(c, holder)) continue;
    exchange_.Post(EngineNotice::ChannelChanged, c, static_cast<std::int32_t>(holder));
    if (Tracking()) {
      if (holder)
        camera_->SpeakerStarted(c, holder);
      else
        camera_->SpeakerStopped(c);
    }
  }
  // After the changes are posted: a window that reads the word then has
  // the channels' news queued before it.
  if (answered) ReportFloor();
  return answered;
}

void SpeakingChannels::ReportFloor() {
  bool anyOn = false;
  for (int c = 0; c < 3; ++c) anyOn = anyOn || (reply_.Data[static_cast<std::size_t>(c)] != 0 && !blocked_[c]);
  // Nobody is switched on while the floor is closed: a microphone on now
  // went on before it closed, or stayed on through the clear. It goes off
  // again, and the next poll has its word.
  if (anyOn && exchange_.Status().FloorClosed()) exchange_.AllMicrophonesOff();
  clearance_.Reported(anyOn);
}

void SpeakingChannels::ShowChannels(bool cleared) {
  for (int c = 1; c <= 3; ++c) {
    bool ordinary = false, chairman = false;
    // Unlike StatusPoll, this posts each channel whether changed or not; after a clear it sends 0
    // without asking the manager.
    const std::uint32_t holder = cleared ? 0 : manager_.GetChannelOccupant(c, ordinary, chairman);
    exchange_.Post(EngineNotice::ChannelChanged, c, static_cast<std::int32_t>(holder));
  }
}

void SpeakingChannels::Pass() {
  for (int c = 1; c <= 3; ++c) {
    const bool priority = manager_.IsPriorityChannel(c);
    if (std::uint32_t unit = manager_.TakeSwitchOnRequest(c)) {
      if (exchange_.Status().FloorClosed()) {
        // A turn given before the floor closed (a list's, the chairman's, a
        // lent channel's return) is dropped, not switched on.
        manager_.ResetChannel(c);
      } else if (!exchange_.SendCommand(
                     unit, {CU_CMD_MIC_ON, static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(priority)})) {
        exchange_.NoReply();
        manager_.ResetChannel(c);
      } else if (Tracking()) {
        camera_->AimCameraAtUnit(c, unit);
      }
    }
    bool lend = false;
    if (std::uint32_t unit = manager_.TakeSwitchOffRequest(c, lend)) {
      if (!exchange_.SendCommand(
              unit, {CU_CMD_MIC_OFF, static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(lend ? 0 : 1)}))
        exchange_.NoReply();
    }
    // The event is asked for before the setting, so it is taken even with warnings off; in the
    // other order it would be left waiting.
    if (manager_.TakeForewarningEvent(c) && settings_.UseSpeakerTimeWarning()) {
      exchange_.Post(EngineNotice::SpeakingTimeExpired, c, 1);
      warning_.Sound();
    }
    if (manager_.TakeTimeOverEvent(c)) {
      exchange_.Post(EngineNotice::SpeakingTimeExpired, c, 0);
      // This channel's switch-off request was already looked at above, so one that follows from
      // the release is sent no earlier than the next pass.
      if (settings_.InterruptSpeakerAutomatically()) manager_.RequestRelease(c);
    }
    if (manager_.TakeGroupTimeOverEvent(c) && exchange_.Host().UseGroupSpeakingTimeInterruptSpeaker())
      manager_.RequestRelease(c);
  }
  if (Tracking()) camera_->ServiceCameras();
}

}  // namespace vandrel
