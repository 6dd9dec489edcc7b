/*
 * Exercises the colour combo box: which entries its list holds, how a colour maps to an entry, and
 * how the user's custom colours are cleaned, stored and drawn. Item positions depend on the show
 * flags, so the expected indexes shift whenever a group is hidden. Custom colour lines pass
 * through the same clean-up whether they are set in code, returned by the dialog or loaded from an
 * ini file.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/ScColorComboBox.h"
#include "controls/ScRegIniFile.h"
#include "platform/canvas/QtCanvas.h"
#include "tests/support/TestSupport.h"

namespace vandrel {
namespace {

TEST(TScColorComboBoxTest, ListFollowsTheShowFlags) {
  TScColorComboBox box;
  // One default entry, 16 standard colours at 1 to 16, 25 system colours at 17 to 41 and the
  // custom entry at 42.
  EXPECT_EQ(box.Count(), 43);
  EXPECT_EQ(box.Item(0), "Default");
  EXPECT_EQ(box.Item(1), "Black");
  EXPECT_EQ(box.Item(17), "ScrollBar");
  EXPECT_EQ(box.Item(42), "Custom");
  EXPECT_EQ(box.GetColorFromItem(32), clBtnFace);
  box.SetShowSysColors(false);
  EXPECT_EQ(box.Count(), 18);
  box.SetShowDefaultColor(false);
  box.SetShowCustomColor(false);
  EXPECT_EQ(box.Count(), 16);
  EXPECT_EQ(box.Item(0), "Black");
}

TEST(TScColorComboBoxTest, SelectedColorPicksDefaultFirstAndKeepsUnlistedAsCustom) {
  TScColorComboBox box;
  int changes = 0;
  box.OnChange = [&](QObject*) { ++changes; };
  // Black and the default colour are both 0 here, and the first match in the list wins.
  box.SetSelectedColor(0);
  EXPECT_EQ(box.ItemIndex(), 0);  // "Default", not "Black"
  box.SetSelectedColor(0x123456);
  EXPECT_EQ(box.CustomColor(), 0x123456u);
  EXPECT_EQ(box.ItemIndex(), 42);
  EXPECT_EQ(box.SelectedColor(), 0x123456u);
  EXPECT_EQ(changes, 2);

  box.SetShowCustomColor(false);
  box.SetSelectedColor(0x654321);
  // Even with the custom entry switched off, an unlisted colour selects the last entry and is kept
  // as the custom colour.
  EXPECT_EQ(box.ItemIndex(), box.Count() - 1);
  EXPECT_EQ(box.CustomColor(), 0x654321u);

  // This value is not kept as a colour; the custom colour falls back to 0.
  box.SetCustomColor(0xFFFFFFFF);
  EXPECT_EQ(box.CustomColor(), 0u);
  box.SetItemIndex(-1);
  box.SetDefaultColor(0x0000FF);
  EXPECT_EQ(box.SelectedColor(), 0x0000FFu);
}

TEST(TScColorComboBoxTest, RenamedNamesSurviveRecreation) {
  TScColorComboBox box;
  EXPECT_FALSE(box.StoreColorNames());
  box.SetSelectedColor(0xFF0000);  // Blue
  // Standard colour 9 is item 10, because the default entry takes the first place.
  box.ColorNames().SetStdColor(9, "Rot");
  EXPECT_EQ(box.Item(10), "Rot");
  EXPECT_TRUE(box.StoreColorNames());
  box.SetFrameVisible(true);  // recreates the list
  EXPECT_EQ(box.Item(10), "Rot");
  EXPECT_EQ(box.SelectedColor(), 0xFF0000u);
  box.ColorNames().SetCustom("Andere");
  box.SetShowSysColors(false);
  EXPECT_EQ(box.Item(10), "Rot");
  // Without the 25 system colours the custom entry moves up from 42 to 17, and both renamed
  // entries keep their texts.
  EXPECT_EQ(box.Item(17), "Andere");
}

TEST(TScColorComboBoxTest, CustomEntryOpensTheDialogOnlyWhenChosen) {
  TScColorComboBox box;
  int asked = 0;
  box.ChooseColor = [&](TColor& color, std::vector<std::string>& custom) {
    ++asked;
    color = 0x00AA00;
    custom = {"ColorA=ff", "ColorB=junk"};
    return true;
  };
  // A fixed width stands in for text measurement, so no canvas is needed to open the list.
  const TextWidthFn width = [](const std::string&) { return 50; };
  box.DropDown(width);
  box.SelectFromList(42);
  box.CloseUp(false);  // Escape on "Custom"
  EXPECT_EQ(asked, 0);
  box.DropDown(width);
  // Nothing is selected anew: the entry picked before the cancel is still current, so closing with
  // true opens the dialog.
  box.CloseUp(true);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(box.CustomColor(), 0x00AA00u);
  EXPECT_EQ(box.ItemIndex(), 42);
  EXPECT_EQ(box.CustomColors(), (std::vector<std::string>{"ColorA=0000FF"}));
}

TEST(TScColorComboBoxTest, CustomColorLinesAreNormalisedAndJunkIsDropped) {
  TScColorComboBox box;
  // Values are read as hexadecimal, with blanks and a "$" allowed, and reduced to the low 24 bits:
  // 1234567 becomes 234567. Nine digits are too many for 32 bits, so ColorF is dropped, as are
  // lines lacking a name or a value.
  box.SetCustomColors({"ColorA=ff", "ColorB=$1234567", "ColorC=xyz", "ColorD=", "=12", "nothing", "ColorE= 00abcdef ",
                       "ColorF=123456789"});
  EXPECT_EQ(box.CustomColors(), (std::vector<std::string>{"ColorA=0000FF", "ColorB=234567", "ColorE=ABCDEF"}));
  EXPECT_EQ(box.GetCustomColorName(1), "ColorB");
}

TEST(TScColorComboBoxTest, CustomColorsGoThroughTheIniFile) {
  TScColorComboBox box;
  try {
    box.SaveCustomColors("Colors");
    // Reached only if saving did not throw, which would otherwise pass unnoticed.
    FAIL();
  } catch (const ENoRegIniFile& e) {
    EXPECT_STREQ(e.what(), "Cannot save Custom Colors--No TScRegIniFile component specified");
  }
  EXPECT_THROW(box.LoadCustomColors("Colors"), ENoRegIniFile);

  const auto folder = test::MakeTempFolder("colors");
  const auto file = folder / "custom.ini";
  // A section of junk beside good lines: loading keeps the good ones.
  test::WriteFileText(file, "[Colors]\r\nColorA=ff\r\nColorB=not a colour\r\nColorC=00FF00\r\n");
  {
    // The inner block destroys the store while the combo box lives on, so the check after it can
    // see that the box let go of its pointer.
    TScRegIniFile ini(folder / "settings.reg");
    ini.SetPath(file.string());
    box.SetRegIniFile(&ini);
    box.LoadCustomColors("Colors");
    EXPECT_EQ(box.CustomColors(), (std::vector<std::string>{"ColorA=0000FF", "ColorC=00FF00"}));
    // A section of its own keeps the saved lines apart from the hand-written ones.
    box.SaveCustomColors("Saved");
  }
  EXPECT_EQ(box.RegIniFile(), nullptr);  // the store went away
  // Python's configparser reads the file independently of the code that wrote it; optionxform =
  // str keeps the case of the names.
  const auto script = folder / "read.py";
  test::WriteFileText(script,
                      "import configparser, sys\n"
                      "c = configparser.ConfigParser()\nc.optionxform = str\n"
                      "c.read(sys.argv[1], encoding='cp1252')\n"
                      "print(dict(c['Saved']))\n");
  const auto out = test::RunCommand("python3 " + script.string() + " " + file.string());
  ASSERT_EQ(out.exitCode, 0) << out.output;
  EXPECT_EQ(out.output, "{'ColorA': '0000FF', 'ColorC': '00FF00'}\n");
}

TEST(TScColorComboBoxTest, SwatchOutlineIsGrayForLightColoursAndBlackForDark) {
  TScColorComboBox box;
  box.SetShowColorNames(false);
  for (const auto& [index, outline] : std::vector<std::pair<int, Color>>{{12, 0x808080}, {5, 0x000000}}) {
    Bitmap bitmap(60, 16, 0xFFFFFF);
    {
      // The canvas is gone before the pixels are read, so painting has ended by then.
      QtCanvas canvas(&bitmap.Image());
      canvas.SetBrush(Brush{clWindow});
      box.DrawItem(canvas, index, Rect{0, 0, 60, 16}, false, false);
    }
    // The swatch runs from (4, 2): its outline's top-left pixel.
    EXPECT_EQ(bitmap.Pixel(4, 2), outline) << box.Item(index);
    EXPECT_EQ(bitmap.Pixel(10, 8), ColorToRGB(box.GetColorFromItem(index))) << box.Item(index);
  }
}

}  // namespace
}  // namespace vandrel
