// Identifier lists and drag blocks from outside (drag data, stored files):
// any bytes are either refused or read into lists that are well formed, lie
// inside the input, and read back equal once written again.
#include <cstring>

#include "platform/os/ShellIdList.h"
#include "platform/os/ShellNameSpace.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace vandrel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (const std::optional<IdList> list = ReadIdList(data, size)) {
    FUZZ_CHECK(list->size() <= size);
    FUZZ_CHECK(IdListSize(*list) == static_cast<int>(list->size()));
    FUZZ_CHECK(std::memcmp(list->data(), data, list->size()) == 0);
    FUZZ_CHECK(CompareAbsIdLists(*list, CopyIdList(*list)) == 0);
    const TScIdListArray items(*list);
    const int count = items.GetCount();
    FUZZ_CHECK(items.GetAncestor(0) == *list);
    FUZZ_CHECK(TScIdListArray(items.GetAncestor(count)).GetCount() == 0);
    // A path made from an outside list never holds "." or ".." components.
    const QByteArray path = IdListToNativePath(*list);
    FUZZ_CHECK(!path.contains("/../") && !path.endsWith("/..") && !path.contains("/./"));
  }
  if (const std::optional<ShellIdListArray> block = ReadShellIdListArray(data, size)) {
    const std::vector<std::uint8_t> again = BuildShellIdListArray(block->parent, block->items);
    const std::optional<ShellIdListArray> reread = ReadShellIdListArray(again.data(), again.size());
    FUZZ_CHECK(reread.has_value());
    FUZZ_CHECK(reread->parent == block->parent);
    FUZZ_CHECK(reread->items == block->items);
  }
  return 0;
}
