#include "seating/GreetingPicture.h"

#include <gtest/gtest.h>

#include <QImage>

#include "engine/Regstri.h"
#include "platform/os/Paths.h"
#include "tests/support/TestSupport.h"

namespace vandrel {
namespace {

namespace fs = std::filesystem;

class GreetingPictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = test::MakeTempFolder("greeting");
    std::string error;
    ASSERT_TRUE(OpenSettingsRegistry(folder_ / "QVControl.reg", error)) << error;
    QImage image(30, 20, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(QString::fromStdString((folder_ / "hall.bmp").string()), "BMP"));
  }
  void TearDown() override { CloseSettingsRegistry(); }
  fs::path folder_;
};

TEST_F(GreetingPictureTest, AGonePictureIsForgottenAndTheDefaultShown) {
  welcomeproperty copies = ReadWelcomeProperty();
  copies.WelcomeImage = (folder_ / "gone.bmp").string();
  copies.GoodbuyImage = (folder_ / "hall.bmp").string();
  copies.GoodByeImageTransparent = false;
  StoreWelcomeProperty(copies);
  GreetingPicture greeting;

  // The named goodbye picture loads with its own transparency.
  EXPECT_TRUE(ShowGreetingImage(false, copies, greeting, paths::ProgramFolder()));
  EXPECT_EQ(greeting.picture.Width(), 30);
  EXPECT_FALSE(greeting.transparent);

  // The welcome picture has gone: its path is emptied, the previous picture
  // stays, and the next greeting shows the default beside the program.
  EXPECT_FALSE(ShowGreetingImage(true, copies, greeting, paths::ProgramFolder()));
  EXPECT_TRUE(copies.WelcomeImage.empty());
  EXPECT_TRUE(ReadWelcomeProperty().WelcomeImage.empty());
  EXPECT_EQ(ReadWelcomeProperty().GoodbuyImage, copies.GoodbuyImage);
  EXPECT_EQ(greeting.picture.Width(), 30);
  ASSERT_TRUE(fs::exists(paths::ProgramFolder() / kDefaultGreetingFile));
  EXPECT_TRUE(ShowGreetingImage(true, copies, greeting, paths::ProgramFolder()));
  EXPECT_TRUE(greeting.picture.IsBitmap());
  EXPECT_EQ(greeting.picture.Width(), 160);
  EXPECT_TRUE(greeting.transparent);

  // A default that fails changes nothing and forgets nothing.
  EXPECT_FALSE(ShowGreetingImage(true, copies, greeting, folder_ / "nowhere"));
  EXPECT_EQ(greeting.picture.Width(), 160);
  EXPECT_EQ(ReadWelcomeProperty().GoodbuyImage, copies.GoodbuyImage);
}

}  // namespace
}  // namespace vandrel
