#pragma once

// TRgQtSystemPrinter: the system printer seam over Qt's printer.

#include "reports/RgPrnSu.h"

class QPrinter;

namespace vandrel::reports {

// The system printer over Qt's printer (CUPS queues, or PDF output): its page
// layout, copies, duplex, paper source, colour and collation as a device mode.
class TRgQtSystemPrinter : public TRgSystemPrinter {
 public:
  // The printer is not owned and must outlive this object.
  explicit TRgQtSystemPrinter(QPrinter& printer);

  int PrinterCount() const override;
  int PrinterIndex() const override;
  bool GetPrinter(QString& device, QString& driver, QString& port, TRgDevMode& devMode) override;
  void SetPrinter(const QString& device, const QString& driver, const QString& port,
                  const TRgDevMode& devMode) override;
  DeviceCaps GetDeviceCaps() override;
  std::optional<std::vector<int>> SupportedPaperCodes() override;
  QStringList Fonts() override;
  // The Qt printer, for the print dialogs that run over it.
  QPrinter& QtPrinter() const { return printer_; }

 private:
  bool IsPdf() const;
  QPrinter& printer_;
};

}  // namespace vandrel::reports
