/*
 * Turns a native error number into the text and message index that an EZaException carries. One
 * table maps the number to an index and the other maps the index to a text, so several native
 * numbers can share one message. Build then fills in the arguments, puts the archiver name in
 * front and appends the native number, which still tells such errors apart.
 */
#include "zip/ZipErrors.h"

#include <cstdio>

namespace vandrel::zip {
namespace {

// The position of a text is its error code, which kCodeTable stores and ErrorCode() returns, so
// inserting or reordering entries changes what the existing codes mean. Placeholders must be %s or
// %d, because Build recognises no others.
const char* const kMessages[41] = {
    "Unknown error",
    "Index out of bounds",
    "Invalid compression mode. Mode must be in [0-9] range",
    "Unexpected nil pointer",
    "Invalid size or check sum of file or unsupported compression format",
    "File name is blank. Specify appropriate file name",
    "File \"%s\" not found",
    "Archive is not open",
    "SFXStub property is not specified",
    "Cannot create file \"%s\"",
    "Cannot create directory \"%s\"",
    "Internal error. Update is not started",
    "Cannot open file \"%s\"",
    "Cannot proceed when update is not ended. Preceding EndUpdate call is required.",
    "Cannot delete file \"%s\"",
    "In-memory archive can be created only",
    "File is open in read-only mode",
    "Invalid compressed size, rfs.size = %d, count = %d",
    "Invalid archive file.",
    "Cannot create output file. Probably file is locked by another process. FileName = '%s'.",
    "Archive is open. You should close it beore performing this operation.",
    "Unable to create directory",
    "Cannot find 64-bit directory end record",
    "Cannot compress file '%s'. Zip64 mode is not enabled",
    "Cannot open archive file. Opening aborted or invalid file",
    "Write to stream error",
    "Cannot place SFX stub on volume. Volume size limit is too small",
    "Archive is damaged. Open failed",
    "MakeSFX is not allowed for splitted or spanned archives. Set SFXStub before archive creation instead of MakeSFX",
    "Archive already has SFX stub",
    "Multi-volume archive is not allowed for custom stream",
    "Multi-spanned archive is not allowed for modification. Use BeginUpdate/EndUpdate methods to add files several "
    "times",
    "Deflate64 compression method is not supported",
    "MakeSFX error",
    "Hashed list of file names is invalid",
    "Cannot delete folder \"%s\"",
    "File name is too long: \r\n\"%s\"",
    "Multiple transactions are not supported for multi-volume archives",
    "Invalid InitVector index = %d. Index should be >= 0 and < %d",
    "Disk is full. There is not enough free space on disk.",
    "Invalid password. Cannot decompress encrypted file.",
};

// Native code 0..67 -> message index.
constexpr int kCodeTable[68] = {
    0,  1,  1,  1,  1,  2,  3,  1, 4, 5,  5,  6,  6,  7,  7,  6,  1,  8,  6,  9,  10, 1,  11,
    9,  1,  11, 13, 14, 15, 5,  6, 6, 16, 12, 17, 18, 19, 20, 6,  21, 22, 23, 6,  23, 24, 24,
    25, 26, 27, 28, 29, 30, 31, 6, 6, 32, 33, 27, 34, 34, 35, 36, 37, 38, 38, 39, 39, 40,
};

// Native code 12 with archiver name Zip and the argument a.zip gives index 6 and the text: Zip:
// File "a.zip" not found - Native error: 00012. A null args leaves the placeholders in the text.
std::string Build(int nativeError, const std::string& archiverName, const std::vector<std::string>* args) {
  std::string text = EZaException::MessageText(EZaException::ErrorCodeFor(nativeError));
  if (args) {
    std::string out;
    size_t next = 0;
    // A single pass copies arguments straight to out, so a %s inside a file name is not expanded
    // again. A missing argument becomes empty text and surplus ones are ignored.
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '%' && i + 1 < text.size() && (text[i + 1] == 's' || text[i + 1] == 'd')) {
        out += next < args->size() ? (*args)[next] : std::string();
        ++next;
        ++i;
      } else {
        out += text[i];
      }
    }
    text = out;
  }
  // Added after the filling, so a percent sign in the name stays as it is.
  if (!archiverName.empty()) text = archiverName + ": " + text;
  char number[32];
  std::snprintf(number, sizeof number, "%5d", nativeError);
  for (char* p = number; *p; ++p)
    if (*p == ' ') *p = '0';
  return text + " - Native error: " + number;
}

}  // namespace

// Codes 41 and 43 both give 23, while a number outside 0..67 gives 0, the unknown error.
int EZaException::ErrorCodeFor(int nativeError) {
  return nativeError >= 0 && nativeError < 68 ? kCodeTable[nativeError] : 0;
}

const char* EZaException::MessageText(int errorCode) {
  return errorCode >= 0 && errorCode < 41 ? kMessages[errorCode] : kMessages[0];
}

// The base class is built before the members, so Build looks the text up through static functions
// and takes nothing from this object.
EZaException::EZaException(int nativeError, const std::string& archiverName)
    : std::runtime_error(Build(nativeError, archiverName, nullptr)),
      errorCode_(ErrorCodeFor(nativeError)),
      nativeError_(nativeError) {}

EZaException::EZaException(int nativeError, const std::string& archiverName, const std::vector<std::string>& args)
    : std::runtime_error(Build(nativeError, archiverName, &args)),
      errorCode_(ErrorCodeFor(nativeError)),
      nativeError_(nativeError) {}

}  // namespace vandrel::zip
