#include "platform/os/FileNameFit.h"

#include <unistd.h>

#include <climits>

namespace vandrel {

std::size_t FileNameLimit(const std::filesystem::path& folder) {
  const long limit = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
  return limit > 0 ? static_cast<std::size_t>(limit) : std::size_t{NAME_MAX};
}

std::string FitFileName(std::string_view text, std::string_view ending, std::size_t limit) {
  std::size_t room = limit > ending.size() ? limit - ending.size() : 0;
  if (text.size() > room) {
    // Back to the first byte of a character: a continuation byte is 10xxxxxx.
    while (room > 0 && (static_cast<unsigned char>(text[room]) & 0xC0) == 0x80) --room;
    text = text.substr(0, room);
  }
  std::string name(text);
  name += ending;
  return name;
}

}  // namespace vandrel
