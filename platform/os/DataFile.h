#pragma once

// Files that may hold delegate data (exports, result files, page files)
// written through a save file: beside their name first, renamed over it when
// complete.

class QSaveFile;

namespace vandrel {

// Opens file for writing with the mode of the program's data files, owner and
// group only (kDataFileMode), whatever mode an earlier file of that name had.
// False, with the file's error string set, when it cannot be opened.
bool OpenDataFile(QSaveFile& file);

}  // namespace vandrel
