/*
 * Turns an engine-thread request for the warning into a main-thread call that plays the configured
 * file, or beeps where there is no sound device.
 */
#include "engine/SpeakingTimeWarning.h"

#include <string>

#include "engine/ConferenceHost.h"
#include "engine/ConferenceSettings.h"
#include "platform/os/MainThread.h"

namespace vandrel {

SpeakingTimeWarning::SpeakingTimeWarning(WarningSound* sound, const ConferenceSettings& settings)
    : player_(std::make_shared<Player>(Player{sound})), settings_(settings) {}

// Main thread, like the queued calls: clearing the player needs no lock.
SpeakingTimeWarning::~SpeakingTimeWarning() { player_->sound = nullptr; }

void SpeakingTimeWarning::Sound() {
  if (!player_->sound) return;
  mainthread::Queue([player = player_, file = settings_.SpeakerTimeWarningSound()] {
    WarningSound* sound = player->sound;
    if (!sound) return;
    if (sound->HasSoundDevice()) {
      // With a device the warning plays only when TakeArmed grants it; the beep below has no such
      // condition.
      if (sound->TakeArmed()) sound->Play(file);
    } else {
      sound->Beep();
    }
  });
}

}  // namespace vandrel
