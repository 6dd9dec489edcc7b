// A vote killed after Done but before its result files: the program, on the
// simulated central unit in a home of its own, is killed with SIGKILL at the
// moment the finished vote's files would be written; the next start writes
// the full result file from the last run's seat table, says once where it
// is, and starts with the seat table emptied as always.

#include "console/FinishedVoteRecovery.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/VoteResultTexts.h"
#include "tests/console/ProgramRunRig.h"

namespace vandrel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kSeats = 4;

// The text of each seat's row in a full result by seat: from its name to the next seat's name.
std::string RowOf(const std::string& text, int seat) {
  const std::string name = "Delegate " + std::to_string(seat);
  const std::size_t begin = text.find(name);
  if (begin == std::string::npos) return {};
  const std::size_t end = text.find("Delegate " + std::to_string(seat + 1), begin);
  return text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

std::vector<fs::path> FilesIn(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
  return files;
}

TEST(FinishedVoteRecovery, AVoteKilledBeforeItsFilesIsWrittenAtTheNextStartAndToldOnce) {
  test::ProgramRun run;
  ASSERT_TRUE(run.Prepare(kSeats)) << run.Error();
  {
    SettingsStore store(run.SettingsFile());
    ASSERT_TRUE(store.OpenKey(kSettingsKey, false));
    for (const char* name : {"AutoShortResultExport", "AutoLongByNameResultExport", "AutoLongBySeatResultExport"})
      store.WriteInteger(name, 1);
  }
  ASSERT_TRUE(run.Launch({"VANDREL_KILL_POINT=vote.result-unkept"})) << run.Error();
  ASSERT_TRUE(run.StartConference()) << run.Error();
  ASSERT_TRUE(run.StartVote()) << run.Error();
  ASSERT_TRUE(run.CastAndFinish({"vote 1001 3", "vote 1002 1", "vote 1003 2", "vote 1004 3"})) << run.Error();
  ASSERT_EQ(run.Program().Reap(60s), 128 + SIGKILL) << "the program was not killed before the result files";

  // Counted and stored, but no file written.
  std::map<std::uint32_t, int> stored;
  ASSERT_TRUE(run.StoredVotes(stored)) << run.Error();
  ASSERT_EQ(stored, (std::map<std::uint32_t, int>{{1001, 3}, {1002, 1}, {1003, 2}, {1004, 3}}));
  EXPECT_TRUE(FilesIn(run.Results()).empty());
  EXPECT_TRUE(fs::exists(run.DataRoot() / kFinishedVoteMarkerFile));
  const std::size_t boxesBefore = run.Boxes().size();

  ASSERT_TRUE(run.Launch()) << run.Error();
  // The conference was never stopped either: its attendance lists are
  // recovered beside the vote, and told in a box of their own.
  const fs::path recovered = run.Results() / "Vandrel Control - LS_1 recovered.rtf";
  std::vector<fs::path> files = FilesIn(run.Results());
  std::sort(files.begin(), files.end());
  ASSERT_EQ(files, (std::vector<fs::path>{run.Results() / "Vandrel Control - Attendance recovered.rtf",
                                          run.Results() / "Vandrel Control - Fee recovered.rtf", recovered}));
  std::vector<std::string> boxes = run.Boxes();
  ASSERT_EQ(boxes.size(), boxesBefore + 2);
  EXPECT_EQ(std::count_if(boxes.begin() + static_cast<std::ptrdiff_t>(boxesBefore), boxes.end(),
                          [&](const std::string& box) {
                            return box.find("Its full result is in the file\\n" + recovered.string()) !=
                                   std::string::npos;
                          }),
            1);
  // Every seat with its vote, in seat order.
  const std::string text = test::ReadFileText(recovered);
  for (int seat = 1; seat <= kSeats; ++seat) {
    const std::string word = GetVoteResultText(stored[1000 + seat], false).toStdString();
    EXPECT_NE(RowOf(text, seat).find(word), std::string::npos) << "seat " << seat << " without '" << word << "'";
  }
  struct stat info {};
  ASSERT_EQ(::stat(recovered.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0007, 0u) << "a file of delegates' votes readable by all";
  // The start emptied the seat table as always, and the marker is gone.
  ASSERT_TRUE(run.StoredVotes(stored)) << run.Error();
  for (const auto& [unit, vote] : stored) EXPECT_EQ(vote, 0) << unit;
  EXPECT_FALSE(fs::exists(run.DataRoot() / kFinishedVoteMarkerFile));

  // Told once: the next start finds nothing to recover.
  ASSERT_TRUE(run.Close()) << run.Error();
  const std::size_t afterClose = run.Boxes().size();
  ASSERT_TRUE(run.Launch()) << run.Error();
  EXPECT_EQ(run.Boxes().size(), afterClose);
  EXPECT_EQ(FilesIn(run.Results()).size(), 3u);
  ASSERT_TRUE(run.Close()) << run.Error();
}

}  // namespace
}  // namespace vandrel
