/*
 * Finds a text format by its numeric id and runs a conversion through it. EncodeToFormat and
 * DecodeFromFormat go through Required to the registry, ask the format's Accepts, and then call
 * its Encode or Decode. The registry is one shared list of borrowed pointers, filled with the
 * built-in formats at first use and open to additions or replacements.
 */
#include "zip/TextCoding.h"

#include <memory>

namespace vandrel::zip {

std::string TTextCoding::Decode(const std::string& value) const { return value; }
std::string TTextCoding::Encode(const std::string& value) const { return value; }
bool TTextCoding::Accepts(const std::string&, bool) const { return true; }

std::string TAlphabetTextCoding::Decode(const std::string& value) const {
  if (!value.empty()) AlphabetTable();
  return {};
}
std::string TAlphabetTextCoding::Encode(const std::string& value) const {
  if (!value.empty()) AlphabetTable();
  return {};
}
// The encoding check passes here, so for encoding the exception comes out of Encode instead. For
// decoding it already comes out of this check.
bool TAlphabetTextCoding::Accepts(const std::string&, bool decoding) const {
  if (decoding) AlphabetTable();
  return true;
}
void TTextCoding_HEX::AlphabetTable() const { throw std::runtime_error("Not Implemented 2"); }
void TTextCoding_HEXL::AlphabetTable() const { throw std::runtime_error("Not implemented 3"); }
void TTextCoding_MIME64::AlphabetTable() const { throw std::runtime_error("Not Implemented 4"); }
void TTextCoding_UU::AlphabetTable() const { throw std::runtime_error("Not implemented 5"); }
void TTextCoding_XX::AlphabetTable() const { throw std::runtime_error("Not implemented 6"); }

namespace {

// Built inside the function at first use, so registering from another file's static initializer
// finds a complete list. The formats are static too, which keeps their pointers valid after the
// lambda returns.
std::vector<const TTextCoding*>& Registry() {
  static std::vector<const TTextCoding*> registry = [] {
    static const TTextCoding copy;
    static const TTextCoding_HEX hex;
    static const TTextCoding_HEXL hexl;
    static const TTextCoding_MIME64 mime;
    static const TTextCoding_UU uu;
    static const TTextCoding_XX xx;
    return std::vector<const TTextCoding*>{&copy, &hex, &hexl, &mime, &uu, &xx};
  }();
  return registry;
}

const TTextCoding& Required(int formatId) {
  const TTextCoding* format = FindStringFormat(formatId);
  if (!format) throw EStringFormat("String Format \"" + std::to_string(formatId) + "\" not exists.");
  return *format;
}

}  // namespace

const std::vector<const TTextCoding*>& TextCodingRegistry() { return Registry(); }

// The pointer is kept, not copied, so the format must outlive its use through the registry.
void RegisterFormatClass(const TTextCoding* format) {
  if (!format || format->FormatId() == -1) return;
  for (auto& registered : Registry())
    if (registered->FormatId() == format->FormatId()) {
      // The loop variable is a reference into the list, so this swaps the entry and keeps ids
      // unique.
      registered = format;
      return;
    }
  Registry().push_back(format);
}

const TTextCoding* FindStringFormat(int formatId) {
  // Mapped before the search, so -1 finds whichever format currently holds id 4196.
  if (formatId == -1) formatId = DefaultFormatId;
  for (const TTextCoding* format : Registry())
    if (format->FormatId() == formatId) return format;
  return nullptr;
}

std::string EncodeToFormat(const std::string& value, int formatId) {
  if (value.empty() || formatId == 0) return {};
  const TTextCoding& format = Required(formatId);
  if (!format.Accepts(value, false))
    throw EStringFormat("Input can not be convert to " + format.DisplayName() + " Format.");
  return format.Encode(value);
}

std::string DecodeFromFormat(const std::string& value, int formatId) {
  if (value.empty() || formatId == 0) return {};
  const TTextCoding& format = Required(formatId);
  if (!format.Accepts(value, true)) throw EStringFormat("Input is not an valid " + format.DisplayName() + " Format.");
  return format.Decode(value);
}

}  // namespace vandrel::zip
