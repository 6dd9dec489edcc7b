/*
 * Finds the text for an error code by a linear search of a small constant table, from which the
 * exceptions take their message.
 */
#include "database/FsBase.h"

namespace vandrel {

namespace {
struct FsErrorEntry {
  int code;
  const char* text;
};

// The texts are the library's own, spelling included.
constexpr FsErrorEntry kFsErrors[] = {
    {kFsErrorOpeningFile, "Error opening file"},
    {kFsNoVersionInfo, "File does not contain version info"},
    {kFsCannotReadVersionInfo, "Unable to read version info"},
    {kFsNoSourceFiles, "No source files specified"},
    {kFsNoDestination, "No destination files specified"},
    {kFsMappingInDelete, "Cannot use file mappings in a delete operation"},
    {kFsSourceNotFound, "Source file error, file not found"},
    {kFsVersionKeyNotFound, "The specified key cannnot be found in version info"},
};
}  // namespace

std::string FsErrorText(int code) {
  for (const auto& entry : kFsErrors)
    if (entry.code == code) return entry.text;
  return {};
}

// The text becomes what() at construction. A code outside the table leaves what() empty, so only
// Code() then tells the error apart.
ESsException::ESsException(int code) : std::runtime_error(FsErrorText(code)), code_(code) {}

}  // namespace vandrel
