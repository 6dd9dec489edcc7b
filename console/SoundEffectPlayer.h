#pragma once

// SoundEffectPlayer: the sound player over the system's sound output (Qt
// Multimedia's QSoundEffect), and the count of sound outputs the program
// may play on.

#include <QObject>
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

  std::unique_ptr<QSoundEffect> effect_;
  std::function<void()> ended_;
  bool playing_ = false;
};

// The sound outputs the system offers now (0: the warning beeps).
int CountSoundOutputs();

}  // namespace vandrel
