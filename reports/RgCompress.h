#pragma once

// TRgCompress: the adaptive splay-tree coder of the stored pages.

#include <array>
#include <cstdint>

namespace vandrel::reports {

class TRgStream;

// An adaptive prefix coder over a splay tree of the 256 byte values. One
// object codes or decodes exactly one page: every page starts from the same
// tree, so each decodes on its own. Bits are packed from the least
// significant bit up; the coded data carries no length and no end mark, the
// reader knows how many values to expand and the unused high bits of the last
// byte are zero.
class TRgCompress {
 public:
  // Reads from or writes to stream, which is not owned and must outlive this.
  TRgCompress(TRgStream& stream, bool compress);
  TRgCompress(const TRgCompress&) = delete;
  TRgCompress& operator=(const TRgCompress&) = delete;
  // Compressing: writes the partly filled last byte, when a bit is pending.
  // Destructors must not throw, so a failing last write is lost here; callers
  // that care call Flush first.
  ~TRgCompress();

  // Appends the code of value and adapts the tree.
  void Compress(std::uint8_t value);
  // The next decoded value; a read past the end of the stream throws.
  std::uint8_t Expand();
  std::uint8_t Expand(std::uint8_t& value) { return value = Expand(); }
  // Writes the pending partial byte now (compressing); nothing when none.
  void Flush();

 private:
  std::uint8_t GetByte();
  void Splay(std::uint8_t value);
  void InitializeSplay();

  TRgStream& stream_;
  bool compress_;
  int bitPosition_;
  std::uint8_t outByte_ = 0;
  std::uint8_t inByte_ = 0;
  bool pending_ = false;
  // Nodes 0..255 are internal (0 the root), 256..511 the leaves of the byte
  // values, 512 a leaf no byte reaches.
  std::array<std::uint16_t, 256> left_{};
  std::array<std::uint16_t, 256> right_{};
  std::array<std::uint8_t, 513> up_{};
};

}  // namespace vandrel::reports
