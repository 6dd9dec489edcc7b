// The page-document reader: any bytes parse without a crash or a hang, the
// text read is kept whole, and the look-ups agree with a walk of the tree.
#include <QByteArray>
#include <vector>

#include "reportviewers/Xmlobjs.h"
#include "tests/fuzz/FuzzSupport.h"

using vandrel::reportviewers::TRgDocnode;
using vandrel::reportviewers::TRgDomDocument;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  TRgDomDocument document;
  document.loadXMLBytes(bytes);
  std::vector<TRgDocnode*> items;
  document.RootNode->getElementsByTagName(QStringLiteral("Item"), &items);
  int walked = 0;
  int walkedItems = 0;
  document.RootNode->Walk([&](TRgDocnode& node) {
    ++walked;
    if (node.NodeName == QStringLiteral("Item")) ++walkedItems;
    for (int i = 0; i < node.Attrs.GetCount(); ++i)
      FUZZ_CHECK(node.Attrs.KeyExists(node.Attrs.Key(i)) || node.Attrs.Key(i).isEmpty());
  });
  FUZZ_CHECK(static_cast<int>(items.size()) == walkedItems);
  FUZZ_CHECK(walkedItems == 0 || document.GetNodeByName(QStringLiteral("Item")) == items.front());
  FUZZ_CHECK(walked >= 1);
  // A second parse of the same text into a cleared document gives the same
  // tree size.
  const QString text = document.Get_Xml();
  document.Clear();
  document.loadXML(text);
  int again = 0;
  document.RootNode->Walk([&](TRgDocnode&) { ++again; });
  FUZZ_CHECK(again == walked);
  return 0;
}
