#pragma once

// Names the program makes from a user's text (an agenda matter, a title)
// must fit the folder they go to: a name longer than the folder takes cannot
// be written at all. The text gives way, cut where a character ends; the
// fixed ending the program puts after it (" - LS_1.rtf", " (2).pdf") stays
// whole. A writer's temporary beside the file has a name of its own fixed
// length (TemporaryFile), so a name that fits leaves room for it.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace vandrel {

// The longest file name folder takes, in bytes (pathconf _PC_NAME_MAX); 255
// when the folder cannot tell (it does not exist, or gives no limit).
std::size_t FileNameLimit(const std::filesystem::path& folder);

// text followed by ending, text cut at the end of a UTF-8 character so that
// the whole holds at most limit bytes. ending is never cut; an ending of limit
// bytes or more leaves no room for text.
std::string FitFileName(std::string_view text, std::string_view ending, std::size_t limit);

}  // namespace vandrel
