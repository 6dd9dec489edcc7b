#pragma once

// The program's windows and data modules made after the main window, in
// their fixed order, each set as its program-wide instance; freed in the
// reverse order. A window that works on the databases is made only when the
// main window opened them; a main window made without them
// (MainFormSetup::openDatabases off, as the window tests make it) gets a
// PendingWindow in its place: the main window's commands reach it and
// nothing happens.

#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "database/DataModule2.h"

class QWidget;

namespace vandrel {

class TCameraSettingForm;
class TDM2;
class TDelegateUnitTestForm;
class TEditSeatingForm;
class TEditVRSeatingForm;
class TRollCallDashForm;
class TStatusBox;
class TTeleconferenceForm;
class TDM3;
class TProgressBarForm;
class TDisplayForm;
class TMainForm;

// A program window as the main window's commands see it.
class ProgramWindow {
 public:
  virtual ~ProgramWindow() = default;
  virtual QString Name() const = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual bool Shown() const = 0;
  // Shown modally; the modal result (2, cancelled, for a window that cannot be).
  virtual int ShowModal() = 0;
};

// The stand-in for a window that needs the databases, in a main window made
// without them: it opens nothing and is never shown.
class PendingWindow final : public ProgramWindow {
 public:
  explicit PendingWindow(QString name) : name_(std::move(name)) {}
  QString Name() const override { return name_; }
  void Show() override {}
  void Hide() override {}
  bool Shown() const override { return false; }
  int ShowModal() override { return 2; }

 private:
  QString name_;
};

// A built window.
class WidgetWindow final : public ProgramWindow {
 public:
  explicit WidgetWindow(QWidget* widget);
  QString Name() const override;
  void Show() override;
  void Hide() override;
  bool Shown() const override;
  int ShowModal() override;

 private:
  QPointer<QWidget> widget_;
};

class ProgramWindows {
 public:
  // Makes them in order; the main window supplies folders, session and hosts.
  explicit ProgramWindows(TMainForm& mainForm);
  ~ProgramWindows();
  ProgramWindows(const ProgramWindows&) = delete;
  ProgramWindows& operator=(const ProgramWindows&) = delete;

  // The names in the order they were made (data modules by their instance
  // names).
  const QStringList& CreationOrder() const { return order_; }
  // The window of that instance name, or null.
  ProgramWindow* Find(const QString& name) const;

  TDM2* DataModule2() const { return dm2_.get(); }
  TDM3* DataModule3() const { return dm3_.get(); }
  TDisplayForm* Display() const { return display_; }
  TStatusBox* StatusWindow() const;
  TTeleconferenceForm* Telephone() const;
  // The program's progress window while one is open (the last one made),
  // and its close: it is no longer the progress window at once and goes
  // once the events are handled.
  static TProgressBarForm* TheProgressWindow();
  static void CloseProgressWindow();
  TCameraSettingForm* CameraSettings() const { return camera_; }
  // The roll call and the delegate unit test, while they exist (the unit
  // test's window is made when the operator opens it): the main window hands
  // them the engine's unit replies.
  TRollCallDashForm* RollCall() const;
  TDelegateUnitTestForm* UnitTest() const;
  // The seating editor (made here when a database is open) and the seating
  // picture editor while it is open.
  TEditSeatingForm* SeatingEditor() const;
  TEditVRSeatingForm* SeatingPictureEditor() const;
  // The seating views the seating-picture editors work on.
  std::vector<vrsviews>* ViewList() { return &viewList_; }

 private:
  void Add(std::unique_ptr<ProgramWindow> window);

  TMainForm& mainForm_;
  QStringList order_;
  std::vector<vrsviews> viewList_;
  std::unique_ptr<TDM2> dm2_;
  std::unique_ptr<TDM3> dm3_;
  TCameraSettingForm* camera_ = nullptr;  // owned by the main window
  // The seating editor, the roll call and the telephone window are owned by
  // the main window as well: gone with it, they are no longer reached.
  QPointer<TEditSeatingForm> seatingEditor_;
  TDisplayForm* display_ = nullptr;  // owned here (a top-level window)
  QPointer<TRollCallDashForm> rollCall_;
  QPointer<TTeleconferenceForm> telephone_;
  QWidget* status_ = nullptr;  // the status window, owned by the main window
  QWidget* export_ = nullptr;  // the export dialog, owned by the main window
  std::vector<std::unique_ptr<ProgramWindow>> windows_;
};

}  // namespace vandrel
