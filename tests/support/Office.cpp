#include "tests/support/Office.h"

#include <filesystem>

#include "tests/support/TestSupport.h"

namespace vandrel::test {

namespace {

// LibreOffice runs its drawing self-test (some ten seconds of CPU) at every
// start whose profile has not seen this version or a later one, and a
// headless conversion never notes the version it saw: the profile names a
// version beyond any, so that no start runs the test.
constexpr const char* kProfileSettings =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
    "<item oor:path=\"/org.openoffice.Setup/Product\"><prop oor:name=\"ooSetupLastVersion\" oor:op=\"fuse\">"
    "<value>99.9</value></prop></item>\n"
    "</oor:items>\n";

}  // namespace

std::string OfficeCommand() {
  static const std::filesystem::path profile = [] {
    const std::filesystem::path folder = ProcessFolder("office-profile");
    WriteFileText(folder / "user" / "registrymodifications.xcu", kProfileSettings);
    return folder;
  }();
  return "timeout 180 soffice -env:UserInstallation=file://" + profile.string() + " --headless --norestore";
}

}  // namespace vandrel::test
