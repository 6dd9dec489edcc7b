// make-templates FOLDER: writes the template folders DBTemplates, DBTemplates2
// and DBWork, holding empty tables of every layout the program defines, into
// FOLDER (the program folder). Generated output: never edit those files.
#include <cstdio>
#include <cstring>
#include <exception>

#include "database/TableDefinitions.h"

namespace {

const char* const kUsage =
    "usage: make-templates PROGRAM-FOLDER\n"
    "\n"
    "Writes the template folders DBTemplates, DBTemplates2 and DBWork, holding\n"
    "empty tables of every layout the program defines, into PROGRAM-FOLDER.\n"
    "  --help   show this text\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // An option this tool does not know is refused, never taken for a folder.
  if (argc != 2 || argv[1][0] == '-') {
    if (argc == 2) std::fprintf(stderr, "make-templates: unknown option %s\n", argv[1]);
    std::fputs(kUsage, stderr);
    return 2;
  }
  try {
    vandrel::tables::GenerateTemplateFolders(argv[1]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make-templates: %s\n", error.what());
    return 1;
  }
  return 0;
}
