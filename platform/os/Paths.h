#pragma once

// The program's folders: data, documents, program folder; folder creation.

#include <filesystem>
#include <string>
#include <system_error>

// Where things live on this system: the folders the program asks the
// operating system for, and folder creation with owner-and-group access.
namespace vandrel::paths {

// The common application-data folder (XDG data home, else ~/.local/share).
std::filesystem::path CommonDataFolder();
// The personal documents folder, else the home folder.
std::filesystem::path PersonalFolder();
// The user's home folder: HOME when it is set, else the user's entry in the
// password database (empty when it has none). It stands for any default that
// names a drive ("C:\").
std::filesystem::path HomeFolder();
// Makes sure the home folder is an absolute folder that exists, before
// anything is written in it or below it, and makes one the password database
// gives the process's HOME, which the libraries read. False, with why, when
// there is none: the program then writes nothing anywhere, rather than in
// the file system's root.
bool SettleHomeFolder(std::string& why);
// The per-user configuration folder (XDG config home, else ~/.config).
std::filesystem::path ConfigFolder();
// The running executable's file and its folder.
std::filesystem::path ProgramFile();
std::filesystem::path ProgramFolder();
// The folder for temporary files.
std::filesystem::path TempFolder();

// Turns a path written with backslashes (as the program's own files store
// them) into a native one; a leading drive ("C:") stands for the home folder.
std::filesystem::path FromStoredPath(const std::string& stored);
// Joins a folder and a name that may start with a backslash ("\DB_Standard").
std::filesystem::path JoinStored(const std::filesystem::path& folder, const std::string& name);

// Creates the folder and any missing parents with owner and group access only
// (0770). Existing folders are left as they are. Returns false and sets error
// when a folder cannot be made.
bool CreateFolder(const std::filesystem::path& folder, std::error_code& error);

// Whether the path names a folder (a link to one counts).
bool IsFolder(const std::filesystem::path& path);

}  // namespace vandrel::paths
