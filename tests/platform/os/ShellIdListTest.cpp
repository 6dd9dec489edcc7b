#include "platform/os/ShellIdList.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <filesystem>

#include "platform/os/ShellNameSpace.h"
#include "tests/support/TestSupport.h"

namespace vandrel {
namespace {
namespace fs = std::filesystem;

IdList Item(const char* name) { return MakeShellItem(ShellItemKind::Entry, name); }
IdList Join(std::initializer_list<IdList> items) {
  IdList out = EmptyIdList();
  for (const IdList& i : items) out = ConcatIdLists(out, i);
  return out;
}

TEST(ShellIdListTest, ListAlgebra) {
  const IdList nil;
  const IdList empty = EmptyIdList();
  const IdList a = Item("a");  // 2 size bytes, kind byte, "a"
  const IdList ab = Join({Item("a"), Item("b")});
  struct SizeCase {
    const IdList* list;
    int size;
  } sizes[] = {{&nil, 0}, {&empty, 2}, {&a, 6}, {&ab, 10}};
  for (const auto& c : sizes) EXPECT_EQ(IdListSize(*c.list), c.size);

  EXPECT_EQ(CopyIdList(nil), empty);  // a copy of nothing is a fresh empty list
  EXPECT_EQ(CopyIdList(ab), ab);
  EXPECT_EQ(ConcatIdLists(nil, a), a);
  EXPECT_EQ(ConcatIdLists(a, Item("b")), ab);

  struct CompareCase {
    IdList x, y;
    int expected;
  } compares[] = {
      {nil, nil, 0},  {nil, empty, -1}, {empty, nil, -1}, {empty, empty, 0}, {empty, a, -1},
      {a, empty, -1}, {a, a, 0},        {a, ab, -1},      {ab, a, 1},
  };
  for (const auto& c : compares) EXPECT_EQ(CompareAbsIdLists(c.x, c.y), c.expected);
  // A list whose item runs past its end cannot be compared.
  IdList broken = ab;
  broken[0] = 200;
  EXPECT_EQ(CompareAbsIdLists(broken, a), kIdListCompareFailed);

  // Ancestors and items.
  EXPECT_EQ(TScIdListArray(ab).GetCount(), 2);
  EXPECT_EQ(TScIdListArray(ab).GetAncestor(0), ab);
  EXPECT_EQ(TScIdListArray(ab).GetAncestor(1), a);
  EXPECT_EQ(TScIdListArray(ab).GetAncestor(2), empty);
  EXPECT_TRUE(TScIdListArray(ab).GetAncestor(3).empty());
  EXPECT_TRUE(TScIdListArray(ab).GetAncestor(-1).empty());
  EXPECT_EQ(TScIdListArray(a).GetAncestor(1), empty);
  EXPECT_TRUE(TScIdListArray(empty).GetAncestor(1).empty());
  EXPECT_EQ(TScIdListArray(ab).GetItem(1), Item("b"));
  EXPECT_TRUE(TScIdListArray(ab).GetItem(2).empty());
  EXPECT_EQ(TScIdListArray(empty).GetItem(0), empty);
  EXPECT_EQ(TScIdListArray(nil).GetCount(), 0);
}

TEST(ShellIdListTest, ListsFromOutsideAreCheckedBeforeUse) {
  const IdList ab = Join({Item("a"), Item("b")});
  EXPECT_EQ(ReadIdList(ab.data(), ab.size()), ab);
  // Trailing bytes after the terminator are not part of the list.
  IdList tail = ab;
  tail.push_back(7);
  EXPECT_EQ(ReadIdList(tail.data(), tail.size()), ab);
  struct Bad {
    std::vector<std::uint8_t> bytes;
    const char* why;
  } bad[] = {
      {{}, "nothing"},
      {{0}, "half a terminator"},
      {{1, 0, 0, 0}, "an item of size 1"},
      {{9, 0, 'E', 'a', 0, 0}, "an item past the block"},
      {{4, 0, 'E', 'a'}, "no terminator"},
  };
  for (const auto& b : bad) EXPECT_FALSE(ReadIdList(b.bytes.data(), b.bytes.size())) << b.why;

  // The drag block: count, offsets, parent, items.
  const IdList parent = Join({MakeShellItem(ShellItemKind::Home, {}), Item("docs")});
  const std::vector<std::uint8_t> block = BuildShellIdListArray(parent, {Item("x")});
  EXPECT_EQ(block[4], 12);  // offset 0 = 4 + 8
  EXPECT_EQ(block[8], 12 + IdListSize(parent));
  const auto read = ReadShellIdListArray(block.data(), block.size());
  ASSERT_TRUE(read);
  EXPECT_EQ(read->parent, parent);
  ASSERT_EQ(read->items.size(), 1u);
  EXPECT_EQ(read->items[0], Item("x"));
  // A count that promises more than the block holds, and an offset outside it.
  std::vector<std::uint8_t> lying = block;
  lying[0] = 0xFF;
  EXPECT_FALSE(ReadShellIdListArray(lying.data(), lying.size()));
  std::vector<std::uint8_t> outside = block;
  outside[8] = 0xF0;
  EXPECT_FALSE(ReadShellIdListArray(outside.data(), outside.size()));
  for (std::size_t cut = 0; cut < block.size(); ++cut)
    EXPECT_FALSE(ReadShellIdListArray(block.data(), cut)) << "cut at " << cut;
}

TEST(ShellIdListTest, PidlListDuplicateModes) {
  const IdList a = Item("a");
  const IdList b = Item("b");
  {
    TScPidlList list;
    list.SetSorted(true);
    list.Duplicates = TDuplicates::dupIgnore;
    int x = 0;
    EXPECT_EQ(list.Add(b), 0);
    EXPECT_EQ(list.AddObject(a, &x), 0);
    EXPECT_EQ(list.Add(b), 1);  // the existing index, not grown
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.GetObject(0), &x);
    EXPECT_EQ(list.IndexOf(b), 1);
  }
  {
    TScPidlList list;
    list.SetSorted(true);
    list.Duplicates = TDuplicates::dupAccept;
    list.Add(a);
    list.Add(a);
    EXPECT_EQ(list.Count(), 2);
  }
  {
    TScPidlList list;
    list.SetSorted(true);
    list.Add(a);
    EXPECT_THROW(list.Add(a), EPidlListError);
    try {
      list.Add(a);
    } catch (const EPidlListError& e) {
      EXPECT_STREQ(e.what(), "TScPidlList: Duplicate PIDL");
    }
  }
  {
    // Unsorted lists keep the order of adding; turning sorting on sorts at once.
    TScPidlList list;
    list.Add(b);
    list.Add(a);
    EXPECT_EQ(list.GetIdList(0), b);
    list.SetSorted(true);
    EXPECT_EQ(list.GetIdList(0), a);
    list.Delete(0);
    EXPECT_EQ(list.IndexOf(a), -1);
  }
}

TEST(ShellNameSpaceTest, PathsMapToListsAndBack) {
  const fs::path root = test::MakeTempFolder("ns");
  const QByteArray home = QFile::encodeName(QDir::homePath());
  const fs::path hidden = root / ".hidden";
  const fs::path accented = root / "Ärger ünd Öl";
  fs::create_directories(hidden);
  fs::create_directories(accented);
  // A name that is not UTF-8 at all.
  const QByteArray raw = QFile::encodeName(QString::fromStdString(root.string())) + "/bad\xff\xfe";
  ASSERT_EQ(::mkdir(raw.constData(), 0700), 0);

  for (const QByteArray& path :
       {QByteArray("/"), home, QByteArray(hidden.c_str()), QByteArray(accented.c_str()), raw}) {
    const std::optional<IdList> list = NativePathToIdList(path);
    ASSERT_TRUE(list) << path.constData();
    EXPECT_EQ(IdListToNativePath(*list), path);
  }
  // "/" is File System; the home folder is Home; below it every item is one component.
  EXPECT_EQ(*NativePathToIdList("/"), Join({MakeShellItem(ShellItemKind::FileSystem, {})}));
  EXPECT_EQ(*NativePathToIdList(home), Join({MakeShellItem(ShellItemKind::Home, {})}));
  EXPECT_EQ(TScIdListArray(*NativePathToIdList(QByteArray(hidden.c_str()))).GetLast(), Item(".hidden"));
  // A final "/" is ignored; a missing or relative path has no list.
  EXPECT_EQ(*NativePathToIdList(QByteArray(hidden.c_str()) + "/"), *NativePathToIdList(QByteArray(hidden.c_str())));
  EXPECT_FALSE(NativePathToIdList(QByteArray(hidden.c_str()) + "/missing"));
  EXPECT_FALSE(NativePathToIdList("relative/path"));
  EXPECT_FALSE(NativePathToIdList(""));
  // Computer has no path; nor has a list naming an item "..".
  EXPECT_TRUE(IdListToPath(EmptyIdList()).isEmpty());
  EXPECT_TRUE(IdListToPath(Join({MakeShellItem(ShellItemKind::FileSystem, {}), Item("..")})).isEmpty());
  EXPECT_EQ(GetIdListFriendlyName(EmptyIdList()), "Computer");
  EXPECT_EQ(GetIdListFriendlyName(*NativePathToIdList(QByteArray(accented.c_str()))), "Ärger ünd Öl");
}

}  // namespace
}  // namespace vandrel
