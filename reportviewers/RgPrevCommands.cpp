// The preview window's commands over the pages as a whole: search, go to
// page, copy, print, printer setup, save and export, load.

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QImage>
#include <QMimeData>
#include <QPainter>

#include "platform/canvas/EmfPlayer.h"
#include "platform/canvas/EmfRecords.h"
#include "platform/os/DialogService.h"
#include "reports/Rg5const.h"
#include "reports/RgCompositeReport.h"
#include "reports/RgExport.h"
#include "reports/RgStream.h"
#include "reportviewers/RgExtra.h"
#include "reportviewers/RgPrev.h"
#include "reportviewers/RgSearchDlg.h"

namespace vandrel::reportviewers {

using reports::TRgPrinterStatus;
using reports::TStandPrevEventType;

void TRgStandardPreview::ShowError(const QString& text) {
  Dialogs().ShowMessageBox(text, MSGBOX_ICON_STOP, MSGBOX_BUTTONS_OK, kModalOk, QString());
}

// On cancel the caller's text and case flag keep their values.
bool TRgStandardPreview::GetTextSearch(bool& caseSensitive, QString& text) {
  TSearchDlg dialog(this);
  dialog.ShowModal();
  if (dialog.CancelFlag) return false;
  dialog.GetText(text);
  caseSensitive = dialog.GetCase();
  return true;
}

// Reads through the stored pages from first to last and lists the ones that contain the text,
// without turning the page shown.
void TRgStandardPreview::FindButtonClick() {
  // The pages are still being written.
  if (printer_->Status() == TRgPrinterStatus::mpBusy) return;
  bool caseSensitive = false;
  QString text;
  if (!GetTextSearch(caseSensitive, text)) return;
  SearchResultBox->setEnabled(true);
  SearchTextLabel->SetCaption(text);
  QStringList items;
  // Runs in step with items: hits on pages 2 and 5 give rows 0 and 1, holding 2 and 5.
  std::vector<int> pages;
  for (int n = 1; n <= printer_->PageCount(); ++n) {
    const std::optional<reports::TRgPageImage> page = printer_->GetPage(n);
    // A page the printer does not return is passed over like one without a match.
    if (page && StrInMetafile(text, *page, caseSensitive)) {
      items << QStringLiteral("Page %1").arg(n);
      pages.push_back(n);
    }
  }
  if (items.isEmpty()) {
    SearchResultBox->SetItems({QStringLiteral("No matching text")});
    // Disabled so that the message cannot be picked as if it were a hit; the next search enables
    // the list again.
    SearchResultBox->setEnabled(false);
  } else {
    SearchResultBox->SetItems(items);
    // The page number is kept in the item itself, so a click does not have to take it out of the
    // "Page 5" text. The items must exist first, which is why SetItems comes before.
    for (int i = 0; i < SearchResultBox->count(); ++i)
      SearchResultBox->item(i)->setData(Qt::UserRole, pages[static_cast<std::size_t>(i)]);
  }
  if (showSearch_) Tabs->SetActivePage(TabSearchResult);
}

void TRgStandardPreview::SearchResultBoxClick() {
  int page = 1;
  if (QListWidgetItem* item = SearchResultBox->currentItem()) page = item->data(Qt::UserRole).toInt();
  // The list may be older than the pages, for instance after a shorter file was loaded. Such a
  // number, or an item without one, leads to page 1.
  if (page < 1 || page > printer_->PageCount()) page = 1;
  SelectPage(page);
}

void TRgStandardPreview::GotoPageButtonClick() {
  QString answer = QString::number(RgPreview->PageNumber());
  // Cancelling keeps the current page, which the answer still holds.
  InputQuery(this, QStringLiteral("Select a page from 1 to %1").arg(printer_->PageCount()),
             QStringLiteral("Enter page number"), answer);
  int n = PageNumberFromAnswer(answer);
  // A number past the end goes to page 1, not to the last page: with 12 pages, both 99 and "abc"
  // give 1.
  if (n <= 0 || n > printer_->PageCount()) n = 1;
  SelectPage(n);
}

// Offers the page in two forms, as metafile data and as a picture for programs that take no
// metafile.
void TRgStandardPreview::copybuttonClick() {
  if (Hook(TStandPrevEventType::spCopy, QStringLiteral("Copy"))) return;
  const std::optional<reports::TRgPageImage> page = printer_->GetPage(RgPreview->PageNumber());
  if (!page) return;
  auto* data = new QMimeData;
  // The byte array makes its own copy, as the page itself ends with this method.
  data->setData(QStringLiteral("image/x-emf"),
                QByteArray(reinterpret_cast<const char*>(page->data()), static_cast<qsizetype>(page->size())));
  if (const std::optional<emf::Header> header = emf::ReadHeader(*page)) {
    // The bounds include both edges, so 0 to 99 is 100 pixels wide.
    const int w = header->boundsRight - header->boundsLeft + 1, h = header->boundsBottom - header->boundsTop + 1;
    // Limits the picture's memory. Outside these sizes the metafile data is copied alone.
    if (w > 0 && h > 0 && w <= 20000 && h <= 20000) {
      QImage image(w, h, QImage::Format_RGB32);
      image.fill(Qt::white);
      QPainter painter(&image);
      PlayEmf(*page, painter, QRectF(0, 0, w, h));
      // The painter has to be finished before the image is handed on, or the image would be shared
      // while still being painted.
      painter.end();
      data->setImageData(image);
    }
  }
  // The clipboard takes ownership of the data, so it is not deleted here.
  QApplication::clipboard()->setMimeData(data);
}

void TRgStandardPreview::PrintClick() {
  if (Hook(TStandPrevEventType::spPrint, QStringLiteral("Print"))) return;
  try {
    // A TReport can run again, which applies its current printer settings. Pages loaded from a
    // file have no such run behind them and are printed as they stand.
    if (!pageFileLoaded_ && previewReport_ && dynamic_cast<reports::TReport*>(previewReport_)) {
      // Generated again, straight to the printer.
      if (previewReport_->CompositeReport)
        previewReport_->CompositeReport->Print();
      else
        previewReport_->Print();
    } else {
      printer_->Print();
    }
  } catch (const std::exception& error) {
    ShowError(QString::fromStdString(error.what()));
  }
}

void TRgStandardPreview::PrintSetupClick() {
  if (Hook(TStandPrevEventType::spPrintSetup, QStringLiteral("PrintSetup"))) return;
  reports::TCustomReport* r = previewReport_;
  if (!r) return;
  r->PrinterSetup();
  // A Tag other than 0 after the setup leaves the settings below untouched.
  if (r->Tag != 0) return;
  printer_->SetPrinterIndex(r->PrinterSettings.PrinterIndex);
  reports::TRgPrinterSettings& d = r->DialogPrinterSettings;
  reports::TPrinterSettings& p = printer_->PrinterSettings;
  // An ExtendedDuplex of 0 or 1 counts as not in use.
  const bool useExtendedDuplex = d.ExtendedDuplex > 1;
  // The dialog's choices go to up to three places: the composite report, this window's printer
  // and, further down, the report's own settings.
  if (reports::TRgCompositeReport* composite = r->CompositeReport) {
    reports::TRgPrinterSettings& c = composite->PrinterSettings;
    c.PrinterIndex = d.PrinterIndex;
    c.FirstPage = d.FirstPage;
    c.LastPage = d.LastPage;
    c.Collate = d.Collate;
    c.ColorOption = d.ColorOption;
    c.PrintQuality = d.PrintQuality;
    c.Copies = d.Copies;
    c.CustomBinCode = d.CustomBinCode;
    c.Duplex = d.Duplex;
    // Looks at the low byte: 258 is looked up as 2. A code without a standard bin keeps the bin
    // already set.
    c.OutputBin = reports::RgBinOfCode(d.CustomBinCode & 0xFF).value_or(c.OutputBin);
    c.UseCustomBinCode = r->PrinterSettings.UseCustomBinCode;
    p.UseCustomBinCode = r->PrinterSettings.UseCustomBinCode;
    p.CustomBinCode = d.CustomBinCode;
    if (auto bin = reports::RgBinOfCode(d.CustomBinCode & 0xFF)) p.SetOutputBin(*bin);
  } else if (d.CustomBinCode < 13) {
    // The standard bins by their code; a driver's own by its code.
    p.UseCustomBinCode = false;
    if (auto bin = reports::RgBinOfCode(d.CustomBinCode)) p.SetOutputBin(*bin);
  } else {
    // From 13 upward the code is passed on unchanged, so 15 is kept as custom code 15.
    p.UseCustomBinCode = true;
    p.CustomBinCode = d.CustomBinCode;
  }
  p.Collate = d.Collate;
  p.ColorOption = d.ColorOption;
  p.PrintQuality = d.PrintQuality;
  p.SetCopies(d.Copies);
  p.SetDuplex(d.Duplex);
  p.ExtendedDuplex = d.ExtendedDuplex;
  p.UseExtendedDuplex = useExtendedDuplex;
  printer_->FirstPage = d.FirstPage;
  printer_->LastPage = d.LastPage;
  // PrintClick generates a standalone report again, so that run needs the choices too. A composite
  // got them above, and loaded pages are printed without a new run.
  if (!r->CompositeReport && !pageFileLoaded_) {
    reports::TRgPrinterSettings& s = r->PrinterSettings;
    if (d.CustomBinCode < 13) {
      s.UseCustomBinCode = false;
      if (auto bin = reports::RgBinOfCode(d.CustomBinCode)) s.OutputBin = *bin;
    } else {
      s.UseCustomBinCode = true;
      s.CustomBinCode = d.CustomBinCode;
    }
    s.PrinterIndex = d.PrinterIndex;
    s.Copies = d.Copies;
    s.Duplex = d.Duplex;
    s.FirstPage = d.FirstPage;
    s.LastPage = d.LastPage;
    s.ExtendedDuplex = d.ExtendedDuplex;
    s.UseCustomPaperCode = d.UseCustomPaperCode;
    s.CustomPaperCode = d.CustomPaperCode;
    s.PrintQuality = d.PrintQuality;
    s.Collate = d.Collate;
    s.ColorOption = d.ColorOption;
    s.Orientation = d.Orientation;
  }
}

// Expects the extension in the form SaveClick prepares, without the dot and at most three
// characters when it was cut from a dotted one.
void TRgStandardPreview::ExportTo(const QString& fileName, const QString& extension) {
  const reports::TRgExportFilterLibraryEntry* entry = reports::RgExportFilterLibrary().GetFilterByExtension(extension);
  if (!entry) {
    ShowError(QStringLiteral("No export filter writes files of type \"%1\"").arg(extension));
    return;
  }
  if (!previewReport_) return;
  // The filter is owned here and is freed on each way out, also after an exception.
  std::unique_ptr<reports::TRgExportFilter> filter = entry->ExportFilterClass.Create(fileName);
  bool done = false;
  try {
    if (previewReport_->CompositeReport)
      done = previewReport_->CompositeReport->ExportToFilter(*filter);
    else
      done = previewReport_->ExportToFilter(*filter);
  } catch (const std::exception& error) {
    ShowError(QString::fromStdString(error.what()));
    return;
  }
  // A failure can come as an exception, shown with its own text above, or as a plain false, which
  // gets this general message.
  if (!done) ShowError(QStringLiteral("The report was not exported to \"%1\"").arg(fileName));
}

void TRgStandardPreview::SaveClick() {
  if (Hook(TStandPrevEventType::spSave, QStringLiteral("Save"))) return;
  const QString e = QString::fromLatin1(reports::RgSaveExtension(previewReport_ ? previewReport_->PreviewDefaultSaveType
                                                                                : reports::TPrevSaveType::stRgP));
  SaveDialog dialog(nullptr, QStringLiteral("SaveDialog"));
  dialog.SetTitle(QStringLiteral("Save report"));
  dialog.SetFilter(e + QStringLiteral("|*") + e + QStringLiteral("|") +
                   reports::RgExportFilterLibrary().GetSaveDialogFilter());
  dialog.SetFileName(QStringLiteral("*") + e);
  if (!dialog.Execute()) return;
  QString name = dialog.FileName();
  // A typed suffix decides the type: "sales.pdf" becomes ".PDF". The filter picked in the dialog
  // counts only when there is none.
  QString x = QFileInfo(name).suffix().toUpper();
  if (!x.isEmpty()) x = QStringLiteral(".") + x;
  if (x.isEmpty()) {
    const int index = dialog.FilterIndex();
    const auto& filters = reports::RgExportFilterLibrary().FilterList();
    // The index starts at 1: the default type, then the page file, then the registered filters, so
    // 4 means filters[1]. An index outside the list falls back to the default.
    if (index == 1)
      x = e;
    else if (index == 2)
      x = QStringLiteral("RGP");
    else if (index - 3 >= 0 && index - 3 < static_cast<int>(filters.size()))
      x = filters[static_cast<std::size_t>(index - 3)].Extension;
    else
      x = e;
    // Drops the dot and keeps three characters before the extension is added to the name.
    if (x.startsWith(u'.')) x = x.mid(1, 3);
    name += QStringLiteral(".") + x;
  }
  // Does the same for a typed suffix: ".HTML" is looked up as "HTM", while the file name keeps
  // what was typed.
  if (x.startsWith(u'.')) x = x.mid(1, 3);
  // The printer writes its page file itself; other types go through an export filter.
  if (x == QStringLiteral("RGP")) {
    try {
      printer_->Save(name);
    } catch (const std::exception& error) {
      ShowError(QString::fromStdString(error.what()));
    }
    return;
  }
  ExportTo(name, x);
}

void TRgStandardPreview::LoadClick() {
  if (Hook(TStandPrevEventType::spLoad, QStringLiteral("Load"))) return;
  OpenDialog dialog(nullptr, QStringLiteral("OpenDialog"));
  dialog.SetTitle(QStringLiteral("Load report"));
  dialog.SetFilter(reports::RgLoadStr(reports::SrgRgFile) + QStringLiteral(" (*.RGP)|*.RGP"));
  if (!dialog.Execute()) return;
  const QString name = dialog.FileName();
  if (!QFileInfo(name).isFile()) {
    ShowError(QStringLiteral("File does not exist"));
    return;
  }
  // Read once aside: a damaged file leaves the pages shown as they are.
  try {
    reports::TRgPageList probe;
    probe.LoadFromFile(name);
    printer_->Load(name);
  } catch (const std::exception& error) {
    ShowError(QString::fromStdString(error.what()));
    return;
  }
  // Changed after the load has succeeded, so a failed one keeps the old title in the status bar.
  previewStatusText_ = name;
  RgPreview->SetRgPrinter(printer_);
  // The loaded file may differ from the report, and ResizeThumb below needs the new orientation
  // for its row heights.
  orientation_ = printer_->GetOrientation();
  printer_->PrinterSettings.SetOrientation(orientation_);
  if (previewReport_) {
    previewReport_->Page.SetPaperSize(printer_->PrinterSettings.GetPaperSize());
    previewReport_->Page.SetOrientation(orientation_);
  }
  RgPreview->UpdateZoom();
  ResizeThumb();
  // The argument is not used; the call brings buttons and rows in line with the new page count.
  RgPreviewPageAvailable(1);
  // Marks the first thumbnail without ThumbGridSelectCell treating it as the user's choice.
  selectingPageRow_ = true;
  if (ThumbGrid->rowCount() > 0) ThumbGrid->setCurrentCell(0, 0);
  selectingPageRow_ = false;
  // From now on PrintClick prints these pages instead of running the report, and PrintSetupClick
  // leaves the report's own settings alone.
  pageFileLoaded_ = true;
  Print->setEnabled(true);
  UpdateInfo();
}

}  // namespace vandrel::reportviewers
