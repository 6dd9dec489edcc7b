// The main window's close rules: the close box and the session's end.

#include "console/MainForm.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>

#include "engine/Regstri.h"
#include "platform/os/DialogSeam.h"
#include "tests/support/TestSupport.h"

namespace vandrel {
namespace {

class MainFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(OpenSettingsRegistry(test::MakeTempFolder("mainform") / "QVControl.reg", error)) << error;
    CloseAllowed = CloseSilently = false;
  }
  void TearDown() override {
    CloseAllowed = CloseSilently = false;
    CloseSettingsRegistry();
  }
  dialogseam::ScopedAnswerer noBoxes_{[](const dialogseam::BoxQuestion& q) {
    ADD_FAILURE() << "unexpected box: " << q.text.toStdString();
    return q.DefaultResult();
  }};
};

TEST_F(MainFormTest, TakesItsStoredPlaceAndSizeAndIsNamed) {
  OpenedSettingsRegistry().WriteInteger("MainFormLeft", 30);
  OpenedSettingsRegistry().WriteInteger("MainFormTop", 40);
  OpenedSettingsRegistry().WriteInteger("MainFormWidth", 900);
  OpenedSettingsRegistry().WriteInteger("MainFormHeight", 600);
  TMainForm form;
  EXPECT_EQ(form.objectName(), "MainForm");
  EXPECT_EQ(form.windowTitle(), "Vandrel Control");
  EXPECT_EQ(form.geometry(), QRect(30, 40, 900, 600));
}

TEST_F(MainFormTest, EscapeAndACloseFromCodeAreRefusedTheCloseBoxCloses) {
  TMainForm form;
  form.show();
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(&form, &escape);
  EXPECT_TRUE(form.isVisible());
  form.close();
  EXPECT_TRUE(form.isVisible());
  form.CloseBoxClicked();
  EXPECT_FALSE(form.isVisible());
  EXPECT_TRUE(CloseAllowed);
  EXPECT_FALSE(CloseSilently);
}

TEST_F(MainFormTest, TheSessionsEndClosesSilentlyOnlyWhenTheSettingsAllowIt) {
  {
    TMainForm form;
    form.show();
    form.SessionEndRequested();
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(CloseSilently);
    EXPECT_FALSE(CloseAllowed);
  }
  OpenedSettingsRegistry().WriteInteger("AllowWindowsToShutdownApplication", 1);
  TMainForm form;
  form.show();
  form.SessionEndRequested();
  EXPECT_FALSE(form.isVisible());
  EXPECT_TRUE(CloseSilently);
}

TEST_F(MainFormTest, ClosingStoresItsPlaceAndTheNextWindowTakesIt) {
  OpenedSettingsRegistry().WriteInteger("StatusFormShown", 1);
  {
    TMainForm form;
    form.show();
    form.setGeometry(50, 60, 700, 500);
    form.CloseBoxClicked();
    ASSERT_FALSE(form.isVisible());
  }
  SettingsStore& registry = OpenedSettingsRegistry();
  EXPECT_EQ(registry.ReadInteger("MainFormLeft"), 50);
  EXPECT_EQ(registry.ReadInteger("MainFormTop"), 60);
  EXPECT_EQ(registry.ReadInteger("MainFormWidth"), 700);
  EXPECT_EQ(registry.ReadInteger("MainFormHeight"), 500);
  EXPECT_EQ(registry.ReadInteger("StatusFormShown"), 1);
  EXPECT_EQ(registry.ReadInteger("DisplayFormShown"), 0);
  TMainForm next;
  EXPECT_EQ(next.geometry(), QRect(50, 60, 700, 500));
}

TEST_F(MainFormTest, ARefusedCloseStoresNothing) {
  TMainForm form;
  form.show();
  form.setGeometry(50, 60, 700, 500);
  form.close();
  EXPECT_EQ(OpenedSettingsRegistry().ReadInteger("MainFormWidth"), TMainForm::kDesignedWidth);
}

}  // namespace
}  // namespace vandrel
