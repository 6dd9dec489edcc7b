#pragma once

// The archive component's error codes and EZaException.

#include <stdexcept>
#include <string>
#include <vector>

// The zip library's one exception: built from a native code, it carries the
// kind of error (the index of its message) and the code itself, which is
// always appended to the message.
namespace vandrel::zip {

class EZaException : public std::runtime_error {
 public:
  // The table text unformatted; archiverName (when not empty) is put in front.
  EZaException(int nativeError, const std::string& archiverName = {});
  // The table text with its %s / %d placeholders filled from args, in order.
  EZaException(int nativeError, const std::string& archiverName, const std::vector<std::string>& args);

  int ErrorCode() const { return errorCode_; }
  int NativeError() const { return nativeError_; }

  // The message index for a native code (0 for unknown codes) and its text.
  static int ErrorCodeFor(int nativeError);
  static const char* MessageText(int errorCode);

 private:
  int errorCode_;
  int nativeError_;
};

// Native codes the archive core raises.
namespace zerr {
constexpr int kIndexSetItem = 1, kIndexGetItem = 2, kIndexItemRef = 3, kIndexDelete = 4;
constexpr int kInvalidCompressionMode = 5;
constexpr int kSavedItemMissing = 7;
constexpr int kAutoNameBlank = 9, kOpenNameBlank = 10;
constexpr int kArchiveNotFound = 12;
constexpr int kNotOpen = 13;
constexpr int kInMemoryCreateOnly = 28, kInMemoryNameBlank = 29;
constexpr int kReadOnly = 32;
constexpr int kCannotOpenFile = 33;
constexpr int kShortRead = 34;
constexpr int kZip64NeededAfter = 41, kZip64NeededBefore = 43;
constexpr int kWriteError = 46;
constexpr int kSpannedModification = 52;
constexpr int kHashedListInvalid = 58, kHashedListRename = 59;
constexpr int kNameTooLong = 61;
constexpr int kMultipleTransactions = 62;
constexpr int kDiskFull = 65;
constexpr int kCannotDeleteFile = 27, kCannotDeleteFolder = 60;
constexpr int kNoLocalHeader = 35;
constexpr int kZip64EndMissing = 40;
constexpr int kOpenAborted = 44, kVolumeRequestCancelled = 45;
constexpr int kStubTooLarge = 47;
constexpr int kNoEndRecord = 48;
constexpr int kCustomStreamVolumes = 51;
constexpr int kArchiveDamaged = 57, kCompressedSizesExceed = 57;
}  // namespace zerr

}  // namespace vandrel::zip
