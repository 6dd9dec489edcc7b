// The program an operator starts.
#include "console/ProgramEntry.h"

int main(int argc, char** argv) { return vandrel::ProgramMain(argc, argv); }
