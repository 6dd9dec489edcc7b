// The automatic vote-result files: their names, a free path that never
// replaces an earlier file, and the folder they go to.

#include "console/VoteResultFiles.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <QDir>
#include <QFile>

#include <filesystem>
#include <map>
#include <string>

#include "programreports/ProgramReport.h"
#include "tests/support/TestSupport.h"

namespace vandrel {
namespace {

TEST(VoteResultFiles, NamesCarryTheMatterTheKindAndTheSerialNumber) {
  struct Case {
    QString matter;
    VoteResultFileKind kind;
    int serial;
    QString expected;
  };
  const Case cases[] = {
      {"Budget 2027", VoteResultFileKind::Short, 1, "Budget 2027 - Short_1.rtf"},
      {"Budget 2027", VoteResultFileKind::FullByName, 1, "Budget 2027 - LN_1.rtf"},
      {"Budget 2027", VoteResultFileKind::FullBySeat, 12, "Budget 2027 - LS_12.rtf"},
      // Characters a file name cannot hold become '_', the length stays.
      {"Item 3: roads/bridges", VoteResultFileKind::Short, 2, "Item 3_ roads_bridges - Short_2.rtf"},
      {"a\\b*c?d<e>f|g", VoteResultFileKind::FullByName, 3, "a_b_c_d_e_f_g - LN_3.rtf"},
      // No matter: the program's name.
      {"", VoteResultFileKind::Short, 1, "Vandrel Control - Short_1.rtf"},
      {"", VoteResultFileKind::FullByName, 1, "Vandrel Control - LN_1.rtf"},
      {"", VoteResultFileKind::FullBySeat, 1, "Vandrel Control - LS_1.rtf"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(VoteResultFileName(c.matter, c.kind, c.serial).Whole(), c.expected) << c.matter.toStdString();
  // The matter is the text that gives way; the rest is the fixed ending.
  EXPECT_EQ(VoteResultFileName("Budget", VoteResultFileKind::FullBySeat, 4).ending, " - LS_4.rtf");
  EXPECT_EQ(RecoveredVoteResultFileName("Budget", VoteResultFileKind::FullBySeat, 4).ending, " - LS_4 recovered.rtf");
  EXPECT_EQ(RecoveredVoteResultFileName("Budget", VoteResultFileKind::Short, 4).ending, " - Short_4 recovered.rtf");
  EXPECT_EQ(RecoveredVoteResultFileName("Budget", VoteResultFileKind::FullByName, 4).ending, " - LN_4 recovered.rtf");
}

TEST(VoteResultFiles, AnExistingFileIsNeverReplacedTheNumberGoesBeforeTheExtension) {
  const QString folder = QString::fromStdString(test::MakeTempFolder("votefiles").string());
  const ResultFileName name{QStringLiteral("Budget"), QStringLiteral(" - Short_1.rtf")};
  // One separator between folder and name, whether the folder ends in one or not.
  EXPECT_EQ(FreeVoteResultPath(folder, name), folder + "/" + name.Whole());
  EXPECT_EQ(FreeVoteResultPath(folder + "/", name), folder + "/" + name.Whole());
  auto touch = [](const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
  };
  touch(folder + "/" + name.Whole());
  EXPECT_EQ(FreeVoteResultPath(folder, name), folder + "/Budget - Short_1 (2).rtf");
  touch(folder + "/Budget - Short_1 (2).rtf");
  EXPECT_EQ(FreeVoteResultPath(folder, name), folder + "/Budget - Short_1 (3).rtf");
  // A gap is filled before a higher number.
  touch(folder + "/Budget - Short_1 (4).rtf");
  EXPECT_EQ(FreeVoteResultPath(folder, name), folder + "/Budget - Short_1 (3).rtf");
}

// A symbolic link has its name, whether it points nowhere or at a file
// elsewhere: the result file takes the next free name, and what the link
// points at is neither made nor touched.
TEST(VoteResultFiles, ALinksNameIsTakenWhereverTheLinkPoints) {
  const std::filesystem::path folder = test::MakeTempFolder("votelinks");
  const std::filesystem::path elsewhere = test::MakeTempFolder("elsewhere");
  test::WriteFileText(elsewhere / "notes.txt", "somebody's notes");
  const std::pair<ResultFileName, std::filesystem::path> links[] = {
      {{"Budget", " - Short_1.rtf"}, elsewhere / "nowhere.rtf"}, {{"Budget", " - LN_1.rtf"}, elsewhere / "notes.txt"}};
  for (const auto& [name, target] : links) {
    SCOPED_TRACE(name.Whole().toStdString());
    ASSERT_EQ(::symlink(target.c_str(), (folder / name.Whole().toStdString()).c_str()), 0);
    const QString path = FreeVoteResultPath(QString::fromStdString(folder.string()), name);
    EXPECT_EQ(path.toStdString(), (folder / name.Whole().toStdString()).replace_extension().string() + " (2).rtf");
    reports::TProgramReport report(0);
    QString written;
    ASSERT_TRUE(ExportVoteResultFile(report, QString::fromStdString(folder.string()), name, written));
    EXPECT_EQ(written, path);
  }
  EXPECT_FALSE(std::filesystem::exists(elsewhere / "nowhere.rtf"));
  EXPECT_EQ(test::FileTree(elsewhere), (std::map<std::string, std::string>{{"notes.txt", "somebody's notes"}}));
}

// A report whose run puts a dangling link at the name its file is to get: a
// name taken while the file is being written.
class NameTakenDuringTheRun : public reports::TProgramReport {
 public:
  NameTakenDuringTheRun(std::filesystem::path name, std::filesystem::path target)
      : TProgramReport(0), name_(std::move(name)), target_(std::move(target)) {}

 protected:
  void FillTexts() override { std::filesystem::create_symlink(target_, name_); }

 private:
  std::filesystem::path name_, target_;
};

// A result file takes its name by a rename that replaces nothing: what
// appeared at the name meanwhile stays, and the file gets the next free name.
TEST(VoteResultFiles, ANameTakenWhileTheFileIsWrittenGivesWayToTheNext) {
  const std::filesystem::path folder = test::MakeTempFolder("voterace");
  const std::filesystem::path elsewhere = test::MakeTempFolder("elsewhere");
  const ResultFileName name{QStringLiteral("Budget"), QStringLiteral(" - LS_1.rtf")};
  NameTakenDuringTheRun report(folder / name.Whole().toStdString(), elsewhere / "planted.rtf");
  QString path;
  ASSERT_TRUE(ExportVoteResultFile(report, QString::fromStdString(folder.string()), name, path));
  EXPECT_EQ(path.toStdString(), (folder / "Budget - LS_1 (2).rtf").string());
  EXPECT_TRUE(std::filesystem::is_symlink(folder / name.Whole().toStdString()));
  EXPECT_FALSE(std::filesystem::exists(elsewhere / "planted.rtf")) << "the file was written through the link";
  EXPECT_EQ(test::ReadFileText(path.toStdString()).rfind("{\\rtf", 0), 0u);
}

// A matter too long for the folder's names gives way, cut where a character
// ends; the ending and a taken name's number stay whole, and the file is
// written under the name given.
TEST(VoteResultFiles, ANameLongerThanTheFolderTakesIsCutInItsMatterOnly) {
  const struct {
    const char* what;
    QString matter;
    bool cut;
  } cases[] = {
      {"118 Cyrillic letters", QString(118, QChar(0x0416)), false},
      {"128 Cyrillic letters", QString(128, QChar(0x0416)), true},
      {"128 ASCII letters", QString(128, u'M'), false},
      {"a three-byte character at the cut", QString(20, u'a') + QString(80, QChar(0x20AC)), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::filesystem::path folder = test::MakeTempFolder("longnames");
    const QString where = QString::fromStdString(folder.string());
    const std::size_t limit = static_cast<std::size_t>(::pathconf(folder.c_str(), _PC_NAME_MAX));
    ASSERT_GE(limit, 64u);
    for (const ResultFileName& name : {VoteResultFileName(c.matter, VoteResultFileKind::Short, 1),
                                       RecoveredVoteResultFileName(c.matter, VoteResultFileKind::FullBySeat, 1)}) {
      QString path = FreeVoteResultPath(where, name);
      QString file = path.mid(where.size() + 1);
      EXPECT_LE(static_cast<std::size_t>(file.toUtf8().size()), limit) << file.toStdString();
      EXPECT_TRUE(file.endsWith(name.ending)) << file.toStdString();
      const QString text = file.chopped(name.ending.size());
      EXPECT_TRUE(name.text.startsWith(text)) << "cut inside a character: " << file.toStdString();
      if (!c.cut && name.ending == " - Short_1.rtf") {
        EXPECT_EQ(text, name.text);
      }
      if (c.cut) {
        EXPECT_GT(file.toUtf8().size() + 3, static_cast<qsizetype>(limit)) << "cut more than needed";
      }
      reports::TProgramReport report(0);
      ASSERT_TRUE(ExportVoteResultFile(report, where, name, path));
      EXPECT_TRUE(QFile::exists(path));
      // Taken: the next name keeps its number and its ending whole.
      const QString next = FreeVoteResultPath(where, name).mid(where.size() + 1);
      const QString numbered = name.ending.chopped(4) + " (2).rtf";
      EXPECT_TRUE(next.endsWith(numbered)) << next.toStdString();
      EXPECT_LE(static_cast<std::size_t>(next.toUtf8().size()), limit);
    }
  }
}

TEST(VoteResultFiles, AMissingFolderGivesWayToThePersonalFolder) {
  const QString folder = QString::fromStdString(test::MakeTempFolder("votefolder").string());
  const QString personal = QString::fromStdString(test::MakeTempFolder("personal").string());
  ReportFolderChoice kept = CheckReportExportFolder(folder, personal);
  EXPECT_EQ(kept.folder, folder);
  EXPECT_FALSE(kept.changed);
  ReportFolderChoice moved = CheckReportExportFolder(folder + "/gone", personal);
  EXPECT_EQ(moved.folder, personal);
  EXPECT_TRUE(moved.changed);
  EXPECT_TRUE(CheckReportExportFolder(QString(), personal).changed);
  // A file is no folder.
  QFile file(folder + "/plain");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  EXPECT_TRUE(CheckReportExportFolder(folder + "/plain", personal).changed);
  // The stored default of a drive's root is the home folder, silently.
  const ReportFolderChoice drive = CheckReportExportFolder(QStringLiteral("C:\\"), personal);
  EXPECT_FALSE(drive.changed);
  EXPECT_EQ(drive.folder, QDir::homePath());
}

TEST(CleanFileName, ReplacesWhatAFileNameCannotHoldAndKeepsTheLength) {
  struct Case {
    std::string in, out;
  };
  for (const Case& c : {Case{"Budget: 2027/28?", "Budget_ 2027_28_"}, Case{"a\\b*c<d>e|f", "a_b_c_d_e_f"},
                        Case{"Plain name - Short_1", "Plain name - Short_1"}, Case{"", ""}}) {
    std::string text = c.in;
    CleanFileName(text);
    EXPECT_EQ(text, c.out);
  }
}

}  // namespace
}  // namespace vandrel
