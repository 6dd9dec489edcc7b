#pragma once

// A seat symbol of the seating picture.

#include <array>
#include <cstdint>
#include <map>

#include "platform/canvas/Canvas.h"

namespace vandrel {

// One drawn object of a seat symbol. A negative Shape is the complement of a
// shape code and marks an object drawn in the Yes object's place ("As Yes").
struct vrsobject {
  std::int32_t Shape = 0;  // 0 not used, 1 square, 2 rectangle, 3 circle
  std::uint32_t XSize = 10;
  std::uint32_t YSize = 10;
  std::uint32_t XPos = 0;
  std::uint32_t YPos = 0;
  std::uint32_t Angle = 0;  // degrees, clockwise on the screen
  std::array<Point, 4> Corners{};
  Color ONColor = 0xFFFFFF;
  Color OFFColor = 0xC0C0C0;
  Color ONOutlineColor = 0;
  std::int32_t ONOutlineThickness = 0;
  Color OFFOutlineColor = 0;
  std::int32_t OFFOutlineThickness = 0;
  bool On = false;
  bool Blink = false;

  bool operator==(const vrsobject&) const = default;
};

// One seat of a seating picture: the Present object (0) and the vote objects
// Yes (1), No (2) and Abstain (3). With several results (the picture editor)
// the objects are independent; without (the audience display) lighting or
// blinking one vote object puts the other two out. The canvas is not owned;
// without one the symbol draws nothing.
class GEVrsSeat {
 public:
  static constexpr int kObjectCount = 4;
  static constexpr int kPresent = 0, kYes = 1, kNo = 2, kAbstain = 3;
  static constexpr std::uint32_t kMaxSize = 256;
  static constexpr std::uint32_t kMaxAngle = 359;
  static constexpr std::int32_t kMaxOutline = 100;

  explicit GEVrsSeat(Canvas* canvas = nullptr, bool severalResults = false);

  Canvas* GetCanvas() const { return Canvas_; }
  // The display remakes its backing image on a resize; its symbols follow.
  void SetCanvas(Canvas* canvas) { Canvas_ = canvas; }
  bool SeveralResults() const { return SeveralResults_; }
  bool IsLoaded() const { return Loaded_; }
  bool Loaded() const { return Loaded_; }
  void MarkLoaded() { Loaded_ = true; }

  // Refuse (false, nothing changed) a bad index or a value out of range.
  bool SetShape(int object, std::int32_t shape);
  bool SetXSize(int object, std::uint32_t size);
  bool SetYSize(int object, std::uint32_t size);
  bool SetXPos(int object, std::uint32_t position);
  bool SetYPos(int object, std::uint32_t position);
  bool SetAngle(int object, std::uint32_t degrees);
  bool SetONOutlineThickness(int object, std::int32_t width);
  bool SetOFFOutlineThickness(int object, std::int32_t width);
  // Colours are stored as given; a bad index changes nothing.
  void SetONColor(int object, Color color);
  void SetOFFColor(int object, Color color);
  void SetONOutlineColor(int object, Color color);
  void SetOFFOutlineColor(int object, Color color);

  // A bad index reads as 0.
  std::int32_t GetShape(int object) const;
  std::uint32_t GetXSize(int object) const;
  std::uint32_t GetYSize(int object) const;
  std::uint32_t GetXPos(int object) const;
  std::uint32_t GetYPos(int object) const;
  std::uint32_t GetAngle(int object) const;
  Color GetONColor(int object) const;
  Color GetOFFColor(int object) const;
  Color GetONOutlineColor(int object) const;
  Color GetOFFOutlineColor(int object) const;
  std::int32_t GetONOutlineThickness(int object) const;
  std::int32_t GetOFFOutlineThickness(int object) const;
  // The whole object (a bad index gives a default object).
  const vrsobject& Object(int object) const;
  bool IsObjectOn(int object) const;

  // Object -1 switches Yes, No and Abstain together.
  bool SetObjectOn(int object, bool on);
  bool SetObjectBlink(int object, bool blink);
  bool IsObjectBlinking(int object) const;
  void DrawObject(int object, bool on);
  void DrawAll();
  // Yes, No and Abstain in their state, over whatever was drawn before them.
  void DrawVoteObjects();

  // Over the objects in use; without any the minimum stays 0xFFFFFFFF and the
  // maximum 0.
  void GetXRange(std::uint32_t& minimum, std::uint32_t& maximum) const;
  void GetYRange(std::uint32_t& minimum, std::uint32_t& maximum) const;
  void MoveX(std::int32_t delta);
  void MoveY(std::int32_t delta);
  // Stretches sizes, positions and outlines; sizes stay within 1..256 and
  // outlines within 0..100 so a stretched picture saves and loads back as it
  // is shown.
  void Scale(float factor);

 private:
  static bool Valid(int object) { return object >= 0 && object < kObjectCount; }
  void ComputeCorners(int object);

  bool Initialising_ = false;
  bool Loaded_ = false;
  std::array<vrsobject, kObjectCount> Objects_{};
  Canvas* Canvas_ = nullptr;
  bool SeveralResults_ = false;
};

// A seating picture: its seats by ascending seat number.
using SeatMap = std::map<std::uint32_t, GEVrsSeat>;

}  // namespace vandrel
