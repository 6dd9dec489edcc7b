/*
 * Converts text between UTF-16 and code pages, and implements a string list that can be kept
 * sorted and be loaded from or saved to streams and files. Loading detects the byte-order mark,
 * reads the rest of the stream, converts it to UTF-8 and splits it into lines; saving joins the
 * lines and writes UTF-16LE. Changes to the list are bracketed by Changing and Changed, which stay
 * silent while updateCount_ is above zero. While sorted_ is set, the items must stay in
 * CompareStrings order, because Find is a binary search.
 */
#include "zip/WcStrings.h"

#include <fcntl.h>
#include <iconv.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cwctype>

#include "platform/os/AtomicFile.h"
#include "zip/CodePages.h"

namespace vandrel::zip {
namespace {

// The position of a character is its six-bit value, so the order matters to both directions of
// UTF-7.
const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Direct characters (set D), the optional direct characters (set O) and the
// blanks, all written as they are.
bool DirectUtf7(char16_t c) {
  if (c >= 0x80) return false;
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  // strchr also finds the terminating zero, hence the extra test for c. Plus, backslash and tilde
  // are absent from the set: plus has its own escape, the other two go out in base 64.
  return std::strchr("'(),-./:? \t\r\n!\"#$%&*;<=>@[]^_`{|}", int(c)) != nullptr && c != 0;
}

int Base64Value(char c) {
  // A zero byte would match the terminator of the table and give 64, so it is ruled out first.
  const char* p = c ? std::strchr(kBase64, c) : nullptr;
  return p ? int(p - kBase64) : -1;
}

std::string Iconv(const char* to, const char* from, std::string_view bytes) {
  iconv_t cd = ::iconv_open(to, from);
  if (cd == iconv_t(-1)) throw EWcGeneralError(std::string("Code page not available: ") + from + " to " + to);
  // A first guess at the size: 3 input bytes get 28 output bytes. The loop doubles it when it
  // proves too small.
  std::string out(bytes.size() * 4 + 16, '\0');
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  char* o = out.data();
  size_t outLeft = out.size();
  while (inLeft > 0) {
    if (::iconv(cd, &in, &inLeft, &o, &outLeft) != size_t(-1)) break;
    if (errno == E2BIG) {
      // iconv has moved all four cursors to where it stopped, so the loop can simply go on. The
      // output position is kept as an offset because resize may move the storage.
      const size_t used = size_t(o - out.data());
      out.resize(out.size() * 2);
      o = out.data() + used;
      outLeft = out.size() - used;
    } else {
      // A character the page lacks (or a broken sequence) is skipped.
      ++in;
      --inLeft;
    }
  }
  ::iconv_close(cd);
  out.resize(size_t(o - out.data()));
  return out;
}

// Low byte first whatever the machine's byte order: U+20AC becomes AC 20.
std::string Utf16Bytes(std::u16string_view text) {
  std::string bytes;
  for (char16_t c : text) {
    bytes.push_back(char(c & 0xFF));
    bytes.push_back(char(c >> 8));
  }
  return bytes;
}

// An odd byte at the end forms no code unit and is dropped.
std::u16string FromUtf16Bytes(std::string_view bytes, bool bigEndian) {
  std::u16string text;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    // Through uint8_t, because a negative char would spread its sign bits over the other half of
    // the unit.
    const uint8_t a = uint8_t(bytes[i]), b = uint8_t(bytes[i + 1]);
    text.push_back(bigEndian ? char16_t(a << 8 | b) : char16_t(b << 8 | a));
  }
  return text;
}

// Gives an empty string when the position is at or behind the end. A short read shortens the
// result, and the stream is left just behind the bytes really read.
std::string ReadRest(ZipSink& stream) {
  const uint64_t at = stream.Position();
  const uint64_t size = stream.Size();
  std::string bytes(size_t(size > at ? size - at : 0), '\0');
  bytes.resize(stream.ReadAt(at, bytes.data(), bytes.size()));
  stream.Seek(at + bytes.size());
  return bytes;
}

// Maps one code point to one code point under the current C locale, so the list's order without
// case sensitivity depends on that locale.
char32_t Fold(char32_t c) { return char32_t(std::towlower(wint_t(c))); }

}  // namespace

std::string WideToUtf7(std::u16string_view text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    const char16_t c = text[i];
    if (c == u'+') {
      out += "+-";
      ++i;
      continue;
    }
    if (DirectUtf7(c)) {
      out.push_back(char(c));
      ++i;
      continue;
    }
    // A run of code units in modified base 64.
    out.push_back('+');
    uint32_t bits = 0;
    int count = 0;
    // Surrogates are not direct characters, so both halves of a pair go into the same run as plain
    // 16-bit units.
    while (i < text.size() && !DirectUtf7(text[i]) && text[i] != u'+') {
      bits = bits << 16 | text[i];
      count += 16;
      // At most 4 bits are left over from the unit before, so no more than 20 bits are pending.
      // Older bits above them are cut off by the mask. U+00E9 gives the values 0 and 14, "AO",
      // with the 4 bits 1001 left.
      while (count >= 6) {
        count -= 6;
        out.push_back(kBase64[(bits >> count) & 0x3F]);
      }
      ++i;
    }
    // The leftover bits are filled up with zeros on the right: 1001 becomes 100100, value 36, "k",
    // so U+00E9 alone is written as "+AOk-".
    if (count > 0) out.push_back(kBase64[(bits << (6 - count)) & 0x3F]);
    // The run ends with "-" when the next character could be read as base 64.
    if (i >= text.size() || Base64Value(char(text[i])) >= 0 || text[i] == u'-') out.push_back('-');
  }
  return out;
}

std::u16string Utf7ToWide(std::string_view bytes) {
  std::u16string out;
  size_t i = 0;
  while (i < bytes.size()) {
    const char c = bytes[i];
    // Checked outside the base 64 runs only. Inside a run such a byte ends the run and is then
    // rejected here on the next pass.
    if (uint8_t(c) >= 0x80) throw EWcGeneralError("Invalid UTF7");
    if (c != '+') {
      out.push_back(char16_t(c));
      ++i;
      continue;
    }
    ++i;
    if (i < bytes.size() && bytes[i] == '-') {
      out.push_back(u'+');
      ++i;
      continue;
    }
    uint32_t bits = 0;
    int count = 0;
    while (i < bytes.size()) {
      const int v = Base64Value(bytes[i]);
      if (v < 0) break;
      // At most 21 bits are pending before a unit is taken out, so 24 bits are enough and the
      // shift cannot lose any of them.
      bits = (bits << 6 | uint32_t(v)) & 0xFFFFFF;
      count += 6;
      if (count >= 16) {
        count -= 16;
        // The cast drops the bits of earlier units. For "AOk" 18 bits are collected, the upper 16
        // give U+00E9 and 2 zero bits remain as padding.
        out.push_back(char16_t(bits >> count));
      }
      ++i;
    }
    // What is left of the run must be padding zeros of fewer than six bits.
    if (count >= 6 || (bits & ((1u << count) - 1)) != 0) throw EWcGeneralError("Invalid UTF7");
    // A "-" belongs to the run and is swallowed. Another character that ended the run is text and
    // is handled by the outer loop.
    if (i < bytes.size() && bytes[i] == '-') ++i;
  }
  return out;
}

std::string WideToCodePage(std::u16string_view text, unsigned codePage) {
  if (codePage == 0) codePage = kDefaultCodePage;
  if (codePage == kCodePageUtf7) return WideToUtf7(text);
  const std::string utf8 = Utf16ToUtf8(text);
  if (codePage == kCodePageUtf8) return utf8;
  if (codePage == 1252 || codePage == 850) {
    const CodePage page = codePage == 1252 ? CodePage::Ansi1252 : CodePage::Oem850;
    std::string out;
    // Looked up by code unit, so a character above U+FFFF is looked up as two separate surrogates.
    for (char16_t c : text) {
      auto b = CharToCodePage(page, c);
      out.push_back(b ? char(*b) : '?');
    }
    return out;
  }
  // With TRANSLIT the converter may put a similar character in place of one the page lacks.
  return Iconv(("CP" + std::to_string(codePage) + "//TRANSLIT").c_str(), "UTF-16LE", Utf16Bytes(text));
}

std::u16string CodePageToWide(std::string_view bytes, unsigned codePage) {
  if (codePage == 0) codePage = kDefaultCodePage;
  if (codePage == kCodePageUtf7) return Utf7ToWide(bytes);
  if (codePage == kCodePageUtf8) return Utf8ToUtf16(SanitizeUtf8(bytes));
  if (codePage == 1252 || codePage == 850)
    return Utf8ToUtf16(CodePageToUtf8(bytes, codePage == 1252 ? CodePage::Ansi1252 : CodePage::Oem850));
  // Naming the byte order makes iconv write no byte-order mark, so the units can be read as
  // little-endian directly.
  return FromUtf16Bytes(Iconv("UTF-16LE", ("CP" + std::to_string(codePage)).c_str(), bytes), false);
}

TWcCharSet DetectCharSet(ZipSink& stream) {
  const uint64_t at = stream.Position();
  uint8_t mark[3] = {};
  // The count guards the comparisons below: a file holding the single byte FF is ANSI, not half a
  // mark.
  const size_t got = stream.ReadAt(at, mark, 3);
  if (got >= 2 && mark[0] == 0xFF && mark[1] == 0xFE) {
    stream.Seek(at + 2);
    return TWcCharSet::csUtf16LE;
  }
  if (got >= 2 && mark[0] == 0xFE && mark[1] == 0xFF) {
    stream.Seek(at + 2);
    return TWcCharSet::csUtf16BE;
  }
  if (got == 3 && mark[0] == 0xEF && mark[1] == 0xBB && mark[2] == 0xBF) {
    stream.Seek(at + 3);
    return TWcCharSet::csUtf8;
  }
  stream.Seek(at);
  return TWcCharSet::csAnsi;
}

// ---------------------------------------------------------------- the list

TWcStringList::~TWcStringList() {
  OnChange = nullptr;
  OnChanging = nullptr;
}

void TWcStringList::Changed() {
  if (updateCount_ == 0 && OnChange) OnChange(*this);
}

void TWcStringList::Changing() {
  if (updateCount_ == 0 && OnChanging) OnChanging(*this);
}

void TWcStringList::BeginUpdate() {
  // Must come before the counter goes up, or Changing would already be silenced.
  if (updateCount_ == 0) Changing();
  ++updateCount_;
}

void TWcStringList::EndUpdate() {
  // An EndUpdate without its BeginUpdate is ignored, so the counter stays at zero or above. With
  // nested updates the last EndUpdate alone reports the change.
  if (updateCount_ == 0) return;
  if (--updateCount_ == 0) Changed();
}

void TWcStringList::CheckIndex(int index) const {
  if (index < 0 || index >= Count()) throw EWcListError("List index out of bounds (" + std::to_string(index) + ")");
}

const std::string& TWcStringList::Get(int index) const {
  CheckIndex(index);
  return items_[size_t(index)].s;
}

void TWcStringList::Put(int index, const std::string& s) {
  // A string written in place could break the order that Find relies on.
  if (sorted_) throw EWcListError("Operation not allowed on sorted list");
  CheckIndex(index);
  Changing();
  items_[size_t(index)].s = s;
  Changed();
}

void* TWcStringList::Object(int index) const {
  CheckIndex(index);
  return items_[size_t(index)].object;
}

// Allowed on a sorted list as well, since the order depends on the strings alone.
void TWcStringList::PutObject(int index, void* object) {
  CheckIndex(index);
  Changing();
  items_[size_t(index)].object = object;
  Changed();
}

// The caller must have checked that index lies between 0 and Count, and that the position fits the
// order if the list is sorted.
void TWcStringList::InsertItem(int index, const std::string& s, void* object) {
  Changing();
  // Grows in steps of 4, then 16, then a quarter: 0, 4, 8, 12, 28, 44, 60, 76, 95.
  if (Count() == capacity_) capacity_ += capacity_ > 64 ? capacity_ / 4 : capacity_ > 8 ? 16 : 4;
  items_.reserve(size_t(capacity_));
  items_.insert(items_.begin() + index, Item{s, object});
  Changed();
}

// DuplicatesMode has an effect on sorted lists only. With dupIgnore the index of the existing
// string is returned and the new object is not stored; with dupAccept the new string goes in front
// of its equals, where Find points.
int TWcStringList::AddObject(const std::string& s, void* object) {
  int index = Count();
  if (sorted_) {
    if (Find(s, index)) {
      if (DuplicatesMode == Duplicates::dupIgnore) return index;
      if (DuplicatesMode == Duplicates::dupError) throw EWcListError("String list does not allow duplicates");
    }
  }
  InsertItem(index, s, object);
  return index;
}

void TWcStringList::Insert(int index, const std::string& s) {
  if (sorted_) throw EWcListError("Operation not allowed on sorted list");
  // An index equal to Count is valid and appends.
  if (index < 0 || index > Count()) throw EWcListError("List index out of bounds (" + std::to_string(index) + ")");
  InsertItem(index, s, nullptr);
}

void TWcStringList::Delete(int index) {
  CheckIndex(index);
  Changing();
  items_.erase(items_.begin() + index);
  Changed();
}

void TWcStringList::Exchange(int a, int b) {
  CheckIndex(a);
  CheckIndex(b);
  Changing();
  std::swap(items_[size_t(a)], items_[size_t(b)]);
  Changed();
}

void TWcStringList::Clear() {
  if (items_.empty()) return;
  Changing();
  items_.clear();
  capacity_ = 0;
  Changed();
}

int TWcStringList::CompareStrings(const std::string& a, const std::string& b) const {
  // Compares the UTF-8 bytes, which gives the same order as comparing code points.
  if (caseSensitive_) return a.compare(b) < 0 ? -1 : a == b ? 0 : 1;
  auto da = DecodeUtf8(a), db = DecodeUtf8(b);
  // When the text cannot be decoded its bytes are widened one by one, so such a string still has a
  // place in the order.
  std::u32string x = da ? *da : std::u32string(a.begin(), a.end());
  std::u32string y = db ? *db : std::u32string(b.begin(), b.end());
  for (auto& c : x) c = Fold(c);
  for (auto& c : y) c = Fold(c);
  return x < y ? -1 : x == y ? 0 : 1;
}

// Needs the items in CompareStrings order. The index is set in both cases: to the match, or to the
// place where s would be inserted. Looking for "b" in "a", "c" moves low to 1, then high to 0, and
// gives false with index 1.
bool TWcStringList::Find(const std::string& s, int& index) const {
  int low = 0, high = Count() - 1;
  bool found = false;
  while (low <= high) {
    const int mid = (low + high) / 2;
    const int c = CompareStrings(items_[size_t(mid)].s, s);
    if (c < 0) {
      low = mid + 1;
    } else {
      high = mid - 1;
      if (c == 0) {
        found = true;
        // Putting low above high ends the search at this match. With dupAccept the search goes on
        // to the left instead, so the index is that of the first equal string.
        if (DuplicatesMode != Duplicates::dupAccept) low = mid;
      }
    }
  }
  index = low;
  return found;
}

int TWcStringList::IndexOf(const std::string& s) const {
  if (sorted_) {
    int index;
    return Find(s, index) ? index : -1;
  }
  for (int i = 0; i < Count(); ++i)
    if (CompareStrings(items_[size_t(i)].s, s) == 0) return i;
  return -1;
}

int TWcStringList::IndexOfName(const std::string& name) const {
  const std::string key = name + "=";
  if (sorted_) {
    int index;
    // The result of Find is not needed. Strings that start with "name=" sort directly from that
    // key on, so the insertion point is where the first of them would be.
    Find(key, index);
    if (index < Count() && CompareStrings(items_[size_t(index)].s.substr(0, key.size()), key) == 0) return index;
    return -1;
  }
  for (int i = 0; i < Count(); ++i) {
    const std::string& s = items_[size_t(i)].s;
    const size_t eq = s.find('=');
    if (eq != std::string::npos && CompareStrings(s.substr(0, eq), name) == 0) return i;
  }
  return -1;
}

// Not stable: equal items may change places. The compare function must be consistent, because the
// scans have no bounds check and stop only at an item that is not below, or not above, the pivot.
void TWcStringList::QuickSort(int left, int right, const CompareFunction& compare) {
  while (left < right) {
    int i = left, j = right;
    const int pivotIndex = (left + right) / 2;
    const Item pivot = items_[size_t(pivotIndex)];
    // Comparing takes positions, and the swaps may move the pivot's own item, so a copy is held at
    // a fixed place. The compare function therefore sees a Count one higher than usual.
    items_.push_back(pivot);  // the pivot compared by position at the end
    const int p = Count() - 1;
    while (i <= j) {
      while (compare(*this, i, p) < 0) ++i;
      while (compare(*this, j, p) > 0) --j;
      if (i <= j) {
        std::swap(items_[size_t(i)], items_[size_t(j)]);
        ++i;
        --j;
      }
    }
    // Removed before the recursion, which puts its own pivot at the end.
    items_.pop_back();
    // The smaller part is sorted by recursion and the larger by the loop, which keeps the depth
    // logarithmic even for badly split lists.
    if (j - left < right - i) {
      QuickSort(left, j, compare);
      left = i;
    } else {
      QuickSort(i, right, compare);
      right = j;
    }
  }
}

void TWcStringList::CustomSort(const CompareFunction& compare) {
  // A sorted list is left alone, since another order would mislead Find. SetSorted and
  // SetCaseSensitive therefore sort while the flag is off.
  if (sorted_ || Count() < 2) return;
  Changing();
  QuickSort(0, Count() - 1, compare);
  Changed();
}

void TWcStringList::Sort() {
  CustomSort([](const TWcStringList& list, int a, int b) {
    return list.CompareStrings(list.items_[size_t(a)].s, list.items_[size_t(b)].s);
  });
}

// Switching on sorts first and sets the flag afterwards. Duplicates already in the list stay,
// whatever DuplicatesMode says; switching off keeps the present order.
void TWcStringList::SetSorted(bool value) {
  if (sorted_ == value) return;
  if (value) Sort();
  sorted_ = value;
}

void TWcStringList::SetCaseSensitive(bool value) {
  if (caseSensitive_ == value) return;
  caseSensitive_ = value;
  if (sorted_) {
    // The old order was made with the other comparison, so the list must be sorted anew, and Sort
    // does nothing while the flag is set.
    sorted_ = false;
    Sort();
    sorted_ = true;
  }
}

// The last string gets a line end too: "a" and "b" give "a", CR LF, "b", CR LF.
std::string TWcStringList::Text() const {
  std::string text;
  for (const auto& item : items_) text += item.s + "\r\n";
  return text;
}

// Goes through Add, so on a sorted list the lines are put in order and DuplicatesMode applies to
// them.
void TWcStringList::SetText(const std::string& text) {
  BeginUpdate();
  Clear();
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find_first_of("\r\n", at);
    if (end == std::string::npos) end = text.size();
    Add(text.substr(at, end - at));
    at = end;
    // CR is tested before LF, so CR LF counts as one line end. Two line ends in a row give an
    // empty string between them, while one at the very end of the text adds no further string.
    if (at < text.size() && text[at] == '\r') ++at;
    if (at < text.size() && text[at] == '\n') ++at;
  }
  EndUpdate();
}

// The text is converted completely before the list is touched, so an exception during reading or
// conversion leaves the old strings in place.
void TWcStringList::LoadFromStreamEx(ZipSink& stream, bool detectCharSet) {
  const TWcCharSet charSet = detectCharSet ? DetectCharSet(stream) : TWcCharSet::csUtf16LE;
  const std::string bytes = ReadRest(stream);
  std::string text;
  switch (charSet) {
    case TWcCharSet::csUtf16LE:
    case TWcCharSet::csUtf16BE:
      text = bytes.size() < 2 ? std::string() : Utf16ToUtf8(FromUtf16Bytes(bytes, charSet == TWcCharSet::csUtf16BE));
      break;
    case TWcCharSet::csUtf8: text = SanitizeUtf8(bytes); break;
    case TWcCharSet::csAnsi: text = CodePageToUtf8(bytes, CodePage::Ansi1252); break;
  }
  BeginUpdate();
  SetText(text);
  EndUpdate();
}

// The output is UTF-16LE whatever character set the list was loaded from.
void TWcStringList::SaveToStreamEx(ZipSink& stream, bool withBom) {
  std::string bytes = withBom ? std::string("\xFF\xFE", 2) : std::string();
  bytes += Utf16Bytes(Utf8ToUtf16(Text()));
  if (stream.Write(bytes.data(), bytes.size()) != bytes.size())
    throw EWcGeneralError("Stream write error: " + std::string(std::strerror(stream.LastError())));
}

void TWcStringList::LoadFromFile(const std::string& fileName) {
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw EWcGeneralError("Cannot open file \"" + fileName + "\". " + std::strerror(errno));
  FileSink file(fd, fileName);
  LastFileCharSet = DetectCharSet(file);
  // The detection above is only for LastFileCharSet and has moved behind the mark. LoadFromStream
  // detects again, and without going back it would find no mark and read the text as ANSI.
  file.Seek(0);
  LoadFromStream(file);
}

void TWcStringList::SaveToFile(const std::string& fileName) {
  // Made in memory, then written whole or not at all: a failed write keeps
  // the earlier file.
  MemorySink text;
  SaveToStream(text);
  const std::vector<uint8_t>& bytes = text.Data();
  if (const std::error_code error =
          WriteFileAtomically(fileName, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())))
    throw EWcGeneralError("Cannot write file \"" + fileName + "\". " + error.message());
}

}  // namespace vandrel::zip
