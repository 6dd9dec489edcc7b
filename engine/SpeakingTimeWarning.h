#pragma once

#include <memory>

namespace vandrel {

class ConferenceSettings;
class WarningSound;

// The speaking-time warning's sound. The engine thread asks for it; the sound
// is played on the main thread, handed over as a queued call with the file
// name copied, so the engine's pass never waits for the sound device.
// Created and destroyed on the main thread.
class SpeakingTimeWarning {
 public:
  SpeakingTimeWarning(WarningSound* sound, const ConferenceSettings& settings);
  ~SpeakingTimeWarning();
  SpeakingTimeWarning(const SpeakingTimeWarning&) = delete;
  SpeakingTimeWarning& operator=(const SpeakingTimeWarning&) = delete;

  // Engine thread: queues the warning for the main thread and returns.
  void Sound();

 private:
  // The player as the queued calls reach it: a call that runs after this
  // object is gone finds it cleared and does nothing.
  struct Player {
    WarningSound* sound = nullptr;
  };
  std::shared_ptr<Player> player_;
  const ConferenceSettings& settings_;
};

}  // namespace vandrel
