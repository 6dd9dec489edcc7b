// The registry the report viewers fill: previews, document writers, editors.
#include "reports/RgViewerRegistry.h"

#include <gtest/gtest.h>

#include "reports/RgBand.h"
#include "reports/RgComponent.h"
#include "reports/RgExport.h"
#include "reports/RgExprCtrls.h"
#include "reports/RgPrintableEditor.h"
#include "reports/RgShapeCtrls.h"
#include "reports/RgTextCtrls.h"
#include "tests/reports/RecordingPrinter.h"

using namespace vandrel;
using namespace vandrel::reports;

namespace {

// Writes the name of the called method into a log owned by the test, which shows which of the two
// ways to open the preview was used. The log is held by reference and must outlive the calls.
class FakePreview : public TRgPreviewInterface {
 public:
  explicit FakePreview(QStringList& log) : log_(log) {}
  QWidget* Show(TRgReportPrinter&) override {
    log_ << "show";
    return nullptr;
  }
  QWidget* ShowModal(TRgReportPrinter&) override {
    log_ << "modal";
    return nullptr;
  }

 private:
  QStringList& log_;
};

// The least a writer needs to be created: it inherits the constructor that takes the file name and
// adds an extension.
class FakeWriter : public TRgExportFilter {
 public:
  using TRgExportFilter::TRgExportFilter;
  QString GetExtension() const override { return "PDF"; }
};

class FakeEditor : public TRgComponentEditor {
 public:
  bool Edit(TRgComponent& component) override {
    // The value is just a mark that lets the test see that Edit reached the component it was
    // given.
    component.Tag = 7;
    return true;
  }
};

class ViewerRegistry : public ::testing::Test {
 protected:
  // RgViewerRegistry() hands out one shared object, so whatever a test registers would be seen by
  // the next one unless it is cleared here.
  void TearDown() override { RgViewerRegistry().Clear(); }
  TRgViewerRegistry& registry = RgViewerRegistry();
};

// Holds whatever the test order, because the fixture empties the registry after each test. An
// unknown name gives a null pointer and not an exception.
TEST_F(ViewerRegistry, EmptyUntilTheViewersRegister) {
  EXPECT_EQ(registry.PreviewInterface(TRgPreviewKind::Standard), nullptr);
  EXPECT_EQ(registry.CreateDocumentWriter("PDF", "x.pdf"), nullptr);
  EXPECT_EQ(registry.CreateEditor("TRgExpr"), nullptr);
  EXPECT_TRUE(registry.DocumentWriterExtensions().isEmpty());
}

TEST_F(ViewerRegistry, PreviewsByKind) {
  QStringList log;
  // The registry takes ownership of the preview; the pointer it returns below is borrowed and
  // valid until the entry is replaced or cleared.
  registry.SetPreviewInterface(TRgPreviewKind::Standard, std::make_unique<FakePreview>(log));
  ASSERT_NE(registry.PreviewInterface(TRgPreviewKind::Standard), nullptr);
  // Kinds are kept apart: setting the standard preview does not make it answer for the XML kind.
  EXPECT_EQ(registry.PreviewInterface(TRgPreviewKind::XML), nullptr);
  TRgPreviewInterface* preview = registry.PreviewInterface(TRgPreviewKind::Standard);
  test::EventLog events;
  test::RecordingPrinter printer(events);
  preview->Show(printer);
  EXPECT_EQ(log, QStringList{"show"});
  // Setting a null pointer removes the entry. It also drops the preview that refers to log before
  // log goes out of scope.
  registry.SetPreviewInterface(TRgPreviewKind::Standard, nullptr);
  EXPECT_EQ(registry.PreviewInterface(TRgPreviewKind::Standard), nullptr);
}

TEST_F(ViewerRegistry, ThePageDocumentViewerUntilCleared) {
  struct FakeXMLViewer : TRgXMLViewer {
    void SetWindowOptions(const TRgXMLViewerOptions&) override {}
    void ViewReport(TCustomReport&, bool) override {}
    void ViewExport(const std::function<bool(TRgExportFilter&)>&, TCustomReport*, const QString&, bool) override {}
    bool ViewerOpen() const override { return false; }
  };
  EXPECT_EQ(registry.CreateXMLViewer(), nullptr);
  int made = 0;
  // The registry stores a factory and not a viewer, so two requests make two objects and the
  // counter ends at 2. The lambda refers to the local counter, and Clear drops it before the test
  // ends.
  registry.SetXMLViewerFactory([&] {
    ++made;
    return std::make_unique<FakeXMLViewer>();
  });
  EXPECT_NE(registry.CreateXMLViewer(), nullptr);
  EXPECT_NE(registry.CreateXMLViewer(), nullptr);
  EXPECT_EQ(made, 2);
  registry.Clear();
  EXPECT_EQ(registry.CreateXMLViewer(), nullptr);
}

TEST_F(ViewerRegistry, WritersByExtensionInAnyCase) {
  // Registered in lower case, asked for and listed in upper case: the extension is matched without
  // regard to case and reported as "PDF".
  registry.RegisterDocumentWriter("pdf", [](const QString& name) { return std::make_unique<FakeWriter>(name); });
  const std::unique_ptr<TRgExportFilter> writer = registry.CreateDocumentWriter("PDF", "pages.pdf");
  ASSERT_NE(writer, nullptr);
  // The file name passed to the registry has to travel through the factory into the writer's
  // constructor.
  EXPECT_EQ(writer->FileName(), "pages.pdf");
  EXPECT_EQ(registry.DocumentWriterExtensions(), QStringList{"PDF"});
  EXPECT_EQ(registry.CreateDocumentWriter("html", "x.html"), nullptr);
}

TEST_F(ViewerRegistry, EditorsByControlClass) {
  registry.RegisterEditorClass("TRgExpr", [] { return std::make_unique<FakeEditor>(); });
  TRgComponent component;
  auto editor = registry.CreateEditor("TRgExpr");
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->Edit(component));
  EXPECT_EQ(component.Tag, 7);
  // Editors are found by the class name they were registered under, so a class without an entry
  // gets none, even while another is registered.
  EXPECT_EQ(registry.CreateEditor("TRgLabel"), nullptr);
}

// Stands in for the viewers' label editor: it renames its control.
class FakePrintableEditor : public TRgPrintableEditor {
 public:
  using TRgPrintableEditor::TRgPrintableEditor;
  void SetColor(Color) override {}
  void SetFont(const TRgExportFont&) override {}
  void SetValue(const QString&) override {}
  bool ShowEditor() override {
    EditedControl()->Name = "edited";
    return true;
  }
};

// Follows the two steps of the lookup: the control names its editor class, then the registry looks
// for a factory under that name. Either step can come up empty, and the result is then a null
// pointer.
TEST_F(ViewerRegistry, PrintableEditorsByTheClassTheControlNames) {
  TRgLabel label;
  TRgExpr expr;
  TRgShape shape;
  EXPECT_EQ(label.GetEditorClass(), "TRgLabelEditor");
  EXPECT_EQ(expr.GetEditorClass(), "TRgExprEditor");
  // An empty name means that the control has no editor, so the shape gets null below without a
  // matching entry being looked for by the test.
  EXPECT_EQ(shape.GetEditorClass(), "");
  EXPECT_EQ(registry.CreatePrintableEditor(label), nullptr);  // nobody registered it yet
  registry.RegisterPrintableEditor(
      "TRgLabelEditor", [](TRgPrintable& control) { return std::make_unique<FakePrintableEditor>(control); });
  auto editor = registry.CreatePrintableEditor(label);
  ASSERT_NE(editor, nullptr);
  // The factory receives the control itself, so the editor works on the caller's label and the new
  // name shows up there after ShowEditor.
  EXPECT_EQ(editor->EditedControl(), &label);
  EXPECT_TRUE(editor->ShowEditor());
  EXPECT_EQ(label.Name, "edited");
  // The expression control names a different editor class, which nobody registered; the label's
  // editor does not stand in for it.
  EXPECT_EQ(registry.CreatePrintableEditor(expr), nullptr);
  EXPECT_EQ(registry.CreatePrintableEditor(shape), nullptr);
  registry.Clear();
  EXPECT_EQ(registry.CreatePrintableEditor(label), nullptr);
}

}  // namespace
