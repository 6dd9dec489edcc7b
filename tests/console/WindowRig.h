#pragma once

// The main window over databases of its own: a fresh home holding the
// settings registry and the program folder as an installation lays it out,
// and the window's setup pointing into that home, without printers and
// without a central unit unless a test turns them on. A fixture derives from
// WindowTest, names its home, and either opens the window here (OpenWindow)
// or builds its own from setup_.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "console/MainForm.h"
#include "console/ProgramWindows.h"
#include "database/TableDefinitions.h"
#include "engine/Regstri.h"
#include "platform/forms/Application.h"
#include "tests/support/TestSupport.h"

namespace vandrel::test {

class WindowTest : public ::testing::Test {
 protected:
  // hint names the home's folder, so that a failing test's files are found.
  explicit WindowTest(std::string hint) : hint_(std::move(hint)) {}

  void SetUp() override {
    home_ = MakeTempFolder(hint_);
    std::string error;
    ASSERT_TRUE(OpenSettingsRegistry(home_ / "QVControl.reg", error)) << error;
    tables::GenerateTemplateFolders(home_ / "program");
    setup_.printerCount = 0;
    setup_.programFolder = home_ / "program";
    setup_.appDataFolder = home_ / "data";
    setup_.personalFolder = home_ / "documents";
    setup_.centralUnitSession = false;
  }
  // The window is closed before the registry it writes its settings to.
  void TearDown() override {
    CloseWindow();
    CloseSettingsRegistry();
  }

  // The window over the setup and, with windows, the windows and data modules
  // made after it.
  TMainForm& OpenWindow(bool windows = true) {
    form_ = std::make_unique<TMainForm>(nullptr, setup_);
    if (windows) windows_ = std::make_unique<ProgramWindows>(*form_);
    return *form_;
  }
  // The windows made after the main window go first, as at the program's end.
  void CloseWindow() {
    windows_.reset();
    form_.reset();
  }

  std::filesystem::path home_;
  MainFormSetup setup_;
  Application application_;
  std::unique_ptr<TMainForm> form_;
  std::unique_ptr<ProgramWindows> windows_;

 private:
  std::string hint_;
};

}  // namespace vandrel::test
