// Following links: the prefixes, the registered sources and what the desktop
// is (never) asked to open.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "reports/RgHyperlink.h"

using namespace vandrel;
using namespace vandrel::reports;

namespace {

// The opener and the "page" source are set through free functions, so they would outlast the test.
// Both lambdas capture this fixture, which is why TearDown takes them out again before calls and
// opened are destroyed.
class Hyperlinks : public ::testing::Test {
 protected:
  void SetUp() override {
    SetHyperlinkOpener([this](const QUrl& url) { opened << url.toString(); });
    RegisterHyperlinkSource(
        "page", [this](TRgReportPrinter*, const QString& parameters) { calls << "page(" + parameters + ")"; });
  }
  void TearDown() override {
    UnregisterHyperlinkSource("page");
    SetHyperlinkOpener({});
  }
  QStringList calls;
  QStringList opened;
};

TEST_F(Hyperlinks, InternalLinksGoToTheSourceNamedExactly) {
  EXPECT_EQ(PerformHyperlink(nullptr, "INT:page7"), THyperlinkResult::Handled);
  EXPECT_EQ(calls, QStringList{"page(7)"});
  // Only the case of one letter differs from the registered name, and that is enough for no source
  // to match; calls keeps its single entry.
  EXPECT_EQ(PerformHyperlink(nullptr, "INT:Page7"), THyperlinkResult::Unknown);
  EXPECT_EQ(calls.size(), 1);
  EXPECT_TRUE(opened.isEmpty());

  // Without a prefix a source still takes it; the first registered wins.
  RegisterHyperlinkSource("pa", [this](TRgReportPrinter*, const QString& p) { calls << "pa(" + p + ")"; });
  // Both "pa" and "page" are prefixes of this link. "page" was registered first, so it gets the
  // link and the rest, "12", becomes the parameters.
  EXPECT_EQ(PerformHyperlink(nullptr, "page12"), THyperlinkResult::Handled);
  EXPECT_EQ(calls.last(), "page(12)");
  UnregisterHyperlinkSource("page");
  // With "page" gone the shorter name matches the same text, so "pa" is cut off and "ge3" is
  // passed on.
  EXPECT_EQ(PerformHyperlink(nullptr, "INT:page3"), THyperlinkResult::Handled);
  EXPECT_EQ(calls.last(), "pa(ge3)");
  UnregisterHyperlinkSource("pa");
}

TEST_F(Hyperlinks, ExternalLinksOpenDocumentsAndAddresses) {
  QTemporaryDir dir;
  const QString document = dir.filePath("minutes.pdf");
  QFile(document).open(QIODevice::WriteOnly);
  struct Case {
    QString link;
    THyperlinkResult result;
    QString opened;  // empty: nothing opened
  };
  const Case cases[] = {
      {"ext:" + document, THyperlinkResult::Opened, "file://" + document},
      {"EXT:https://example.org/a?b=1", THyperlinkResult::Opened, "https://example.org/a?b=1"},
      {"Ext:mailto:desk@example.org", THyperlinkResult::Opened, "mailto:desk@example.org"},
      {"https://example.org", THyperlinkResult::Opened, "https://example.org"},  // no source takes it
      {"EXT:", THyperlinkResult::Refused, ""},
      {"EXT:ssh://host", THyperlinkResult::Refused, ""},
      {"EXT:javascript:alert(1)", THyperlinkResult::Refused, ""},
      {"EXT:" + dir.filePath("setup.exe"), THyperlinkResult::Refused, ""},
      {"EXT:" + dir.filePath("start.desktop"), THyperlinkResult::Refused, ""},
      {"EXT:file://" + dir.filePath("run.sh"), THyperlinkResult::Refused, ""},
  };
  for (const auto& c : cases) {
    // Cleared for each row, so that a refused link has to leave the list empty and join gives an
    // empty string.
    opened.clear();
    EXPECT_EQ(PerformHyperlink(nullptr, c.link), c.result) << c.link.toStdString();
    EXPECT_EQ(opened.join(' '), c.opened) << c.link.toStdString();
  }
  EXPECT_TRUE(calls.isEmpty());
}

TEST_F(Hyperlinks, AnExecutableFileIsNeverOpened) {
  QTemporaryDir dir;
  const QString program = dir.filePath("report-helper");
  QFile file(program);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("#!/bin/sh\ntouch hacked\n");
  file.close();
  // The name has no suffix, so the execute permission is what sets this file apart from an
  // ordinary document.
  file.setPermissions(file.permissions() | QFile::ExeOwner);
  EXPECT_EQ(PerformHyperlink(nullptr, "EXT:" + program), THyperlinkResult::Refused);
  // The same file written as a file URL must be refused as well as the plain path.
  EXPECT_EQ(PerformHyperlink(nullptr, "EXT:" + QUrl::fromLocalFile(program).toString()), THyperlinkResult::Refused);
  EXPECT_TRUE(opened.isEmpty());
}

}  // namespace
