#pragma once

// TRgCompress: the adaptive splay-tree coder of the stored pages.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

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
  // Expands from bytes in memory (not owned); reading past them throws.
  TRgCompress(const std::uint8_t* data, std::size_t size);
  TRgCompress(const TRgCompress&) = delete;
  TRgCompress& operator=(const TRgCompress&) = delete;
  // Compressing: writes what Flush writes. Destructors must not throw, so a
  // failing write is lost here; callers that care call Flush first.
  ~TRgCompress();

  // Appends the code of value and adapts the tree.
  void Compress(std::uint8_t value);
  // The next decoded value; a read past the end of the stream throws.
  std::uint8_t Expand();
  std::uint8_t Expand(std::uint8_t& value) { return value = Expand(); }
  // Writes the coded bytes held back (they go to the stream in chunks) and
  // the partly filled last byte; after the last value only.
  void Flush();

 private:
  std::uint8_t GetByte();
  void Splay(std::uint8_t value);
  void InitializeSplay();

  void Put(std::uint8_t byte);

  TRgStream* stream_ = nullptr;
  const std::uint8_t* input_ = nullptr;
  std::size_t inputLeft_ = 0;
  // Coded bytes not yet written to the stream.
  std::vector<std::uint8_t> output_;
  // The bits of one code, leaf to root (at most 256 in a degenerate tree).
  std::array<bool, 512> path_;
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
