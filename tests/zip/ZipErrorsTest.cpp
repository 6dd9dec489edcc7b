/*
 * Checks how EZaException turns a native error number into its message and error code: the first
 * test builds exceptions row by row, the second asks the static lookup alone.
 */
#include <gtest/gtest.h>

#include "zip/ZipErrors.h"

namespace vandrel::zip {
namespace {

TEST(ZipErrorsTest, MessagesCarryTheTextPrefixAndCode) {
  struct Case {
    // Shown in the message padded with zeros to at least five characters: 68 gives 00068, 123456
    // stays whole, and -1 gives 000-1 because the sign takes one place.
    int native;
    // When not empty, it stands before the text with a colon and a blank.
    std::string archiver;
    std::vector<std::string> args;
    // Picks the constructor: true passes args to fill the placeholders, false leaves them out, so
    // that native error 11 keeps its literal %s.
    bool format;
    // Native numbers may share a kind, as 9 and 29 do with 5; the unknown ones in these rows give
    // 0.
    int errorCode;
    std::string message;
  } cases[] = {
      {0, "", {}, false, 0, "Unknown error - Native error: 00000"},
      {68, "", {}, false, 0, "Unknown error - Native error: 00068"},
      {1000, "", {}, false, 0, "Unknown error - Native error: 01000"},
      {123456, "", {}, false, 0, "Unknown error - Native error: 123456"},
      {-1, "", {}, false, 0, "Unknown error - Native error: 000-1"},
      {9, "", {}, false, 5, "File name is blank. Specify appropriate file name - Native error: 00009"},
      {29, "", {}, false, 5, "File name is blank. Specify appropriate file name - Native error: 00029"},
      {11, "ZipArchiver", {"/data/x.db"}, true, 6, "ZipArchiver: File \"/data/x.db\" not found - Native error: 00011"},
      {11, "", {}, false, 6, "File \"%s\" not found - Native error: 00011"},
      {34, "", {"10", "4"}, true, 17, "Invalid compressed size, rfs.size = 10, count = 4 - Native error: 00034"},
      {61, "", {"f"}, true, 36, "File name is too long: \r\n\"f\" - Native error: 00061"},
      {65, "Z", {}, false, 39, "Z: Disk is full. There is not enough free space on disk. - Native error: 00065"},
      {67, "", {}, false, 40, "Invalid password. Cannot decompress encrypted file. - Native error: 00067"},
  };
  for (const auto& c : cases) {
    EZaException e = c.format ? EZaException(c.native, c.archiver, c.args) : EZaException(c.native, c.archiver);
    EXPECT_EQ(e.what(), c.message);
    EXPECT_EQ(e.ErrorCode(), c.errorCode) << c.native;
    EXPECT_EQ(e.NativeError(), c.native);
  }
}

TEST(ZipErrorsTest, EveryNativeCodeHasItsKind) {
  // Spot checks across the whole table: shared texts, and the last entry.
  const std::pair<int, int> pairs[] = {{1, 1},   {7, 1},   {24, 1},  {13, 7},  {33, 12}, {41, 23}, {43, 23},
                                       {46, 25}, {52, 31}, {58, 34}, {60, 35}, {62, 37}, {64, 38}, {66, 39}};
  for (auto [native, kind] : pairs) EXPECT_EQ(EZaException::ErrorCodeFor(native), kind) << native;
}

}  // namespace
}  // namespace vandrel::zip
