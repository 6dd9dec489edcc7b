/*
 * Lights and paints a seating picture, a background with one symbol per seat, from the rows of a
 * vote. Paint hands the symbols their canvas and draws colour, picture and symbols in that order;
 * ShowVoteProgress, ResetVote and BlinkTick then switch or redraw single objects there, which is
 * why the canvas comes first. Rows find their symbol by seat number and are skipped when there is
 * none. Background files are checked before they are decoded, and a refused one leaves the picture
 * empty.
 */
#include "seating/SeatingPicture.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "engine/VoteNames.h"
#include "engine/VoteSeatStep.h"

namespace vandrel {

void ColourVoteSeat(GEVrsSeat& seat, std::int32_t voteResult, bool readingValid, bool closedVote,
                    std::int32_t noCastedVoteTreatment) {
  // The Present object first: a picture may draw the vote lamps inside its
  // square, and each object is drawn as it is switched, so the lamps go last.
  if (readingValid)
    seat.SetObjectOn(GEVrsSeat::kPresent,
                     !(noCastedVoteTreatment == NO_CAST_VOTE_ABSENT && voteResult == VOTE_RESULT_NONE));
  else
    seat.SetObjectBlink(GEVrsSeat::kPresent, true);
  if (closedVote) {
    // Index -1 switches the three vote objects together, so a closed vote shows that a seat
    // answered but not how. The test needs the castable results to lie in one run from NO to YES.
    if (voteResult >= VOTE_RESULT_NO && voteResult <= VOTE_RESULT_YES)
      seat.SetObjectOn(-1, true);
    else if (voteResult == VOTE_RESULT_NONE)
      seat.SetObjectOn(-1, false);
    else
      seat.DrawVoteObjects();
    return;
  }
  switch (voteResult) {
    case VOTE_RESULT_YES: seat.SetObjectOn(GEVrsSeat::kYes, true); break;
    case VOTE_RESULT_NO: seat.SetObjectOn(GEVrsSeat::kNo, true); break;
    case VOTE_RESULT_ABSTAIN: seat.SetObjectOn(GEVrsSeat::kAbstain, true); break;
    case VOTE_RESULT_NONE:
      // Without several results this puts all three vote objects out.
      seat.SetObjectOn(GEVrsSeat::kNo, false);
      break;
    // The lamps keep their state but are drawn again, because switching Present above may have
    // painted over them.
    default: seat.DrawVoteObjects(); break;
  }
}

namespace {

// A bitmap whose file ends before the pixel rows its header declares (an
// uncompressed or bit-field bitmap) is cut short: the decoder would make up
// the missing rows, so it counts as no picture.
bool BitmapCutShort(const QByteArray& bytes) {
  // The cast to uint8_t keeps a byte of 0x80 or more from being sign-extended. Neither reader
  // checks bounds, so each size test below has to come before the reads it covers.
  auto u16 = [&](int at) {
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at])) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 1])) << 8);
  };
  auto u32 = [&](int at) { return u16(at) | (u16(at + 2) << 16); };
  if (bytes.size() < 26 || bytes[0] != 'B' || bytes[1] != 'M') return true;
  const std::uint32_t offset = u32(10), headerSize = u32(14);
  if (headerSize < 40) return false;  // an old core header: the decoder checks it
  if (bytes.size() < 54) return true;
  const std::int64_t width = static_cast<std::int32_t>(u32(18));
  const std::int64_t height = static_cast<std::int32_t>(u32(22));
  const std::uint32_t bits = u16(28), compression = u32(30);
  if (compression != 0 && compression != 3) return false;
  // Rows are padded to whole 4-byte units: 10 pixels of 24 bits give (240 + 31) / 32 * 4 = 32
  // bytes. With 5 rows and the pixels at offset 54 the file needs 54 + 160 = 214 bytes. The height
  // is negative when the top row is stored first, hence the absolute value.
  const std::int64_t stride = (std::abs(width) * bits + 31) / 32 * 4;
  return static_cast<std::int64_t>(bytes.size()) < static_cast<std::int64_t>(offset) + stride * std::abs(height);
}

}  // namespace

bool LoadSeatingBackground(const QString& imagePath, Picture& picture) {
  picture.Clear();
  if (imagePath.isEmpty()) return false;
  const QString extension = QFileInfo(imagePath).suffix().toUpper();
  if (extension != "BMP" && extension != "EMF") return false;  // a WMF, or anything else: no picture
  QFile file(imagePath);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = file.readAll();
  if (extension == "BMP" && BitmapCutShort(bytes)) return false;
  // Decoding goes into a local, so picture stays empty unless the decoded kind also agrees with
  // the extension; a bitmap named .EMF is refused.
  Picture loaded;
  if (!loaded.LoadFromBytes(bytes)) return false;
  if (!((extension == "BMP" && loaded.IsBitmap()) || (extension == "EMF" && loaded.IsMetafile()))) return false;
  picture = std::move(loaded);
  return true;
}

void SeatingPicture::SetBackground(Color color, const QString& imagePath) {
  backgroundColor_ = color;
  LoadSeatingBackground(imagePath, background_);
}

void SeatingPicture::SetSymbols(SeatMap symbols) { SeatSymbols = std::move(symbols); }

void SeatingPicture::Clear() {
  SeatSymbols.clear();
  background_.Clear();
  blinkOn_ = false;
}

// Symbols given later by SetSymbols do not get this canvas; they need another SetCanvas or a
// Paint.
void SeatingPicture::SetCanvas(Canvas* canvas) {
  for (auto& [number, seat] : SeatSymbols) seat.SetCanvas(canvas);
}

void SeatingPicture::ResetVote(const std::vector<VoteTableRow>& rows) {
  for (const VoteTableRow& row : rows) {
    if (!row.IsPresentVoter()) continue;
    auto seat = SeatSymbols.find(static_cast<std::uint32_t>(row.SeatNumber));
    if (seat == SeatSymbols.end()) continue;
    seat->second.SetObjectOn(GEVrsSeat::kPresent, false);
    seat->second.SetObjectOn(GEVrsSeat::kNo, false);
  }
}

void SeatingPicture::ShowVoteProgress(const std::vector<VoteTableRow>& rows, bool closedVote,
                                      std::int32_t noCastedVoteTreatment) {
  for (const VoteTableRow& row : rows) {
    if (!row.IsPresentVoter()) continue;
    auto seat = SeatSymbols.find(static_cast<std::uint32_t>(row.SeatNumber));
    if (seat == SeatSymbols.end()) continue;
    ColourVoteSeat(seat->second, row.VoteResult, row.ReadingValid(), closedVote, noCastedVoteTreatment);
  }
}

void SeatingPicture::BlinkTick() {
  blinkOn_ = !blinkOn_;
  for (auto& [number, seat] : SeatSymbols) {
    // An object drawn over the ones after it (a blinking Present square over
    // its lamps) has them drawn again in their state.
    bool drawnBelow = false;
    // Objects before the first blinking one are left alone; from there on each is redrawn, since
    // the blinking one may have covered it.
    for (int object = 0; object < GEVrsSeat::kObjectCount; ++object) {
      if (seat.IsObjectBlinking(object)) {
        seat.DrawObject(object, blinkOn_);
        drawnBelow = true;
      } else if (drawnBelow) {
        seat.DrawObject(object, seat.IsObjectOn(object));
      }
    }
  }
}

void SeatingPicture::Centre(int width, int height) {
  if (SeatSymbols.empty()) return;
  std::int64_t minX = std::numeric_limits<std::int64_t>::max(), maxX = std::numeric_limits<std::int64_t>::min();
  std::int64_t minY = minX, maxY = maxX;
  for (const auto& [number, seat] : SeatSymbols) {
    for (int object = 0; object < GEVrsSeat::kObjectCount; ++object) {
      if (seat.GetShape(object) == 0) continue;
      const auto x = static_cast<std::int32_t>(seat.GetXPos(object));
      const auto y = static_cast<std::int32_t>(seat.GetYPos(object));
      minX = std::min<std::int64_t>(minX, x);
      maxX = std::max<std::int64_t>(maxX, x);
      minY = std::min<std::int64_t>(minY, y);
      maxY = std::max<std::int64_t>(maxY, y);
    }
  }
  // The limits still have their crossed starting values when no object has a shape.
  if (minX > maxX) return;  // no object in use
  // With a width of 800 and anchors from 100 to 300, dx is (800 + 100 - 300) / 2 - 100 = 200, so
  // they move to 300 to 500. A second call then finds a shift of 0 and returns.
  const auto dx = static_cast<std::int32_t>((width + minX - maxX) / 2 - minX);
  const auto dy = static_cast<std::int32_t>((height + minY - maxY) / 2 - minY);
  if (dx == 0 && dy == 0) return;
  for (auto& [number, seat] : SeatSymbols) {
    seat.MoveX(dx);
    seat.MoveY(dy);
  }
}

void SeatingPicture::Paint(Canvas& canvas, int width, int height) {
  SetCanvas(&canvas);
  canvas.SetBrush(Brush{backgroundColor_, BrushStyle::Solid});
  canvas.FillRect(Rect{0, 0, width, height});
  if (!background_.IsEmpty()) {
    const int w = background_.Width(), h = background_.Height();
    // A picture larger than the box gets a negative origin, so its middle shows: 1000 wide in 800
    // starts at -100.
    const int left = (width - w) / 2, top = (height - h) / 2;
    background_.Draw(canvas, Rect{left, top, left + w, top + h});
  }
  for (auto& [number, seat] : SeatSymbols) seat.DrawAll();
}

}  // namespace vandrel
