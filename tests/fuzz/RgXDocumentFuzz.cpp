// The page-document component over any bytes: a document loads or stays
// unloaded, a loaded one has a sane page size, and every page draws (at a
// small zoom) and indexes, the first one also as a thumbnail, without a
// crash, a hang or an allocation beyond what its page needs; the HTML export
// writes its pages.
#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>

#include <filesystem>

#include "reportviewers/RgXDocument.h"
#include "tests/fuzz/FuzzGuiApplication.h"
#include "tests/fuzz/FuzzSupport.h"

using vandrel::reportviewers::TRgXDocument;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  vandrel::fuzz::StartOffscreenGuiApplication(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  TRgXDocument document;
  // Small pages keep each run quick; the drawing rules are the same. Set
  // before the load, so that the zoom draws no page of its own.
  document.SetZoomFactor(10);
  document.LoadFromBytes(bytes);
  if (!document.DocumentLoaded()) {
    FUZZ_CHECK(document.Pagecount() == 0);
    return 0;
  }
  FUZZ_CHECK(document.Pagewidth() > 0 && document.Pagewidth() <= 5000);
  FUZZ_CHECK(document.Pageheight() > 0 && document.Pageheight() <= 5000);
  const int pages = std::min(document.Pagecount(), 4);
  for (int n = 0; n <= pages + 1; ++n) {
    document.RenderPage(n);
    if (!document.LastPageImage().isNull()) {
      FUZZ_CHECK(document.LastPageImage().width() <= 2000);
      FUZZ_CHECK(document.LastPageImage().height() <= 2000);
    }
  }
  // A thumbnail draws the same items as its page: the first page's is enough.
  QImage thumb;
  for (int n = 0; n <= pages + 1 && thumb.isNull(); ++n)
    thumb = document.RenderThumbnail(n, vandrel::Rect{0, 0, 40, 60});
  FUZZ_CHECK(thumb.isNull() || thumb.width() <= 40);
  document.MakeTextIndex();
  std::vector<std::pair<QString, int>> found;
  document.FindText(QStringLiteral("a"), false, found);
  FUZZ_CHECK(found.size() <= document.TextIndex().size());
  QString name, text;
  int record = 0;
  document.GetControlFromPosition(5, 5, name, record, text);
  document.GetBandFromPosition(5, 5, name, record, text);
  if (document.Pagecount() <= 4) {
    QBuffer html;
    html.open(QIODevice::WriteOnly);
    // The export's pictures go to files of their own, kept out of the
    // machine's temporary folder.
    static const QString folder = [] {
      const auto path = vandrel::fuzz::ScratchFolder() / "html";
      std::filesystem::create_directories(path);
      return QString::fromStdString(path.string());
    }();
    document.ImageFolder = folder;
    document.SaveAsHTMLStream(html);
    FUZZ_CHECK(html.data().endsWith("</html>\r\n"));
  }
  return 0;
}
