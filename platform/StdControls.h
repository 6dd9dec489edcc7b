#pragma once

#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include "platform/Events.h"

namespace vandrel {

// The standard controls the windows are built from. Each takes its parent and
// its component name (set as objectName); position and size are the widget's
// own geometry.

// A text label. With AutoSize on it sizes itself to its text: each line break
// (CR LF, LF or CR) starts a line, and with a wrap width set, lines longer
// than it wrap at word boundaries (or anywhere in a word longer than a line).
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
// result, sets it on its form. A cancel button is pressed by Escape; a
// default button by Enter when no other button has the focus.
class Button : public QPushButton {
 public:
  Button(QWidget* parent, const QString& name);

  QString Caption() const { return text(); }
  void SetCaption(const QString& caption) { setText(caption); }
  int ModalResult() const { return modalResult_; }
  void SetModalResult(int result) { modalResult_ = result; }
  bool Cancel() const { return cancel_; }
  void SetCancel(bool on) { cancel_ = on; }
  bool Default() const { return isDefault(); }
  void SetDefault(bool on) { setDefault(on); }

  NotifyEvent OnClick;

 private:
  void Clicked();

  int modalResult_ = 0;
  bool cancel_ = false;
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

}  // namespace vandrel
