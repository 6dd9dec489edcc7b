#pragma once

// The program's name and the words of its command line, for every layer:
// the entry reads them, the windows and files below it show the title.

namespace vandrel {

// The application title: the caption of the entry's message boxes and of the
// main window, and the name that stands in where a file name has no title.
inline constexpr const char kProgramTitle[] = "Vandrel Control";

// A command-line word beginning with this letter asks for the silent set-up
// run; one beginning with the other for the set-up run with a notice (only
// the first character counts, case-sensitive).
inline constexpr char kSilentSetupWordLetter = 'i';
inline constexpr char kSetupWithNoticeWordLetter = 'u';

}  // namespace vandrel
