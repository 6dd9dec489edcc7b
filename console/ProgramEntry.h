#pragma once

// The program's entry: the checks before any window, the single running
// copy, and the windows of a normal run.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/os/ProgramIdentity.h"

namespace vandrel {

class TableEngineConfig;

// Program-wide values the entry settles before any window; they do not
// change afterwards.
extern bool SilentSetupRun;      // a word begins with kSilentSetupWordLetter
extern bool SetupRunWithNotice;  // a word begins with kSetupWithNoticeWordLetter
extern bool UserIsAdministrator;
// The system's kind as the program knows it: the platform reports the newest
// version the program knows (kind 7), so no part of the program takes an
// older system's path.
extern std::uint32_t OperatingSystemKind;
// The common application-data folder (created when missing).
extern std::filesystem::path CommonAppDataFolder;

// What the command line asks for (the words' letters and the program's title
// are in platform/os/ProgramIdentity.h); both may be set.
struct CommandLineRequest {
  bool SilentSetupRun = false;
  bool SetupRunWithNotice = false;
};
// arguments: the command line without the program name; each is split again
// at blanks, as the text of one command line would be.
CommandLineRequest ParseCommandLine(const std::vector<std::string>& arguments);

// The table engine's shared folder: $common/TableEngine/TE_NETDIR.
std::filesystem::path WantedNetDir(const std::filesystem::path& commonAppDataFolder);

// Makes the table engine's "NET DIR" name the wanted folder and makes that
// folder. True when start-up may go on; false when the program must end (the
// message, if any, has been shown through the dialog service).
bool SetUpnativeNetDir(const std::filesystem::path& commonAppDataFolder, bool userIsAdministrator, bool silentSetupRun,
                       TableEngineConfig& config);

// The whole program; returns 0 on every path.
int ProgramMain(int argc, char** argv);

}  // namespace vandrel
