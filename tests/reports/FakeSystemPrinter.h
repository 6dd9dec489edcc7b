/*
 * Acts as a printer without a device: job calls become words in a log, and drawing goes to a
 * metafile canvas in memory. BeginJob opens the job and makes the first canvas, NewJobPage puts a
 * new one in its place, and EndJob or AbortJob closes the job. SetPrinter stores the device mode
 * that GetPrinter hands out next, so settings make a round trip.
 */
#pragma once

// A system printer of the tests: fixed capabilities, a device mode that takes
// what it is given, and a log of the job it was asked to print.
#include <string>
#include <vector>

#include "platform/canvas/EmfRecorder.h"
#include "reports/RgPrnSu.h"

namespace vandrel::reports::test {

class FakeSystemPrinter : public TRgSystemPrinter {
 public:
  int printers = 1;
  DeviceCaps caps{96, 96, 0, 0, 794, 1123, 794, 1123};
  TRgDevMode devMode = [] {
    TRgDevMode mode;
    mode.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_DUPLEX | DM_DEFAULTSOURCE;
    mode.dmPaperSize = 9;  // A4
    return mode;
  }();
  int selected = 0;
  int applied = 0;
  std::vector<std::string> job;  // "begin <title>", "page", "draw", "end", "abort"

  int PrinterCount() const override { return printers; }
  int PrinterIndex() const override { return printers > 0 ? selected : -1; }
  QStringList PrinterNames() const override { return printers > 0 ? QStringList{"one", "two"} : QStringList(); }
  void SelectPrinter(int index) override { selected = index; }
  // With no printers it returns before writing to the references, so the caller's values stay as
  // they were.
  bool GetPrinter(QString& device, QString& driver, QString& port, TRgDevMode& mode) override {
    if (printers == 0) return false;
    device = "fake";
    driver = "fake";
    port = "fake";
    mode = devMode;
    return true;
  }
  void SetPrinter(const QString&, const QString&, const QString&, const TRgDevMode& mode) override {
    devMode = mode;
    ++applied;
  }
  DeviceCaps GetDeviceCaps() override { return caps; }
  std::optional<std::vector<int>> SupportedPaperCodes() override { return std::vector<int>{1, 5, 8, 9, 11}; }
  QStringList Fonts() override { return {}; }

  bool BeginJob(const QString& title) override {
    job.push_back("begin " + title.toStdString());
    open_ = true;
    NewCanvas();
    return true;
  }
  void NewJobPage() override {
    job.push_back("page");
    NewCanvas();
  }
  void EndJob() override {
    // Closing a job twice, or ending it after an abort, leaves a single closing entry in the log.
    if (!open_) return;
    job.push_back("end");
    open_ = false;
  }
  void AbortJob() override {
    if (!open_) return;
    job.push_back("abort");
    open_ = false;
  }
  bool JobOpen() const override { return open_; }
  Canvas* JobCanvas() override { return canvas_.get(); }
  void DrawMetafile(const std::vector<std::uint8_t>&, int left, int top, int right, int bottom) override {
    job.push_back("draw " + std::to_string(left) + "," + std::to_string(top) + "," + std::to_string(right) + "," +
                  std::to_string(bottom));
  }

 private:
  // Replacing the recorder destroys the previous one, so a pointer from JobCanvas must be fetched
  // again after a page change. Before the first job that pointer is null.
  void NewCanvas() { canvas_ = std::make_unique<EmfRecorder>(caps.pageWidth, caps.pageHeight); }
  bool open_ = false;
  std::unique_ptr<EmfRecorder> canvas_;
};

}  // namespace vandrel::reports::test
