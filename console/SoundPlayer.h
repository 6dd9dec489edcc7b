#pragma once

// SoundPlayer: the program's one sound player, shared by the speaking-time
// warning and the Settings dialog's preview of a chosen file. Main thread
// only. SoundEffectPlayer plays through the system's sound output; tests give
// a stand-in.

#include <functional>
#include <string>

namespace vandrel {

class SoundPlayer {
 public:
  virtual ~SoundPlayer() = default;
  // Stops what plays and forgets the file. A play that was to report its
  // end reports it now.
  virtual void Close() = 0;
  // Takes the file to play; false (and nothing taken) when it cannot be
  // opened as a wave sound.
  virtual bool Open(const std::string& file) = 0;
  // Plays the file opened, without waiting. ended (none: no notice) is
  // called once on the main thread when this play is over: ran out, closed,
  // or the file turned out unplayable.
  virtual void Play(std::function<void()> ended) = 0;
};

}  // namespace vandrel
