#pragma once

// ManageDatabaseHost: what the database management window uses of the main
// window. The main window implements it and hands itself to the window.

#include <QString>

namespace vandrel {

class DatabaseFolders;
class TFsCustomFileOperation;

class ManageDatabaseHost {
 public:
  virtual ~ManageDatabaseHost() = default;
  // The data root, the database list, the selected index and the open folder.
  virtual DatabaseFolders& Folders() = 0;
  // The main window's file-operation component, with its current options.
  virtual TFsCustomFileOperation& FileOperation() = 0;
  // The program's file version as the version resource gives it ("3.2.0.7").
  virtual QString FileVersion() const = 0;
};

}  // namespace vandrel
