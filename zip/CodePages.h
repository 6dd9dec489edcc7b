#pragma once

// Conversions between Unicode and the DOS and Windows code pages of entry names.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The system's 8-bit code pages as the archive names use them: the ANSI code
// page is Windows-1252, the OEM code page 850. Texts inside the program are
// UTF-8 (the wide strings of the zip library); these convert them.
namespace vandrel::zip {

enum class CodePage { Ansi1252, Oem850 };

// The character of one byte (bytes below 0x80 are ASCII).
char32_t CodePageToChar(CodePage page, uint8_t byte);
// The byte of one character, or nothing when the page has none.
std::optional<uint8_t> CharToCodePage(CodePage page, char32_t c);

// Whole texts. ToCodePage gives nothing when any character is missing from
// the page; FromCodePage always succeeds.
std::optional<std::string> Utf8ToCodePage(std::string_view utf8, CodePage page);
std::string CodePageToUtf8(std::string_view bytes, CodePage page);

// UTF-8 helpers. DecodeUtf8 gives nothing for malformed input (RFC 3629 rules).
std::optional<std::u32string> DecodeUtf8(std::string_view utf8);
std::string EncodeUtf8(std::u32string_view text);
void AppendUtf8(std::string& out, char32_t c);
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);
// A file name as the system gave it, made valid UTF-8: bytes that are not part
// of a well-formed sequence are read as Windows-1252 characters.
std::string SanitizeUtf8(std::string_view raw);

}  // namespace vandrel::zip
