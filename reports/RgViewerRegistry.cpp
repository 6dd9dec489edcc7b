/*
 * Holds what the viewers register, in one map per kind of object, for the report engine to look up
 * by key. Previews are owned here and lent out, while writers and editors are made afresh by a
 * stored factory and belong to the caller. Registering an empty value removes the key, and an
 * unknown key gives nullptr, so callers must test the result.
 */
#include "reports/RgViewerRegistry.h"

#include "reports/RgCtrls.h"
#include "reports/RgExport.h"
#include "reports/RgPrintableEditor.h"

namespace vandrel::reports {

void TRgViewerRegistry::SetPreviewInterface(TRgPreviewKind kind, std::unique_ptr<TRgPreviewInterface> preview) {
  if (preview)
    previews_[kind] = std::move(preview);
  else
    previews_.erase(kind);
}

// The pointer is good only until its kind is registered again, removed or cleared.
TRgPreviewInterface* TRgViewerRegistry::PreviewInterface(TRgPreviewKind kind) const {
  auto it = previews_.find(kind);
  return it == previews_.end() ? nullptr : it->second.get();
}

void TRgViewerRegistry::RegisterDocumentWriter(const QString& extension, TRgDocumentWriterFactory factory) {
  // Upper-casing here and in the lookup lets "pdf" find "PDF"; an empty factory is never stored,
  // since calling one would throw.
  if (factory)
    writers_[extension.toUpper()] = std::move(factory);
  else
    writers_.erase(extension.toUpper());
}

std::unique_ptr<TRgExportFilter> TRgViewerRegistry::CreateDocumentWriter(const QString& extension,
                                                                         const QString& fileName) const {
  auto it = writers_.find(extension.toUpper());
  return it == writers_.end() ? nullptr : it->second(fileName);
}

QStringList TRgViewerRegistry::DocumentWriterExtensions() const {
  QStringList out;
  for (const auto& [extension, factory] : writers_) out << extension;
  return out;
}

void TRgViewerRegistry::RegisterEditorClass(const QString& controlClass, TRgEditorFactory factory) {
  if (factory)
    editors_[controlClass] = std::move(factory);
  else
    editors_.erase(controlClass);
}

// Unlike extensions, class names must match in case.
std::unique_ptr<TRgComponentEditor> TRgViewerRegistry::CreateEditor(const QString& controlClass) const {
  auto it = editors_.find(controlClass);
  return it == editors_.end() ? nullptr : it->second();
}

void TRgViewerRegistry::RegisterPrintableEditor(const QString& editorClass, TRgPrintableEditorFactory factory) {
  if (factory)
    printableEditors_[editorClass] = std::move(factory);
  else
    printableEditors_.erase(editorClass);
}

std::unique_ptr<TRgPrintableEditor> TRgViewerRegistry::CreatePrintableEditor(TRgPrintable& control) const {
  const QString editorClass = control.GetEditorClass();
  if (editorClass.isEmpty()) return nullptr;
  auto it = printableEditors_.find(editorClass);
  return it == printableEditors_.end() ? nullptr : it->second(control);
}

// Destroys the previews too, so pointers lent earlier dangle.
void TRgViewerRegistry::Clear() {
  previews_.clear();
  writers_.clear();
  editors_.clear();
  printableEditors_.clear();
  xmlViewer_ = nullptr;
}

TRgViewerRegistry& RgViewerRegistry() {
  // Made on the first call, so even code running during static initialization finds it ready.
  static TRgViewerRegistry registry;
  return registry;
}

}  // namespace vandrel::reports
