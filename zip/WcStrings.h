#pragma once

// TWcStringList: the archive component's string list.

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "zip/ZipSink.h"

// Text conversions by code page (with UTF-7 and UTF-8), the character set of
// a text file, and the string list of the zip library with its loading and
// saving in UTF-16, UTF-8 or the ANSI code page. Strings inside the program
// are UTF-8.
namespace vandrel::zip {

class EWcGeneralError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
class EWcInternalError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
class EWcListError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

constexpr unsigned kCodePageUtf7 = 65000;
constexpr unsigned kCodePageUtf8 = 65001;
constexpr unsigned kDefaultCodePage = 1252;  // the ANSI code page

// UTF-7 as RFC 2152 defines it, the optional direct characters written
// directly. Malformed input raises EWcGeneralError "Invalid UTF7".
std::string WideToUtf7(std::u16string_view text);
std::u16string Utf7ToWide(std::string_view bytes);
// 65000 UTF-7, 65001 UTF-8, 1252 and 850 by the program's tables, any other
// code page through the system's converter. Characters a page lacks become "?".
std::string WideToCodePage(std::u16string_view text, unsigned codePage);
std::u16string CodePageToWide(std::string_view bytes, unsigned codePage);

enum class TWcCharSet { csAnsi, csUtf16LE, csUtf16BE, csUtf8 };
// Reads a byte-order mark at the stream's position and leaves the position
// behind it; without one the text is ANSI and the position stays.
TWcCharSet DetectCharSet(ZipSink& stream);

class TWcStringList {
 public:
  enum class Duplicates { dupIgnore, dupAccept, dupError };
  using NotifyEvent = std::function<void(TWcStringList&)>;
  using CompareFunction = std::function<int(const TWcStringList&, int a, int b)>;

  TWcStringList() = default;
  ~TWcStringList();
  TWcStringList(const TWcStringList&) = delete;
  TWcStringList& operator=(const TWcStringList&) = delete;

  int Count() const { return int(items_.size()); }
  int Capacity() const { return capacity_; }
  const std::string& Get(int index) const;
  void Put(int index, const std::string& s);
  void* Object(int index) const;
  void PutObject(int index, void* object);
  int Add(const std::string& s) { return AddObject(s, nullptr); }
  int AddObject(const std::string& s, void* object);
  void Insert(int index, const std::string& s);
  void Delete(int index);
  void Exchange(int a, int b);
  void Clear();
  int IndexOf(const std::string& s) const;
  int IndexOfName(const std::string& name) const;
  bool Find(const std::string& s, int& index) const;
  void Sort();
  void CustomSort(const CompareFunction& compare);
  int CompareStrings(const std::string& a, const std::string& b) const;

  bool Sorted() const { return sorted_; }
  void SetSorted(bool value);
  Duplicates DuplicatesMode = Duplicates::dupIgnore;
  bool CaseSensitive() const { return caseSensitive_; }
  void SetCaseSensitive(bool value);
  NotifyEvent OnChange, OnChanging;
  void BeginUpdate();
  void EndUpdate();

  // The strings joined by line ends, and back (CR LF, LF or CR end a line).
  std::string Text() const;
  void SetText(const std::string& text);

  TWcCharSet LastFileCharSet = TWcCharSet::csUtf16LE;
  void LoadFromFile(const std::string& fileName);
  void LoadFromStream(ZipSink& stream) { LoadFromStreamEx(stream, true); }
  void LoadFromStreamEx(ZipSink& stream, bool detectCharSet);
  void SaveToFile(const std::string& fileName);
  void SaveToStream(ZipSink& stream) { SaveToStreamEx(stream, true); }
  void SaveToStreamEx(ZipSink& stream, bool withBom);

 private:
  struct Item {
    std::string s;
    void* object;
  };
  void Changed();
  void Changing();
  void InsertItem(int index, const std::string& s, void* object);
  void CheckIndex(int index) const;
  void QuickSort(int left, int right, const CompareFunction& compare);

  std::vector<Item> items_;
  int capacity_ = 0;
  bool sorted_ = false;
  bool caseSensitive_ = false;
  int updateCount_ = 0;
};

}  // namespace vandrel::zip
