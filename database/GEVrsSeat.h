#pragma once

// A seat of the seating picture.

#include <array>
#include <cstdint>
#include <map>

namespace vandrel {

// One seat of a seating picture: four shapes (present, yes, no, abstain),
// each stored as one VRSObjects row. Plain values; the picture editor draws
// them.
struct GEVrsSeatObject {
  std::int32_t shape = 0;
  std::int32_t xSize = 0, ySize = 0;
  std::int32_t xPos = 0, yPos = 0;
  std::int32_t angle = 0;
  std::int32_t onColor = 0, offColor = 0;
  std::int32_t onOutlineColor = 0, onOutlineThickness = 0;
  std::int32_t offOutlineColor = 0, offOutlineThickness = 0;

  bool operator==(const GEVrsSeatObject&) const = default;
};

class GEVrsSeat {
 public:
  static constexpr int kObjectCount = 4;

  explicit GEVrsSeat(std::uint32_t seatNumber = 0, bool severalResults = false)
      : seatNumber_(seatNumber), severalResults_(severalResults) {}

  std::uint32_t SeatNumber() const { return seatNumber_; }
  bool SeveralResults() const { return severalResults_; }
  GEVrsSeatObject& Object(int index) { return objects_.at(static_cast<size_t>(index)); }
  const GEVrsSeatObject& Object(int index) const { return objects_.at(static_cast<size_t>(index)); }
  void MarkLoaded() { loaded_ = true; }
  bool Loaded() const { return loaded_; }

 private:
  std::uint32_t seatNumber_;
  bool severalResults_;
  bool loaded_ = false;
  std::array<GEVrsSeatObject, kObjectCount> objects_{};
};

// A seating picture: its seats by ascending seat number.
using SeatMap = std::map<std::uint32_t, GEVrsSeat>;

}  // namespace vandrel
