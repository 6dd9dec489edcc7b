#pragma once

// The data-aware controls' tests: the control on a form of its own above a
// second control to leave it for, bound to a table in a folder of the test's
// own, and the application's exceptions collected instead of shown.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QVBoxLayout>

#include <filesystem>
#include <vector>

#include "controls/ScEditWidget.h"
#include "platform/forms/Application.h"
#include "platform/tables/DataSource.h"
#include "platform/tables/Table.h"

namespace vandrel::test {

// A key press as the keyboard sends it, with the text it types.
inline void SendKey(QWidget& target, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
  QKeyEvent press(QEvent::KeyPress, key, mods, text);
  QApplication::sendEvent(&target, &press);
}

// Each character typed as its key.
inline void SendText(QWidget& target, const QString& text) {
  for (QChar c : text) SendKey(target, c.toUpper().unicode(), Qt::NoModifier, QString(c));
}

class DataControlTest : public ::testing::Test {
 protected:
  // Lays control out above the second control.
  void PlaceOnForm(QWidget* control) {
    auto* layout = new QVBoxLayout(&form_);
    other_ = new TScEdit(&form_, "Other");
    layout->addWidget(control);
    layout->addWidget(other_);
  }
  // Shows the form, active, with control focused; the exceptions from then
  // on go to errors_.
  void ShowForm(QWidget* control) {
    form_.show();
    QApplication::setActiveWindow(&form_);
    control->setFocus();
    QApplication::processEvents();
    app_.SetOnException(
        [this](QObject*, std::exception_ptr error) { errors_.push_back(Application::ExceptionText(error)); });
  }

  Application app_;
  std::vector<QString> errors_;
  std::filesystem::path folder_;
  TableSession session_;
  Table table_{session_};
  DataSource source_{&table_};
  QWidget form_;
  TScEdit* other_ = nullptr;
};

}  // namespace vandrel::test
