// The first start's settings: every value the program reads at start (269 of
// them, bools and integers, texts and floats) read with its default from an
// empty settings file, so that each default is written, as the program's
// read-or-write-default helpers do inside one batch.
#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/os/SettingsBatch.h"
#include "platform/os/SettingsStore.h"
#include "tests/support/BenchPass.h"
#include "tests/support/TestSupport.h"

using namespace vandrel;
using Steady = std::chrono::steady_clock;

namespace {

constexpr int kStartValues = 269;
constexpr const char* kKey = "\\Software\\Vandrel\\QVControl";

// One read of the helpers: the stored value, or the default written.
void ReadOrWriteDefault(SettingsStore& store, int index) {
  const std::string name = "StartSetting" + std::to_string(index);
  if (store.ValueExists(name)) {
    store.ReadRaw(name);
    return;
  }
  switch (index % 4) {
    case 0: store.WriteInteger(name, 0); break;
    case 1: store.WriteInteger(name, 100 + index); break;
    case 2: store.WriteString(name, "Arial"); break;
    default: store.WriteBinary(name, {0, 0, 0, 0, 0, 0, 0xf0, 0x3f}); break;
  }
}

double FirstStartMs(const std::filesystem::path& file) {
  const auto start = Steady::now();
  SettingsStore store(file);
  store.OpenKey(kKey, true);
  SettingsBatch batch(store);
  for (int i = 0; i < kStartValues; ++i) ReadOrWriteDefault(store, i);
  batch.Commit();
  return std::chrono::duration<double, std::milli>(Steady::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  test::PrepareTestEnvironment();
  QCoreApplication app(argc, argv);
  const int kRounds = test::BenchCount(5, 1);
  std::vector<double> figures;
  for (int round = 0; round < kRounds; ++round)
    figures.push_back(FirstStartMs(test::MakeTempFolder("firststart") / "Vandrel" / "QVControl.reg"));
  std::sort(figures.begin(), figures.end());
  std::printf("settings_first_start_defaults_ms %.1f ms\n", figures[kRounds / 2]);
  return 0;
}
