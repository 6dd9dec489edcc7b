#pragma once

// The test seams of modal windows and the standard dialogs (open, save, print,
// colour): an answerer installed in-process answers, black-box runs cancel.

#include <QColor>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "platform/os/DialogSeam.h"

class QWidget;

namespace vandrel {
namespace dialogseam {

// Every window shown modally passes the seam too. A form answerer gets the
// window (a test may fill its fields) and returns its modal result, or
// nullopt to let it really be shown.
using FormAnswerer = std::function<std::optional<int>(QWidget& form)>;

class ScopedFormAnswerer {
 public:
  explicit ScopedFormAnswerer(FormAnswerer answerer);
  ~ScopedFormAnswerer();
  ScopedFormAnswerer(const ScopedFormAnswerer&) = delete;
  ScopedFormAnswerer& operator=(const ScopedFormAnswerer&) = delete;

 private:
  FormAnswerer previous_;
};

// An installed answerer answers; otherwise, with VANDREL_DIALOG_LOG set or on
// a display nobody can see, the window is cancelled (2) at once. nullopt: show it.
std::optional<int> InterceptForm(QWidget& form);

// The standard dialogs (open, save, print, colour) pass the same seam.
enum class StdDialogKind { Open, Save, Print, Colour, PrintSetup };

struct StdDialogRequest {
  StdDialogKind kind = StdDialogKind::Open;
  QString title;
  QString fileName;
  QString filter;  // the window's own filter text ("Text|*.txt|All|*.*")
  int filterIndex = 1;
  QString initialDir;
  QColor color;
  // Print dialogs: the platform's print-dialog flags and page range.
  unsigned printFlags = 0;
  int fromPage = 0, toPage = 0, minPage = 0, maxPage = 0;
  int copies = 1;
};

struct StdDialogAnswer {
  bool accepted = false;
  QString fileName;
  int filterIndex = 1;
  QColor color;
  int copies = 1;
  // Print dialogs: the flags and page range the user left.
  unsigned printFlags = 0;
  int fromPage = 0, toPage = 0;
  // Open and save dialogs: the files the user selected in turn before the
  // answer, each a selection change the dialog reports.
  QStringList selections;
};

// Answers a standard dialog in-process; nullopt lets it really be shown.
using StdDialogAnswerer = std::function<std::optional<StdDialogAnswer>(const StdDialogRequest&)>;

class ScopedStdDialogAnswerer {
 public:
  explicit ScopedStdDialogAnswerer(StdDialogAnswerer answerer);
  ~ScopedStdDialogAnswerer();
  ScopedStdDialogAnswerer(const ScopedStdDialogAnswerer&) = delete;
  ScopedStdDialogAnswerer& operator=(const ScopedStdDialogAnswerer&) = delete;

 private:
  StdDialogAnswerer previous_;
};

// An installed answerer answers; otherwise, with VANDREL_DIALOG_LOG set or on
// a display nobody can see, the dialog is cancelled at once. nullopt: show it.
std::optional<StdDialogAnswer> InterceptStdDialog(const StdDialogRequest& request);

}  // namespace dialogseam
}  // namespace vandrel
