// Expanding a folder of 10,000 entries in the shell tree and the directory
// tree, listing it in the directory list box, against the bare cost of reading that folder and stat-ing each entry
// (the floor any listing pays). The shell tree should stay within three times
// that floor.
#include <dirent.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "controls/ScFilSys.h"
#include "controls/ScShellTree.h"
#include "tests/support/BenchPass.h"
#include "tests/support/TestSupport.h"

using namespace vandrel;
using Steady = std::chrono::steady_clock;

namespace {

const int kEntries = test::BenchCount(10000, 100);
const int kRounds = test::BenchCount(5, 1);

// steady_clock never jumps back, so a change of the system time cannot distort a measurement.
double Ms(Steady::time_point start) { return std::chrono::duration<double, std::milli>(Steady::now() - start).count(); }

// Takes its own copy to sort, so the caller keeps its samples in round order. With 5 samples it
// returns v[2], the third smallest; with an even count, the upper of the two middle ones. The
// vector must not be empty.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double ReadAndStat(const std::string& folder) {
  const auto start = Steady::now();
  DIR* dir = ::opendir(folder.c_str());
  int n = 0;
  while (dirent* e = ::readdir(dir)) {
    struct stat st {};
    // "." and ".." are counted as folders too, so 10000 entries give n = 10002; hence the check
    // below is for fewer than kEntries, not for an exact match.
    if (::stat((folder + "/" + e->d_name).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) ++n;
  }
  ::closedir(dir);
  if (n < kEntries) std::fprintf(stderr, "only %d folders\n", n);
  return Ms(start);
}

// The tree is rooted at the parent and filled before the clock starts, so the timing covers only
// the opening of the big folder, whose children are not read until then.
double ExpandShellTree(const std::filesystem::path& parent) {
  TScCustomShellTree tree;
  // Without stoAutoFill, setting the base folder does not fill the tree; the FillTree call below
  // does it once.
  tree.SetOptions(kScShellTreeDefaultOptions & ~stoDynamicRefresh & ~stoAutoFill);
  TScShellLocator base;
  base.SetPathName(QString::fromStdString(parent.string()));
  tree.SetBaseFolder(base);
  tree.FillTree();
  // Relies on the big folder being the only entry in the parent.
  TTreeNode* big = tree.Root(0)->Item(0);
  const auto start = Steady::now();
  big->Expand();
  const double ms = Ms(start);
  if (big->Count() != kEntries) std::fprintf(stderr, "expanded %d\n", big->Count());
  return ms;
}

double ExpandDirectoryTree(const std::filesystem::path& big) {
  TScDirectoryTree tree;
  tree.BuildDriveNodes();
  tree.SetDirectory(QString::fromStdString(big.parent_path().string()));
  TTreeNode* parent = tree.Selected();
  tree.LoadChildren(parent);
  TTreeNode* node = nullptr;
  for (int i = 0; i < parent->Count(); ++i)
    if (parent->Item(i)->Text() == big.filename().string()) node = parent->Item(i);
  // No expansion to time when the big folder has no node under its parent.
  if (!node) return 0;
  const auto start = Steady::now();
  node->Expand();
  const double ms = Ms(start);
  if (node->Count() != kEntries) std::fprintf(stderr, "directory tree expanded %d\n", node->Count());
  return ms;
}

double ListDirectory(const std::filesystem::path& big) {
  TScDirectoryListBox list;
  const auto start = Steady::now();
  list.SetDirectory(QString::fromStdString(big.string()));
  const double ms = Ms(start);
  // The list also holds entries flagged currentLevel, which are not subfolders of the big folder
  // and must stay out of the count.
  const int subs = static_cast<int>(std::count_if(list.Items().begin(), list.Items().end(),
                                                  [](const TScDirectoryListBox::Item& i) { return !i.currentLevel; }));
  if (subs != kEntries) std::fprintf(stderr, "directory list holds %d\n", subs);
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  test::PrepareTestEnvironment();
  QCoreApplication app(argc, argv);
  const std::filesystem::path parent = test::MakeTempFolder("bench");
  const std::filesystem::path big = parent / "big";
  std::filesystem::create_directory(big);
  for (int i = 0; i < kEntries; ++i) std::filesystem::create_directory(big / ("Folder " + std::to_string(i)));
  std::vector<double> floor, shell, dirs, lists;
  // Each round takes all four measurements in turn, so a slow spell on the machine does not fall
  // on just one of them.
  for (int round = 0; round < kRounds; ++round) {
    floor.push_back(ReadAndStat(big.string()));
    shell.push_back(ExpandShellTree(parent));
    dirs.push_back(ExpandDirectoryTree(big));
    lists.push_back(ListDirectory(big));
  }
  const double f = Median(floor);
  std::printf("dirlist_read_stat_10000 %.1f ms\n", f);
  std::printf("shelltree_expand_10000 %.1f ms\n", Median(shell));
  std::printf("dirlist_10000 %.1f ms\n", Median(lists));
  std::printf("dirtree_expand_10000 %.1f ms\n", Median(dirs));
  // A floor of 20 ms and an expansion of 50 ms print 2.50 x. The ratio is only reported: the exit
  // code stays 0 whatever its value.
  std::printf("shelltree_expand_ratio %.2f x\n", Median(shell) / f);
  return 0;
}
