#pragma once

// SoundEffectPlayer: the sound player over the system's sound output (Qt
// Multimedia's QSoundEffect), and the count of sound outputs the program
// may play on.
//
// The sound library loads a file on a loader thread of its own, and an
// effect destroyed during that load never lets go of it: the load runs on
// past the effect, and when the process ends before it does, the library's
// end in the exit handlers deadlocks with the load or the load reaches Qt's
// globals already gone. So a player going away first lets a load under way
// end (bounded), closed or not.

#include <QObject>
#include <chrono>
#include <memory>

#include "console/SoundPlayer.h"

class QSoundEffect;

namespace vandrel {

class SoundEffectPlayer final : public SoundPlayer {
 public:
  SoundEffectPlayer();
  ~SoundEffectPlayer() override;
  SoundEffectPlayer(const SoundEffectPlayer&) = delete;
  SoundEffectPlayer& operator=(const SoundEffectPlayer&) = delete;

  void Close() override;
  bool Open(const std::string& file) override;
  void Play(std::function<void()> ended) override;

 private:
  // The play under way is over: its notice goes out once.
  void Ended();
  // Waits up to bound for the file taken last to have loaded (or failed),
  // delivering only the effect's own queued calls meanwhile: the player may
  // be going away with its owner, whose other events must not run now.
  bool AwaitLoad(std::chrono::milliseconds bound);

  std::unique_ptr<QSoundEffect> effect_;
  std::function<void()> ended_;
  bool playing_ = false;
  // A file taken is still loading; a close does not stop its load.
  bool loading_ = false;
};

// The sound outputs the system offers now (0: the warning beeps).
int CountSoundOutputs();

}  // namespace vandrel
