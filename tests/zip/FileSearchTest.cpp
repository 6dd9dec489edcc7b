/*
 * Runs FileSearch over a small real folder tree and compares what it reports with expected lists,
 * order included. Search collects the found and skipped events under names relative to the root,
 * so the table of cases holds no temporary paths. A second test covers a folder that cannot be
 * listed, where the return value of the failed event decides whether the search goes on. The last
 * one tries MatchesFileMask on plain path strings with no files behind them.
 */
#include "zip/FileSearch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tests/zip/ZipTestSupport.h"

namespace vandrel::zip {
namespace {
namespace fs = std::filesystem;
using vandrel::test::MakeTempFolder;
using vandrel::zip::test::WriteBytes;

// root/
//   B.TXT  a.txt  c.db  ro.txt (read-only)  pipe (a FIFO)
//   other/g.txt
//   sub/d.txt  sub/e.db  sub/deep/f.txt  sub/up -> .. (a loop back to root)
fs::path MakeSearchTree() {
  const fs::path root = MakeTempFolder("search") / "root";
  for (const char* name :
       {"B.TXT", "a.txt", "c.db", "ro.txt", "other/g.txt", "sub/d.txt", "sub/e.db", "sub/deep/f.txt"})
    WriteBytes(root / name, name);
  // Taking the write permission away is what makes this file count as read-only in the case that
  // searches with attribute 0x01.
  fs::permissions(root / "ro.txt", fs::perms::owner_read | fs::perms::group_read);
  EXPECT_EQ(::mkfifo((root / "pipe").c_str(), 0600), 0);
  // The target is relative to the folder holding the link, so "up" in sub leads to root, and
  // following it would never end.
  fs::create_directory_symlink("..", root / "sub" / "up");
  return root;
}

struct SearchResult {
  std::vector<std::string> found;    // relative to the root; folders end in "/"
  std::vector<std::string> skipped;  // relative name: reason
};

SearchResult Search(const fs::path& root, const std::vector<std::string>& masks, int attr, bool recurse,
                    const std::vector<std::string>& exclusions = {}) {
  SearchResult result;
  // The slash at the end keeps a sibling such as "root2" from matching the prefix, and removes the
  // delimiter along with it.
  const std::string base = root.string() + "/";
  auto relative = [&base](const std::string& name) {
    // A name outside the root stays whole, so it shows up in a failed comparison instead of being
    // cut wrongly.
    return name.rfind(base, 0) == 0 ? name.substr(base.size()) : name;
  };
  FileSearchOptions options;
  options.baseFolder = root.string();
  options.searchAttr = attr;
  options.recurse = recurse;
  options.exclusions = exclusions;
  FileSearchEvents events;
  // The callbacks hold references to locals of this function, which is fine because Run finishes
  // before it returns.
  events.found = [&](const std::string& name, bool isFolder) {
    result.found.push_back(relative(name) + (isFolder ? "/" : ""));
  };
  events.skipped = [&](const std::string& name, const std::string& reason) {
    result.skipped.push_back(relative(name) + ": " + reason);
  };
  FileSearch(options, events).Run(masks);
  return result;
}

using Names = std::vector<std::string>;

TEST(FileSearchTest, MasksAttributesRecursionAndExclusions) {
  const fs::path root = MakeSearchTree();
  const std::string loop = "sub/up: a link back to a folder being archived";
  // Its name has no dot, and yet "*.*" reaches it: that mask stands for every name, as under DOS.
  const std::string pipe = "pipe: not a regular file";
  struct Case {
    const char* name;
    Names masks;
    // A set of attribute bits. 0x28BF is 0x28AF with 0x10 added, the bit that asks for folders to
    // be reported; without it they are still searched, but not listed. 0x01 alone narrows the
    // search to read-only files.
    int attr;
    bool recurse;
    Names exclusions;
    // Compared as a list, so the order counts: a folder's files come first, then each sub-folder,
    // itself before its contents.
    Names found;
    // The pipe is reported just where a mask matches its name, so "*.txt" leaves it out. The link
    // is reported whenever a recursive search gets to sub, whatever the mask, because it is met
    // while descending.
    Names skipped;
  };
  const std::vector<Case> cases = {
      // Files in byte order before the sub-folders; names match ignoring case.
      {"all files, recursive",
       {"*.*"},
       0x28AF,
       true,
       {},
       {"B.TXT", "a.txt", "c.db", "ro.txt", "other/g.txt", "sub/d.txt", "sub/e.db", "sub/deep/f.txt"},
       {pipe, loop}},
      {"all files, this folder only", {"*.*"}, 0x28AF, false, {}, {"B.TXT", "a.txt", "c.db", "ro.txt"}, {pipe}},
      {"folders as well",
       {"*.*"},
       0x28BF,
       true,
       {},
       {"B.TXT", "a.txt", "c.db", "ro.txt", "other/", "other/g.txt", "sub/", "sub/d.txt", "sub/e.db", "sub/deep/",
        "sub/deep/f.txt"},
       {pipe, loop}},
      {"extension, case ignored",
       {"*.txt"},
       0x28AF,
       true,
       {},
       {"B.TXT", "a.txt", "ro.txt", "other/g.txt", "sub/d.txt", "sub/deep/f.txt"},
       {loop}},
      {"one-letter names", {"?.db"}, 0x28AF, true, {}, {"c.db", "sub/e.db"}, {loop}},
      {"read-only files only", {"*.*"}, 0x01, false, {}, {"ro.txt"}, {pipe}},
      {"a path in the mask", {"sub/*.txt"}, 0x28AF, true, {}, {"sub/d.txt", "sub/deep/f.txt"}, {loop}},
      {"two masks in turn", {"*.db", "other/*.*"}, 0x28AF, false, {}, {"c.db", "other/g.txt"}, {}},
      {"excluded files and a folder with its contents",
       {"*.*"},
       0x28BF,
       true,
       {"*.db", "deep"},
       {"B.TXT", "a.txt", "ro.txt", "other/", "other/g.txt", "sub/", "sub/d.txt"},
       {pipe, loop}},
      {"excluded by a relative path",
       {"*.*"},
       0x28AF,
       true,
       {"sub/*.txt"},
       {"B.TXT", "a.txt", "c.db", "ro.txt", "other/g.txt", "sub/e.db"},
       {pipe, loop}},
      // A relative name is looked for in every folder searched.
      {"one name", {"a.txt"}, 0x28AF, true, {}, {"a.txt"}, {loop}},
      {"one name from here", {"./sub/d.txt"}, 0x28AF, true, {}, {"sub/d.txt"}, {loop}},
      {"a missing name", {"none.txt"}, 0x28AF, true, {}, {}, {loop}},
      // A full name without wildcards is that one file or folder; a folder so
      // named is not searched.
      {"one file by its full name", {root.string() + "/sub/e.db"}, 0x28AF, true, {}, {"sub/e.db"}, {}},
      {"one folder by its full name", {root.string() + "/sub"}, 0x28BF, true, {}, {"sub/"}, {}},
      {"a folder by name without the folder bit", {root.string() + "/sub"}, 0x28AF, true, {}, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SearchResult r = Search(root, c.masks, c.attr, c.recurse, c.exclusions);
    EXPECT_EQ(r.found, c.found);
    EXPECT_EQ(r.skipped, c.skipped);
  }
}

TEST(FileSearchTest, FolderThatCannotBeListedFailsOrIsPassedOver) {
  const fs::path root = MakeSearchTree();
  for (bool stop : {false, true}) {
    SCOPED_TRACE(stop);
    FileSearchOptions options;
    options.baseFolder = root.string();
    options.componentName = "Searcher";
    std::vector<std::string> failed, found;
    FileSearchEvents events;
    events.found = [&](const std::string& name, bool) { found.push_back(name); };
    // Returning true makes Run throw the failure, false passes over the folder and goes on with
    // the next mask.
    events.failed = [&](const std::string& name, const EZaException& failure) {
      failed.push_back(name);
      EXPECT_EQ(failure.NativeError(), zerr::kCannotOpenFile);
      return stop;
    };
    FileSearch search(options, events);
    if (stop) {
      // The missing folder is in the first mask, so stopping there means that a.txt, though it
      // exists, is never looked for.
      EXPECT_THROW(search.Run({"missing/*.txt", "a.txt"}), EZaException);
      EXPECT_TRUE(found.empty());
    } else {
      search.Run({"missing/*.txt", "a.txt"});
      EXPECT_EQ(found, Names{(root / "a.txt").string()});
    }
    // Reported once in both runs, as a full path with a delimiter at its end.
    EXPECT_EQ(failed, Names{(root / "missing").string() + "/"});
  }
}

TEST(FileSearchTest, MaskMatching) {
  const std::string base = "/data/base";
  struct Case {
    std::string path, mask;
    bool matches;
  };
  const std::vector<Case> cases = {
      {"/data/base/x/Name.TXT", "*.txt", true},       // a bare mask: the last part, case ignored
      {"/data/base/x/name.txt", "x", false},          // not a folder's name inside the path
      {"/data/base/x", "x", true},                    // the folder itself
      {"/data/base/x/name.txt", "x/*.txt", true},     // a relative path: under the base
      {"/data/base/y/x/name.txt", "x/*.txt", false},  //
      {"/data/base/x/name.txt", "/data/base/x/*.txt", true},
      {"/data/base/x/NAME.txt", "/data/base/x/name.txt", false},  // a full path keeps the case
      {"/data/base/x/deep/name.txt", "/data/base/*.*", true},     // everything under a full path
      {"/data/other/name.txt", "/data/base/*.*", false},
      {"/anything", "*.*", true},
      {"/data/base/x/", "x/", true},  // trailing delimiters do not count
  };
  // The path and mask are printed on failure, since the loop has no trace of its own to tell the
  // rows apart.
  for (const auto& c : cases) EXPECT_EQ(MatchesFileMask(c.path, c.mask, base), c.matches) << c.path << " " << c.mask;
}

}  // namespace
}  // namespace vandrel::zip
