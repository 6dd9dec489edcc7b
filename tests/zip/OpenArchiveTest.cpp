/*
 * Checks how TZipArchiver reads the directory of archives made by Info-ZIP, by Python's zipfile
 * and by its own AddFiles, and what it does when that directory is damaged. The tests pack small
 * files with shell commands or embedded Python scripts, open the result and compare the listing
 * with an independent reader: Python, ParseArchive or unzip. Damage is done in memory to a copy of
 * a good archive, so offsets found in the good bytes hold for the copy until it is cut or
 * extended. The tests with forged fields and random bytes open for writing and then compare the
 * bytes on disk, which shows that opening alone changes nothing.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tests/zip/ZipTestSupport.h"
#include "zip/ZipArchiver.h"

namespace vandrel::zip {
namespace {
namespace fs = std::filesystem;
using vandrel::test::MakeTempFolder;
using vandrel::test::RunCommand;
using namespace vandrel::zip::test;

// Python's view of archives: for each, a line with its name, one line per
// entry in directory order, then its comment in hex.
const char* kListScript = R"(
import sys, zipfile
for name in sys.argv[1:]:
    z = zipfile.ZipFile(name)
    print("==", name)
    for i in z.infolist():
        print("%s|%d|%08x|%d|%d" % (i.filename, i.file_size, i.CRC, i.compress_type, i.compress_size))
    print("comment", z.comment.hex())
)";

// Writes archives with Python's zipfile: plain, with a comment, behind a
// stub, or with every Zip64 record forced.
const char* kMakeScript = R"(
import os, shutil, sys, zipfile
def make(kind, out, root):
  if kind == "zip64":
      zipfile.ZIP64_LIMIT = 1
      zipfile.ZIP_FILECOUNT_LIMIT = 1
  mode = "w"
  if kind == "stub":
      with open(out, "wb") as f:
          f.write(bytes((i * 7 + 3) % 256 for i in range(1000)))
      mode = "a"
  with zipfile.ZipFile(out, mode, zipfile.ZIP_DEFLATED) as z:
      for folder, dirs, files in os.walk(root):
          dirs.sort()
          rel = os.path.relpath(folder, os.path.dirname(root))
          z.write(folder, rel + "/")
          for name in sorted(files):
              info = zipfile.ZipInfo.from_file(os.path.join(folder, name), os.path.join(rel, name))
              info.compress_type = zipfile.ZIP_DEFLATED
              with open(os.path.join(folder, name), "rb") as src, z.open(info, "w", force_zip64=kind == "zip64") as dst:
                  shutil.copyfileobj(src, dst)
      if kind == "comment":
          z.comment = bytes(65 + i % 26 for i in range(300))

limit = zipfile.ZIP64_LIMIT, zipfile.ZIP_FILECOUNT_LIMIT
for i in range(2, len(sys.argv), 2):
    make(sys.argv[i], sys.argv[i + 1], sys.argv[1])
    zipfile.ZIP64_LIMIT, zipfile.ZIP_FILECOUNT_LIMIT = limit
)";

// The returned root is the folder "data" inside a new temporary folder. Its parent can therefore
// hold the archives, stubs and comment files without their being packed as well. One file is
// empty, so an entry with size 0 and CRC 0 takes part in the comparisons.
fs::path MakeTree(const std::string& hint) {
  fs::path root = MakeTempFolder(hint) / "data";
  WriteBytes(root / "a.txt", TextContent(3000));
  WriteBytes(root / "sub" / "b.bin", NoiseContent(20000));
  WriteBytes(root / "sub" / "empty.db", "");
  WriteBytes(root / "z.txt", TextContent(100, 3));
  return root;
}

// Our view of the archive, in the same form as the Python listing.
std::string ListOurs(TZipArchiver& zip) {
  // Entries are written in directory order, so comparing the whole text also catches an entry that
  // is correct but in the wrong place.
  std::string out;
  const TZaDirArray& dir = zip.Directory();
  for (int i = 0; i < dir.Count(); ++i) {
    const TDirItem& e = dir.GetItem(i);
    // The longest line has two numbers of 20 digits, one of 10, eight hex digits, four bars and
    // the line break: 63 characters, and 64 with the terminator. The name has no such limit and is
    // therefore added outside this buffer.
    char line[64];
    std::snprintf(line, sizeof line, "|%llu|%08x|%u|%llu\n", (unsigned long long)e.Uncompressed(), e.crc32,
                  e.ActualMethod, (unsigned long long)e.Compressed());
    out += e.Name + line;
  }
  return out;
}

// The Python listing of each archive, by archive name.
std::map<std::string, std::string> ListPython(const std::vector<std::string>& archives) {
  ScriptResult r = RunPython(kListScript, archives);
  // A fatal ASSERT needs a function that returns void, so a failed run is only recorded here and
  // the caller goes on with whatever was printed.
  EXPECT_EQ(r.exitCode, 0) << r.output;
  std::map<std::string, std::string> lists;
  std::string current;
  size_t at = 0;
  while (at < r.output.size()) {
    size_t eol = r.output.find('\n', at);
    // Output that lacks a final line break still yields its last line; the position then moves
    // past the end and the loop stops.
    if (eol == std::string::npos) eol = r.output.size();
    const std::string line = r.output.substr(at, eol - at);
    // A line that starts with "== " selects the archive, and the lines after it, the comment line
    // included, are collected under that name. The name is the path exactly as it was passed to
    // the script, so the caller must look it up with the same string.
    if (line.rfind("== ", 0) == 0)
      current = line.substr(3);
    else
      lists[current] += line + "\n";
    at = eol + 1;
  }
  return lists;
}

std::string Hex(const std::string& bytes) {
  std::string out;
  char two[3];
  // The bytes are taken as unsigned because a negative char would be widened with leading ones:
  // 0x80 would print as ffffff80 and be cut to "ff" by the three-byte buffer.
  for (unsigned char c : bytes) {
    std::snprintf(two, sizeof two, "%02x", c);
    out += two;
  }
  return out;
}

// Turns the outcome of opening into a number that can be compared: 0 when the archive opens, else
// the native code of the EZaException. Other exceptions pass through and fail the test.
int OpenError(const fs::path& file, uint16_t mode = fmReadOnly) {
  TZipArchiver zip;
  zip.FileName = file.string();
  try {
    zip.OpenArchive(mode);
  } catch (const EZaException& e) {
    return e.NativeError();
  }
  return 0;
}

TEST(OpenArchiveTest, ArchivesOfOtherWritersListEveryEntry) {
  fs::path root = MakeTree("peers");
  const fs::path dir = root.parent_path();
  // The stub is as long as the one the Python script writes, 1000 bytes, so the stub cases of both
  // writers expect the same StubSize.
  const std::string stub(1000, 'S');
  WriteBytes(dir / "stub.bin", stub);
  const std::string comment300 = std::string(299, 'c') + "!";
  WriteBytes(dir / "comment.txt", comment300);
  struct Case {
    std::string name;
    std::string make;  // shell command run in the tree's parent folder, or a Python kind
    bool python;
    uint64_t stubSize;
    std::string comment;
    bool zip64;
  };
  // The order counts: the adjusted stub case reuses the plain.zip made by the case before it. Its
  // two forms differ in their offsets, which count from the start of the archive after a bare cat
  // and from the start of the file after zip -A. For the Python comment only the length of the 300
  // x matters, since the script writes other letters.
  const std::vector<Case> cases = {
      {"infozip.zip", "zip -q -r -X infozip.zip data", false, 0, "", false},
      {"infozip-comment.zip", "zip -q -r infozip-comment.zip data && zip -q -z infozip-comment.zip < comment.txt",
       false, 0, comment300, false},
      {"infozip-stub.zip", "zip -q -r plain.zip data && cat stub.bin plain.zip > infozip-stub.zip", false, 1000, "",
       false},
      {"infozip-stub-adjusted.zip",
       "cat stub.bin plain.zip > infozip-stub-adjusted.zip && zip -q -A infozip-stub-adjusted.zip", false, 1000, "",
       false},
      {"infozip-zip64.zip", "zip -q -r -fz infozip-zip64.zip data", false, 0, "", true},
      {"python.zip", "plain", true, 0, "", false},
      {"python-comment.zip", "comment", true, 0, std::string(300, 'x'), false},
      {"python-stub.zip", "stub", true, 1000, "", false},
      {"python-zip64.zip", "zip64", true, 0, "", true},
  };
  // The script expects the tree first and then pairs of kind and output path, which it reads in
  // steps of two. The Info-ZIP archives are made inside the loop, the Python ones together in a
  // single run after it.
  std::vector<std::string> makeArgs{root.string()}, names;
  for (const auto& c : cases) {
    const fs::path archive = dir / c.name;
    names.push_back(archive.string());
    if (c.python) {
      makeArgs.push_back(c.make);
      makeArgs.push_back(archive.string());
    } else {
      auto r = RunCommand("cd " + Quote(dir.string()) + " && " + c.make + " 2>&1");
      ASSERT_EQ(r.exitCode, 0) << c.name << r.output;
    }
  }
  ScriptResult made = RunPython(kMakeScript, makeArgs);
  ASSERT_EQ(made.exitCode, 0) << made.output;
  std::map<std::string, std::string> expected = ListPython(names);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path archive = dir / c.name;
    const std::string before = ReadBytes(archive);
    TZipArchiver zip;
    zip.FileName = archive.string();
    zip.OpenArchive(fmReadOnly);
    const TZaDirManager* m = zip.DirectoryManager();
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(m->Rebuilt);
    // Both a stub that the stored offsets ignore and one they already include must be reported
    // with its full 1000 bytes.
    EXPECT_EQ(m->StubSize, c.stubSize);
    EXPECT_EQ(m->IsZip64, c.zip64);
    // The comment as Python reads it (Info-ZIP breaks long comment lines).
    EXPECT_GE(m->ArchiveComment.size(), c.comment.size());
    EXPECT_EQ(zip.Directory().Count(), 6);  // data/ with two files, sub/ with two
    // This compares names, sizes, CRCs, methods, order and the exact comment in one step. An empty
    // comment still matches, because Python prints the word "comment" and a space even when no hex
    // digits follow.
    EXPECT_EQ(ListOurs(zip) + "comment " + Hex(m->ArchiveComment) + "\n", expected[archive.string()]);
    zip.CloseArchive();
    EXPECT_EQ(ReadBytes(archive), before);  // reading leaves the file as it was
  }
}

TEST(OpenArchiveTest, EmptyArchiveAndTruncatedArchiveAndTextFile) {
  fs::path dir = MakeTempFolder("special");
  // The end record alone (behind a few bytes): an empty archive whose stub is
  // everything in front of it.
  WriteBytes(dir / "empty.zip", "abc" + std::string("PK\x05\x06", 4) + std::string(18, '\0'));
  {
    TZipArchiver zip;
    zip.FileName = (dir / "empty.zip").string();
    zip.OpenArchive(fmReadOnly);
    EXPECT_EQ(zip.Directory().Count(), 0);
    // The file has 25 bytes and the end record takes 22 of them, four for the signature and 18
    // zeros, which leaves a stub of 3.
    EXPECT_EQ(zip.DirectoryManager()->StubSize, 3u);
  }
  // The directory cut off: rebuilt from the local headers.
  fs::path root = MakeTree("trunc");
  ASSERT_EQ(RunCommand("cd " + Quote(root.parent_path().string()) + " && zip -q -r -X whole.zip data").exitCode, 0);
  const std::string whole = ReadBytes(root.parent_path() / "whole.zip");
  RawArchive raw = ParseArchive(whole);
  ASSERT_TRUE(raw.ok) << raw.error;
  // The fixed part of a directory record is 46 bytes long, so a cut 30 bytes after its start
  // leaves not even the first record whole and removes the end record. The local headers and their
  // data stay complete.
  const uint64_t dirStart = raw.entries.empty() ? 0 : whole.find(std::string("PK\x01\x02", 4));
  WriteBytes(dir / "truncated.zip", whole.substr(0, dirStart + 30));
  {
    TZipArchiver zip;
    zip.FileName = (dir / "truncated.zip").string();
    zip.OpenArchive(fmReadOnly);
    EXPECT_TRUE(zip.DirectoryManager()->Rebuilt);
    // The count must stop the test when it differs, since the loop uses the same index for both
    // lists. The expected values come from the archive before it was cut.
    ASSERT_EQ(zip.Directory().Count(), int(raw.entries.size()));
    for (int i = 0; i < zip.Directory().Count(); ++i) {
      const TDirItem& e = zip.Directory().GetItem(i);
      EXPECT_EQ(e.Name, raw.entries[size_t(i)].name);
      EXPECT_EQ(e.crc32, raw.entries[size_t(i)].crc);
      EXPECT_EQ(e.Compressed(), raw.entries[size_t(i)].compressed);
      EXPECT_EQ(e.LocalOffset(), raw.entries[size_t(i)].localOffset);
    }
  }
  // Neither end record nor local header: refused with its code, whatever the mode.
  WriteBytes(dir / "notes.txt", "These are the minutes of the meeting.\nNothing here is an archive.\n");
  EXPECT_EQ(OpenError(dir / "notes.txt"), 35);
  EXPECT_EQ(OpenError(dir / "notes.txt", fmReadWriteDenyWrite), 35);
  // A missing file has a code of its own, whereas a file of zero bytes gets the same 35 as the
  // text file: it exists but holds no record to start from.
  EXPECT_EQ(OpenError(dir / "missing.zip"), 12);
  WriteBytes(dir / "zero.zip", "");
  EXPECT_EQ(OpenError(dir / "zero.zip"), 35);
}

// Archives whose directory lies about itself. Each must give a clear error or
// the entries its local headers really hold; nothing is read outside the file
// (the sanitizer builds run this) and the file stays as it was.
TEST(OpenArchiveTest, LyingDirectoriesAreRefusedOrRebuiltWithoutReadingOutOfBounds) {
  fs::path root = MakeTree("lies");
  ASSERT_EQ(RunCommand("cd " + Quote(root.parent_path().string()) + " && zip -q -r -X good.zip data").exitCode, 0);
  const std::string good = ReadBytes(root.parent_path() / "good.zip");
  RawArchive raw = ParseArchive(good);
  ASSERT_TRUE(raw.ok);
  const size_t end = raw.endOffset;
  const size_t dirStart = good.find(std::string("PK\x01\x02", 4));
  // ZIP fields are little-endian, so the low byte goes first: 60000 is 0xEA60 and is stored as 60
  // EA. Both helpers overwrite in place and leave the length alone, so the offsets taken from the
  // good archive stay right.
  auto put16 = [](std::string& b, size_t at, uint16_t v) {
    b[at] = char(v);
    b[at + 1] = char(v >> 8);
  };
  auto put32 = [](std::string& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = char(v >> (8 * i));
  };
  struct Case {
    std::string what;
    std::function<void(std::string&)> damage;
  };
  // The offsets are those of the ZIP format. From the end record, 8 and 10 are the entry counts,
  // 12 the directory size and 20 the comment length. From the first directory record, 20 is the
  // compressed size, 28 and 30 the lengths of name and extra field, and 42 the local header
  // offset.
  const std::vector<Case> cases = {
      {"more entries than the file holds",
       [&](std::string& b) { put16(b, end + 8, 60000), put16(b, end + 10, 60000); }},
      {"entry count 0xFFFF without Zip64 records",
       [&](std::string& b) { put16(b, end + 8, 0xFFFF), put16(b, end + 10, 0xFFFF); }},
      {"directory size beyond the file", [&](std::string& b) { put32(b, end + 12, 0x7FFFFFF0); }},
      {"local header offset past the end", [&](std::string& b) { put32(b, dirStart + 42, 0x7FFFFFF0); }},
      {"compressed size past the end", [&](std::string& b) { put32(b, dirStart + 20, 0x7FFFFFF0); }},
      {"name length running off the record", [&](std::string& b) { put16(b, dirStart + 28, 0xFFF0); }},
      {"extra length running off the record", [&](std::string& b) { put16(b, dirStart + 30, 0xFFF0); }},
      {"comment length running off the file", [&](std::string& b) { put16(b, end + 20, 5000); }},
      {"Zip64 locator without its record",
       [&](std::string& b) {
         // The locator is 20 bytes long and goes directly in front of the end record, where a
         // reader looks for it. It points to offset 16, which lies inside the first local header
         // and so holds no Zip64 record. The literals need explicit lengths because they contain
         // zero bytes.
         std::string locator("PK\x06\x07", 4);
         locator += std::string(4, '\0') + std::string("\x10\0\0\0\0\0\0\0", 8) + std::string("\x01\0\0\0", 4);
         b.insert(end, locator);
       }},
      {"every local header damaged too",
       [&](std::string& b) {
         put16(b, dirStart + 28, 0xFFF0);
         // Changing the third byte destroys the signature just found, so the next search can start
         // at the same position and still move on to the next one.
         for (size_t p = 0; (p = b.find(std::string("PK\x03\x04", 4), p)) != std::string::npos;) b[p + 2] = 'X';
       }},
  };
  const fs::path dir = MakeTempFolder("lying");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = good;
    c.damage(bytes);
    const fs::path file = dir / "bad.zip";
    WriteBytes(file, bytes);
    TZipArchiver zip;
    zip.FileName = file.string();
    int code = 0;
    try {
      // Opening for writing is the harder case, as the archiver would then be able to alter the
      // file; the comparison at the end of the round shows that it does not.
      zip.OpenArchive(fmReadWriteDenyWrite);
    } catch (const EZaException& e) {
      code = e.NativeError();
    }
    if (code != 0) {
      EXPECT_TRUE(code == 35 || code == 40 || code == 57) << code;
      EXPECT_FALSE(zip.Active());
    } else {
      // Opened: then only with what the local headers hold.
      const TZaDirArray& d = zip.Directory();
      ASSERT_EQ(d.Count(), int(raw.entries.size()));
      for (int i = 0; i < d.Count(); ++i) EXPECT_EQ(d.GetItem(i).LocalOffset(), raw.entries[size_t(i)].localOffset);
      // A false comment length leaves the directory itself intact, so that case may open without a
      // rebuild. It is recognised by the word "comment" in its description, which no other case
      // may therefore contain.
      EXPECT_TRUE(zip.DirectoryManager()->Rebuilt || c.what.find("comment") != std::string::npos);
      zip.CloseArchive();
    }
    EXPECT_EQ(ReadBytes(file), bytes);
  }
}

// Random damage in the directory and the records around it: opening ends in
// a directory or an error, never in a read outside the file (the sanitizer
// builds run this), and the file is never written.
TEST(OpenArchiveTest, RandomDamageNeverReadsOutsideTheFile) {
  fs::path root = MakeTree("random");
  ASSERT_EQ(RunCommand("cd " + Quote(root.parent_path().string()) + " && zip -q -r -fz good.zip data").exitCode, 0);
  const std::string good = ReadBytes(root.parent_path() / "good.zip");
  const size_t dirStart = good.find(std::string("PK\x01\x02", 4));
  ASSERT_NE(dirStart, std::string::npos);
  const fs::path file = MakeTempFolder("random-damage") / "bad.zip";
  // The fixed seed makes each run produce the same 300 files, so a round number in a failure
  // message is enough to repeat it. The low bits of such a generator repeat after short periods,
  // which is why they are shifted out.
  uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
  int opened = 0, refused = 0;
  for (int round = 0; round < 300; ++round) {
    std::string bytes = good;
    const int flips = 1 + int(next() % 4);
    // Positions start at the directory, so local headers and file data stay intact and a rebuild
    // has something to work from. A new byte may equal the old one, so a round can also leave the
    // archive undamaged.
    for (int k = 0; k < flips; ++k) bytes[dirStart + next() % (bytes.size() - dirStart)] = char(next());
    // The new length is at least dirStart and below the old size, so this can cut into the
    // directory but not into the entries.
    if (round % 10 == 0) bytes.resize(dirStart + next() % (bytes.size() - dirStart));  // cut short as well
    WriteBytes(file, bytes);
    TZipArchiver zip;
    zip.FileName = file.string();
    try {
      zip.OpenArchive(fmReadWriteDenyWrite);
      ++opened;
      for (int i = 0; i < zip.Directory().Count(); ++i)
        EXPECT_LE(zip.Directory().GetItem(i).LocalOffset(), bytes.size());
      zip.CloseArchive();
    } catch (const EZaException&) {
      ++refused;
    }
    ASSERT_EQ(ReadBytes(file), bytes) << round;
  }
  // Without this, a reader that refused every file would pass, and the check of the offsets would
  // not have run at all.
  EXPECT_GT(opened, 0);
}

TEST(OpenArchiveTest, OnlyTheDirectoryOf65535EntriesCarriesZip64EndRecords) {
  // Python writes no Zip64 records for exactly 65,535 entries: the count
  // 0xFFFF alone sends the reader to the local headers.
  const char* script = R"(
import sys, zipfile
for count in (65534, 65535):
    with zipfile.ZipFile("%s/n%d.zip" % (sys.argv[1], count), "w") as z:
        for i in range(count):
            z.writestr("f%05d" % i, b"")
)";
  fs::path dir = MakeTempFolder("many");
  ASSERT_EQ(RunPython(script, {dir.string()}).exitCode, 0);
  for (int count : {65534, 65535}) {
    SCOPED_TRACE(count);
    const fs::path archive = dir / ("n" + std::to_string(count) + ".zip");
    TZipArchiver zip;
    zip.FileName = archive.string();
    zip.OpenArchive(fmReadWriteDenyWrite);
    ASSERT_EQ(zip.Directory().Count(), count);
    EXPECT_EQ(zip.Directory().GetItem(count - 1).Name,
              "f" + std::to_string(count - 1).insert(0, 5 - std::to_string(count - 1).size(), '0'));
    // Both archives must list completely; only the way there differs. With 65,534 entries the
    // count is still a plain number, so the directory is used as it stands.
    EXPECT_EQ(zip.DirectoryManager()->Rebuilt, count == 65535);
    zip.CloseArchive();
  }
  // One more entry written into the 65,534: now the Zip64 end records appear.
  const fs::path archive = dir / "n65534.zip";
  const fs::path extra = dir / "src" / "one-more.txt";
  WriteBytes(extra, "x");
  TZipArchiver zip;
  zip.FileName = archive.string();
  zip.OpenArchive(fmReadWriteDenyWrite);
  zip.BaseDir = extra.parent_path().string();
  zip.AddFiles("one-more.txt");
  zip.CloseArchive();
  // The archive now holds 65,534 + 1 = 65,535 entries, which is 0xFFFF, the value that refers a
  // reader to the Zip64 records. Unlike Python's archive of the same size, this one must carry
  // them, so it opens below without a rebuild.
  RawArchive a = ParseArchive(ReadBytes(archive));
  EXPECT_EQ(a.endCount, 0xFFFF);
  EXPECT_TRUE(a.zip64Records);
  auto t = RunCommand("unzip -tqq " + Quote(archive.string()) + " 2>&1");
  EXPECT_EQ(t.exitCode, 0) << t.output;
  TZipArchiver again;
  again.FileName = archive.string();
  again.OpenArchive(fmReadOnly);
  EXPECT_EQ(again.Directory().Count(), 65535);
  EXPECT_FALSE(again.DirectoryManager()->Rebuilt);
  EXPECT_TRUE(again.DirectoryManager()->IsZip64);
}

}  // namespace
}  // namespace vandrel::zip
