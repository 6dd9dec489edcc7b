#pragma once

// The delegate unit test window over run-time tables of its own, with the
// main window stood in by a host whose clock the test steps, every message
// box recorded (and answered from a queue), and the dialog log kept.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/Regstri.h"
#include "engine/StringTable.h"
#include "platform/forms/Application.h"
#include "platform/os/Clock.h"
#include "platform/os/DialogSeam.h"
#include "seating/DelegateUnitTestForm.h"
#include "tests/database/DataModuleFixture.h"
#include "tests/seating/SeatingHostDoubles.h"

namespace vandrel::test {

// The unit test window reads only the engine and the clock of the main window.
class UnitTestHost : public DisplaySeatingHost {
 public:
  ConferenceVerbs* engine = nullptr;
  ManualClock clock{50000};
  ConferenceVerbs* ConferenceEngine() override { return engine; }
  Clock& ProgramClock() override { return clock; }
};

// A row of SeatInformation as the unit list reads it.
struct UnitSeat {
  int seat = 0;
  int unit = 0;
  int present = 1;
};

// Sends one key to a widget as the keyboard would (press and release).
inline void Key(QWidget& target, int key, const QString& text = {}) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(&target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QApplication::sendEvent(&target, &release);
}

// Types digits, colons and letters.
inline void Type(QWidget& target, const QString& text) {
  for (QChar c : text) {
    const int key = c.isDigit()    ? Qt::Key_0 + c.digitValue()
                    : c == u':'    ? Qt::Key_Colon
                    : c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - u'A')
                                   : Qt::Key_Space;
    Key(target, key, QString(c));
  }
}

struct UnitTestWindow : DelegateDatabase {
  Application app;
  std::filesystem::path settings = MakeTempFolder("settings") / "QVControl.reg";
  std::filesystem::path dialogLog = MakeTempFolder("dialogs") / "dialogs.log";
  BoxRecorder boxes;
  UnitTestHost host;
  std::unique_ptr<TDelegateUnitTestForm> form;

  explicit UnitTestWindow(const std::vector<UnitSeat>& seats) {
    qputenv("VANDREL_DIALOG_LOG", QByteArray::fromStdString(dialogLog.string()));
    std::string error;
    EXPECT_TRUE(OpenSettingsRegistry(settings, error)) << error;
    StartRunTimeTables();
    SetSeats(seats);
  }
  ~UnitTestWindow() {
    form.reset();
    qunsetenv("VANDREL_DIALOG_LOG");
    CloseSettingsRegistry();
  }

  // Replaces SeatInformation's rows.
  void SetSeats(const std::vector<UnitSeat>& seats) {
    Table& t = dm3->SeatInfoWorkTable;
    t.First();
    while (!t.Eof()) t.Delete();
    for (const UnitSeat& s : seats) {
      t.Append();
      t.SetFieldValue("SeatNumber", s.seat);
      t.SetFieldValue("DelegateUnitID", s.unit);
      t.SetFieldValue("IsPresent", s.present);
      t.Post();
    }
  }

  // Opens the window (its OnShow builds the list), with the try time-out and
  // the retry count given.
  TDelegateUnitTestForm& Open(int timeout = 2, int retries = 3) {
    form = std::make_unique<TDelegateUnitTestForm>(nullptr, host, dm3.get());
    form->show();
    QApplication::processEvents();
    form->ShowTryTimeoutScEditUpDown->SetPosition(timeout);
    form->RetryCountUpDown->SetPosition(retries);
    return *form;
  }

  // A test time typed into the field and the field left.
  bool SetTestTime(const QString& text) {
    form->TestTimeEdit->SetText(text.toStdString());
    return form->TestTimeEditExit();
  }

  // One second of the main window's clock.
  void Tick(int seconds = 1) {
    for (int i = 0; i < seconds; ++i) {
      host.clock.Advance(std::chrono::milliseconds(1000));
      form->HandlePeriodicTick();
    }
  }
  // The unit being asked answers.
  void Answer(int status = 255) { form->HandleUnitReply(static_cast<std::int32_t>(form->UnitUnderTest), status); }

  std::vector<QString> Statuses() const {
    std::vector<QString> out;
    for (const auto& row : form->Units) out.push_back(row.StatusText);
    return out;
  }
  // The dialog log's lines so far.
  std::vector<std::string> DialogLog() const {
    std::vector<std::string> lines;
    std::string text = std::filesystem::exists(dialogLog) ? ReadFileText(dialogLog) : std::string();
    std::size_t at = 0;
    while (at < text.size()) {
      const std::size_t end = text.find('\n', at);
      lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
      if (end == std::string::npos) break;
      at = end + 1;
    }
    return lines;
  }
  std::string Results(const std::string& columns) const {
    return Sqlite(dataRoot / "DelegateUnitTest.DB", "SELECT " + columns + " FROM DelegateUnitTest ORDER BY rowid");
  }
};

}  // namespace vandrel::test
