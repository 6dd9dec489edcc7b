#pragma once

// ExportDataRoot: the whole data root (every database folder, the list file,
// the shared tables) into one zip archive.

#include <QString>
#include <filesystem>
#include <functional>
#include <string>

namespace vandrel {

// The archive's file name: the application title, " DB " and the program's
// file version with its dots as underscores ("Vandrel Control DB 3_2_0_7.zip").
QString DatabaseExportFileName(const QString& applicationTitle, const QString& fileVersion);

struct DatabaseExportResult {
  bool ok = true;
  bool cancelled = false;
  std::string error;
};

// Packs every file under dataRoot, stored with its path relative to it, into
// archive. The archive is written beside its name and takes it only when
// complete: after a failure or a cancel an earlier archive of that name is
// untouched and no partial file is left. cancel, when given, is asked as the
// work goes on; returning true stops it.
DatabaseExportResult ExportDataRoot(const std::filesystem::path& dataRoot, const std::filesystem::path& archive,
                                    const std::function<bool()>& cancel = {});

}  // namespace vandrel
