// make-templates FOLDER: writes the template folders DBTemplates, DBTemplates2
// and DBWork, holding empty tables of every layout the program defines, into
// FOLDER (the program folder). Generated output: never edit those files.
#include <cstdio>
#include <exception>

#include "database/TableDefinitions.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-templates PROGRAM-FOLDER\n");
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
