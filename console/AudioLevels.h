#pragma once

// AudioLevels: the rules of the audio tab that are not a window's: how a
// delegate-unit slider pair pulls itself together and which levels it
// stands for, the compression and loose-talk conversions, the tick
// interval of a level bar, which of the room-type and compression controls
// the firmware shows, and the clamp of the parameter block into the limits
// the central unit reported.

#include <cstdint>
#include <optional>

namespace vandrel {

struct CentralUnitParameters;

class AudioLevels {
 public:
  static constexpr int kSliderPositions = 32;  // a delegate-unit slider: 0 .. 31
  static constexpr int kCompressionSpinMin = -16, kCompressionSpinMax = 0, kCompressionSpinStep = 2;

  // Central-unit value per slider step of a delegate-unit pair.
  static float DelegateStep(int lower, int upper) { return static_cast<float>(upper - lower + 1) / kSliderPositions; }

  // The two slider positions of a pair after one of them moved: a low
  // slider above the high one pulls the high one up, a high slider below
  // the low one pulls the low one down.
  struct Pair {
    int low = 0, high = 0;
  };
  static Pair PullPair(Pair positions, bool lowMoved);

  // The pair's levels after one slider moved (positions already pulled):
  // both equal give top = step x position (at least 1) and base = top - 1;
  // otherwise only the moved slider's level, position x step. Truncated,
  // then held within the pair's limits.
  struct PairLevels {
    std::optional<int> base, top;
  };
  static PairLevels LevelsAfterMove(Pair positions, bool lowMoved, float step, int lower, int upper);

  // The compression value of a spin value (0 .. -16 gives 0 .. 8) and back.
  static int CompressionFromSpin(int spin);
  static int SpinFromCompression(int compression) { return -2 * compression; }

  // Seconds to whole minutes; 30 s or more round up.
  static int RoundToMinutes(int seconds) { return (seconds + 30) / 60; }

  // The tick interval of a level bar, as its limits give it (negative or 0).
  static int TickInterval(int lower, int upper) { return (lower - upper) / 10; }
  // Whether tick index gets a mark; an interval of 0 (limits fewer than ten
  // steps apart) marks every index.
  static bool MarksTick(int index, int interval);

  // Which of the two level-compensation controls the firmware has (version
  // x 100; 0: not read).
  enum class Compensation { None, RoomType, Compression };
  static Compensation CompensationFor(int centralUnitVersion);
  // The line-to-line texts change their meaning from firmware 2.06 on.
  static bool LineOutLayout(int centralUnitVersion) { return centralUnitVersion >= 206; }

  // Holds every value of the block within the limits the central unit
  // reported at start-up (a preset made on another central unit or edited
  // by hand may carry values outside them), the room type within 0 .. 3 and
  // the compressions within 0 .. 8. Does nothing to limits that were never
  // read (the block's version is 0). Flags are left as they are.
  static void ClampToLimits(CentralUnitParameters& parameters);
  static int Clamp(int value, int lower, int upper);
};

}  // namespace vandrel
