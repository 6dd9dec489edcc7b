// The operator password's stored form: the scrambling both ways, and the
// value in the settings file as an independent reader sees its bytes.

#include "console/OperatorPassword.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "console/MainFormSettings.h"
#include "engine/Regstri.h"
#include "platform/os/DialogSeam.h"
#include "tests/console/StoredSettings.h"
#include "tests/support/TestSupport.h"

namespace vandrel {
namespace {

using test::StoredLine;

TEST(OperatorPasswordTest, TheStoredFormReversesAndComplementsEachByteAndIsItsOwnInverse) {
  struct Case {
    std::string password, stored;
  };
  // Each stored byte is 254 minus the password byte, taken from the end. For "abc", c is 99 and
  // gives 155 (9b), b gives 156 (9c) and a gives 157 (9d). The explicit length of 2 keeps the zero
  // byte in the string.
  const Case cases[] = {
      {"abc", "\x9b\x9c\x9d"},
      {"", ""},
      {"A", "\xbd"},
      // 254 and 255 wrap: 254 - 255 is 255 modulo 256.
      {std::string("\xfe\xff", 2), std::string("\xff\x00", 2)},
      {std::string(32, 'x'), std::string(32, static_cast<char>(254 - 'x'))},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScramblePassword(c.password), c.stored) << c.password;
    EXPECT_EQ(UnscramblePassword(c.stored), c.password) << c.password;
    EXPECT_EQ(UnscramblePassword(ScramblePassword(c.password)), c.password);
  }
}

// Gives each test its own settings file and records the boxes, so a test can check that reading a
// value raised none.
class StoredPasswordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    file_ = test::MakeTempFolder("password") / "QVControl.reg";
    // A failed ASSERT here keeps the test body from running without an open registry.
    ASSERT_TRUE(OpenSettingsRegistry(file_, error)) << error;
  }
  void TearDown() override { CloseSettingsRegistry(); }
  std::filesystem::path file_;
  std::vector<QString> boxes_;
  // Declared after boxes_, which its callback fills.
  dialogseam::ScopedAnswerer answerer_{[this](const dialogseam::BoxQuestion& q) {
    boxes_.push_back(q.text);
    return q.DefaultResult();
  }};
};

TEST_F(StoredPasswordTest, APasswordIsWrittenAsBinaryAndReadBackAtTheNextStart) {
  // The caller scrambles; the write stores the bytes as given.
  WriteStoredPassword(OpenedSettingsRegistry(), ScramblePassword("abc"));
  EXPECT_EQ(StoredLine(file_, "BasicSDAFData_22"), "hex:9b,9c,9d");
  const MainFormSettings s = ReadMainFormSettings({});
  EXPECT_TRUE(boxes_.empty()) << "a binary value is the password's own type";
  EXPECT_EQ(UnscramblePassword(s.StoredOperatorPassword), "abc");
  EXPECT_TRUE(s.PasswordRequired());

  // No password: an empty value, and nothing is required.
  WriteStoredPassword(OpenedSettingsRegistry(), "");
  // The value is still written, as binary with no bytes.
  EXPECT_EQ(StoredLine(file_, "BasicSDAFData_22"), "hex:");
  EXPECT_FALSE(ReadMainFormSettings({}).PasswordRequired());
}

TEST_F(StoredPasswordTest, AnOlderTextValueIsTakenAsItIs) {
  // A text value under the same name comes back unchanged, and being non-empty it still makes a
  // password required.
  OpenedSettingsRegistry().WriteString("BasicSDAFData_22", "x9");
  EXPECT_EQ(ReadStoredPassword(OpenedSettingsRegistry()), "x9");
  EXPECT_TRUE(ReadMainFormSettings({}).PasswordRequired());
  EXPECT_TRUE(boxes_.empty());
}

}  // namespace
}  // namespace vandrel
