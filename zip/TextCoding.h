#pragma once

// Text codings of binary data: hex, MIME base 64, UU and XX.

#include <stdexcept>
#include <string>
#include <vector>

// Text formats for binary data, chosen by a numeric format id. Only the
// plain copy is complete; the other formats have names and ids but refuse
// to code anything (their alphabets are not part of this library).
namespace vandrel::zip {

class EStringFormat : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TTextCoding {
 public:
  virtual ~TTextCoding() = default;
  // From the format to raw bytes, and back.
  virtual std::string Decode(const std::string& value) const;
  virtual std::string Encode(const std::string& value) const;
  virtual std::string DisplayName() const { return "copy Input to Output"; }
  virtual int FormatId() const { return 1; }
  virtual bool Accepts(const std::string& value, bool decoding) const;
};

// The formats whose alphabet is missing: every coding of non-empty input
// and every check of decoding input raises their "Not implemented" message.
class TAlphabetTextCoding : public TTextCoding {
 public:
  std::string Decode(const std::string& value) const override;
  std::string Encode(const std::string& value) const override;
  bool Accepts(const std::string& value, bool decoding) const override;
  [[noreturn]] virtual void AlphabetTable() const = 0;
};
class TTextCoding_HEX : public TAlphabetTextCoding {
 public:
  std::string DisplayName() const override { return "Hexadecimal"; }
  int FormatId() const override { return 16; }
  [[noreturn]] void AlphabetTable() const override;
};
class TTextCoding_HEXL : public TTextCoding_HEX {
 public:
  std::string DisplayName() const override { return "Hexadecimal lowercase"; }
  int FormatId() const override { return 1016; }
  [[noreturn]] void AlphabetTable() const override;
};
class TTextCoding_MIME64 : public TTextCoding_HEX {
 public:
  std::string DisplayName() const override { return "MIME Base 64"; }
  int FormatId() const override { return 4196; }
  [[noreturn]] void AlphabetTable() const override;
};
class TTextCoding_UU : public TAlphabetTextCoding {
 public:
  std::string DisplayName() const override { return "UU Coding"; }
  int FormatId() const override { return 21845; }
  [[noreturn]] void AlphabetTable() const override;
};
class TTextCoding_XX : public TTextCoding_UU {
 public:
  std::string DisplayName() const override { return "XX Coding"; }
  int FormatId() const override { return 22616; }
  [[noreturn]] void AlphabetTable() const override;
};

constexpr int DefaultFormatId = 4196;

// The registered formats in registration order (the six above at start).
// Registering a format whose id is taken replaces that one in its place; an
// id of -1 is not registered.
const std::vector<const TTextCoding*>& TextCodingRegistry();
void RegisterFormatClass(const TTextCoding* format);
// -1 means DefaultFormatId; null when no format has the id.
const TTextCoding* FindStringFormat(int formatId);
// Empty for empty input or format id 0; EStringFormat for a missing format or
// input the format does not accept.
std::string EncodeToFormat(const std::string& value, int formatId);
std::string DecodeFromFormat(const std::string& value, int formatId);

}  // namespace vandrel::zip
