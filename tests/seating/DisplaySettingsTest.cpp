/*
 * Checks the display settings in two ways: as the typed records the program reads and stores, and
 * as text that a separate Python process parses from the registry file on disk. The fixture opens
 * a fresh registry file in a temporary folder for each test and closes it afterwards. Records go
 * in through the Store functions and come back through the Read functions, while Peer reads the
 * same file with the registry still open. The last test needs no registry, as it passes hand-made
 * vote table values straight to UsableVoteTable.
 */
#include "seating/DisplaySettings.h"

#include <gtest/gtest.h>

#include "engine/Regstri.h"
#include "tests/support/TestSupport.h"

namespace vandrel {
namespace {

namespace fs = std::filesystem;

class DisplaySettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = test::MakeTempFolder("display-settings");
    file_ = folder_ / "Vandrel" / "QVControl.reg";
    std::string error;
    // A failed open ends SetUp and skips the test body; TearDown still runs.
    ASSERT_TRUE(OpenSettingsRegistry(file_, error)) << error;
  }
  void TearDown() override { CloseSettingsRegistry(); }

  // The display's values as another program reads the file: their count and
  // the stored text of the named ones.
  std::string Peer(const std::string& names) {
    const fs::path py = folder_ / "read.py";
    // The script drops the file's first line, since the parser accepts nothing before a section
    // header. It splits at "=" alone and keeps the case of the names. The count comes first, then
    // one line for each name asked for.
    test::WriteFileText(py,
                        "import configparser,sys\n"
                        "text=open(sys.argv[1],encoding='utf-8').read()\n"
                        "c=configparser.RawConfigParser(delimiters=('=',))\n"
                        "c.optionxform=str\n"
                        "c.read_string(text.split('\\n',1)[1])\n"
                        "s=c['HKEY_CURRENT_USER\\\\Software\\\\Vandrel\\\\QVControl']\n"
                        "n=[k for k in s if k.startswith('\"Display') or k.startswith('\"FooterShow')]\n"
                        "print(len(n))\n"
                        "for k in sys.argv[2].split(','): print(s['\"'+k+'\"'])\n");
    // A name missing from the file raises an error in the script, so the exit code fails the test.
    const auto result = test::RunCommand("python3 " + py.string() + " " + file_.string() + " " + names);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return result.output;
  }

  fs::path folder_, file_;
};

TEST_F(DisplaySettingsTest, TheFirstReadingWritesEveryDefaultThatAnotherProgramReadsBack) {
  // Reading an empty registry must give the default records and write them too, so these five
  // calls have to come before Peer.
  EXPECT_EQ(ReadConferenceProperty(), conferenceproperty{});
  EXPECT_EQ(ReadVoteHeaderProperty(), voteheaderproperty{});
  EXPECT_EQ(ReadVoteTimeProperty(), votetimeproperty{});
  EXPECT_EQ(ReadWelcomeProperty(), welcomeproperty{});
  EXPECT_EQ(ReadVoteSummaryProperty(), votesummaryproperty{});
  // 96 counts the values whose names begin with Display or FooterShow. Negative numbers appear in
  // two's complement: ffffffeb is -21.
  EXPECT_EQ(Peer("DisplaySLPHeaderBackgroundColor,DisplaySLPHeaderFontName,DisplaySLPHeaderMatterFontSize,"
                 "DisplaySLPFooterBackgroundHeight,FooterShowSpeakerCountersWithName,"
                 "DisplayVHPSeatNumberCellAreaPercentage,DisplayVHPTableBackgroundColor,DisplayVHPYesColor,"
                 "DisplayWPWelcomeImage,DisplayVSPFontIsBold,DisplayVTPBackgroundColor"),
            "96\n"
            "dword:ff00000f\n"
            "\"Arial\"\n"
            "dword:ffffffeb\n"
            "dword:00000020\n"
            "dword:00000001\n"
            "dword:0000000f\n"
            "dword:ff000005\n"
            "dword:0000ff00\n"
            "\"\"\n"
            "dword:00000001\n"
            "dword:ff00000f\n");
  // The float shares are doubles of 8 bytes.
  const std::string shares = Peer("DisplaySLPFooterOneChannel_AreaHeightPercentage");
  // The bytes run from lowest to highest: 00,00,00,00,00,00,e0,3f is the double 0.5.
  EXPECT_NE(shares.find("hex:00,00,00,00,00,00,e0,3f"), std::string::npos) << shares;
}

TEST_F(DisplaySettingsTest, StoredRecordsReadBackWholeAndStoredValuesWin) {
  conferenceproperty c;
  c.HeaderFontName = "Liberation Serif";
  c.HeaderFontIsBold = false;
  c.FooterBackgroundHeight = 77;
  c.FooterSpeakerGroupTime_AreaSharingPercentage = 0.25f;
  c.FooterShowSpeakerCountersWithOrganisation = false;
  StoreConferenceProperty(c);
  voteheaderproperty h;
  h.NoColor = 0x123456;
  h.Table.NumberOfColumns = 3;
  h.Table.ShowSeatsMode = 2;
  StoreVoteHeaderProperty(h);
  welcomeproperty w;
  w.WelcomeImage = "/srv/hall/welcome.bmp";
  StoreWelcomeProperty(w);
  votesummaryproperty s;
  s.FontColor = 0xFF00000F;
  StoreVoteSummaryProperty(s);
  votetimeproperty t;
  t.FontIsBold = false;
  StoreVoteTimeProperty(t);
  EXPECT_EQ(ReadConferenceProperty(), c);
  EXPECT_EQ(ReadVoteHeaderProperty(), h);
  EXPECT_EQ(ReadWelcomeProperty(), w);
  EXPECT_EQ(ReadVoteSummaryProperty(), s);
  EXPECT_EQ(ReadVoteTimeProperty(), t);
  // The height read on its own must agree with the 77 stored through the whole record.
  EXPECT_EQ(StoredFooterHeight(), 77);
  // Both plain pages keep their own prefixes.
  EXPECT_EQ(Peer("DisplayVTPFontIsBold,DisplayVSPFontIsBold"), "96\ndword:00000000\ndword:00000001\n");
}

TEST(UsableVoteTableTest, HandEditedValuesBecomeTheNearestUsableOnes) {
  votetableproperty bad;
  bad.NumberOfRows = 0;
  bad.NumberOfColumns = -3;
  bad.CellPaddingWidth = -2;
  bad.VoteResultOffOutlineWidth = -1;
  // The organisation share gives way to the other two: 150 is cut to 100 and -5 raised to 0, which
  // leaves nothing for the 40 asked for.
  bad.SeatNumberCellAreaPercentage = 150;
  bad.OrganisationCellAreaPercentage = 40;
  bad.VoteResultCellAreaPercentage = -5;
  bad.NameInformationMode = 9;
  bad.NameOrganisationMode = -1;
  bad.VoteResultIndicatorStyle = 4;
  bad.ShowSeatsMode = 3;
  const votetableproperty t = UsableVoteTable(bad);
  EXPECT_EQ(t.NumberOfRows, 1);
  EXPECT_EQ(t.NumberOfColumns, 1);
  EXPECT_EQ(t.CellPaddingWidth, 0);
  EXPECT_EQ(t.VoteResultOffOutlineWidth, 0);
  EXPECT_EQ(t.SeatNumberCellAreaPercentage, 100);
  EXPECT_EQ(t.OrganisationCellAreaPercentage, 0);
  EXPECT_EQ(t.VoteResultCellAreaPercentage, 0);
  EXPECT_EQ(t.NameInformationMode, 2);
  EXPECT_EQ(t.NameOrganisationMode, 0);
  EXPECT_EQ(t.VoteResultIndicatorStyle, 3);
  EXPECT_EQ(t.ShowSeatsMode, 2);

  votetableproperty huge;
  huge.NumberOfRows = 2000000000;
  huge.NumberOfColumns = 2000000000;
  // Here 60 + 30 leaves 10 of 100, so the organisation's 30 becomes 10.
  huge.SeatNumberCellAreaPercentage = 60;
  huge.VoteResultCellAreaPercentage = 30;
  huge.OrganisationCellAreaPercentage = 30;
  const votetableproperty h = UsableVoteTable(huge);
  EXPECT_LE(h.NumberOfRows, 1000);
  EXPECT_LE(h.NumberOfColumns, 100);
  EXPECT_EQ(h.OrganisationCellAreaPercentage, 10);  // the name part keeps no less than nothing

  // Values within their ranges pass as they are.
  EXPECT_EQ(UsableVoteTable(votetableproperty{}), votetableproperty{});
}

}  // namespace
}  // namespace vandrel
