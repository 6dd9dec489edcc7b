/*
 * Converts entry names between the program's UTF-8 and the 8-bit header bytes, and packs or parses
 * the extra field that holds the name in UTF-16. Writing tries the code pages first and falls back
 * to UTF-8; reading tries UTF-8 first and falls back to a code page.
 */
#include "zip/EntryNames.h"

#include "zip/CodePages.h"

namespace vandrel::zip {

bool EncodeEntryName(std::string_view name, bool oemNames, std::string& headerBytes) {
  const std::string clean = SanitizeUtf8(name);
  if (auto ansi = Utf8ToCodePage(clean, CodePage::Ansi1252)) {
    if (!oemNames) {
      headerBytes = *ansi;
      return false;
    }
    if (auto oem = Utf8ToCodePage(clean, CodePage::Oem850)) {
      headerBytes = *oem;
      return false;
    }
  }
  headerBytes = clean;
  if (headerBytes.size() > kMaxEntryNameBytes) {
    // headerBytes[cut] is the first byte dropped, so the cut moves back while that is a
    // continuation byte. A three-byte character at 65533 to 65535 is dropped whole and the name
    // ends up 65,533 bytes long.
    size_t cut = kMaxEntryNameBytes;
    while (cut > 0 && (uint8_t(headerBytes[cut]) & 0xC0) == 0x80) --cut;
    headerBytes.resize(cut);
  }
  return true;
}

int ClassifyUtf8(std::string_view bytes) {
  bool high = false;
  for (char c : bytes)
    if (uint8_t(c) >= 0x80) high = true;
  if (!high) return 0;
  // DecodeUtf8 applies the RFC 3629 patterns (surrogates after 0xED accepted).
  return DecodeUtf8(bytes) ? 1 : 2;
}

bool DecodeEntryName(std::string_view bytes, bool utf8Flag, bool oemNames, std::string& name) {
  // Plain ASCII without the flag classifies as 0, not 1, so it goes through the code page and
  // returns false. Flagged but malformed bytes end there too.
  if ((utf8Flag || IsValidUtf8(bytes)) && DecodeUtf8(bytes)) {
    name = std::string(bytes);
    return true;
  }
  name = CodePageToUtf8(bytes, oemNames ? CodePage::Oem850 : CodePage::Ansi1252);
  return false;
}

std::vector<uint8_t> TUnicodeExtendedInfo::MakeFieldData(std::string_view name) {
  const std::u16string wide = Utf8ToUtf16(name);
  // Counts UTF-16 units, not bytes: "abc" stores 3 and makes a field of 8 + 6 = 14 bytes.
  const uint32_t length = uint32_t(wide.size());
  std::vector<uint8_t> data = {
      0x4E, 0x55, 0x43, 0x58, uint8_t(length), uint8_t(length >> 8), uint8_t(length >> 16), uint8_t(length >> 24)};
  for (char16_t c : wide) {
    data.push_back(uint8_t(c));
    data.push_back(uint8_t(c >> 8));
  }
  return data;
}

bool TUnicodeExtendedInfo::LoadFromBuffer(const uint8_t* buffer, size_t size) {
  if (size < 4) return false;
  Signature =
      int32_t(uint32_t(buffer[0]) | uint32_t(buffer[1]) << 8 | uint32_t(buffer[2]) << 16 | uint32_t(buffer[3]) << 24);
  if (Signature < 0 || uint32_t(Signature) != kNucxSignature || size < 8) return false;
  const uint32_t length =
      uint32_t(buffer[4]) | uint32_t(buffer[5]) << 8 | uint32_t(buffer[6]) << 16 | uint32_t(buffer[7]) << 24;
  // A damaged field that promises more than it holds is not used.
  if (uint64_t(length) * 2 > size - 8) return false;
  std::u16string wide(length, u'\0');
  for (uint32_t i = 0; i < length; ++i) wide[i] = char16_t(buffer[8 + 2 * i] | buffer[9 + 2 * i] << 8);
  Name = Utf16ToUtf8(wide);
  return true;
}

}  // namespace vandrel::zip
