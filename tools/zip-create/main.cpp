// zip-create: writes a new zip archive of files and folders through the
// program's archive component, with the database export's settings unless
// told otherwise.
//
//   zip-create [--password P] [--aes 128|192|256] [--level N] [--utf8] ARCHIVE PATH...
//
// Folders go in recursively; stored names are relative to each PATH's parent.
// An existing ARCHIVE is replaced. A file that cannot be read is reported and
// skipped. Exit status: 0 when every file went in, 1 otherwise, 2 for usage.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "zip/ZipArchiver.h"

using namespace vandrel::zip;

namespace {

const char* const kUsage =
    "usage: zip-create [--password P] [--aes 128|192|256] [--level N] [--utf8] ARCHIVE PATH...\n"
    "\n"
    "Writes a new zip archive of the files and folders PATH... (folders go in\n"
    "recursively, names relative to each PATH's parent); an existing ARCHIVE is\n"
    "replaced.\n"
    "  --password P   encrypt every entry with the password P\n"
    "  --aes N        with AES of N bits (128, 192 or 256) instead of the classic cipher\n"
    "  --level N      compression level 0 (stored) to 9 (default 6)\n"
    "  --utf8         store names in UTF-8 instead of the DOS code page\n"
    "  --help         show this text\n"
    "Exit status: 0 when every file went in, 1 otherwise, 2 for a wrong command line.\n";

// Returns the exit code, so that main can leave with "return Usage(...)".
int Usage(const char* message) {
  std::fprintf(stderr, "zip-create: %s\n", message);
  std::fputs(kUsage, stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string password, archive;
  int aes = 0, level = 6;
  bool utf8 = false;
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Advances the i of the argument loop by reference, so the value isn't parsed again as an
    // option or path. When the command line ends too early it exits with 2 on the spot, and
    // callers never see a null pointer.
    auto value = [&](const char* what) -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "zip-create: %s needs a value\n", what);
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--password") {
      password = value("--password");
    } else if (a == "--aes") {
      aes = std::atoi(value("--aes"));
      // atoi gives 0 for text that is no number, and 0 is refused here too. Past this point aes ==
      // 0 can only mean that --aes wasn't given.
      if (aes != 128 && aes != 192 && aes != 256) return Usage("--aes takes 128, 192 or 256");
    } else if (a == "--level") {
      std::string v = value("--level");
      // Exactly one digit is allowed, so "10" fails on its length and "-1" as well.
      if (v.size() != 1 || v[0] < '0' || v[0] > '9') return Usage("--level takes 0 to 9");
      level = v[0] - '0';
    } else if (a == "--utf8") {
      utf8 = true;
    } else if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a.size() > 1 && a[0] == '-' && a != "-") {
      // A lone "-" is no option and falls through to the names below. A path that starts with a
      // dash has to be written like "./-name".
      return Usage(("unknown option " + a).c_str());
    } else if (archive.empty()) {
      // The first bare word is the archive and later ones are paths; options may stand before,
      // between or after them.
      archive = a;
    } else {
      paths.push_back(a);
    }
  }
  if (archive.empty() || paths.empty()) return Usage("an archive and at least one path are needed");
  if (aes && password.empty()) return Usage("--aes needs --password");

  TZipArchiver zip;
  zip.Name = "zip-create";
  zip.SetCompressionMode(level);
  zip.Options.OEMFileNames = true;
  zip.Zip64Mode = TZip64Mode::zmDisabled;
  zip.UnicodeFilenames = utf8;
  zip.SetPassword(password);
  // Without --aes the value is 0 and the last branch chooses the classic cipher, so --password
  // alone selects that one.
  zip.EncryptionMethod = aes == 128   ? TZaCryptoAlgorithm::caAES_128
                         : aes == 192 ? TZaCryptoAlgorithm::caAES_192
                         : aes == 256 ? TZaCryptoAlgorithm::caAES_256
                                      : TZaCryptoAlgorithm::caPkzipClassic;
  // Cleared by both handlers and by the loop below, and never set again: a single file left out
  // makes the exit status 1 even when all others went in.
  bool allIn = true;
  zip.OnProcessFileFailure = [&](TZaBaseArchiver&, const std::string& fileName, TZaProcessOperation, int nativeError,
                                 int, const std::string& message, TZaAction& action) {
    std::fprintf(stderr, "zip-create: %s: %s\n", fileName.c_str(), message.c_str());
    allIn = false;
    // A full disk or a broken archive file ends the run; an unreadable file is skipped.
    const bool fatal = nativeError == zerr::kDiskFull || nativeError == 66 || nativeError == zerr::kWriteError;
    // The answer goes back through the reference parameter action. Ignoring lets the run continue
    // with the next file, but allIn is already false by then.
    action = fatal ? TZaAction::fxaAbort : TZaAction::fxaIgnore;
  };
  zip.OnSkipFile = [&](TZaBaseArchiver&, const std::string& fileName, const std::string& reason) {
    std::fprintf(stderr, "zip-create: %s: skipped (%s)\n", fileName.c_str(), reason.c_str());
    allIn = false;
  };

  try {
    zip.FileName = archive;
    zip.OpenArchive(fmCreate);
    zip.BeginUpdate();
    for (const std::string& given : paths) {
      std::string full = ExpandPath("", given);
      struct stat st;
      // A path that can't be examined is reported under the name the user typed, and the remaining
      // paths are still added. stat follows symbolic links, so a link to a folder counts as a
      // folder below.
      if (::stat(full.c_str(), &st) != 0) {
        std::fprintf(stderr, "zip-create: %s: %s\n", given.c_str(), std::strerror(errno));
        allIn = false;
        continue;
      }
      // Set anew for each path, before its AddFiles, because stored names are relative to that
      // path's own parent: /data/in/a.txt is stored as a.txt.
      zip.BaseDir = ExtractFilePath(full);
      zip.AddFiles(full);
      // For a folder the call above names the folder itself, and this one adds a mask for what
      // lies inside it.
      if (S_ISDIR(st.st_mode)) zip.AddFiles(AddTrailingDelimiter(full) + "*.*");
    }
    zip.EndUpdate();
    zip.CloseArchive();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zip-create: %s\n", e.what());
    try {
      // Closing may throw again after a failed update. The inner catch keeps that second exception
      // from leaving main, so the first message stands and the exit status is 1.
      zip.CloseArchive();
    } catch (const std::exception&) {
    }
    return 1;
  }
  return allIn ? 0 : 1;
}
