// Times zip-create on a generated tree of about 200 MB (text, already
// compressed data, many small files) against Info-ZIP zip -6 and 7-Zip's zip
// writer, and the AES-256 entry encryption beside openssl and 7-Zip
// encrypting the same file. Peers run in alternating rounds; each figure is
// the median of its rounds.
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/BenchPass.h"
#include "tests/support/TestSupport.h"
#include "tests/zip/ZipTestSupport.h"
#include "zip/CpuInstructions.h"
#include "zip/Crc32.h"
#include "zip/ZipArchiver.h"
#include "zip/ZipCrypto.h"

namespace fs = std::filesystem;
using namespace vandrel::zip;
using namespace vandrel::zip::test;

namespace {

double Seconds(const std::string& command) {
  auto start = std::chrono::steady_clock::now();
  auto r = vandrel::test::RunCommand(command + " >/dev/null 2>&1");
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (r.exitCode != 0) std::fprintf(stderr, "bench: command failed (%d): %s\n", r.exitCode, command.c_str());
  return s;
}

// Runs the commands in turn, rounds times over, and gives each one's median.
std::vector<double> AlternatingMedians(const std::vector<std::function<double()>>& commands, int rounds) {
  rounds = vandrel::test::BenchCount(rounds, 1);
  std::vector<std::vector<double>> times(commands.size());
  for (int r = 0; r < rounds; ++r)
    for (size_t c = 0; c < commands.size(); ++c) times[c].push_back(commands[c]());
  std::vector<double> medians;
  for (auto& t : times) {
    std::sort(t.begin(), t.end());
    medians.push_back(t[t.size() / 2]);
  }
  return medians;
}

double LoadAverage() {
  double load = 0;
  if (FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf", &load) != 1) load = 0;
    std::fclose(f);
  }
  return load;
}

std::string Numbered(const char* prefix, int i, const char* suffix) {
  std::string s(prefix);
  s.append(std::to_string(i)).append(suffix);
  return s;
}

void MakeBenchTree(const fs::path& root) {
  const int texts = vandrel::test::BenchCount(40, 1), packed = vandrel::test::BenchCount(20, 1),
            rows = vandrel::test::BenchCount(10000, 100);
  const size_t mib = static_cast<size_t>(vandrel::test::BenchCount(1 << 20, 1 << 17));
  for (int i = 0; i < texts; ++i)
    test::WriteFileText(root / "text" / Numbered("log", i, ".txt"), TextContent(2 * mib, i + 1));
  for (int i = 0; i < packed; ++i)
    test::WriteFileText(root / "packed" / Numbered("img", i, ".jpg"), NoiseContent(4 * mib, i + 100));
  for (int i = 0; i < rows; ++i)
    test::WriteFileText(root / "small" / Numbered("d", i % 50, "") / Numbered("row", i, ".db"),
                        TextContent(2048 + (i * 37) % 4096, i + 1000));
}

// The first four processors this process may use (all of them when it may
// use fewer): every writer runs on the same ones.
cpu_set_t WriterCores() {
  cpu_set_t allowed, writers;
  CPU_ZERO(&allowed);
  CPU_ZERO(&writers);
  sched_getaffinity(0, sizeof allowed, &allowed);
  for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 4; ++cpu)
    if (CPU_ISSET(cpu, &allowed)) {
      CPU_SET(cpu, &writers);
      ++taken;
    }
  return writers;
}

std::string CoreList(const cpu_set_t& cores) {
  std::string list;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &cores)) list += (list.empty() ? "" : ",") + std::to_string(cpu);
  return list;
}

// The tree archived by zip-create, Info-ZIP and 7-Zip: times, sizes, and
// whether the peers read ours.
void BenchTreeArchives(const fs::path& work, const std::string& tool, const std::string& cores) {
  const fs::path ours = work / "ours.zip", infozip = work / "infozip.zip", sevenzip = work / "7z.zip";
  const std::string cd = "cd " + Quote(work.string()) + " && taskset -c " + cores + " ";
  std::printf("zip_cores %s\n", cores.c_str());
  const std::vector<double> zipTimes =
      AlternatingMedians({[&] {
                            fs::remove(ours);
                            return Seconds(cd + tool + " " + Quote(ours.string()) + " tree");
                          },
                          [&] {
                            fs::remove(infozip);
                            return Seconds(cd + "zip -6 -r -q " + Quote(infozip.string()) + " tree");
                          },
                          [&] {
                            fs::remove(sevenzip);
                            return Seconds(cd + "7zz a -tzip -mx=5 -bd " + Quote(sevenzip.string()) + " tree");
                          }},
                         3);
  const double tOurs = zipTimes[0], tZip = zipTimes[1], t7z = zipTimes[2];
  std::printf("zip_create_time %.2f s\n", tOurs);
  std::printf("infozip_zip6_time %.2f s\n", tZip);
  std::printf("7z_zip_mx5_time %.2f s\n", t7z);
  std::printf("time_ratio_vs_infozip %.3f x\n", tOurs / tZip);
  std::printf("time_ratio_vs_7z %.3f x\n", tOurs / t7z);
  const double sOurs = double(fs::file_size(ours)), sZip = double(fs::file_size(infozip)),
               s7z = double(fs::file_size(sevenzip));
  std::printf("zip_create_size %.2f MB\n", sOurs / 1e6);
  std::printf("infozip_zip6_size %.2f MB\n", sZip / 1e6);
  std::printf("7z_zip_mx5_size %.2f MB\n", s7z / 1e6);
  std::printf("size_ratio_vs_infozip %.4f x\n", sOurs / sZip);
  std::printf("size_ratio_vs_7z %.4f x\n", sOurs / s7z);
  const std::string archive = Quote(ours.string());
  const bool unzipOk = vandrel::test::RunCommand("unzip -tqq " + archive).exitCode == 0;
  const bool sevenOk = vandrel::test::RunCommand("7zz t " + archive).exitCode == 0;
  const bool pythonOk =
      vandrel::test::RunCommand(
          "python3 -c 'import sys, zipfile; sys.exit(zipfile.ZipFile(sys.argv[1]).testzip() is not None)' " + archive)
          .exitCode == 0;
  vandrel::test::BenchCheck("zip_create_read_by_peers", unzipOk && sevenOk && pythonOk);
}

// The AES-256 transform alone (counter mode and HMAC-SHA1 in memory) and the
// entry CRC, with the processor instructions they use.
void BenchEntryTransforms() {
  std::printf("cpu_aes_instructions %d\n", UseAesInstructions() ? 1 : 0);
  std::printf("cpu_sha_instructions %d\n", UseShaInstructions() ? 1 : 0);
  std::printf("cpu_clmul_instructions %d\n", UseCarrylessMultiply() ? 1 : 0);
  std::vector<uint8_t> buffer(static_cast<size_t>(vandrel::test::BenchCount(64, 2)) << 20, 0x5A);
  TAESCryptoTransform aes(256, 2, 8);
  aes.Initialize("benchmark password");
  auto start = std::chrono::steady_clock::now();
  for (size_t at = 0; at < buffer.size(); at += 1 << 20)
    aes.EncryptBlock(buffer.data() + at, 1 << 20, buffer.data() + at);
  aes.GetAuthenticationCode();
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("aes256_entry_transform %.1f MB/s\n", double(buffer.size()) / 1e6 / s);
  start = std::chrono::steady_clock::now();
  uint32_t crc = 0xFFFFFFFF;
  for (int round = 0; round < 4; ++round) crc = UpdateCrc32(crc, buffer.data(), buffer.size());
  s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("crc32 %.1f MB/s (%08x)\n", 4 * double(buffer.size()) / 1e6 / s, ~crc);
}

// The file archived as one stored AES-256 entry, in this process with and
// without the archive's sync to disk.
double ArchiveInProcess(const fs::path& work, const fs::path& plain, const fs::path& archive, bool sync) {
  fs::remove(archive);
  const auto begin = std::chrono::steady_clock::now();
  TZipArchiver zip;
  zip.SetCompressionMode(0);
  zip.Options.OEMFileNames = true;
  zip.Options.FlushBuffers = sync;
  zip.SetPassword("pw");
  zip.EncryptionMethod = TZaCryptoAlgorithm::caAES_256;
  zip.FileName = archive.string();
  zip.OpenArchive(fmCreate);
  zip.BeginUpdate();
  zip.BaseDir = work.string();
  zip.AddFiles(plain.string());
  zip.EndUpdate();
  zip.CloseArchive();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

// A stored 200 MiB file encrypted into an archive by zip-create beside 7-Zip
// doing the same and openssl encrypting the file in counter mode. Our archive
// is synced to disk (7-Zip's is not): the same archiver run in this process
// with and without the sync gives the sync's share.
void BenchAesEntries(const fs::path& work, const std::string& tool) {
  const fs::path plain = work / "plain.bin", aesOurs = work / "aes-ours.zip", aes7z = work / "aes-7z.zip";
  const fs::path aesInProcess = work / "aes-in-process.zip";
  const int plainMiB = vandrel::test::BenchCount(200, 2);
  const double plainMB = plainMiB * 1.048576;
  test::WriteFileText(plain, NoiseContent(static_cast<size_t>(plainMiB) << 20, 77));
  const std::string plainName = Quote(plain.string());
  const std::string key(64, 'a'), iv(32, 'b');
  const std::vector<double> aesTimes = AlternatingMedians(
      {[&] {
         fs::remove(aesOurs);
         return Seconds(tool + " --password pw --aes 256 --level 0 " + Quote(aesOurs.string()) + " " + plainName);
       },
       [&] {
         fs::remove(aes7z);
         return Seconds("7zz a -tzip -mx=0 -mem=AES256 -ppw -bd " + Quote(aes7z.string()) + " " + plainName);
       },
       [&] {
         return Seconds("openssl enc -aes-256-ctr -K " + key + " -iv " + iv + " -in " + plainName + " -out /dev/null");
       },
       [&] { return ArchiveInProcess(work, plain, aesInProcess, true); },
       [&] { return ArchiveInProcess(work, plain, aesInProcess, false); }},
      5);
  std::printf("aes256_zip_entry %.1f MB/s\n", plainMB / aesTimes[0]);
  std::printf("7z_aes256_zip_entry %.1f MB/s\n", plainMB / aesTimes[1]);
  std::printf("openssl_enc_aes256_ctr %.1f MB/s\n", plainMB / aesTimes[2]);
  std::printf("aes256_zip_entry_vs_7z %.2f x\n", aesTimes[1] / aesTimes[0]);
  std::printf("aes256_zip_entry_vs_openssl %.2f x\n", aesTimes[2] / aesTimes[0]);
  std::printf("aes256_zip_entry_in_process %.1f MB/s\n", plainMB / aesTimes[3]);
  std::printf("aes256_zip_entry_in_process_unsynced %.1f MB/s\n", plainMB / aesTimes[4]);
  std::printf("aes256_zip_entry_sync_ms %.1f ms\n", (aesTimes[3] - aesTimes[4]) * 1000);
  std::printf("aes256_zip_entry_sync_share %.1f %%\n", (aesTimes[3] - aesTimes[4]) / aesTimes[3] * 100);
  std::printf("aes256_zip_entry_unsynced_vs_7z %.2f x\n", aesTimes[1] / aesTimes[4]);
  // 7-Zip decrypts and checks both archives (data, authentication code and
  // CRC); unzip and Python, which read no AES data, list them.
  bool read = true;
  for (const fs::path& archive : {aesOurs, aesInProcess}) {
    const std::string name = Quote(archive.string());
    read = read && vandrel::test::RunCommand("7zz t -ppw " + name).exitCode == 0 &&
           vandrel::test::RunCommand("unzip -lqq " + name).exitCode == 0 &&
           vandrel::test::RunCommand(
               "python3 -c 'import sys, zipfile; i = zipfile.ZipFile(sys.argv[1]).infolist(); "
               "sys.exit(not (len(i) == 1 and i[0].file_size == " +
               std::to_string(plainMiB) + " << 20))' " + name)
                   .exitCode == 0;
  }
  vandrel::test::BenchCheck("aes256_zip_entry_read_by_peers", read);
}

}  // namespace

int main() {
  vandrel::test::PrepareTestEnvironment();
  const fs::path work = vandrel::test::MakeTempFolder("bench");
  const fs::path tree = work / "tree";
  MakeBenchTree(tree);
  uint64_t treeBytes = 0;
  for (const auto& e : fs::recursive_directory_iterator(tree))
    if (e.is_regular_file()) treeBytes += e.file_size();
  std::printf("tree_size %.1f MB\n", double(treeBytes) / 1e6);

  const std::string tool = Quote((vandrel::test::BinDir() / "zip-create").string());
  const cpu_set_t writers = WriterCores();
  BenchTreeArchives(work, tool, CoreList(writers));
  std::printf("load_average %.1f\n", LoadAverage());

  BenchEntryTransforms();
  // From here on this process and its children run on the writers' processors.
  sched_setaffinity(0, sizeof writers, &writers);
  BenchAesEntries(work, tool);
  std::printf("load_average %.1f\n", LoadAverage());
  fs::remove_all(work);
  return vandrel::test::BenchExitCode();
}
