/*
 * Converts entry names between UTF-8, UTF-16 and two 8-bit code pages, with code points as the
 * common middle form. SequenceLength decides what counts as well-formed, and both the strict
 * decoder and the repairing SanitizeUtf8 rely on it, so they agree on every byte. The strict
 * functions return nothing on bad input, while the UTF-16 conversion repairs it and goes on. The
 * code holds no state apart from constant tables.
 */
#include "zip/CodePages.h"

#include <array>

namespace vandrel::zip {
namespace {

// Upper halves (0x80-0xFF). The five bytes that Windows-1252 leaves undefined
// map to the C1 controls of the same value, as the system's conversion does.
constexpr char16_t kAnsi[128] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152,
    0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122,
    0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, 0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6,
    0x00A7, 0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF, 0x00B0, 0x00B1, 0x00B2, 0x00B3,
    0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF, 0x00C0,
    0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7, 0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD,
    0x00CE, 0x00CF, 0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7, 0x00D8, 0x00D9, 0x00DA,
    0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF, 0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF, 0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4,
    0x00F5, 0x00F6, 0x00F7, 0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF};

// Indexed by byte - 0x80 like kAnsi, so the order of the entries is the mapping itself: byte 0x80
// gives U+00C7.
constexpr char16_t kOem[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x00C1, 0x00C2, 0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C,
    0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580, 0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4, 0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6,
    0x00A7, 0x00F7, 0x00B8, 0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0};

// Every page other than Ansi1252 gets kOem, so a new CodePage value needs its own case here.
const char16_t* Table(CodePage page) { return page == CodePage::Ansi1252 ? kAnsi : kOem; }

}  // namespace

// Byte 0x80 becomes U+20AC in Ansi1252 but U+00C7 in Oem850.
char32_t CodePageToChar(CodePage page, uint8_t byte) { return byte < 0x80 ? byte : Table(page)[byte - 0x80]; }

// Searches the table backwards, from character to byte. U+00E9 is byte 0xE9 in Ansi1252 and 0x82
// in Oem850; U+20AC is byte 0x80 in the first and has no byte in the second.
std::optional<uint8_t> CharToCodePage(CodePage page, char32_t c) {
  if (c < 0x80) return uint8_t(c);
  const char16_t* t = Table(page);
  for (int i = 0; i < 128; ++i)
    if (t[i] == c) return uint8_t(0x80 + i);
  return std::nullopt;
}

// All or nothing: malformed UTF-8 or a single character outside the page gives nullopt, never a
// partial text. An empty text gives an empty string, which is not the same as nullopt.
std::optional<std::string> Utf8ToCodePage(std::string_view utf8, CodePage page) {
  auto text = DecodeUtf8(utf8);
  if (!text) return std::nullopt;
  std::string out;
  out.reserve(text->size());
  for (char32_t c : *text) {
    auto b = CharToCodePage(page, c);
    if (!b) return std::nullopt;
    out.push_back(char(*b));
  }
  return out;
}

std::string CodePageToUtf8(std::string_view bytes, CodePage page) {
  std::string out;
  // The cast matters where char is signed: without it a byte from 0x80 up would turn negative
  // before widening.
  for (char b : bytes) AppendUtf8(out, CodePageToChar(page, uint8_t(b)));
  return out;
}

namespace {
// Length of the well-formed sequence at p (RFC 3629), 0 when malformed.
size_t SequenceLength(const uint8_t* p, size_t left) {
  // Reads p[0] unchecked, so left must be at least 1; the callers' loops ensure it.
  uint8_t b = p[0];
  if (b < 0x80) return 1;
  // Tests i against left first, so a sequence cut off at the end of the text counts as malformed
  // and is not read past.
  auto cont = [&](size_t i, uint8_t lo = 0x80, uint8_t hi = 0xBF) { return i < left && p[i] >= lo && p[i] <= hi; };
  // 0xC0 and 0xC1 could only start overlong forms of ASCII, so they fall through to the final
  // return 0.
  if (b >= 0xC2 && b <= 0xDF) return cont(1) ? 2 : 0;
  // A second byte below 0xA0 would encode a value under U+0800, which has a shorter form.
  if (b == 0xE0) return cont(1, 0xA0) && cont(2) ? 3 : 0;
  // Surrogate code points (0xED 0xA0..) are accepted like the name reader does.
  if (b >= 0xE1 && b <= 0xEF) return cont(1) && cont(2) ? 3 : 0;
  // Likewise, a second byte below 0x90 would stay under U+10000.
  if (b == 0xF0) return cont(1, 0x90) && cont(2) && cont(3) ? 4 : 0;
  if (b >= 0xF1 && b <= 0xF3) return cont(1) && cont(2) && cont(3) ? 4 : 0;
  // The limit 0x8F stops at U+10FFFF, the last code point.
  if (b == 0xF4) return cont(1, 0x80, 0x8F) && cont(2) && cont(3) ? 4 : 0;
  return 0;
}
// Expects a length that SequenceLength has confirmed, as it checks nothing itself. E2 82 AC gives
// 0x2000 | 0x80 | 0x2C = U+20AC.
char32_t DecodeSequence(const uint8_t* p, size_t n) {
  switch (n) {
    case 1: return p[0];
    case 2: return char32_t(p[0] & 0x1F) << 6 | (p[1] & 0x3F);
    case 3: return char32_t(p[0] & 0x0F) << 12 | char32_t(p[1] & 0x3F) << 6 | (p[2] & 0x3F);
    default:
      return char32_t(p[0] & 0x07) << 18 | char32_t(p[1] & 0x3F) << 12 | char32_t(p[2] & 0x3F) << 6 | (p[3] & 0x3F);
  }
}
}  // namespace

std::optional<std::u32string> DecodeUtf8(std::string_view utf8) {
  std::u32string out;
  // Each code point takes at least one byte, so this is enough room for the whole result.
  out.reserve(utf8.size());
  const auto* p = reinterpret_cast<const uint8_t*>(utf8.data());
  size_t left = utf8.size();
  while (left) {
    size_t n = SequenceLength(p, left);
    if (!n) return std::nullopt;
    out.push_back(DecodeSequence(p, n));
    p += n;
    left -= n;
  }
  return out;
}

// Picks the shortest form: U+00E9 becomes C3 A9. The value is not checked, so c must not exceed
// U+10FFFF. A surrogate comes out as three bytes, which SequenceLength accepts again.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(char(c));
  } else if (c < 0x800) {
    out.push_back(char(0xC0 | (c >> 6)));
    out.push_back(char(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(char(0xE0 | (c >> 12)));
    out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(char(0x80 | (c & 0x3F)));
  } else {
    out.push_back(char(0xF0 | (c >> 18)));
    out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(char(0x80 | (c & 0x3F)));
  }
}

std::string EncodeUtf8(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) AppendUtf8(out, c);
  return out;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  auto text = DecodeUtf8(utf8);
  // The second decoding cannot fail, because SanitizeUtf8 emits only well-formed sequences; that
  // is why text is dereferenced below without another test.
  if (!text) text = DecodeUtf8(SanitizeUtf8(utf8));
  for (char32_t c : *text) {
    if (c >= 0x10000) {
      // Splits the 20 bits above U+10000 into a surrogate pair: U+1F600 leaves 0xF600, which gives
      // D83D and DE00.
      c -= 0x10000;
      out.push_back(char16_t(0xD800 + (c >> 10)));
      out.push_back(char16_t(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(char16_t(c));
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    // Only a high surrogate directly followed by a low one is joined. A lone surrogate goes
    // through as a three-byte sequence, and Utf8ToUtf16 turns it back into the same unit.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    }
    AppendUtf8(out, c);
  }
  return out;
}

std::string SanitizeUtf8(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  const auto* p = reinterpret_cast<const uint8_t*>(raw.data());
  size_t left = raw.size();
  while (left) {
    size_t n = SequenceLength(p, left);
    if (n) {
      out.append(reinterpret_cast<const char*>(p), n);
    } else {
      // Replaces just one byte and then tries again from the next, so a valid sequence after a bad
      // byte survives. The cut-off E2 82 is read as two characters, U+00E2 and U+201A. Text that
      // is already well-formed passes unchanged.
      AppendUtf8(out, CodePageToChar(CodePage::Ansi1252, p[0]));
      n = 1;
    }
    p += n;
    left -= n;
  }
  return out;
}

}  // namespace vandrel::zip
