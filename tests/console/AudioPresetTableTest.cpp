// The audio presets of AudioSettings.db: exact names (case counts), adds
// refused for a used or unusable name with every stored preset intact, the
// current row kept, rename, save, the last preset kept, and the values
// between a row and the parameter block. Rows are read back with sqlite3.

#include "console/AudioPresetTable.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "database/TableDefinitions.h"
#include "engine/CentralUnitParameters.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableEngine.h"
#include "platform/tables/TableSchema.h"
#include "tests/support/TestSupport.h"
#include "tests/support/tables/TableFixture.h"

namespace vandrel {
namespace {

namespace fs = std::filesystem;

AudioPresetTable::Values Filled(int base) {
  AudioPresetTable::Values v{};
  for (int i = 0; i < AudioPresetTable::kValueCount; ++i) v[static_cast<std::size_t>(i)] = base + i;
  return v;
}

class AudioPresetTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = test::MakeTempFolder("presets");
    CreateTableFile(folder_, *tables::FindTable("AudioSettings.db"));
    table_ = std::make_unique<Table>(session_);
    table_->SetDatabaseName(folder_);
    table_->SetTableName("AudioSettings.db");
    table_->SetIndexName("byAudioPresetName");
    table_->Open();
    presets_ = std::make_unique<AudioPresetTable>(*table_);
  }
  // Every row as sqlite3 prints it: name, then the nineteen values.
  std::string Rows() const {
    std::string columns = "AudioPresetName";
    for (int i = 0; i < AudioPresetTable::kValueCount; ++i)
      columns += std::string(",") + AudioPresetTable::FieldName(i);
    return test::Sqlite(folder_ / "AudioSettings.db",
                        "SELECT " + columns + " FROM AudioSettings ORDER BY AudioPresetName;");
  }

  fs::path folder_;
  TableSession session_{"AudioPresetTableTest"};
  std::unique_ptr<Table> table_;
  std::unique_ptr<AudioPresetTable> presets_;
};

TEST_F(AudioPresetTableTest, NamesThatDifferOnlyInCaseAreDifferentPresets) {
  ASSERT_EQ(presets_->Add("Hall", Filled(1)), AudioPresetTable::NameCheck::Ok);
  EXPECT_EQ(presets_->Add("hall", Filled(2)), AudioPresetTable::NameCheck::Ok);
  EXPECT_EQ(presets_->Add("HALL", Filled(3)), AudioPresetTable::NameCheck::Ok);
  EXPECT_EQ(presets_->Count(), 3);
  EXPECT_TRUE(presets_->Exists("hall"));
  EXPECT_FALSE(presets_->Exists("hAll"));
  ASSERT_TRUE(presets_->Select("hall"));
  EXPECT_EQ(presets_->CurrentName(), "hall");
  EXPECT_EQ(presets_->CurrentRowValues(), Filled(2));
  EXPECT_FALSE(presets_->Select("Hal"));
  EXPECT_EQ(presets_->CurrentName(), "hall");
}

TEST_F(AudioPresetTableTest, AUsedOrUnusableNameIsRefusedAndEveryStoredPresetStaysAsItWas) {
  ASSERT_EQ(presets_->Add("Default", Filled(1)), AudioPresetTable::NameCheck::Ok);
  ASSERT_EQ(presets_->Add("Hall", Filled(2)), AudioPresetTable::NameCheck::Ok);
  const std::string before = Rows();
  ASSERT_NE(before.find("Hall|2|3|4"), std::string::npos) << before;

  EXPECT_EQ(presets_->Add("Hall", Filled(50)), AudioPresetTable::NameCheck::Used);
  // A name longer than the field would be cut short (and could then meet a
  // stored name): refused whole, as is an empty one.
  EXPECT_EQ(presets_->Add(QString(1000, QChar('x')), Filled(60)), AudioPresetTable::NameCheck::Invalid);
  EXPECT_EQ(presets_->Add(QStringLiteral("Hall") + QString(40, QChar(' ')), Filled(60)),
            AudioPresetTable::NameCheck::Invalid);
  EXPECT_EQ(presets_->Add(QString(), Filled(70)), AudioPresetTable::NameCheck::Invalid);
  EXPECT_EQ(Rows(), before);

  // The longest name the field holds is taken whole.
  const QString longest(AudioPresetTable::kMaxNameLength, QChar('y'));
  EXPECT_EQ(presets_->Add(longest, Filled(80)), AudioPresetTable::NameCheck::Ok);
  EXPECT_TRUE(presets_->Exists(longest));
}

TEST_F(AudioPresetTableTest, AddAndRenameKeepTheCurrentPreset) {
  ASSERT_EQ(presets_->Add("Default", Filled(1)), AudioPresetTable::NameCheck::Ok);
  presets_->Select("Default");
  ASSERT_EQ(presets_->Add("Alpha", Filled(5)), AudioPresetTable::NameCheck::Ok);
  EXPECT_EQ(presets_->CurrentName(), "Default");
  EXPECT_EQ(presets_->Names(), (QStringList{"Alpha", "Default"}));

  EXPECT_EQ(presets_->RenameCurrent("Alpha"), AudioPresetTable::NameCheck::Used);
  EXPECT_EQ(presets_->RenameCurrent(QString(33, QChar('z'))), AudioPresetTable::NameCheck::Invalid);
  EXPECT_EQ(presets_->CurrentName(), "Default");
  ASSERT_EQ(presets_->RenameCurrent("Zulu"), AudioPresetTable::NameCheck::Ok);
  EXPECT_EQ(presets_->CurrentName(), "Zulu");
  EXPECT_EQ(presets_->CurrentRowValues(), Filled(1));
  EXPECT_EQ(presets_->Names(), (QStringList{"Alpha", "Zulu"}));
}

TEST_F(AudioPresetTableTest, SaveWritesTheChosenPresetAndTheLastPresetCannotBeDeleted) {
  ASSERT_EQ(presets_->Add("A", Filled(1)), AudioPresetTable::NameCheck::Ok);
  ASSERT_EQ(presets_->Add("B", Filled(2)), AudioPresetTable::NameCheck::Ok);
  presets_->Select("B");
  presets_->SaveCurrent(Filled(100));
  EXPECT_EQ(Rows(),
            "A|1|2|3|4|5|6|7|8|9|10|11|12|13|14|15|16|17|18|19\n"
            "B|100|101|102|103|104|105|106|107|108|109|110|111|112|113|114|115|116|117|118\n");

  EXPECT_TRUE(presets_->DeleteCurrent());
  EXPECT_EQ(presets_->Count(), 1);
  EXPECT_FALSE(presets_->DeleteCurrent());
  EXPECT_EQ(Rows(), "A|1|2|3|4|5|6|7|8|9|10|11|12|13|14|15|16|17|18|19\n");
}

TEST_F(AudioPresetTableTest, ValuesBetweenARowAndTheBlockFollowTheFirmware) {
  CentralUnitParameters p;
  p.CentralUnitVersion = 205;
  AudioPresetTable::Values v = Filled(1);
  v[4] = 0;     // line-in off
  v[6] = 7;     // tele-in on (non-zero)
  v[18] = 300;  // out of a byte: held at its end
  AudioPresetTable::PutValues(v, p);
  EXPECT_FALSE(p.lineIn.enabled);
  EXPECT_TRUE(p.teleIn.enabled);
  EXPECT_EQ(p.roomType, 14);
  EXPECT_EQ(p.compression2, 0);  // below 2.06 the compression is left alone
  EXPECT_EQ(p.looseTalk.value, 255);
  EXPECT_EQ(p.headphone.top, 18);

  p.CentralUnitVersion = 206;
  p.roomType = 1;
  AudioPresetTable::PutValues(Filled(20), p);
  EXPECT_EQ(p.compression2, 31);
  EXPECT_EQ(p.compression3, 32);
  EXPECT_EQ(p.roomType, 1);  // from 2.06 the room type is left alone

  // The current values come back as they went in; the read-back ones have
  // every input and output on.
  AudioPresetTable::Values current = AudioPresetTable::CurrentValues(p);
  EXPECT_EQ(current[0], 20);
  EXPECT_EQ(current[4], 1);
  p.lineIn.read = 9;
  p.lineIn.enabled = false;
  const AudioPresetTable::Values read = AudioPresetTable::ReadBackValues(p);
  EXPECT_EQ(read[3], 9);
  for (int i : {4, 6, 8, 10}) EXPECT_EQ(read[static_cast<std::size_t>(i)], 1) << i;
}

}  // namespace
}  // namespace vandrel
