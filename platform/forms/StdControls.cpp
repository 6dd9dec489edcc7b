/*
 * Wraps Qt widgets and a timer so that their signals reach the public event members through Fire.
 * Label measures and paints with one shared layout routine, so its size and its drawn lines agree.
 * Which Qt signal a control listens to decides whether changes made in code raise its event; the
 * list box needs a flag besides, because its signal comes for both. A button passes its click on
 * to the handler first and to its form second.
 */
#include "platform/forms/StdControls.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextLayout>
#include <cmath>

#include "platform/forms/Form.h"
#include "platform/forms/HeldCommand.h"

namespace vandrel {

namespace {

// The paragraphs of a text: CR LF, LF and CR each end one.
QStringList Paragraphs(const QString& text) {
  QString normal = text;
  // CR LF must go first: replacing lone CRs before it would turn "a\r\nb" into "a\n\nb", with an
  // empty paragraph between. An empty text gives one empty paragraph, so it still measures one
  // line high.
  normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  normal.replace(u'\r', u'\n');
  return normal.split(u'\n');
}

// Lays the text out line by line; calls draw(layout) for every laid paragraph
// with its lines placed from y = 0 downwards. Returns the size used.
template <class Draw>
QSize LayOut(const QFont& font, const QString& text, int wrapWidth, Draw&& draw) {
  QFontMetrics metrics(font);
  const int lineHeight = metrics.height();
  QTextOption option;
  option.setWrapMode(wrapWidth > 0 ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
  int y = 0;
  qreal width = 0;
  for (const QString& paragraph : Paragraphs(text)) {
    QTextLayout layout(paragraph, font);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    for (;;) {
      QTextLine line = layout.createLine();
      if (!line.isValid()) break;
      // Unwrapped lines still need a width for their natural width to be measured.
      line.setLineWidth(wrapWidth > 0 ? wrapWidth : 1.0e7);
      // y runs on across the paragraphs, so each layout already holds its place in the whole text
      // and is drawn at the origin.
      line.setPosition(QPointF(0, y));
      width = std::max(width, line.naturalTextWidth());
      y += lineHeight;
      ++lines;
    }
    layout.endLayout();
    // A paragraph that yields no line still takes up one line's height, which keeps blank lines in
    // the text visible.
    if (lines == 0) y += lineHeight;
    draw(layout);
  }
  // Rounding up keeps the last glyph whole: a natural width of 40.2 needs 41 pixels. The cap stops
  // the rounding from passing the wrap width.
  int w = static_cast<int>(std::ceil(width));
  if (wrapWidth > 0) w = std::min(w, wrapWidth);
  return QSize(w, y);
}

}  // namespace

Label::Label(QWidget* parent, const QString& name) : QWidget(parent) {
  setObjectName(name);
  Fit();
}

void Label::SetCaption(const QString& caption) {
  caption_ = caption;
  Fit();
  update();
}

void Label::SetAutoSize(bool on) {
  autoSize_ = on;
  Fit();
}

void Label::SetWrapWidth(int width) {
  wrapWidth_ = std::max(0, width);
  Fit();
  update();
}

QSize Label::MeasureText(const QFont& font, const QString& text, int wrapWidth) {
  return LayOut(font, text, wrapWidth, [](const QTextLayout&) {});
}

QSize Label::TextSize() const { return MeasureText(font(), caption_, wrapWidth_); }

void Label::Fit() {
  // The size hints follow the text whether or not autoSize_ is on, so a layout is told in both
  // cases; only the resize depends on the flag. Switching AutoSize off therefore leaves the label
  // at its last size.
  updateGeometry();
  if (autoSize_) resize(TextSize());
}

void Label::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The base class handles the event first; then the size is measured again, since it was derived
  // from the old font.
  if (event->type() == QEvent::FontChange) Fit();
}

void Label::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Only the enabled state picks the colour group, so the text keeps its active colour in a window
  // that is not active.
  painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
  LayOut(font(), caption_, wrapWidth_, [&](const QTextLayout& layout) { layout.draw(&painter, QPointF(0, 0)); });
}

Image::Image(QWidget* parent, const QString& name) : QWidget(parent) {
  setObjectName(name);
  setAttribute(Qt::WA_TranslucentBackground);
}

void Image::SetPicture(const QPixmap& picture) {
  picture_ = picture;
  update();
}

void Image::paintEvent(QPaintEvent*) {
  if (picture_.isNull()) return;
  QPainter painter(this);
  painter.drawPixmap(0, 0, picture_);
}

Button::Button(QWidget* parent, const QString& name) : QPushButton(parent) {
  setObjectName(name);
  // An auto-default button would become the form's default on taking the
  // focus, and the first one in the focus chain would answer Enter pressed in
  // an edit. Only the button marked default answers that.
  setAutoDefault(false);
  // Mouse, space bar and click() all end in this signal, so Enter, which calls click() below,
  // takes the same path through Clicked().
  QObject::connect(this, &QPushButton::clicked, this, [this] { Clicked(); });
}

void Button::SetDefault(bool on) {
  default_ = on;
  // Qt's flag only draws the default frame; the form decides what Enter presses.
  setDefault(on);
}

void Button::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // The keypad's Enter carries KeypadModifier, which must not count as a held key. Enter with
  // Shift, Ctrl or Alt goes on to QPushButton.
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  if (enter && mods == Qt::NoModifier) {
    // The button that has the focus takes Enter itself.
    click();
    event->accept();
    return;
  }
  QPushButton::keyPressEvent(event);
}

void Button::paintEvent(QPaintEvent* event) {
  if (!CommandHeld(*this)) {
    QPushButton::paintEvent(event);
    return;
  }
  QStyleOptionButton option;
  initStyleOption(&option);
  // Only the style option is changed, not the widget's own enabled state. The hover, pressed and
  // focus flags go too, so that no style draws a live button, and the palette group below greys
  // the text.
  option.state &= ~(QStyle::State_Enabled | QStyle::State_MouseOver | QStyle::State_Sunken | QStyle::State_HasFocus);
  option.palette.setCurrentColorGroup(QPalette::Disabled);
  QPainter painter(this);
  style()->drawControl(QStyle::CE_PushButton, &option, &painter, this);
}

void Button::Clicked() {
  // The handler runs before modalResult_ is read, so it can still change the result for this very
  // click; setting it to 0 keeps the form from being told.
  Fire(OnClick, this);
  if (modalResult_ == 0) return;
  if (auto* form = dynamic_cast<Form*>(window())) form->SetModalResult(modalResult_);
}

Timer::Timer(QObject* parent, const QString& name) : QObject(parent) {
  setObjectName(name);
  // With enabled_ true from the start, the Restart below sets the timer running at construction,
  // with a period of one second.
  timer_.setInterval(1000);
  QObject::connect(&timer_, &QTimer::timeout, this, [this] { Fire(OnTimer, this); });
  Restart();
}

void Timer::SetInterval(int ms) {
  // A negative interval becomes 0, which stops the timer but leaves enabled_ as it was, so a later
  // positive interval starts it again.
  timer_.setInterval(std::max(0, ms));
  Restart();
}

void Timer::SetEnabled(bool on) {
  enabled_ = on;
  Restart();
}

// A timer runs only while enabled with a positive interval; every change starts its period anew.
void Timer::Restart() {
  timer_.stop();
  // QTimer itself would take an interval of 0 as "fire on every pass of the event loop"; the test
  // makes it mean stopped.
  if (enabled_ && timer_.interval() > 0) timer_.start();
}

Edit::Edit(QWidget* parent, const QString& name) : QLineEdit(parent) {
  setObjectName(name);
  QObject::connect(this, &QLineEdit::textChanged, this, [this] { Fire(OnChange, this); });
}

CheckBox::CheckBox(QWidget* parent, const QString& name) : QCheckBox(parent) {
  setObjectName(name);
  QObject::connect(this, &QCheckBox::toggled, this, [this] { Fire(OnClick, this); });
}

RadioButton::RadioButton(QWidget* parent, const QString& name) : QRadioButton(parent) {
  setObjectName(name);
  QObject::connect(this, &QRadioButton::toggled, this, [this](bool on) {
    // Choosing another button in a group toggles two of them, one off and one on; only the one
    // switched on reports.
    if (on) Fire(OnClick, this);
  });
}

ComboBox::ComboBox(QWidget* parent, const QString& name, bool editable) : QComboBox(parent) {
  setObjectName(name);
  setEditable(editable);
  // Without this, Enter in the edit would add the typed text to the list.
  if (editable) setInsertPolicy(QComboBox::NoInsert);
  // activated and textEdited come from the user's actions alone, unlike currentIndexChanged and
  // textChanged, so the setters need no guard. Picking the item already shown raises OnChange too.
  QObject::connect(this, &QComboBox::activated, this, [this] { Fire(OnChange, this); });
  if (editable) QObject::connect(lineEdit(), &QLineEdit::textEdited, this, [this] { Fire(OnChange, this); });
}

QStringList ComboBox::Items() const {
  QStringList items;
  for (int i = 0; i < count(); ++i) items << itemText(i);
  return items;
}

void ComboBox::SetItems(const QStringList& items) {
  const QSignalBlocker quiet(this);
  // Clearing the list and resetting the index also empty an editable box's text, so it is saved
  // here and put back last. A fixed list ends with nothing selected; without the -1, Qt would
  // select the first item added.
  const QString text = currentText();
  clear();
  addItems(items);
  setCurrentIndex(-1);
  if (isEditable()) setEditText(text);
}

void ComboBox::SetItemIndex(int index) { setCurrentIndex(index >= 0 && index < count() ? index : -1); }

void ComboBox::SetText(const QString& text) {
  if (isEditable()) {
    setEditText(text);
    return;
  }
  // A text not in the list gives -1, which clears the selection.
  setCurrentIndex(findText(text));
}

ListBox::ListBox(QWidget* parent, const QString& name) : QListWidget(parent) {
  setObjectName(name);
  QObject::connect(this, &QListWidget::currentRowChanged, this, [this] {
    // currentRowChanged also comes for changes in code. The flag silences OnClick alone; other
    // listeners of the signal still hear them. A click on the row already current raises nothing.
    if (!settingInCode_) Fire(OnClick, this);
  });
}

QStringList ListBox::Items() const {
  QStringList items;
  for (int i = 0; i < count(); ++i) items << item(i)->text();
  return items;
}

void ListBox::SetItems(const QStringList& items) {
  // The flag must be up before clear(), since removing the current row changes the current row as
  // well.
  settingInCode_ = true;
  clear();
  addItems(items);
  setCurrentRow(-1);
  settingInCode_ = false;
}

void ListBox::SetItemIndex(int index) {
  settingInCode_ = true;
  setCurrentRow(index >= 0 && index < count() ? index : -1);
  settingInCode_ = false;
}

Panel::Panel(QWidget* parent, const QString& name) : QFrame(parent) {
  setObjectName(name);
  setFrameShape(QFrame::NoFrame);
}

void Panel::SetCaption(const QString& caption) {
  caption_ = caption;
  update();
}

void Panel::paintEvent(QPaintEvent* event) {
  // The frame is drawn first, so that the caption lies on top of it.
  QFrame::paintEvent(event);
  if (caption_.isEmpty()) return;
  QPainter painter(this);
  painter.drawText(contentsRect(), Qt::AlignCenter, caption_);
}

}  // namespace vandrel
