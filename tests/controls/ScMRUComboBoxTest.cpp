/*
 * Checks a combo box that keeps its past entries in an ini file: what typed keys, saving and
 * loading do to the list, the edit text and the stored keys. A shared fixture ties a box to a
 * fresh file under section Search and ID Find, which gives the keys Find_Count, Find_Item0 and so
 * on. Results are read back through the same ini object or by Python's configparser as an
 * independent reader. Order matters, since an item's index in the box is its number in the file.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "controls/ScMRUComboBox.h"
#include "controls/ScRegIniFile.h"
#include "tests/support/TestSupport.h"

namespace vandrel {
namespace {

// A history combo box on an ini file of its own.
struct History {
  // The paths below build on folder, so it must stay the first member. The box comes after the ini
  // object it points to and is therefore destroyed before it.
  std::filesystem::path folder = test::MakeTempFolder("mru");
  std::filesystem::path file = folder / "history.ini";
  TScRegIniFile ini{folder / "settings.reg"};
  TScMRUComboBox box;
  History() {
    ini.SetPath(file.string());
    box.SetMruRegIniFile(&ini);
    box.MruSection = "Search";
    box.MruID = "Find";
  }
  void Type(const std::u32string& text) {
    for (char32_t c : text) box.Char(c);
  }
  // The section as Python's configparser reads it.
  std::string Read() const {
    const auto script = folder / "read.py";
    // optionxform = str keeps the case of the keys, which configparser would otherwise lower.
    // Sorting by length first puts Find_Item2 ahead of Find_Item10.
    test::WriteFileText(script,
                        "import configparser, sys\nc = configparser.ConfigParser()\nc.optionxform = str\n"
                        "c.read(sys.argv[1], encoding='cp1252')\n"
                        "print(sorted(c['Search'].items(), key=lambda kv: (len(kv[0]), kv[0])))\n");
    const auto out = test::RunCommand("python3 " + script.string() + " " + file.string());
    EXPECT_EQ(out.exitCode, 0) << out.output;
    return out.output;
  }
};

TEST(TScMRUComboBoxTest, EnterStoresTheTypedText) {
  History h;
  int entered = 0;
  h.box.OnEnterKeyPressed = [&](QObject*) { ++entered; };
  h.Type(U"Alpha\r");
  EXPECT_EQ(entered, 1);
  EXPECT_EQ(h.box.Count(), 1);
  EXPECT_EQ(h.Read(), "[('Find_Count', '1'), ('Find_Item0', 'Alpha')]\n");
}

TEST(TScMRUComboBoxTest, OnlyMaxHistoryEntriesAreStoredAndShrinkingDeletesTheRest) {
  History h;
  // Inserting 29 down to 0 at the front leaves each item at the index in its name, so the 25
  // stored ones are item0 to item24.
  for (int i = 29; i >= 0; --i) h.box.Insert(0, "item" + std::to_string(i));
  h.box.SaveMRUData();
  EXPECT_EQ(h.ini.ReadInteger("Search", "Find_Count", -1), 25);
  EXPECT_EQ(h.ini.ReadString("Search", "Find_Item24", ""), "item24");
  EXPECT_EQ(h.ini.ReadString("Search", "Find_Item25", "none"), "none");
  while (h.box.Count() > 20) h.box.Delete(h.box.Count() - 1);
  h.box.SaveMRUData();
  EXPECT_EQ(h.ini.ReadInteger("Search", "Find_Count", -1), 20);
  // Getting the default back proves the keys are deleted; a lower count alone would leave them in
  // the file.
  for (int i = 20; i < 25; ++i)
    EXPECT_EQ(h.ini.ReadString("Search", "Find_Item" + std::to_string(i), "gone"), "gone") << i;
  EXPECT_EQ(h.box.Count(), 20);
}

TEST(TScMRUComboBoxTest, EscapeFiresOnlyItsOwnEvent) {
  History h;
  int escapes = 0, pressed = 0;
  h.box.OnEscapeKeyPressed = [&](QObject*) { ++escapes; };
  h.box.OnKeyPress = [&](QObject*, char32_t&) { ++pressed; };
  h.Type(U"\x1b");
  EXPECT_EQ(escapes, 1);
  EXPECT_EQ(pressed, 0);
}

TEST(TScMRUComboBoxTest, LoadingReordersSkipsEmptyEntriesAndSelectsTheFirst) {
  History h;
  h.ini.WriteInteger("Search", "Find_Count", 4);
  h.ini.WriteString("Search", "Find_Item0", "Gamma");
  h.ini.WriteString("Search", "Find_Item1", "");
  h.ini.WriteString("Search", "Find_Item2", "alpha");
  h.ini.WriteString("Search", "Find_Item3", "Delta");
  h.box.BeginLoading();
  h.box.Add("Alpha");  // an item of the form
  h.box.Add("Beta");
  h.box.SelectFirstItemOnLoad = true;
  // From Alpha, Beta: Gamma goes in at 0, the empty entry 1 is passed over, "alpha" matches Alpha
  // despite its case and moves it to 2, and Delta lands at 3.
  h.box.Loaded();
  std::vector<std::string> items;
  for (int i = 0; i < h.box.Count(); ++i) items.push_back(h.box.Item(i));
  // Each stored entry goes to its stored position (the empty one keeps its place).
  EXPECT_EQ(items, (std::vector<std::string>{"Gamma", "Beta", "Alpha", "Delta"}));
  EXPECT_EQ(h.box.Text(), "Gamma");
}

TEST(TScMRUComboBoxTest, TextInOtherCaseMovesTheItemAndStoresItsOwnText) {
  History h;
  h.box.Add("First");
  h.box.Add("Alpha");
  h.box.SetAutoComplete(false);
  h.Type(U"ALPHA\r");
  EXPECT_EQ(h.box.Item(0), "Alpha");
  EXPECT_EQ(h.box.Text(), "ALPHA");
  EXPECT_EQ(h.ini.ReadString("Search", "Find_Item0", ""), "Alpha");

  // Remove with a text that is no item only clears the text.
  h.box.ForceText("Other");
  h.box.RemoveItemClick();
  EXPECT_EQ(h.box.Text(), "");
  EXPECT_EQ(h.box.Count(), 2);
  // This text is an item, so it leaves the list, and the stored count follows without a call to
  // SaveMRUData.
  h.box.ForceText("First");
  h.box.RemoveItemClick();
  EXPECT_EQ(h.box.Count(), 1);
  EXPECT_EQ(h.ini.ReadInteger("Search", "Find_Count", -1), 1);
}

TEST(TScMRUComboBoxTest, JunkCountsAndHugeLimitsStayQuick) {
  for (const char* count : {"1000000", "-1", "x"}) {
    History h;
    h.ini.WriteString("Search", "Find_Count", count);
    h.ini.WriteString("Search", "Find_Item0", "Alpha");
    h.box.LoadMRUData(false);
    EXPECT_LE(h.box.Count(), 1) << count;
  }
  History h;
  h.box.SetMaxHistory(-1);
  EXPECT_EQ(h.box.MaxHistory(), 0);
  // One item under a limit of a million: the time to save must not grow with the limit.
  h.box.SetMaxHistory(1000000);
  h.box.Add("Alpha");
  const auto start = std::chrono::steady_clock::now();
  h.box.SaveMRUData();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(h.ini.ReadInteger("Search", "Find_Count", -1), 1);
}

TEST(TScMRUComboBoxTest, MenuEnablesByTheTextAndSelection) {
  TScMRUComboBox box;
  auto items = box.MenuItems(false, true);
  ASSERT_EQ(items.size(), 10u);
  EXPECT_EQ(items[TScMRUComboBox::mcRemove].caption, "&Remove item from history list");
  EXPECT_FALSE(items[TScMRUComboBox::mcRemove].enabled);
  EXPECT_TRUE(items[TScMRUComboBox::mcPaste].enabled);
  // Alpha was never added to the list; having text is enough to enable Remove.
  box.ForceText("Alpha");
  box.SetSel(0, 2);
  items = box.MenuItems(true, false);
  EXPECT_TRUE(items[TScMRUComboBox::mcCut].enabled);
  EXPECT_TRUE(items[TScMRUComboBox::mcRemove].enabled);
  EXPECT_FALSE(items[TScMRUComboBox::mcPaste].enabled);
  EXPECT_EQ(items[TScMRUComboBox::mcSep1].caption, "-");
}

}  // namespace
}  // namespace vandrel
