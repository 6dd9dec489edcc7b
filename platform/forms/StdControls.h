#pragma once

// The standard controls: Label, Image, Button, Edit, CheckBox, ComboBox, ListBox, Panel, Timer.

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QWidget>

#include "platform/forms/Events.h"

namespace vandrel {

// The standard controls the windows are built from. Each takes its parent and
// its component name (set as objectName); position and size are the widget's
// own geometry.

// A text label. With AutoSize on it sizes itself to its text: each line break
// (CR LF, LF or CR) starts a line, and with a wrap width set, lines longer
// than it wrap at word boundaries (or anywhere in a word longer than a line).
// In a layout its text is both its preferred and its least size, so a row
// never cuts it or lets a neighbour cover it; a new caption or font asks the
// layout to place the row again.
class Label : public QWidget {
 public:
  Label(QWidget* parent, const QString& name);

  QString Caption() const { return caption_; }
  void SetCaption(const QString& caption);
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool on);
  // 0: no wrapping.
  int WrapWidth() const { return wrapWidth_; }
  void SetWrapWidth(int width);

  // The size the text needs with the present font and wrap width.
  QSize TextSize() const;
  static QSize MeasureText(const QFont& font, const QString& text, int wrapWidth);

  QSize sizeHint() const override { return TextSize(); }
  QSize minimumSizeHint() const override { return TextSize(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void Fit();

  QString caption_;
  bool autoSize_ = true;
  int wrapWidth_ = 0;
};

// A picture, drawn at the top left; a transparent picture lets the parent
// show through its transparent pixels.
class Image : public QWidget {
 public:
  Image(QWidget* parent, const QString& name);
  const QPixmap& Picture() const { return picture_; }
  void SetPicture(const QPixmap& picture);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap picture_;
};

// A push button. A click raises OnClick, then, when the button has a modal
// result, sets it on its form. Enter presses the button that has the focus;
// pressed anywhere else on a form it presses the form's default button (none:
// nothing), and Escape its cancel button. No button becomes the default by
// taking the focus. Held by its window (HeldCommand) it is drawn disabled.
class Button : public QPushButton {
 public:
  Button(QWidget* parent, const QString& name);

  QString Caption() const { return text(); }
  void SetCaption(const QString& caption) { setText(caption); }
  int ModalResult() const { return modalResult_; }
  void SetModalResult(int result) { modalResult_ = result; }
  bool Cancel() const { return cancel_; }
  void SetCancel(bool on) { cancel_ = on; }
  bool Default() const { return default_; }
  void SetDefault(bool on);

  NotifyEvent OnClick;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void Clicked();

  int modalResult_ = 0;
  bool cancel_ = false;
  bool default_ = false;
};

// A timer on the main thread: OnTimer every Interval milliseconds while enabled.
class Timer : public QObject {
 public:
  Timer(QObject* parent, const QString& name);
  int Interval() const { return timer_.interval(); }
  void SetInterval(int ms);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool on);

  NotifyEvent OnTimer;

 private:
  void Restart();

  QTimer timer_;
  bool enabled_ = true;
};

// A one-line edit. OnChange follows every change of the text, by the user or in code.
class Edit : public QLineEdit {
 public:
  Edit(QWidget* parent, const QString& name);
  QString Text() const { return text(); }
  void SetText(const QString& value) { setText(value); }
  void SetMaxLength(int length) { setMaxLength(length > 0 ? length : 32767); }
  // A password character hides what is typed; '\0' shows it again.
  void SetPasswordChar(QChar c) { setEchoMode(c.isNull() ? QLineEdit::Normal : QLineEdit::Password); }
  bool ReadOnly() const { return isReadOnly(); }
  void SetReadOnly(bool on) { setReadOnly(on); }

  NotifyEvent OnChange;
};

// A check box. OnClick follows every change of the check mark, by the user
// or in code (windows that fill their controls themselves guard against it).
class CheckBox : public QCheckBox {
 public:
  CheckBox(QWidget* parent, const QString& name);
  QString Caption() const { return text(); }
  void SetCaption(const QString& caption) { setText(caption); }
  bool Checked() const { return isChecked(); }
  void SetChecked(bool on) { setChecked(on); }

  NotifyEvent OnClick;
};

// A radio button; those with the same parent exclude each other. OnClick
// when it becomes checked, by the user or in code.
class RadioButton : public QRadioButton {
 public:
  RadioButton(QWidget* parent, const QString& name);
  QString Caption() const { return text(); }
  void SetCaption(const QString& caption) { setText(caption); }
  bool Checked() const { return isChecked(); }
  void SetChecked(bool on) { setChecked(on); }

  NotifyEvent OnClick;
};

// A drop-down list of texts (editable or a fixed list). OnChange only when
// the user picks an item or edits the text; setting the index in code is silent.
class ComboBox : public QComboBox {
 public:
  ComboBox(QWidget* parent, const QString& name, bool editable = false);
  QStringList Items() const;
  void SetItems(const QStringList& items);
  int ItemIndex() const { return currentIndex(); }
  void SetItemIndex(int index);
  QString Text() const { return currentText(); }
  void SetText(const QString& text);

  NotifyEvent OnChange;
};

// A list of texts. OnClick only when the user selects an item; setting the
// index in code is silent.
class ListBox : public QListWidget {
 public:
  ListBox(QWidget* parent, const QString& name);
  QStringList Items() const;
  void SetItems(const QStringList& items);
  int ItemIndex() const { return currentRow(); }
  void SetItemIndex(int index);

  NotifyEvent OnClick;

 private:
  bool settingInCode_ = false;
};

// A plain panel that holds other controls and may show a centred caption.
class Panel : public QFrame {
 public:
  Panel(QWidget* parent, const QString& name);
  QString Caption() const { return caption_; }
  void SetCaption(const QString& caption);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString caption_;
};

}  // namespace vandrel
