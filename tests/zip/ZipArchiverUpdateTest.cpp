/*
 * Updates existing zip archives through TZipArchiver and checks that old entries survive, whether
 * the update succeeds, is cancelled, fails or is refused. The tests build an archive in a temp
 * folder, mostly with Info-ZIP so that foreign bytes are covered, then change it and compare raw
 * bytes, parsed headers or both with what stood there before. Results are also read by other
 * programs, so an archive that only TZipArchiver understands would not pass. An archiver gets its
 * FileName before opening and its BaseDir before AddFiles, and CloseArchive comes before the file
 * is read back. The machine needs zip, unzip, 7zz and Python.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/os/Paths.h"
#include "tests/support/TestSupport.h"
#include "tests/zip/ZipTestSupport.h"
#include "zip/Crc32.h"
#include "zip/ZipArchiver.h"

namespace vandrel::zip {
namespace {
namespace fs = std::filesystem;
using namespace vandrel::zip::test;

// Python reads every entry back: name and content digest, then testzip.
const char* kCheckScript = R"(
import sys, zipfile, zlib
z = zipfile.ZipFile(sys.argv[1])
for i in z.infolist():
    print(i.filename, "%08x" % zlib.crc32(z.read(i)))
print("testzip", z.testzip())
)";

// UpdateCrc32 works on the running value, so the all-ones start and the final complement are
// applied here. The eight lowercase digits match the "%08x" in kCheckScript, because
// ExpectReadable compares the two as text. Empty content, as for a folder entry, gives 00000000.
std::string Crc(const std::string& bytes) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", ~UpdateCrc32(0xFFFFFFFF, bytes.data(), bytes.size()));
  return text;
}

// Looks only at the top level of the temp folder. rfind with position 0 can match only at the
// start of the name, so "FC1" counts and "xFC" does not.
bool TempCopiesLeft() {
  for (const auto& e : fs::directory_iterator(paths::TempFolder()))
    if (e.path().filename().string().rfind("FC", 0) == 0) return true;
  return false;
}

// Holds paths only, so copying it into a handler is cheap and opens nothing. The archive lies
// beside src, not in it, and so is never among the files to add.
struct Fixture {
  fs::path dir, src, archive;
};

// Three files archived by Info-ZIP (or by this system), and a source folder
// with the files to add.
Fixture MakeArchive(const std::string& hint, bool ours) {
  Fixture f;
  f.dir = MakeTempFolder(hint);
  f.src = f.dir / "src";
  // The tests build their expected contents again with these same arguments instead of reading the
  // files, so a size or number changed here must change in their lists too.
  test::WriteFileText(f.src / "one.txt", TextContent(4000, 1));
  test::WriteFileText(f.src / "two.bin", NoiseContent(30000, 2));
  test::WriteFileText(f.src / "three.txt", TextContent(2000, 3));
  f.archive = f.dir / "three.zip";
  if (ours) {
    TZipArchiver zip;
    zip.FileName = f.archive.string();
    zip.OpenArchive(fmCreate);
    zip.BaseDir = f.src.string();
    // One update spans the three AddFiles calls, and their order fixes the entry order that the
    // tests index by.
    zip.BeginUpdate();
    for (const char* name : {"one.txt", "two.bin", "three.txt"}) zip.AddFiles(name);
    zip.EndUpdate();
    zip.CloseArchive();
  } else {
    // zip runs inside src so that the stored names carry no folder, just as with BaseDir in the
    // other branch.
    EXPECT_EQ(RunCommand("cd " + Quote(f.src.string()) + " && zip -q ../three.zip one.txt two.bin three.txt").exitCode,
              0);
  }
  return f;
}

// The contents must be listed in directory order, since that is how infolist returns them. The
// whole output is compared as one string, so a missing, extra, renamed or reordered entry fails
// just like a wrong digest.
void ExpectReadable(const fs::path& archive, const std::vector<std::pair<std::string, std::string>>& contents) {
  std::string expected;
  for (const auto& [name, bytes] : contents) expected += name + " " + Crc(bytes) + "\n";
  expected += "testzip None\n";
  ScriptResult r = RunPython(kCheckScript, {archive.string()});
  EXPECT_EQ(r.output, expected);
  auto t = RunCommand("unzip -tqq " + Quote(archive.string()) + " 2>&1");
  EXPECT_EQ(t.exitCode, 0) << t.output;
}

TEST(UpdateArchiveTest, AppendingRewritesOnlyTheDirectory) {
  for (bool ours : {false, true}) {
    SCOPED_TRACE(ours ? "our archive" : "Info-ZIP archive");
    Fixture f = MakeArchive(ours ? "append-ours" : "append-infozip", ours);
    // The update changes this same file, so the old bytes have to be read first.
    const std::string before = test::ReadFileText(f.archive);
    const RawArchive old = ParseArchive(before);
    // The first directory record marks the end of the entry data, and therefore the place where an
    // appended entry should begin.
    const uint64_t oldDirectory = before.find(std::string("PK\x01\x02", 4));
    test::WriteFileText(f.src / "four.txt", TextContent(500, 4));
    TZipArchiver zip;
    zip.FileName = f.archive.string();
    zip.OpenArchiveAuto();
    EXPECT_EQ(zip.FileMode(), fmReadWriteDenyWrite);
    EXPECT_EQ(zip.Directory().Count(), 3);
    std::vector<std::string> progress;
    zip.OnFileProgress = [&](TZaBaseArchiver&, const std::string& name, double, TZaProcessOperation,
                             TZaProgressPhase phase, bool&) {
      // Only the start phase is recorded, giving one name for each file begun; an old entry
      // reported as being written again would show up as an extra name.
      if (phase == TZaProgressPhase::ppStart) progress.push_back(ExtractFileName(name));
    };
    zip.BaseDir = f.src.string();
    zip.AddFiles("four.txt");
    zip.CloseArchive();
    EXPECT_EQ(progress, std::vector<std::string>{"four.txt"});  // nothing else was written
    const std::string after = test::ReadFileText(f.archive);
    // Everything in front of the old directory is untouched; the new entry
    // starts where the directory was.
    EXPECT_EQ(after.substr(0, oldDirectory), before.substr(0, oldDirectory));
    RawArchive a = ParseArchive(after);
    // An assertion that stops the test, because entries[3] below would be out of range with fewer
    // entries.
    ASSERT_EQ(a.entries.size(), 4u);
    EXPECT_EQ(a.entries[3].localOffset, oldDirectory);
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(a.entries[i].extra, old.entries[i].extra);  // Info-ZIP's time and owner fields stay
      EXPECT_EQ(a.entries[i].madeBy, old.entries[i].madeBy);
    }
    ExpectReadable(f.archive, {{"one.txt", TextContent(4000, 1)},
                               {"two.bin", NoiseContent(30000, 2)},
                               {"three.txt", TextContent(2000, 3)},
                               {"four.txt", TextContent(500, 4)}});
  }
}

TEST(UpdateArchiveTest, ReplacingTheFirstEntryCopiesTheOthersBehindIt) {
  Fixture f = MakeArchive("replace", false);
  const std::string before = test::ReadFileText(f.archive);
  const RawArchive old = ParseArchive(before);
  // Growing from 4000 to 9000 characters also changes the content, so both the entry's length and
  // its CRC differ from the archived ones.
  test::WriteFileText(f.src / "one.txt", TextContent(9000, 7));
  TZipArchiver zip;
  zip.FileName = f.archive.string();
  zip.OpenArchive(fmReadWriteDenyWrite);
  zip.BaseDir = f.src.string();
  zip.AddFiles("one.txt");
  zip.CloseArchive();
  RawArchive a = ParseArchive(test::ReadFileText(f.archive));
  ASSERT_EQ(a.entries.size(), 3u);
  EXPECT_EQ(a.entries[0].localOffset, 0u);
  EXPECT_NE(a.entries[0].crc, old.entries[0].crc);
  // The other two are the same bytes, moved behind the new data.
  const std::string after = test::ReadFileText(f.archive);
  for (size_t i = 1; i < 3; ++i) {
    // A local entry is 30 fixed header bytes, the name, the local extra field and the data; for
    // two.bin that is 30 + 7 + extra + compressed. The local extra field is used because its
    // length can differ from the one in the directory. No data descriptor is counted, as zip
    // writes none here to an ordinary file.
    const uint64_t length =
        30 + old.entries[i].name.size() + old.entries[i].localExtra.size() + old.entries[i].compressed;
    EXPECT_EQ(after.substr(a.entries[i].localOffset, length), before.substr(old.entries[i].localOffset, length));
  }
  ExpectReadable(
      f.archive,
      {{"one.txt", TextContent(9000, 7)}, {"two.bin", NoiseContent(30000, 2)}, {"three.txt", TextContent(2000, 3)}});
}

// A cancel or failure part-way leaves the archive byte for byte as it was,
// whatever the update was doing.
TEST(UpdateArchiveTest, CancelOrFailureDuringTheSecondFileLeavesTheArchiveAsItWas) {
  struct Case {
    std::string what;
    std::vector<std::string> masks;  // added in one update
    // Called once the archive is open and BaseDir is set, but before BeginUpdate, so the handlers
    // are in place for the whole update.
    std::function<void(TZipArchiver&, const Fixture&)> arm;
    int raised;
  };
  // The name is captured by value, since both lambdas outlive this call.
  auto cancelAt = [](const std::string& second) {
    return [second](TZipArchiver& zip, const Fixture&) {
      zip.OnFileProgress = [second](TZaBaseArchiver&, const std::string& name, double, TZaProcessOperation,
                                    TZaProgressPhase phase, bool& cancel) {
        // Set on every call, so the flag is true only while data of the second file is being
        // processed, not at its start.
        cancel = phase == TZaProgressPhase::ppProcess && ExtractFileName(name) == second;
      };
    };
  };
  const std::vector<Case> cases = {
      {"cancel while appending two files", {"five.txt", "six.bin"}, cancelAt("six.bin"), 0},
      {"cancel while replacing the first and the third", {"one.txt", "three.txt"}, cancelAt("three.txt"), 0},
      {"second file gone before it is written, aborted",
       {"five.txt", "six.bin"},
       [](TZipArchiver& zip, const Fixture& f) {
         // The file goes away when overall progress starts. Deleting it directly in arm would be
         // too early, as AddFiles runs later and would find no such file on disk.
         zip.OnOverallProgress = [f](TZaBaseArchiver&, double, TZaProcessOperation, TZaProgressPhase phase, bool&) {
           if (phase == TZaProgressPhase::ppStart) fs::remove(f.src / "six.bin");
         };
         // Choosing abort turns the missing file into an exception, so this case expects an error
         // number where the cancelled ones expect 0.
         zip.OnProcessFileFailure = [](TZaBaseArchiver&, const std::string&, TZaProcessOperation, int, int,
                                       const std::string&, TZaAction& action) { action = TZaAction::fxaAbort; };
       },
       33},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f = MakeArchive("cancel", false);
    test::WriteFileText(f.src / "five.txt", TextContent(3000, 5));
    test::WriteFileText(f.src / "six.bin", NoiseContent(3 << 20, 6));  // long enough to be cancelled in the middle
    // MakeArchive has already archived the old one.txt and three.txt, so overwriting them here
    // makes them real replacements. three.txt becomes 2 MiB of noise to give the cancel a middle
    // to hit.
    test::WriteFileText(f.src / "one.txt", TextContent(5000, 8));
    test::WriteFileText(f.src / "three.txt", NoiseContent(2 << 20, 9));
    const std::string before = test::ReadFileText(f.archive);
    TZipArchiver zip;
    zip.FileName = f.archive.string();
    zip.OpenArchive(fmReadWriteDenyWrite);
    zip.BaseDir = f.src.string();
    c.arm(zip, f);
    int raised = 0;
    try {
      zip.BeginUpdate();
      for (const auto& m : c.masks) zip.AddFiles(m);
      zip.EndUpdate();
    } catch (const EZaException& e) {
      raised = e.NativeError();
    }
    EXPECT_EQ(raised, c.raised);
    // Checked before closing: the directory in memory must be rolled back too. Had the two
    // appended files stayed, it would hold five.
    EXPECT_EQ(zip.Directory().Count(), 3);
    zip.CloseArchive();
    // Comparing inside EXPECT_TRUE keeps a failure from printing both binary archives.
    EXPECT_TRUE(test::ReadFileText(f.archive) == before);
    EXPECT_FALSE(TempCopiesLeft());
  }
}

TEST(UpdateArchiveTest, ArchiveBehindAStubKeepsEveryEntryReadableAfterAnUpdate) {
  // Offsets written without the 1000-byte stub in front, a folder entry
  // among them: after the update every local header is where the new
  // directory says.
  fs::path dir = MakeTempFolder("stubupdate");
  test::WriteFileText(dir / "data" / "a.txt", TextContent(2000));
  fs::create_directories(dir / "data" / "folder");
  ASSERT_EQ(RunCommand("cd " + Quote(dir.string()) + " && zip -q -r plain.zip data").exitCode, 0);
  // The offsets in plain.zip count from its own start, so the header recorded at 0 now sits at
  // byte 1000.
  test::WriteFileText(dir / "stubbed.zip", std::string(1000, 'S') + test::ReadFileText(dir / "plain.zip"));
  test::WriteFileText(dir / "more" / "b.txt", TextContent(700, 2));
  TZipArchiver zip;
  zip.FileName = (dir / "stubbed.zip").string();
  zip.OpenArchive(fmReadWriteDenyWrite);
  EXPECT_EQ(zip.DirectoryManager()->StubSize, 1000u);
  zip.BaseDir = (dir / "more").string();
  zip.AddFiles("b.txt");
  zip.CloseArchive();
  ExpectReadable(
      dir / "stubbed.zip",
      {{"data/", ""}, {"data/folder/", ""}, {"data/a.txt", TextContent(2000)}, {"b.txt", TextContent(700, 2)}});
}

// Other programs' archives may hold what this system never writes: entries
// followed by a data descriptor, a directory in another order than the
// entries. Replacing an entry keeps every other entry whole.
TEST(UpdateArchiveTest, DescriptorsAndDirectoryOrderSurviveAReplacement) {
  fs::path dir = MakeTempFolder("foreign");
  test::WriteFileText(dir / "a.txt", TextContent(3000, 1));
  test::WriteFileText(dir / "b.txt", "written to a pipe");
  test::WriteFileText(dir / "c.txt", TextContent(1000, 3));
  // Written to a pipe, Info-ZIP puts every entry's sizes in a data descriptor.
  ASSERT_EQ(RunCommand("cd " + Quote(dir.string()) + " && zip -q - a.txt b.txt c.txt | cat > d.zip").exitCode, 0);
  std::string bytes = test::ReadFileText(dir / "d.zip");
  RawArchive raw = ParseArchive(bytes);
  ASSERT_EQ(raw.entries.size(), 3u);
  // Bit 3 says that the sizes follow the data. Without it the input would not hold the descriptors
  // this test is about.
  ASSERT_TRUE(raw.entries[1].flags & 0x0008);
  // A second copy with the first two directory records swapped.
  const size_t d0 = bytes.find(std::string("PK\x01\x02", 4));
  const size_t d1 = bytes.find(std::string("PK\x01\x02", 4), d0 + 4);
  const size_t d2 = bytes.find(std::string("PK\x01\x02", 4), d1 + 4);
  // Exchanging two neighbouring records leaves the directory's start and total length alone, so
  // the end record and all local offsets remain valid.
  std::string swapped = bytes.substr(0, d0) + bytes.substr(d1, d2 - d1) + bytes.substr(d0, d1 - d0) + bytes.substr(d2);
  test::WriteFileText(dir / "swapped.zip", swapped);
  test::WriteFileText(dir / "src" / "a.txt", TextContent(5000, 9));
  for (const char* name : {"d.zip", "swapped.zip"}) {
    SCOPED_TRACE(name);
    TZipArchiver zip;
    zip.FileName = (dir / name).string();
    zip.OpenArchive(fmReadWriteDenyWrite);
    zip.BaseDir = (dir / "src").string();
    zip.AddFiles("a.txt");
    zip.CloseArchive();
    const bool isSwapped = std::string(name) == "swapped.zip";
    std::vector<std::pair<std::string, std::string>> expected = {
        {"a.txt", TextContent(5000, 9)}, {"b.txt", "written to a pipe"}, {"c.txt", TextContent(1000, 3)}};
    // A replaced entry keeps its place in the directory, so swapped.zip must list b.txt, a.txt,
    // c.txt.
    if (isSwapped) std::swap(expected[0], expected[1]);
    ExpectReadable(dir / name, expected);
  }
}

TEST(UpdateArchiveTest, ReadOnlyArchiveRefusesAnUpdate) {
  Fixture f = MakeArchive("readonly", true);
  TZipArchiver zip;
  zip.FileName = f.archive.string();
  zip.OpenArchive(fmReadOnly);
  try {
    zip.BeginUpdate();
    // FAIL returns from the test rather than throwing, so the handler below sees only errors from
    // BeginUpdate.
    FAIL() << "no error";
  } catch (const EZaException& e) {
    EXPECT_EQ(e.NativeError(), 32);
  }
}

// A damaged archive (no directory) is read from its local headers; a header
// at the end whose name or extra field runs past the end of the file is no
// entry. An update then adds its file and leaves every real entry as it was:
// nothing renamed, no entry made from the bytes of the new one.
TEST(UpdateArchiveTest, AHeaderRunningPastTheEndIsNoEntryOfARebuiltArchive) {
  // Builds the 30 fixed bytes of a local header (4 + 6 + 8 + 8 + 2 + 2) and appends rest. The two
  // lengths are written low byte first and are deliberately not checked against rest.
  auto header = [](uint16_t nameLength, uint16_t extraLength, const std::string& rest) {
    std::string h("PK\x03\x04", 4);
    // The explicit length is needed, as the zero bytes would otherwise end the string after one
    // character.
    h += std::string("\x14\0\0\0\0\0", 6);  // version, flags, stored
    h += std::string(8, '\0');              // time, date, CRC
    h += std::string(8, '\0');              // sizes
    h += char(nameLength & 0xFF), h += char(nameLength >> 8);
    h += char(extraLength & 0xFF), h += char(extraLength >> 8);
    return h + rest;
  };
  // Each tail claims more than it holds: 50 name bytes with none present, 60 with 59, 40 extra
  // bytes with none after "abc", and 9 with only 5.
  const struct {
    std::string what, tail;
  } cases[] = {
      {"name past the end", header(50, 0, "")},
      {"name filling the rest of the file", header(60, 0, std::string(59, 'n'))},
      {"extra field past the end", header(3, 40, "abc")},
      {"Unicode path field cut short", header(3, 9, std::string("abc\x75\x70\x20\0\x01", 8))},
  };
  const Fixture f = MakeArchive("rebuilt", false);
  std::string entries = test::ReadFileText(f.archive);
  entries.resize(entries.find(std::string("PK\x01\x02", 4)));  // the directory lost
  test::WriteFileText(f.src / "four.txt", TextContent(500, 4));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Writes the whole file anew, so one fixture serves all cases and no case sees the update of
    // the one before.
    test::WriteFileText(f.archive, entries + c.tail);
    TZipArchiver zip;
    zip.FileName = f.archive.string();
    zip.OpenArchive(fmReadWriteDenyWrite);
    EXPECT_TRUE(zip.DirectoryManager()->Rebuilt);
    EXPECT_EQ(zip.Directory().Count(), 3);
    zip.BaseDir = f.src.string();
    zip.AddFiles("four.txt");
    zip.CloseArchive();

    const std::vector<std::pair<std::string, std::string>> expected = {{"one.txt", TextContent(4000, 1)},
                                                                       {"two.bin", NoiseContent(30000, 2)},
                                                                       {"three.txt", TextContent(2000, 3)},
                                                                       {"four.txt", TextContent(500, 4)}};
    ExpectReadable(f.archive, expected);
    const auto sevenZip = RunCommand("7zz t -bd " + Quote(f.archive.string()) + " 2>&1");
    EXPECT_EQ(sevenZip.exitCode, 0) << sevenZip.output;
    TZipArchiver again;
    again.FileName = f.archive.string();
    again.OpenArchive(fmReadOnly);
    // A directory found on reopening shows that the update wrote a real one, and the names are
    // then compared in order.
    EXPECT_FALSE(again.DirectoryManager()->Rebuilt);
    ASSERT_EQ(again.Directory().Count(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(again.Directory().GetItem(i).Name, expected[size_t(i)].first);
  }
}

}  // namespace
}  // namespace vandrel::zip
