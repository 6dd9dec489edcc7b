#pragma once

// Which applications open which files, as the freedesktop standards keep it
// and xdg-open reads it: the desktop files of the applications folders of
// $XDG_DATA_HOME and $XDG_DATA_DIRS, and the mimeapps.list files of
// $XDG_CONFIG_HOME, $XDG_CONFIG_DIRS and those applications folders (each
// preceded by the current desktop's own "<desktop>-mimeapps.list").

#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <vector>

#include "platform/os/DesktopEntry.h"

namespace vandrel {

// The base folders, most important first; the defaults where the variables
// are unset or not absolute.
QString XdgDataHome();
QStringList XdgDataDirs();  // without XdgDataHome
QString XdgConfigHome();
QStringList XdgConfigDirs();  // without XdgConfigHome

// The MIME type of a file: "inode/directory" for a folder, else by its name
// and, where the name says nothing, by its first bytes (of a regular file
// only: a pipe or a device is never read). The path is the file's bytes.
QString MimeTypeOfFile(const QByteArray& path);
QString MimeTypeOfFile(const QString& path);
// A type, then the types it is a kind of (text/x-csrc: text/plain, then
// application/octet-stream), each once.
QStringList MimeTypeAndAncestors(const QString& type);

class MimeAssociations {
 public:
  // Reads the folders now (a later change needs a new object).
  MimeAssociations();

  // An installed, not hidden application by its desktop-file id.
  std::optional<DesktopEntry> Entry(const QString& id) const;
  // The application that opens a type: the first installed entry of the
  // "Default Applications" of the lists in their order, else the first
  // registered application; for the type, then each type it is a kind of.
  std::optional<DesktopEntry> DefaultApplication(const QString& mimeType) const;
  // The applications registered for a type and the types it is a kind of:
  // the default first, then the lists' "Added Associations", then the
  // desktop files naming the type, leaving out the "Removed Associations";
  // each once.
  std::vector<DesktopEntry> Applications(const QString& mimeType) const;

 private:
  struct ListFile {
    std::map<QString, QStringList> defaults;
    std::map<QString, QStringList> added;
    std::map<QString, QStringList> removed;
  };
  std::vector<QString> Registered(const QString& exactType) const;
  std::optional<DesktopEntry> DefaultForExactType(const QString& exactType) const;

  std::map<QString, DesktopEntry> entries_;
  std::vector<QString> order_;  // ids in the order they were found
  std::vector<ListFile> lists_;
};

}  // namespace vandrel
