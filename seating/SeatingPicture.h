#pragma once

// The seating picture of the audience display: a stored view's background and
// seat symbols, lit by the vote, centred in its paint box and blinking where a
// reading failed. Lives from vote-mode start to vote-mode end.

#include <QString>

#include <cstdint>
#include <vector>

#include "database/GEVrsSeat.h"
#include "platform/canvas/Canvas.h"
#include "platform/canvas/Picture.h"
#include "seating/VoteResultTable.h"

namespace vandrel {

// The vote colouring rule for one present voter's symbol: open votes light
// the voted object, closed votes light all three; absent (4) and no answer (5)
// leave the vote objects as they are. The Present object is lit for a valid
// reading (dark for a voter who has not voted when not voting counts as
// absent, treatment 1) and blinks for a failed one. The Present object is
// drawn first and the vote objects after it, in their state.
void ColourVoteSeat(GEVrsSeat& seat, std::int32_t voteResult, bool readingValid, bool closedVote,
                    std::int32_t noCastedVoteTreatment);

// A seating view's background picture: ".BMP" a bitmap, ".EMF" an enhanced
// metafile with a valid header. Anything else, or a file that cannot be read,
// leaves picture empty and returns false.
bool LoadSeatingBackground(const QString& imagePath, Picture& picture);

class SeatingPicture {
 public:
  // The view's background colour and picture file: ".BMP" a bitmap, ".EMF"
  // an enhanced metafile with a valid header; anything else, or a file that
  // cannot be read, gives no picture and the seats are still drawn.
  void SetBackground(Color color, const QString& imagePath);
  // Takes the symbols over; they draw on the canvas given by SetCanvas.
  void SetSymbols(SeatMap symbols);
  // Vote-mode end: no symbols, no picture.
  void Clear();
  bool IsEmpty() const { return SeatSymbols.empty(); }

  // The paint box's backing image changed: the symbols draw there now.
  void SetCanvas(Canvas* canvas);

  // Vote reset: every present voter's symbol goes dark.
  void ResetVote(const std::vector<VoteTableRow>& rows);
  // One progress report: every present voter's symbol, found by its seat
  // number, by the colouring rule.
  void ShowVoteProgress(const std::vector<VoteTableRow>& rows, bool closedVote, std::int32_t noCastedVoteTreatment);
  // Flips the blink phase and draws every blinking object in it.
  void BlinkTick();
  bool BlinkPhase() const { return blinkOn_; }

  // Moves the symbols so that the box around their anchors is centred in a
  // box of that size. Anchors are compared as signed numbers, so a picture
  // wider than its box (anchors left of 0) centres right after a resize.
  void Centre(int width, int height);
  // The whole picture on canvas, where the symbols draw from then on:
  // background colour, the picture at its own size centred, then every
  // symbol in ascending seat number.
  void Paint(Canvas& canvas, int width, int height);

  const SeatMap& Symbols() const { return SeatSymbols; }
  SeatMap& Symbols() { return SeatSymbols; }
  const Picture& Background() const { return background_; }

 private:
  SeatMap SeatSymbols;
  Color backgroundColor_ = 0xFFFFFF;
  Picture background_;
  bool blinkOn_ = false;
};

}  // namespace vandrel
