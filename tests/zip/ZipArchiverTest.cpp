/*
 * Builds zip archives in temporary folders and judges them from outside: a raw parse of the bytes
 * compares local headers with the central directory, and Python, unzip, 7zz and bsdtar must read,
 * test or extract the result. Many tests share one small tree, the export's settings and one call
 * order: name, open, base folder, add, close. Failure tests inject faults through the component's
 * callbacks, a file fault hook or a kill point, then check error numbers, the archive under the
 * final name and leftover temporaries. The hook and the working directory belong to the whole
 * process, so a test that changes them must reset them.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/os/AtomicFile.h"
#include "platform/os/KillPoint.h"
#include "platform/os/TemporaryFile.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"
#include "tests/zip/ZipTestSupport.h"
#include "zip/ZipArchiver.h"

namespace vandrel::zip {
namespace {
namespace fs = std::filesystem;
using namespace vandrel::zip::test;

// Python's reader: every entry's header fields, then the result of testzip.
const char* kDumpScript = R"(
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
if len(sys.argv) > 2: z.setpassword(sys.argv[2].encode())
for i in z.infolist():
    print("%s|%d|%d|%d|%x|%d|%x|%d" % (i.filename, i.create_version, i.create_system, i.extract_version,
          i.flag_bits, i.compress_type, i.external_attr, i.file_size))
print("testzip", z.testzip())
)";

// The database export's configuration of the component.
void ExportSettings(TZipArchiver& zip) {
  zip.Name = "ZipArchiver";
  // Level and mode are two views of one setting: ComponentProperties shows clMax turning the mode
  // into 9 and mode 4 turning the level into clNormal. The later call therefore decides, and 6 has
  // to come second.
  zip.SetCompressionLevel(TZaCompressionLevel::clNormal);
  zip.SetCompressionMode(6);
  zip.Options.FlushBuffers = true;
  // Names that fit the OEM page are stored in it, so é becomes the byte 0x82.
  // SettingsShapeTheEntries turns this off and gets 0xE9 and other version fields.
  zip.Options.OEMFileNames = true;
  zip.Zip64Mode = TZip64Mode::zmDisabled;
  zip.UnicodeFilenames = false;
  // Choosing a method does not encrypt anything by itself. Entries stay plain until a test also
  // calls SetPassword.
  zip.EncryptionMethod = TZaCryptoAlgorithm::caPkzipClassic;
}

// Writes FileName from BaseDir the way the export does.
void Export(TZipArchiver& zip, const fs::path& archive, const fs::path& base, int attr = 0x28BF) {
  // The steps depend on each other: OpenArchive works on the name set here, and AddFiles resolves
  // its mask against BaseDir. If AddFiles throws, CloseArchive is not reached, so tests that need
  // the close after a failure spell the steps out instead of calling this.
  zip.FileName = archive.string();
  zip.OpenArchive(fmCreate);
  zip.BaseDir = base.string();
  // The default mask 0x28BF includes the folder bit 0x10, which gives folders entries of their
  // own; 0x28AF is the same mask without it.
  zip.AddFiles("*.*", attr, "");
  zip.CloseArchive();
}

// Gives seven entries with the folder bit (four files, three folders) and four without it; the
// counts of 7 in the tests below come from here. The root is a subfolder of the temporary folder,
// so an archive written to root.parent_path() lies outside the tree being packed.
fs::path MakeTree(const std::string& hint) {
  fs::path root = MakeTempFolder(hint) / "data";
  test::WriteFileText(root / "a.txt", TextContent(1000));
  test::WriteFileText(root / "sub" / "b.txt", TextContent(5000, 2));
  test::WriteFileText(root / "sub" / "deep" / "noise.bin", NoiseContent(70000));
  test::WriteFileText(root / "sub" / "empty.db", "");
  fs::create_directories(root / "emptyfolder");
  return root;
}

// Keeps the archive's order, so comparing the result with a list checks the sorting as well as the
// content.
std::vector<std::string> Names(const RawArchive& a) {
  std::vector<std::string> names;
  for (const auto& e : a.entries) names.push_back(e.name);
  return names;
}

// Holds only for archives whose real sizes fit the plain header fields. Extra fields are compared
// by id and not by content, since the two headers may carry different data under one id.
void ExpectHeadersAgree(const RawArchive& a) {
  for (const auto& e : a.entries) {
    SCOPED_TRACE(e.name);
    EXPECT_EQ(e.localName, e.name);
    EXPECT_EQ(e.localFlags, e.flags);
    EXPECT_EQ(e.localMethod, e.method);
    EXPECT_EQ(e.localNeeded, e.needed);
    EXPECT_EQ(e.localCrc, e.crc);
    EXPECT_EQ(e.localCompressed, e.compressed);
    EXPECT_EQ(e.localUncompressed, e.uncompressed);
    EXPECT_EQ(ExtraIds(e.localExtra), ExtraIds(e.extra));
    // Bit 3 would mean that the CRC and sizes follow the data and are not yet known in the local
    // header, so the size comparisons above could not be relied on.
    EXPECT_EQ(e.flags & 0x0008, 0) << "no data descriptor";
  }
}

// The 22 bytes are the 4-byte signature and 18 zero bytes: disk numbers, counts, directory size
// and offset, and comment length are all 0.
TEST(ArchiverTest, EmptyArchiveIsTheEndRecordAlone) {
  fs::path dir = MakeTempFolder("empty");
  TZipArchiver zip;
  zip.FileName = (dir / "e.zip").string();
  zip.OpenArchive(fmCreate);
  zip.CloseArchive();
  const std::string bytes = test::ReadFileText(dir / "e.zip");
  EXPECT_EQ(bytes, std::string("PK\x05\x06", 4) + std::string(18, '\0'));
  EXPECT_FALSE(HasLeftovers(dir));
  // Also when nothing matched, and in memory.
  Export(zip, dir / "none.zip", MakeTempFolder("nothing"));
  EXPECT_EQ(fs::file_size(dir / "none.zip"), 22u);
  TZipArchiver memory;
  memory.SetInMemory(true);
  memory.OpenArchive(fmCreate);
  // An update with nothing added is enough to write the end record, and the bytes can be read
  // while the archive is still open.
  memory.BeginUpdate();
  memory.EndUpdate();
  ASSERT_NE(memory.MemoryData(), nullptr);
  EXPECT_EQ(memory.MemoryData()->size(), 22u);
  ScriptResult py = RunPython("import sys, zipfile\nprint(len(zipfile.ZipFile(sys.argv[1]).infolist()))\n",
                              {(dir / "e.zip").string()});
  EXPECT_EQ(py.output, "0\n");
}

TEST(ArchiverTest, ExportArchiveIsReadByOutsideReaders) {
  fs::path root = MakeTree("export");
  fs::path archive = root.parent_path() / "export.zip";
  TZipArchiver zip;
  ExportSettings(zip);
  Export(zip, archive, root);

  RawArchive a = ParseArchive(test::ReadFileText(archive));
  ASSERT_TRUE(a.ok) << a.error;
  // A folder's files before its sub-folders, names sorted.
  EXPECT_EQ(Names(a), (std::vector<std::string>{"a.txt", "emptyfolder/", "sub/", "sub/b.txt", "sub/empty.db",
                                                "sub/deep/", "sub/deep/noise.bin"}));
  ExpectHeadersAgree(a);
  for (const auto& e : a.entries) {
    SCOPED_TRACE(e.name);
    // 20 is 0x0014: version 2.0 in the low byte and host 0, MS-DOS, in the high byte. Python
    // prints the two halves separately, as 20 and 0.
    EXPECT_EQ(e.madeBy, 20);
    EXPECT_EQ(e.needed, 20);
    const bool folder = e.name.back() == '/';
    EXPECT_EQ(e.flags, folder ? 2 : 0);
    // DOS attribute bits: 0x10 marks a folder, 0x20 is the archive bit of a file.
    EXPECT_EQ(e.externalAttributes, folder ? 0x10u : 0x20u);
    const bool empty = e.uncompressed == 0;
    // Method 8 is deflate, 0 is stored. Even empty input deflates to a few bytes, so an empty file
    // has to be stored for its compressed size to be 0.
    EXPECT_EQ(e.method, folder || empty ? 0 : 8);
    if (folder || empty) {
      EXPECT_EQ(e.crc, 0u);
      EXPECT_EQ(e.compressed, 0u);
    }
  }

  ScriptResult py = RunPython(kDumpScript, {archive.string()});
  EXPECT_EQ(py.exitCode, 0) << py.output;
  EXPECT_NE(py.output.find("testzip None"), std::string::npos) << py.output;
  // The fields follow the script's order: made-by version 20, host 0, needed version 20, flags 0,
  // method 8, attributes 20 in hex, then 70000 bytes.
  EXPECT_NE(py.output.find("sub/deep/noise.bin|20|0|20|0|8|20|70000"), std::string::npos) << py.output;
  EXPECT_NE(py.output.find("sub/|20|0|20|2|0|10|0"), std::string::npos) << py.output;
  auto t = RunCommand("unzip -t " + Quote(archive.string()) + " 2>&1");
  EXPECT_EQ(t.exitCode, 0) << t.output;

  fs::path out = MakeTempFolder("export-out");
  auto x = RunCommand("cd " + Quote(out.string()) + " && unzip -q " + Quote(archive.string()) + " 2>&1");
  ASSERT_EQ(x.exitCode, 0) << x.output;
  EXPECT_EQ(Snapshot(out), Snapshot(root));
}

TEST(ArchiverTest, AttributeMaskWithoutTheFolderBitAddsNoFolderEntries) {
  fs::path root = MakeTree("nofolders");
  TZipArchiver zip;
  ExportSettings(zip);
  // Clearing 0x10 drops the folder entries but not the descent into them: sub/deep/noise.bin is
  // still found, while emptyfolder leaves no trace.
  Export(zip, root.parent_path() / "n.zip", root, 0x28AF);
  RawArchive a = ParseArchive(test::ReadFileText(root.parent_path() / "n.zip"));
  EXPECT_EQ(Names(a), (std::vector<std::string>{"a.txt", "sub/b.txt", "sub/empty.db", "sub/deep/noise.bin"}));
}

TEST(ArchiverTest, LargeFileIsDeflatedInMegabyteBlocksOfRawDeflate) {
  fs::path root = MakeTempFolder("blocks");
  // Three blocks of 1 MiB have two inner boundaries, and these are the two flush points looked for
  // below.
  const std::string content = TextContent(3 << 20, 7);
  test::WriteFileText(root / "big.txt", content);
  fs::path archive = MakeTempFolder("blocks-out") / "b.zip";
  TZipArchiver zip;
  ExportSettings(zip);
  Export(zip, archive, root);
  const std::string bytes = test::ReadFileText(archive);
  RawArchive a = ParseArchive(bytes);
  ASSERT_EQ(a.entries.size(), 1u);
  const std::string data = bytes.substr(a.entries[0].dataOffset, a.entries[0].compressed);
  // Raw inflate, one input byte at a time: the sync-flush markers end exactly 1 MiB and 2 MiB of output.
  z_stream z{};
  // Negative window bits tell zlib to expect raw deflate without a zlib header or checksum, which
  // is how zip stores it; 15 allows the full 32 KB window.
  ASSERT_EQ(inflateInit2(&z, -15), Z_OK);
  // The 16 spare bytes let output beyond the expected length show up in total_out, where an exact
  // buffer would merely stop the inflate.
  std::string out(content.size() + 16, '\0');
  std::vector<uint64_t> flushPoints;
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  int r = Z_OK;
  for (size_t i = 0; i < data.size() && r != Z_STREAM_END; ++i) {
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + i));
    // With one byte per call, total_out after the call is the output produced up to exactly this
    // compressed byte. Z_BUF_ERROR only says that a call could make no progress, so it is
    // accepted.
    z.avail_in = 1;
    r = inflate(&z, Z_SYNC_FLUSH);
    ASSERT_TRUE(r == Z_OK || r == Z_STREAM_END || r == Z_BUF_ERROR) << r;
    // A sync flush ends in an empty stored block whose last bytes are 00 00 FF FF. The comparison
    // covers bytes i-3 to i, so it fires as the marker completes. Compressed data may hold the
    // same four bytes by chance, so the checks below look for the wanted positions and do not
    // demand an exact list.
    if (i >= 3 && data.compare(i - 3, 4, std::string("\0\0\xff\xff", 4)) == 0) flushPoints.push_back(z.total_out);
  }
  EXPECT_EQ(r, Z_STREAM_END);
  EXPECT_EQ(z.total_out, content.size());
  inflateEnd(&z);
  out.resize(content.size());
  EXPECT_EQ(out, content);
  EXPECT_NE(std::find(flushPoints.begin(), flushPoints.end(), 1u << 20), flushPoints.end());
  EXPECT_NE(std::find(flushPoints.begin(), flushPoints.end(), 2u << 20), flushPoints.end());
  // A 1-byte file is a raw deflate stream as well.
  fs::path one = MakeTempFolder("one");
  test::WriteFileText(one / "x", "Q");
  // The same component writes a second archive over the first, so this also checks that it can be
  // reused after a close.
  Export(zip, archive, one);
  const std::string small = test::ReadFileText(archive);
  RawArchive b = ParseArchive(small);
  ASSERT_EQ(b.entries.size(), 1u);
  EXPECT_EQ(b.entries[0].method, 8);
  std::string plain(4, '\0');
  z_stream y{};
  inflateInit2(&y, -15);
  y.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(small.data() + b.entries[0].dataOffset));
  y.avail_in = b.entries[0].compressed;
  y.next_out = reinterpret_cast<Bytef*>(plain.data());
  y.avail_out = 4;
  // Z_FINISH returns Z_STREAM_END only if this one call sees the whole stream and has room for all
  // the output; the 4-byte buffer is ample for one character.
  EXPECT_EQ(inflate(&y, Z_FINISH), Z_STREAM_END);
  EXPECT_EQ(plain.substr(0, y.total_out), "Q");
  inflateEnd(&y);
}

TEST(ArchiverTest, ArchiveNeverContainsItselfAndReplacesAnOldOne) {
  fs::path root = MakeTree("self");
  const fs::path archive = root / "inside.zip";
  // The old archive lies inside the tree being packed, so the search meets a file bearing the very
  // name that is being written.
  test::WriteFileText(archive, "an older archive");
  TZipArchiver zip;
  ExportSettings(zip);
  Export(zip, archive, root);
  RawArchive a = ParseArchive(test::ReadFileText(archive));
  ASSERT_TRUE(a.ok);
  for (const auto& name : Names(a)) EXPECT_EQ(name.find("inside.zip"), std::string::npos) << name;
  // The loop above would miss a temporary packed under some other name; the exact count of the
  // tree's seven entries catches that.
  EXPECT_EQ(a.entries.size(), 7u);
  EXPECT_FALSE(HasLeftovers(root));
}

TEST(ArchiverTest, NamesRoundTripThroughOutsideReaders) {
  fs::path root = MakeTempFolder("names") / "d";
  struct Case {
    std::string name;
    bool utf8;
  } cases[] = {
      {"with space.txt", false},
      {"caf\u00e9 \u00fcber.txt", false},  // OEM page
      {"euro \u20ac.txt", true},           // ANSI page only
      {"\u0416\u0443\u043a.txt", true},    // Cyrillic
      {"smile \U0001F600.txt", true},      // outside the basic plane
      {"Readme.txt", false},
      {"README.txt", false},  // differs only in case: both kept
  };
  // The content repeats the name, so the extraction check below also notices two entries swapped,
  // such as Readme.txt and README.txt.
  for (const auto& c : cases) test::WriteFileText(root / c.name, "content of " + c.name);
  fs::path archive = root.parent_path() / "names.zip";
  TZipArchiver zip;
  ExportSettings(zip);
  Export(zip, archive, root);
  RawArchive a = ParseArchive(test::ReadFileText(archive));
  ASSERT_EQ(a.entries.size(), std::size(cases));
  ExpectHeadersAgree(a);
  for (const auto& e : a.entries) {
    // Bit 11 marks a UTF-8 name. In 0x0B14 the low byte is still version 20 and only the host byte
    // differs from the plain value.
    const bool utf8 = (e.flags & 0x0800) != 0;
    // UTF-8 names say so in the host byte too; the others keep the export's values.
    EXPECT_EQ(e.madeBy, utf8 ? 0x0B14 : 20) << e.name;
    EXPECT_EQ(e.needed, 20) << e.name;
  }
  // Python decodes names without bit 11 as code page 437 and the others as UTF-8, so both kinds
  // must come back as the original Unicode text.
  ScriptResult py = RunPython(kDumpScript, {archive.string()});
  ASSERT_EQ(py.exitCode, 0) << py.output;
  for (const auto& c : cases) EXPECT_NE(py.output.find(c.name + "|"), std::string::npos) << c.name << py.output;
  // unzip extracts UTF-8 names exactly; names from the DOS code page come out in ISO-8859-1 on this system.
  fs::path out = MakeTempFolder("names-out");
  auto x = RunCommand("cd " + Quote(out.string()) + " && unzip -q " + Quote(archive.string()) + " 2>&1");
  ASSERT_EQ(x.exitCode, 0) << x.output;
  for (const auto& c : cases) {
    // For the OEM name the bytes on disk are é as E9 and ü as FC. That literal is split because b
    // and e are hex digits and would otherwise be read as part of the \xfc escape.
    std::string expected = c.name;
    if (!c.utf8 && c.name.find("caf") == 0)
      expected =
          "caf\xe9 \xfc"
          "ber.txt";
    EXPECT_TRUE(fs::exists(out / expected)) << c.name;
    EXPECT_EQ(test::ReadFileText(out / expected), "content of " + c.name);
  }
}

TEST(ArchiverTest, UnicodeNameFieldWhenAsked) {
  fs::path root = MakeTempFolder("nucx") / "d";
  test::WriteFileText(root / "a" / "b.txt", "x");
  TZipArchiver zip;
  ExportSettings(zip);
  zip.UnicodeFilenames = true;
  fs::path archive = root.parent_path() / "u.zip";
  Export(zip, archive, root);
  RawArchive a = ParseArchive(test::ReadFileText(archive));
  ASSERT_EQ(a.entries.size(), 2u);
  for (const auto& e : a.entries) {
    EXPECT_EQ(ExtraIds(e.extra), std::vector<uint16_t>{0x554E});
    // The field takes 12 fixed bytes and two for each character of these ASCII names: 16 for "a/"
    // and 26 for "a/b.txt".
    EXPECT_EQ(e.extra.size(), 12 + 2 * e.name.size());
  }
  ExpectHeadersAgree(a);
  EXPECT_EQ(RunCommand("unzip -t " + Quote(archive.string()) + " >/dev/null 2>&1").exitCode, 0);
}

TEST(ArchiverTest, TraditionalEncryptionIsReadWithThePassword) {
  fs::path root = MakeTree("zipcrypto");
  fs::path archive = root.parent_path() / "secret.zip";
  TZipArchiver zip;
  ExportSettings(zip);
  zip.SetPassword("s3cret pass");
  Export(zip, archive, root);
  const std::string bytes = test::ReadFileText(archive);
  RawArchive a = ParseArchive(bytes);
  ASSERT_TRUE(a.ok);
  ExpectHeadersAgree(a);
  for (const auto& e : a.entries) {
    SCOPED_TRACE(e.name);
    const bool carriesData = e.uncompressed > 0;
    // Folders and empty files are never encrypted.
    EXPECT_EQ(e.flags & 1, carriesData ? 1 : 0);
    if (!carriesData) {
      EXPECT_EQ(e.compressed, 0u);
    }
  }
  // The compressed size grows by the 12-byte header.
  TZipArchiver plain;
  // Same settings and same tree but no password, so entry i is the same file in both archives and
  // the sizes can be compared by index.
  ExportSettings(plain);
  Export(plain, root.parent_path() / "plain.zip", root);
  RawArchive p = ParseArchive(test::ReadFileText(root.parent_path() / "plain.zip"));
  ASSERT_EQ(p.entries.size(), a.entries.size());
  for (size_t i = 0; i < a.entries.size(); ++i)
    if (a.entries[i].uncompressed > 0) {
      EXPECT_EQ(a.entries[i].compressed, p.entries[i].compressed + 12);
    }

  ScriptResult py = RunPython(kDumpScript, {archive.string(), "s3cret pass"});
  EXPECT_NE(py.output.find("testzip None"), std::string::npos) << py.output;
  auto t = RunCommand("unzip -t -P " + Quote("s3cret pass") + " " + Quote(archive.string()) + " 2>&1");
  EXPECT_EQ(t.exitCode, 0) << t.output;
  // A reader that accepted any password would make the passing tests above meaningless, so a wrong
  // one must fail.
  auto wrong = RunCommand("unzip -t -P wrong " + Quote(archive.string()) + " 2>&1");
  EXPECT_NE(wrong.exitCode, 0);
  fs::path out = MakeTempFolder("zipcrypto-out");
  auto x = RunCommand("cd " + Quote(out.string()) + " && unzip -q -P " + Quote("s3cret pass") + " " +
                      Quote(archive.string()) + " 2>&1");
  ASSERT_EQ(x.exitCode, 0) << x.output;
  EXPECT_EQ(Snapshot(out), Snapshot(root));
}

TEST(ArchiverTest, AesArchivesAreReadBy7zAndBsdtar) {
  fs::path root = MakeTree("aes");
  // At 1500000 bytes this file is larger than one 1 MiB block, so there is more than one block to
  // share among the threads.
  test::WriteFileText(root / "big.bin", NoiseContent(1500000, 3));
  // Stored, the blocks of the large file are encrypted on several threads.
  for (auto [method, strength, mode] : {std::tuple{TZaCryptoAlgorithm::caAES_128, 1, 6},
                                        {TZaCryptoAlgorithm::caAES_256, 3, 6},
                                        {TZaCryptoAlgorithm::caAES_256, 3, 0}}) {
    SCOPED_TRACE(std::to_string(strength) + " " + std::to_string(mode));
    fs::path archive = root.parent_path() / ("aes" + std::to_string(strength) + "-" + std::to_string(mode) + ".zip");
    TZipArchiver zip;
    ExportSettings(zip);
    // Mode, password and method are set after ExportSettings, which would otherwise put back mode
    // 6 and classic encryption.
    zip.SetCompressionMode(mode);
    zip.DeflateThreads = 3;
    // The é checks that the key is derived from the same bytes as in 7zz and bsdtar, which an
    // ASCII password could not show.
    zip.SetPassword("pw \u00e9");
    zip.EncryptionMethod = method;
    Export(zip, archive, root);
    const std::string bytes = test::ReadFileText(archive);
    RawArchive a = ParseArchive(bytes);
    ASSERT_TRUE(a.ok);
    ExpectHeadersAgree(a);
    for (const auto& e : a.entries) {
      if (e.uncompressed == 0) {
        EXPECT_EQ(e.method, 0) << e.name;
        EXPECT_TRUE(e.extra.empty()) << e.name;
        continue;
      }
      // 99 is only the marker for AES; the real compression method is kept in the extra field
      // 0x9901.
      EXPECT_EQ(e.method, 99) << e.name;
      ASSERT_EQ(ExtraIds(e.extra), std::vector<uint16_t>{0x9901}) << e.name;
      // Offset 8 follows the id, the length, the format version and the vendor mark, two bytes
      // each. The strength byte is 1 for 128 bits and 3 for 256.
      EXPECT_EQ(uint8_t(e.extra[8]), strength);
    }
    auto t = RunCommand("7zz t -p" + Quote("pw \u00e9") + " " + Quote(archive.string()) + " 2>&1");
    EXPECT_EQ(t.exitCode, 0) << t.output;
    EXPECT_NE(t.output.find("Everything is Ok"), std::string::npos) << t.output;
    auto wrong = RunCommand("7zz t -pnope " + Quote(archive.string()) + " 2>&1");
    EXPECT_NE(wrong.exitCode, 0);
    fs::path out = MakeTempFolder("aes-out");
    auto x = RunCommand("cd " + Quote(out.string()) + " && bsdtar --passphrase " + Quote("pw \u00e9") + " -xf " +
                        Quote(archive.string()) + " 2>&1");
    ASSERT_EQ(x.exitCode, 0) << x.output;
    EXPECT_EQ(Snapshot(out), Snapshot(root));
  }
}

TEST(ArchiverTest, Zip64FormWhenAlwaysAsked) {
  fs::path root = MakeTree("zip64");
  fs::path archive = root.parent_path() / "z64.zip";
  TZipArchiver zip;
  ExportSettings(zip);
  zip.Zip64Mode = TZip64Mode::zmAlways;
  Export(zip, archive, root);
  RawArchive a = ParseArchive(test::ReadFileText(archive));
  ASSERT_TRUE(a.ok);
  for (const auto& e : a.entries) {
    // 45 stands for version 4.5, the first that knows Zip64. Even the tiny and empty entries take
    // this form.
    EXPECT_EQ(e.needed, 45);
    // All ones in the 32-bit field send the reader to extra field 1 for the real size. The headers
    // are therefore checked here one by one and not through ExpectHeadersAgree.
    EXPECT_EQ(e.localUncompressed, 0xFFFFFFFFu);
    EXPECT_EQ(ExtraIds(e.localExtra), std::vector<uint16_t>{1});
    EXPECT_EQ(ExtraIds(e.extra), std::vector<uint16_t>{1});
  }
  ScriptResult py = RunPython(kDumpScript, {archive.string()});
  EXPECT_NE(py.output.find("testzip None"), std::string::npos) << py.output;
  auto t = RunCommand("unzip -t " + Quote(archive.string()) + " 2>&1");
  EXPECT_EQ(t.exitCode, 0) << t.output;
}

TEST(ArchiverTest, DirectoryOf65535EntriesGetsZip64EndRecords) {
  // The end record counts entries in 16 bits and reserves 0xFFFF to mean "see the Zip64 record".
  // 65534 is thus the largest count it can state itself.
  for (int count : {65534, 65535}) {
    // Uses the directory writer alone, so 65535 entries can be tested without creating as many
    // files.
    TZaDirManager dir;
    dir.Dir.SetCount(count);
    for (int i = 0; i < count; ++i) {
      TDirItem& item = dir.Dir.ItemRef(i);
      item.Name = std::string("f").append(std::to_string(i));
      item.versionMadeBy = item.versionNeeded = 20;
    }
    std::string bytes;
    dir.WriteCentralDirectory(0, {}, [&](const std::string& b) { bytes += b; });
    RawArchive a = ParseArchive(std::string(30, '\0') + bytes);  // the reader needs no local headers here
    EXPECT_EQ(a.endCount, count == 65535 ? 0xFFFF : 65534);
    // This is the check that tells the cases apart: the plain field reads 0xFFFF for 65535 entries
    // whether or not Zip64 records were written.
    EXPECT_EQ(a.zip64Records, count == 65535) << count;
  }
}

TEST(ArchiverTest, ComponentProperties) {
  TZipArchiver zip;
  EXPECT_EQ(zip.CompressionMode(), 1);
  EXPECT_EQ(zip.CompressionLevel(), TZaCompressionLevel::clFastest);
  zip.SetCompressionLevel(TZaCompressionLevel::clMax);
  EXPECT_EQ(zip.CompressionMode(), 9);
  zip.SetCompressionMode(4);
  EXPECT_EQ(zip.CompressionLevel(), TZaCompressionLevel::clNormal);
  try {
    // 10 is out of range. The check after the catch shows that a refused value leaves the previous
    // mode 4 in place.
    zip.SetCompressionMode(10);
    FAIL();
  } catch (const EZaException& e) {
    EXPECT_EQ(e.NativeError(), 5);
  }
  EXPECT_EQ(zip.CompressionMode(), 4);
  // The setter accepts a value without effect: the version still reads 6.00 afterwards.
  zip.SetCurrentVersion("5.05 ");
  EXPECT_EQ(zip.CurrentVersion(), "6.00 ");
  EXPECT_EQ(zip.Zip64Mode, TZip64Mode::zmDisabled);

  fs::path dir = MakeTempFolder("props");
  struct Case {
    std::string fileName;
    uint16_t mode;
    int native;
  } cases[] = {{(dir / "sub/").string(), fmCreate, 10}, {(dir / "missing.zip").string(), fmReadWriteDenyWrite, 12}};
  for (const auto& c : cases) {
    zip.FileName = c.fileName;
    try {
      zip.OpenArchive(c.mode);
      FAIL() << c.fileName;
    } catch (const EZaException& e) {
      EXPECT_EQ(e.NativeError(), c.native);
      if (c.native == 12) {
        EXPECT_NE(std::string(e.what()).find("missing.zip"), std::string::npos);
      }
    }
  }
  // Two nested updates need two ends before anything is written.
  fs::path root = MakeTree("nested");
  zip.FileName = (dir / "n.zip").string();
  zip.OpenArchive(fmCreate);
  zip.BaseDir = root.string();
  zip.BeginUpdate();
  zip.AddFiles("a.txt");
  // AddFiles returns with the outer update still open: the level is 1 and its item still counts as
  // modified. Only the matching EndUpdate brings the level to 0 and clears the mark.
  EXPECT_EQ(zip.UpdateLevel(), 1);
  EXPECT_TRUE(zip.Directory().GetItem(0).Modified);
  zip.EndUpdate();
  EXPECT_EQ(zip.UpdateLevel(), 0);
  EXPECT_FALSE(zip.Directory().GetItem(0).Modified);
  zip.CloseArchive();
  EXPECT_EQ(ParseArchive(test::ReadFileText(dir / "n.zip")).entries.size(), 1u);
}

TEST(ArchiverTest, SettingsShapeTheEntries) {
  fs::path root = MakeTempFolder("settings") / "d";
  test::WriteFileText(root / "photo.jpg", NoiseContent(3000));
  test::WriteFileText(root / "caf\u00e9.txt", TextContent(3000));
  struct Case {
    std::string what;
    std::function<void(TZipArchiver&)> set;
    // One expected value serves for both made-by and needed, so the ANSI case demands 0x0B14 in
    // each. In NamesRoundTripThroughOutsideReaders the needed version stays 20.
    uint16_t jpgMethod, txtMethod, version;
    std::string txtName;
  } cases[] = {
      {"export", [](TZipArchiver&) {}, 8, 8, 20, "caf\x82.txt"},
      {"no compression for one extension", [](TZipArchiver& z) { z.NoCompressionMasks = {"*.jpg"}; }, 0, 8, 20,
       "caf\x82.txt"},
      {"stored", [](TZipArchiver& z) { z.SetCompressionLevel(TZaCompressionLevel::clNone); }, 0, 0, 20, "caf\x82.txt"},
      {"ANSI names", [](TZipArchiver& z) { z.Options.OEMFileNames = false; }, 8, 8, 0x0B14, "caf\xe9.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TZipArchiver zip;
    ExportSettings(zip);
    c.set(zip);
    fs::path archive = root.parent_path() / "s.zip";
    Export(zip, archive, root);
    RawArchive a = ParseArchive(test::ReadFileText(archive));
    ASSERT_EQ(a.entries.size(), 2u);
    // The entries are sorted by name, so the text file comes first and photo.jpg second, whichever
    // code page the é is stored in.
    EXPECT_EQ(a.entries[0].name, c.txtName);
    EXPECT_EQ(a.entries[0].method, c.txtMethod);
    EXPECT_EQ(a.entries[1].method, c.jpgMethod);
    for (const auto& e : a.entries) {
      EXPECT_EQ(e.madeBy, c.version);
      EXPECT_EQ(e.needed, c.version);
    }
    ExpectHeadersAgree(a);
    auto t = RunCommand("unzip -t " + Quote(archive.string()) + " 2>&1");
    EXPECT_EQ(t.exitCode, 0) << t.output;
  }
}

TEST(ArchiverTest, InMemoryArchiveIsSavedWhole) {
  fs::path root = MakeTree("memory");
  TZipArchiver zip;
  ExportSettings(zip);
  zip.SetInMemory(true);
  zip.OpenArchive(fmCreate);
  zip.BaseDir = root.string();
  zip.AddFiles("*.*");
  // AddFiles was called without an outer update, so it has already written the directory; the
  // buffer is a complete archive before any close.
  EXPECT_TRUE(ParseArchive(std::string(zip.MemoryData()->begin(), zip.MemoryData()->end())).ok);
  // The name must be set before the next line, since leaving memory mode is what saves the bytes
  // there and closes the archive.
  zip.FileName = (root.parent_path() / "saved.zip").string();
  zip.SetInMemory(false);
  EXPECT_FALSE(zip.Active());
  EXPECT_EQ(ParseArchive(test::ReadFileText(root.parent_path() / "saved.zip")).entries.size(), 7u);
  EXPECT_EQ(RunCommand("unzip -t " + Quote(zip.FileName) + " >/dev/null 2>&1").exitCode, 0);
  TZipArchiver opened;
  opened.SetInMemory(true);
  try {
    // Opening an existing archive in memory needs data to open, and none was given.
    opened.OpenArchive(fmReadOnly);
    FAIL();
  } catch (const EZaException& e) {
    EXPECT_EQ(e.NativeError(), 28);
  }
}

TEST(ArchiverTest, AddingAgainReplacesOrKeepsByOverwriteMode) {
  fs::path root = MakeTree("again");
  fs::path archive = root.parent_path() / "again.zip";
  TZipArchiver zip;
  ExportSettings(zip);
  zip.FileName = archive.string();
  zip.OpenArchive(fmCreate);
  zip.BaseDir = root.string();
  zip.AddFiles("*.*");
  test::WriteFileText(root / "a.txt", "changed");
  zip.AddFiles("a.txt");  // replaces the first entry: the others are copied behind it
  zip.Options.OverwriteMode = TZaOverwriteMode::omNever;
  test::WriteFileText(root / "sub" / "b.txt", "not taken");
  zip.AddFiles("sub/b.txt");
  test::WriteFileText(root / "late.txt", "appended");
  zip.AddFiles("late.txt");
  zip.CloseArchive();
  RawArchive a = ParseArchive(test::ReadFileText(archive));
  ASSERT_TRUE(a.ok);
  // The tree's seven entries plus late.txt: replacing a.txt and refusing sub/b.txt must not add a
  // second entry of either name.
  EXPECT_EQ(a.entries.size(), 8u);
  ScriptResult py = RunPython(R"(
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
print(z.testzip(), z.read("a.txt"), z.read("late.txt"), len(z.read("sub/b.txt")))
)",
                              {archive.string()});
  // 5000 is the length of the original sub/b.txt; the refused text would give 9.
  EXPECT_EQ(py.output, "None b'changed' b'appended' 5000\n");
}

// A file that disappears between the search and its turn.
struct VanishingFile {
  fs::path victim;
  void Arm(TZipArchiver& zip) {
    // The callback captures this, so the object must outlive every use of the archiver it arms. It
    // removes the file at ppStart, which comes before the file is opened.
    zip.OnFileProgress = [this](TZaBaseArchiver&, const std::string& name, double, TZaProcessOperation,
                                TZaProgressPhase phase, bool&) {
      if (phase == TZaProgressPhase::ppStart && name == victim.string()) fs::remove(victim);
    };
  }
};

TEST(ArchiverTest, UnreadableFileIgnoredLeavesTheOthers) {
  fs::path root = MakeTree("vanish");
  const fs::path victim = root / "sub" / "b.txt";
  struct Case {
    std::string what;
    TZaProgressPhase phase;
    std::function<void()> fault;
    int native;
    std::string message;
  } cases[] = {
      {"vanishes before it is opened", TZaProgressPhase::ppStart, [&] { fs::remove(victim); }, 33,
       "ZipArchiver: Cannot open file"},
      {"shrinks while it is read", TZaProgressPhase::ppProcess, [&] { fs::resize_file(victim, 100); }, 34,
       "ZipArchiver: Invalid compressed size, rfs.size = 2000000, count = 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case destroys the victim, by removing or truncating it, so it is written anew every
    // round. Its size was recorded as 2000000; after the cut to 100 bytes the next read returns 0,
    // which is the count in the expected message.
    test::WriteFileText(victim, TextContent(2000000, 2));
    TZipArchiver zip;
    ExportSettings(zip);
    zip.OnFileProgress = [&](TZaBaseArchiver&, const std::string& name, double, TZaProcessOperation,
                             TZaProgressPhase phase, bool&) {
      if (phase == c.phase && name == victim.string()) c.fault();
    };
    std::vector<std::string> reported;
    zip.OnProcessFileFailure = [&](TZaBaseArchiver&, const std::string& file, TZaProcessOperation, int native, int,
                                   const std::string& message, TZaAction& action) {
      reported.push_back(file + " " + std::to_string(native) + " " + message);
      // Ignoring is what lets the export continue. With the default answer the same vanished file
      // ends AddFiles with error 33, as FailuresLeaveNoArchiveUnderTheFinalName shows.
      action = TZaAction::fxaIgnore;
    };
    fs::path archive = root.parent_path() / "v.zip";
    Export(zip, archive, root);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].find(victim.string() + " " + std::to_string(c.native) + " " + c.message), 0u) << reported[0];
    RawArchive a = ParseArchive(test::ReadFileText(archive));
    // An entry that was already partly written has to be taken back whole: no name in the
    // directory, and neighbours that still pass unzip's test.
    EXPECT_EQ(Names(a), (std::vector<std::string>{"a.txt", "emptyfolder/", "sub/", "sub/empty.db", "sub/deep/",
                                                  "sub/deep/noise.bin"}));
    EXPECT_EQ(RunCommand("unzip -t " + Quote(archive.string()) + " >/dev/null 2>&1").exitCode, 0);
  }
}

TEST(ArchiverTest, FailureToPutTheArchiveInPlaceIsReported) {
  fs::path dir = MakeTempFolder("place");
  TZipArchiver zip;
  zip.FileName = (dir / "target.zip").string();
  zip.OpenArchive(fmCreate);
  // The folder appears only after OpenArchive has succeeded, so the conflict is met when
  // CloseArchive moves the finished file to its name.
  fs::create_directory(dir / "target.zip");  // the name is taken by a folder meanwhile
  try {
    zip.CloseArchive();
    FAIL() << "no error";
  } catch (const EZaException& e) {
    EXPECT_EQ(e.NativeError(), 19);
    EXPECT_NE(std::string(e.what()).find("target.zip"), std::string::npos) << e.what();
  }
  // The close counts as done even though it threw: the component is inactive and its temporary is
  // removed.
  EXPECT_FALSE(zip.Active());
  EXPECT_FALSE(HasLeftovers(dir));
}

TEST(ArchiverTest, FailuresLeaveNoArchiveUnderTheFinalName) {
  fs::path root = MakeTree("abort");
  fs::path archive = root.parent_path() / "keep.zip";
  struct Case {
    std::string what;
    std::function<void(TZipArchiver&)> arm;
    int native;  // 0: no exception expected (cancelled)
  };
  VanishingFile v{root / "sub" / "b.txt"};
  std::atomic<int> writes{0};
  std::vector<Case> cases = {
      {"unreadable file, default answer", [&](TZipArchiver& zip) { v.Arm(zip); }, 33},
      {"disk full",
       [&](TZipArchiver&) {
         // Both fault cases share this counter, so each resets it when armed.
         writes = 0;
         // Only calls for temporary files are counted, because && skips the increment for other
         // targets. The first four pass and the fifth and later ones fail; the write error case
         // starts at the third.
         SetFileFaultHook([&](const fs::path& target) {
           return IsTemporaryFileName(target.filename().string()) && ++writes > 4 ? FileFault::DiskFull
                                                                                  : FileFault::None;
         });
       },
       65},
      {"write error",
       [&](TZipArchiver&) {
         writes = 0;
         SetFileFaultHook([&](const fs::path& target) {
           return IsTemporaryFileName(target.filename().string()) && ++writes > 2 ? FileFault::WriteError
                                                                                  : FileFault::None;
         });
       },
       46},
      {"cancelled during the second file",
       [&](TZipArchiver& zip) {
         zip.OnFileProgress = [](TZaBaseArchiver&, const std::string& name, double, TZaProcessOperation,
                                 TZaProgressPhase phase, bool& cancel) {
           // Cancelling raises no exception, so only the empty directory and the untouched old
           // archive show that it worked.
           cancel = phase == TZaProgressPhase::ppStart && name.find("sub/b.txt") != std::string::npos;
         };
       },
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The first case deletes the victim, and the cancel case needs it to be found again.
    if (!fs::exists(v.victim)) test::WriteFileText(v.victim, TextContent(5000, 2));
    test::WriteFileText(archive, "the previous archive");
    TZipArchiver zip;
    ExportSettings(zip);
    c.arm(zip);
    zip.FileName = archive.string();
    zip.OpenArchive(fmCreate);
    zip.BaseDir = root.string();
    int raised = 0;
    // The steps are written out because CloseArchive must still run after AddFiles has thrown.
    try {
      zip.AddFiles("*.*", 0x28BF, "");
    } catch (const EZaException& e) {
      raised = e.NativeError();
    }
    // The hook must be gone before CloseArchive, or the injected fault would also hit the close
    // and every later test in the process.
    SetFileFaultHook({});
    EXPECT_EQ(raised, c.native);
    EXPECT_EQ(zip.Directory().Count(), 0);  // rolled back
    // Closing after a rolled back update must not replace the old file. Without such a failure,
    // even an archive with no entries is written, as 22 bytes.
    zip.CloseArchive();
    EXPECT_EQ(test::ReadFileText(archive), "the previous archive");
    EXPECT_FALSE(HasLeftovers(archive.parent_path()));
  }
}

// A new archive killed (SIGKILL in a child) while it is written leaves its
// temporary beside the archive's name. The next archive written there
// removes it; the temporary a writer still holds, and the hidden
// temporaries of an older writer (whose owner cannot be told), stay.
TEST(ArchiverTest, TheNextArchiveRemovesWhatAKilledWriterLeftAndNothingElse) {
  fs::path root = MakeTree("killed");
  fs::path folder = MakeTempFolder("killed-out");
  const fs::path archive = folder / "out.zip";
  vandrel::test::ChildProcess other;
  std::string error;
  // The name starts with the temporary mark, so the clean-up considers it; only the lock held
  // through the other process protects it. That object stays in scope to the end of the test, so
  // the lock covers the second export.
  const std::string live = std::string(kTemporaryFileMark) + "0123456789abcdef";
  test::WriteFileText(folder / live, "another writer's");
  ASSERT_TRUE(vandrel::test::HoldFileLock(other, folder / live, error)) << error;
  test::WriteFileText(folder / ".out.zip.Ab12Cd", "an older writer's");
  // The block runs in a child process, so neither the environment variable nor the kill reaches
  // the test itself. The _exit(0) is reached only if the kill point did not fire, and then the
  // expected signal is missing and the test fails.
  EXPECT_EXIT(
      {
        ::setenv("VANDREL_KILL_POINT", "zip.entry-written#2", 1);
        ReadKillPointsFromEnvironment();
        TZipArchiver zip;
        ExportSettings(zip);
        Export(zip, archive, root);
        ::_exit(0);
      },
      ::testing::KilledBySignal(SIGKILL), "kill point zip\\.");
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(folder))
    if (IsTemporaryFileName(e.path().filename().string())) left.push_back(e.path().filename().string());
  // The hidden .out.zip.Ab12Cd is not recognised as a temporary name and is not counted, so two
  // remain.
  ASSERT_EQ(left.size(), 2u) << "the killed writer's and the live one's";
  EXPECT_FALSE(fs::exists(archive));

  TZipArchiver zip;
  ExportSettings(zip);
  Export(zip, archive, root);
  EXPECT_EQ(Names(ParseArchive(test::ReadFileText(archive))).size(), 7u);
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"out.zip", live, ".out.zip.Ab12Cd"}));
  EXPECT_EQ(test::ReadFileText(folder / live), "another writer's");
}

TEST(ArchiverTest, SpecialFilesAndLinkLoopsAreSkippedWithAMessage) {
  fs::path root = MakeTempFolder("special") / "d";
  test::WriteFileText(root / "sub" / "f.txt", "f");
  // Opening a pipe for reading would block until a writer came, so it has to be recognised by its
  // type before it is opened.
  ASSERT_EQ(::mkfifo((root / "pipe").c_str(), 0600), 0);
  fs::create_directory_symlink("..", root / "sub" / "up");             // a loop
  fs::create_symlink(root / "sub" / "f.txt", root / "link.txt");       // followed to the file
  fs::create_directory_symlink(root / "sub", root / "linked-folder");  // followed to the folder
  TZipArchiver zip;
  ExportSettings(zip);
  std::vector<std::string> skipped;
  zip.OnSkipFile = [&](TZaBaseArchiver&, const std::string& file, const std::string&) { skipped.push_back(file); };
  fs::path archive = root.parent_path() / "s.zip";
  Export(zip, archive, root);
  RawArchive a = ParseArchive(test::ReadFileText(archive));
  // Links are stored as what they lead to, so f.txt appears three times under different names. The
  // loop is met on two routes, through sub and through linked-folder, and is reported for each.
  EXPECT_EQ(Names(a),
            (std::vector<std::string>{"link.txt", "linked-folder/", "linked-folder/f.txt", "sub/", "sub/f.txt"}));
  EXPECT_EQ(skipped, (std::vector<std::string>{(root / "pipe").string(), (root / "linked-folder/up").string(),
                                               (root / "sub/up").string()}));
}

TEST(ArchiverTest, PathLongerThanTheSystemAllowsIsReportedByName) {
  fs::path root = MakeTempFolder("long") / "d";
  test::WriteFileText(root / "ok.txt", "ok");
  // Build a folder chain whose full path exceeds the system's limit.
  std::string segment(200, 'n');
  fs::path deep = root;
  // The chain is built by relative steps, since no single call accepts a path beyond PATH_MAX.
  // Each level adds 201 characters, so 22 levels add 4422, more than the 4096 that Linux allows.
  ASSERT_EQ(::chdir(root.c_str()), 0);
  for (int i = 0; i < 22; ++i) {
    ASSERT_EQ(::mkdir(segment.c_str(), 0700), 0);
    ASSERT_EQ(::chdir(segment.c_str()), 0);
    deep /= segment;
  }
  ASSERT_EQ(::chdir("/"), 0);
  ASSERT_GT(deep.string().size(), size_t(PATH_MAX));
  TZipArchiver zip;
  ExportSettings(zip);
  std::vector<std::string> failures;
  zip.OnProcessFileFailure = [&](TZaBaseArchiver&, const std::string& file, TZaProcessOperation, int, int,
                                 const std::string&, TZaAction& action) {
    failures.push_back(file);
    action = TZaAction::fxaIgnore;
  };
  fs::path archive = root.parent_path() / "long.zip";
  Export(zip, archive, root);
  // One report stands for the whole branch: the search stops at the first folder it cannot reach
  // and does not go deeper.
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].rfind(root.string(), 0), 0u);
  // A level adds 201 characters, so the first path to fail lies within about one segment of the
  // limit. This shows that the search got as deep as the system allows.
  EXPECT_GT(failures[0].size(), size_t(PATH_MAX) - 200);
  RawArchive a = ParseArchive(test::ReadFileText(archive));
  ASSERT_TRUE(a.ok);
  EXPECT_EQ(a.entries.front().name, "ok.txt");
  EXPECT_EQ(RunCommand("unzip -t " + Quote(archive.string()) + " >/dev/null 2>&1").exitCode, 0);
  // Clean up from the inside out: the test folder remover cannot reach that deep either.
  ASSERT_EQ(::chdir(root.c_str()), 0);
  // Stops at level 21, whose only child is level 22. Each round below then removes the child and
  // steps up one level, so every folder is already empty when its turn comes.
  for (int i = 0; i < 21; ++i) ASSERT_EQ(::chdir(segment.c_str()), 0);
  for (int i = 0; i < 22; ++i) {
    ::rmdir(segment.c_str());
    ASSERT_EQ(::chdir(".."), 0);
  }
  ::rmdir(segment.c_str());
  // Leaves the test's folder again, so that the process does not keep a working directory that is
  // about to be deleted.
  ASSERT_EQ(::chdir("/"), 0);
}

}  // namespace
}  // namespace vandrel::zip
