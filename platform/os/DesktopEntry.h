#pragma once

// Desktop entries: the ".desktop" files by which the freedesktop standards
// describe an application (Type=Application) or a link to a place
// (Type=Link), and the Exec line that starts an application on files.

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace vandrel {

struct DesktopEntry {
  QString id;    // the desktop-file id ("org.example.Viewer.desktop"); empty outside an applications folder
  QString file;  // the file it was read from
  QString type;  // "Application", "Link", "Directory"
  QString name;  // Name, in the user's language where the file has it
  QString comment;
  QString icon;
  QString exec;
  QString tryExec;
  QString workingDirectory;  // Path
  QString url;               // URL of a Link
  QStringList mimeTypes;
  bool noDisplay = false;
  bool hidden = false;
  bool terminal = false;
};

// The "[Desktop Entry]" group of a file's text. Nothing when the text has no
// such group, lacks Type or Name, or an Application lacks Exec (a Link, URL).
// Values are unescaped (\s \n \t \r \\); Name takes the best match of the
// locale (lang_COUNTRY, then lang) over the plain key.
std::optional<DesktopEntry> ParseDesktopEntry(const QByteArray& text, const QString& locale = {});
// The same for a file (nothing when it cannot be read or is no regular file),
// by its name or by its path's bytes.
std::optional<DesktopEntry> ReadDesktopEntry(const QString& file);
std::optional<DesktopEntry> ReadDesktopEntryFile(const QByteArray& path);
// Whether a path names a ".desktop" file by its name.
bool IsDesktopFileName(const QString& path);

// An Exec line split into its arguments: blanks separate them, double quotes
// group them (inside, \" \` \$ \\ stand for the character). Nothing for an
// unterminated quote or an empty line.
std::optional<QStringList> SplitExecLine(const QString& exec);

// The local path a Link entry's URL names: a file URL or an absolute path,
// cleaned; nothing for any other address.
std::optional<QString> LinkLocalPath(const DesktopEntry& entry);

// The file URL of a local path given as its bytes: a name that is no valid
// UTF-8 keeps its bytes, percent-encoded.
QByteArray FileUrlOfPath(const QByteArray& path);

// The command lines that run an entry on files (local paths, as the bytes
// they are): %f takes one file (one command per file when several are
// given), %F all of them as arguments of their own, %u and %U the same as
// file URLs; %i gives "--icon" and the icon, %c the name, %k the entry's
// file, %% a percent sign; the deprecated codes vanish. With no file code
// the entry runs once without the files. Nothing (with error set) for an
// unknown code or a list code inside a longer argument.
std::optional<std::vector<QByteArrayList>> ExpandExec(const DesktopEntry& entry, const std::vector<QByteArray>& paths,
                                                      QString* error);

// Starts a program detached (it outlives this one and is never waited for):
// argv[0] is looked up on PATH unless it names a path. The arguments reach it
// as the bytes they are. False, with error set, when it cannot be started.
bool LaunchDetached(const QByteArrayList& argv, const QString& workingDirectory, QString* error);
// Runs an application entry on files (ExpandExec, then LaunchDetached for
// each command). A Link entry to a local folder or file is no program: false.
bool LaunchDesktopEntry(const DesktopEntry& entry, const std::vector<QByteArray>& paths, QString* error);

}  // namespace vandrel
