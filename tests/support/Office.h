#pragma once

// LibreOffice as a test peer: the start of a headless command line that
// converts files, on one private profile the whole test process shares.
//
//   RunCommand(test::OfficeCommand() + " --convert-to pdf --outdir 'out' 'page.emf'");

#include <string>

namespace vandrel::test {

// "timeout 180 soffice -env:UserInstallation=... --headless --norestore",
// to be followed by the conversion's options and files. The profile is made
// on the first call and kept until the process ends, so that the later
// conversions skip the profile's first start; tests of one process never
// convert at the same time, and other processes have profiles of their own.
std::string OfficeCommand();

}  // namespace vandrel::test
