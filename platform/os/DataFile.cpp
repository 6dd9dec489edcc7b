#include "platform/os/DataFile.h"

#include <QSaveFile>

namespace vandrel {

bool OpenDataFile(QSaveFile& file) {
  if (!file.open(QIODevice::WriteOnly)) return false;
  // A save file takes over the permissions of the file it replaces; a file
  // system without permissions refuses this, and the file is written as it can be.
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
  return true;
}

}  // namespace vandrel
