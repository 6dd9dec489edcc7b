// The start's recovery of a finished vote, the last run's or one an earlier
// start kept, when its marker or its seat table cannot be read. Only content
// that cannot be read (a marker missing or not a marker, a seat table missing,
// not a database or damaged) is set apart, named once; a read the medium
// refuses may pass: the vote stays kept, is named with the reason, and the
// next start, which can read it, writes its result.

#include "console/FinishedVoteRecovery.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "console/MainFormSettings.h"
#include "database/TableDefinitions.h"
#include "engine/Regstri.h"
#include "platform/os/AtomicFile.h"
#include "platform/os/SettingsStore.h"
#include "tests/support/tables/TableFixture.h"

namespace vandrel {
namespace {

namespace fs = std::filesystem;

// How the file the case names is spoiled.
enum class Spoil { ReadsRefused, Missing, NotADatabase, PagesOverwritten, NotAMarker };

void SpoilFile(const fs::path& file, Spoil spoil) {
  switch (spoil) {
    case Spoil::ReadsRefused: SetReadFaultHook([file](const fs::path& target) { return target == file; }); break;
    case Spoil::Missing: fs::remove(file); break;
    case Spoil::NotADatabase:
    case Spoil::NotAMarker: test::WriteFileText(file, "not a table file at all, nor a marker, but long enough"); break;
    case Spoil::PagesOverwritten: {
      // The first page (the layout) stays; the rows' pages go.
      std::fstream bytes(file, std::ios::in | std::ios::out | std::ios::binary);
      bytes.seekp(4096);
      bytes << std::string(static_cast<std::size_t>(fs::file_size(file)) - 4096, '\x5a');
      break;
    }
  }
}

// A data root whose run-time seat table holds forty seats (pages beyond its
// first), the result folder set, and the vote a marker tells.
struct VoteRoot {
  fs::path results = test::MakeTempFolder("results");
  fs::path personal = test::MakeTempFolder("personal");
  fs::path dataRoot = test::MakeTables(tables::WorkTables(), "root");
  MainFormSettings settings;
  FinishedVote vote;

  VoteRoot() {
    std::string error;
    EXPECT_TRUE(OpenSettingsRegistry(test::MakeTempFolder("settings") / "QVControl.reg", error)) << error;
    OpenedSettingsRegistry().WriteString("ReportExportDir", results.string());
    std::string seats;
    for (int seat = 1; seat <= 40; ++seat)
      seats +=
          "INSERT INTO SeatInformation (SeatNumber, DelegateUnitID, LastName, FirstName, IsPresent, DoesVote, "
          "VoteWeight, VoteResult, VoteResultManuallyEntered) VALUES (" +
          std::to_string(seat) + ", " + std::to_string(1000 + seat) + ", 'Seated " + std::to_string(seat) +
          "', '', 1, 1, 1, 3, 0);";
    test::Sqlite(dataRoot / "SeatInformation.DB", seats);
    vote.matter = QStringLiteral("Roads");
    vote.serial = 3;
    vote.tally.YesCount = 40;
  }
  ~VoteRoot() {
    SetReadFaultHook({});
    CloseSettingsRegistry();
  }
  VoteRoot(const VoteRoot&) = delete;
  VoteRoot& operator=(const VoteRoot&) = delete;
};

// A vote's files in folder (its marker and seat table) with their bytes.
std::map<std::string, std::string> VoteFiles(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const char* name : {kFinishedVoteMarkerFile, "SeatInformation.DB"})
    if (fs::exists(folder / name)) files[name] = test::ReadFileText(folder / name);
  return files;
}

TEST(FinishedVoteKept, OnlyAVoteThatCannotBeReadIsSetApartAndOneThatMayPassStaysKept) {
  struct Case {
    const char* name;
    bool live;         // the last run's vote beside the run-time tables; else one an earlier start kept
    const char* file;  // the file spoiled
    Spoil spoil;
    bool setApart;
  };
  const Case cases[] = {
      {"kept seat table, reads refused", false, "SeatInformation.DB", Spoil::ReadsRefused, false},
      {"kept marker, reads refused", false, kFinishedVoteMarkerFile, Spoil::ReadsRefused, false},
      {"live seat table, reads refused", true, "SeatInformation.DB", Spoil::ReadsRefused, false},
      {"live marker, reads refused", true, kFinishedVoteMarkerFile, Spoil::ReadsRefused, false},
      {"kept seat table missing", false, "SeatInformation.DB", Spoil::Missing, true},
      {"kept seat table not a database", false, "SeatInformation.DB", Spoil::NotADatabase, true},
      {"kept seat table damaged", false, "SeatInformation.DB", Spoil::PagesOverwritten, true},
      {"kept marker missing", false, kFinishedVoteMarkerFile, Spoil::Missing, true},
      {"kept marker not a marker", false, kFinishedVoteMarkerFile, Spoil::NotAMarker, true},
      {"live seat table damaged", true, "SeatInformation.DB", Spoil::PagesOverwritten, true},
      {"live marker not a marker", true, kFinishedVoteMarkerFile, Spoil::NotAMarker, true},
  };
  // Each case alone: a failed assertion ends its case, not the others.
  const auto check = [](const Case& c) {
    VoteRoot root;
    const fs::path kept = root.dataRoot / "FinishedVote.kept-1";
    const fs::path apart = root.dataRoot / "FinishedVote.kept-1.unreadable";
    if (!c.live) {
      fs::create_directories(kept);
      fs::copy_file(root.dataRoot / "SeatInformation.DB", kept / "SeatInformation.DB");
    }
    const fs::path folder = c.live ? root.dataRoot : kept;
    ASSERT_FALSE(MarkFinishedVote(folder, root.vote));
    SpoilFile(folder / c.file, c.spoil);
    const std::map<std::string, std::string> spoiled = VoteFiles(folder);

    const FinishedVoteRecovery recovery = RecoverFinishedVote(root.dataRoot, root.personal, root.settings);
    ASSERT_TRUE(recovery.found);
    ASSERT_EQ(recovery.votes.size(), 1u);
    EXPECT_TRUE(recovery.Failed());
    EXPECT_FALSE(recovery.keepSeatTable) << "set aside";
    const std::string message = recovery.Message().toStdString();
    // Named with the folder it was read from, and the one that holds it now.
    EXPECT_NE(message.find("\r\n" + folder.string() + "\r\n"), std::string::npos) << message;
    EXPECT_TRUE(test::FileTree(root.results).empty()) << "no file from a vote not read";
    EXPECT_FALSE(fs::exists(root.dataRoot / kFinishedVoteMarkerFile)) << "out of the next vote's way";
    if (c.setApart) {
      // Named once, with the folder it is kept as, whole.
      EXPECT_NE(message.find(apart.string()), std::string::npos) << message;
      EXPECT_FALSE(fs::exists(kept));
      EXPECT_EQ(VoteFiles(apart), spoiled);
    } else {
      // Named with the reason; marker and seat table kept whole for the next start.
      const bool marker = std::string(c.file) == kFinishedVoteMarkerFile;
      EXPECT_NE(message.find(marker ? "Input/output error" : "disk I/O error"), std::string::npos) << message;
      EXPECT_NE(message.find("the next start tries again"), std::string::npos) << message;
      EXPECT_NE(message.find("\r\n" + kept.string() + "\r\n"), std::string::npos) << message;
      EXPECT_EQ(VoteFiles(kept), spoiled);
      EXPECT_FALSE(fs::exists(apart));
    }

    // The next start, whose reads pass: a vote kept is written and goes; one
    // set apart is not tried again.
    SetReadFaultHook({});
    const FinishedVoteRecovery next = RecoverFinishedVote(root.dataRoot, root.personal, root.settings);
    EXPECT_EQ(next.found, !c.setApart) << next.Message().toStdString();
    EXPECT_FALSE(next.Failed()) << next.Message().toStdString();
    EXPECT_FALSE(fs::exists(kept));
    if (!c.setApart) {
      const std::map<std::string, std::string> written = test::FileTree(root.results);
      ASSERT_EQ(written.size(), 1u);
      EXPECT_NE(written.begin()->first.find("Roads"), std::string::npos) << written.begin()->first;
      EXPECT_NE(written.begin()->second.find("Seated 40"), std::string::npos) << "every seat's row";
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    check(c);
  }
}

}  // namespace
}  // namespace vandrel
