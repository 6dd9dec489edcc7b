#pragma once

// Picture: a picture as a report or a form holds it, a bitmap or a metafile,
// loaded from bytes whose kind is known by their signature.

#include <QByteArray>
#include <cstdint>
#include <vector>

#include "platform/canvas/Canvas.h"

namespace vandrel {

class Picture {
 public:
  enum class Kind { None, Bitmap, Icon, Metafile };

  Picture() = default;
  explicit Picture(const Bitmap& bitmap);

  // Windows bitmaps, icons and PNG through Qt's readers, JPEG through
  // JpegImage, enhanced metafiles by their " EMF" signature. Anything else,
  // or data too damaged to read, leaves the picture empty; false then.
  bool LoadFromBytes(const QByteArray& bytes);
  void SetBitmap(const Bitmap& bitmap);
  void SetMetafile(std::vector<std::uint8_t> records);
  void Clear();

  Kind GetKind() const { return kind_; }
  bool IsEmpty() const { return kind_ == Kind::None; }
  bool IsBitmap() const { return kind_ == Kind::Bitmap || kind_ == Kind::Icon; }
  bool IsMetafile() const { return kind_ == Kind::Metafile; }
  // Pixels (a metafile: its recorded bounds).
  int Width() const;
  int Height() const;
  const Bitmap& GetBitmap() const { return bitmap_; }
  const std::vector<std::uint8_t>& Records() const { return records_; }

  // Stretches the picture into rect: a bitmap through StretchDraw, a
  // metafile played scaled. An empty picture draws nothing.
  void Draw(Canvas& canvas, const Rect& rect) const;

  // Largest side a bitmap may have; larger ones are refused.
  static constexpr int kMaxSide = 30000;

 private:
  Kind kind_ = Kind::None;
  Bitmap bitmap_;
  std::vector<std::uint8_t> records_;
};

}  // namespace vandrel
