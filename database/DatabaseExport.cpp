/*
 * Packs the files of the data root into one zip archive and builds the name for such an archive.
 * ExportDataRoot sets up the archiver, gives it callbacks that share two local variables, then
 * runs it through one update. The callbacks leave out certain files, keep the first failure text
 * and note a cancel. After the run those variables and a caught exception are folded into one
 * result.
 */
#include "database/DatabaseExport.h"

#include <exception>

#include "database/DatabaseFolders.h"
#include "platform/os/InstanceLock.h"
#include "platform/os/TemporaryFile.h"
#include "zip/ZipArchiver.h"

namespace vandrel {
namespace fs = std::filesystem;

QString DatabaseExportFileName(const QString& applicationTitle, const QString& fileVersion) {
  QString version = fileVersion;
  version.replace(QLatin1Char('.'), QLatin1Char('_'));
  return applicationTitle + QStringLiteral(" DB ") + version + QStringLiteral(".zip");
}

DatabaseExportResult ExportDataRoot(const fs::path& dataRoot, const fs::path& archive,
                                    const std::function<bool()>& cancel) {
  DatabaseExportResult result;
  std::error_code ec;
  // This form does not throw; a path that cannot be examined counts as missing too.
  if (!fs::is_directory(dataRoot, ec)) {
    result.ok = false;
    result.error = "The data root " + dataRoot.string() + " does not exist.";
    return result;
  }
  zip::TZipArchiver zip;
  zip.Name = "ZipArchiver";
  zip.SetCompressionLevel(zip::TZaCompressionLevel::clNormal);
  zip.SetCompressionMode(6);
  zip.SetSpanningMode(zip::TZaSpanningMode::smNone);
  zip.SpanningOptions.AdvancedNaming = false;
  zip.Zip64Mode = zip::TZip64Mode::zmDisabled;
  zip.UnicodeFilenames = false;
  zip.Options.OEMFileNames = true;
  zip.Options.FlushBuffers = true;
  zip.SetInMemory(false);
  zip.ExtractCorruptedFiles = false;
  zip.EncryptionMethod = zip::TZaCryptoAlgorithm::caPkzipClassic;
  zip.FileName = archive.string();

  // An archive written into the data root itself must not take in its own
  // file, nor a file being written: the writers' temporaries, and the
  // hidden ".<name>.<suffix>" an older version wrote to. The running
  // program's lock beside the tables is no data either.
  const fs::path folder = archive.parent_path();
  const std::string own = archive.filename().string();
  const fs::path lock = InstanceLock::FolderFile(dataRoot, kDataRootLockName);
  zip.OnConfirmProcessFile = [&](zip::TZaBaseArchiver&, const std::string& fileName, zip::TZaProcessOperation,
                                 bool& confirm) {
    const fs::path path(fileName);
    // The lock is matched by its whole path, so a file of the same name in a database folder is
    // still packed.
    if (path == lock) confirm = false;
    if (path.parent_path() != folder) return;
    const std::string name = path.filename().string();
    // With position 0, rfind tests for a prefix: for the archive "a.zip" it matches ".a.zip.tmp"
    // but not "x.a.zip.tmp".
    if (name == own || IsTemporaryFileName(name) || name.rfind("." + own + ".", 0) == 0) confirm = false;
  };
  // Only the first file failure is kept; its text goes before that of the exception the run may
  // end in.
  std::string failure;
  zip.OnProcessFileFailure = [&](zip::TZaBaseArchiver&, const std::string& fileName, zip::TZaProcessOperation, int, int,
                                 const std::string& message, zip::TZaAction& action) {
    // A file left out would make the export look whole when it is not.
    if (failure.empty()) failure = message.empty() ? "Cannot read " + fileName : message;
    action = zip::TZaAction::fxaAbort;
  };
  bool stopped = false;
  zip.OnOverallProgress = [&](zip::TZaBaseArchiver&, double, zip::TZaProcessOperation, zip::TZaProgressPhase,
                              bool& cancelNow) {
    if (cancel && cancel()) {
      stopped = true;
      cancelNow = true;
    }
  };
  zip.OnFileProgress = [&](zip::TZaBaseArchiver&, const std::string&, double, zip::TZaProcessOperation,
                           zip::TZaProgressPhase, bool& cancelNow) {
    if (cancel && cancel()) {
      stopped = true;
      cancelNow = true;
    }
  };
  try {
    zip.OpenArchive(zip::fmCreate);
    zip.BaseDir = dataRoot.string();
    zip.BeginUpdate();
    zip.AddFiles("*.*", 0x28BF, {});
    zip.EndUpdate();
    zip.CloseArchive();
  } catch (const std::exception& e) {
    result.ok = false;
    result.error = failure.empty() ? e.what() : failure;
    zip.CloseArchive();
  }
  // A run that ends without an exception may still have been cancelled or have met a failure, so
  // both are checked before the result counts as good.
  if (result.ok && (stopped || !failure.empty())) {
    result.ok = false;
    result.error = failure;
  }
  // Set even when an exception supplied the error text, so a caller tells a cancel by this field
  // and not by the text.
  result.cancelled = stopped;
  if (stopped && result.error.empty()) result.error = "The export was cancelled.";
  return result;
}

}  // namespace vandrel
