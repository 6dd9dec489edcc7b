// Times zip-create on a generated tree of about 200 MB (text, already
// compressed data, many small files) against Info-ZIP zip -6 and 7-Zip's zip
// writer, and measures the AES-256 entry encryption beside openssl's figure.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tests/zip/ZipTestSupport.h"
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

std::string Numbered(const char* prefix, int i, const char* suffix) {
  std::string s(prefix);
  s.append(std::to_string(i)).append(suffix);
  return s;
}

void MakeBenchTree(const fs::path& root) {
  for (int i = 0; i < 40; ++i)
    test::WriteFileText(root / "text" / Numbered("log", i, ".txt"), TextContent(2 << 20, i + 1));
  for (int i = 0; i < 20; ++i)
    test::WriteFileText(root / "packed" / Numbered("img", i, ".jpg"), NoiseContent(4 << 20, i + 100));
  for (int i = 0; i < 10000; ++i)
    test::WriteFileText(root / "small" / Numbered("d", i % 50, "") / Numbered("row", i, ".db"),
                        TextContent(2048 + (i * 37) % 4096, i + 1000));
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
  const fs::path ours = work / "ours.zip", infozip = work / "infozip.zip", sevenzip = work / "7z.zip";
  const std::string cd = "cd " + Quote(work.string()) + " && ";
  // Each run twice; the faster counts (the first warms the page cache).
  auto best = [](auto f) { return std::min(f(), f()); };
  const double tOurs = best([&] {
    fs::remove(ours);
    return Seconds(cd + tool + " " + Quote(ours.string()) + " tree");
  });
  const double tZip = best([&] {
    fs::remove(infozip);
    return Seconds(cd + "zip -6 -r -q " + Quote(infozip.string()) + " tree");
  });
  const double t7z = best([&] {
    fs::remove(sevenzip);
    return Seconds(cd + "7zz a -tzip -mx=5 -bd " + Quote(sevenzip.string()) + " tree");
  });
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

  // AES-256 entry encryption (counter mode and HMAC-SHA1, as entries are written).
  std::vector<uint8_t> buffer(64 << 20, 0x5A);
  TAESCryptoTransform aes(256, 2, 8);
  aes.Initialize("benchmark password");
  auto start = std::chrono::steady_clock::now();
  for (size_t at = 0; at < buffer.size(); at += 1 << 20)
    aes.EncryptBlock(buffer.data() + at, 1 << 20, buffer.data() + at);
  aes.GetAuthenticationCode();
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("aes256_entry_encryption %.1f MB/s\n", double(buffer.size()) / 1e6 / s);
  TCipher_AES ctr(std::vector<uint8_t>(32, 1).data(), 32);
  ctr.SetMode(TCipherMode::cmCTR);
  start = std::chrono::steady_clock::now();
  ctr.EncryptBuffer(buffer.data(), buffer.data(), buffer.size());
  s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("aes256_ctr_only %.1f MB/s\n", double(buffer.size()) / 1e6 / s);
  auto ossl = vandrel::test::RunCommand("openssl speed -evp aes-256-ctr -seconds 1 -bytes 16384 2>/dev/null | tail -1");
  double kbs = 0;
  // Last line: "aes-256-ctr  <k bytes/s>k"
  size_t p = ossl.output.find_last_of(' ');
  if (p != std::string::npos) kbs = std::atof(ossl.output.c_str() + p + 1);
  std::printf("openssl_aes256_ctr %.1f MB/s\n", kbs * 1000 / 1e6);
  fs::remove_all(work);
  return 0;
}
