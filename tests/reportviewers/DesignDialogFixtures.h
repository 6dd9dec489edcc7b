#pragma once

// What the tests of the report design dialogs share: the dialog log of the
// message boxes they show.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <string>

#include "tests/support/TestSupport.h"

namespace vandrel::reportviewers::designtest {

// Points VANDREL_DIALOG_LOG at a file of its own while it lives: every
// message box then takes its default button and leaves one line there.
class DialogLog {
 public:
  DialogLog() : path_(vandrel::test::MakeTempFolder("dlglog") / "dialogs.log") {
    previous_ = qgetenv("VANDREL_DIALOG_LOG");
    qputenv("VANDREL_DIALOG_LOG", QByteArray::fromStdString(path_.string()));
  }
  ~DialogLog() {
    if (previous_.isEmpty())
      qunsetenv("VANDREL_DIALOG_LOG");
    else
      qputenv("VANDREL_DIALOG_LOG", previous_);
  }
  DialogLog(const DialogLog&) = delete;
  DialogLog& operator=(const DialogLog&) = delete;

  // The texts of the boxes shown so far (the middle field of each line).
  QStringList Texts() const {
    QStringList texts;
    if (!std::filesystem::exists(path_)) return texts;
    const QString all = QString::fromStdString(vandrel::test::ReadFileText(path_));
    for (const QString& line : all.split('\n', Qt::SkipEmptyParts)) {
      const QStringList fields = line.split('\t');
      texts << (fields.size() >= 2 ? fields[1] : line);
    }
    return texts;
  }
  QString Last() const {
    const QStringList texts = Texts();
    return texts.isEmpty() ? QString() : texts.last();
  }

 private:
  std::filesystem::path path_;
  QByteArray previous_;
};

}  // namespace vandrel::reportviewers::designtest

#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

namespace vandrel::reportviewers::designtest {

// Drives a dialog that waits in a loop of its own: each step runs once its
// condition holds, in order, from a chain of short timers that keep firing
// inside the dialog's nested waits. A step that opens a further wait lets
// the next step run inside it.
class Script {
 public:
  Script() : state_(std::make_shared<State>()) {}
  ~Script() { state_->stopped = true; }
  Script(const Script&) = delete;
  Script& operator=(const Script&) = delete;

  Script& When(std::function<bool()> condition, std::function<void()> action) {
    state_->steps.push_back({std::move(condition), std::move(action)});
    return *this;
  }
  Script& Then(std::function<void()> action) {
    return When([] { return true; }, std::move(action));
  }
  void Start() { Tick(state_); }
  bool Finished() const { return state_->next >= state_->steps.size(); }

 private:
  struct Step {
    std::function<bool()> condition;
    std::function<void()> action;
  };
  struct State {
    std::vector<Step> steps;
    std::size_t next = 0;
    bool stopped = false;
  };
  static void Tick(const std::shared_ptr<State>& state) {
    if (state->stopped || state->next >= state->steps.size()) return;
    QTimer::singleShot(5, [state] {
      if (state->stopped || state->next >= state->steps.size()) return;
      Tick(state);  // the next tick first: the action may wait in a loop of its own
      Step& step = state->steps[state->next];
      if (!step.condition()) return;
      ++state->next;
      step.action();
    });
  }
  std::shared_ptr<State> state_;
};

}  // namespace vandrel::reportviewers::designtest
