/*
 * Holds a number as the edit's text: values are formatted on the way in and parsed on the way out,
 * so digits the display format drops are gone. Typing is filtered key by key, while the range is
 * enforced only when the edit is left. The widget adds a calculator drop-down, filled from the
 * state and written back through SetValue.
 */
#include "controls/ScNumericEdit.h"

#include <QScopeGuard>

#include "controls/ScCalculatorWidget.h"
#include "platform/os/FormatText.h"

namespace vandrel {

TScCustomNumericEdit::TScCustomNumericEdit() {
  SetAlignment(taRightJustify);
  SetTextSilently(FormatValue(0));
}

// When the mask gives no text, the general text is used instead, and that path narrows the value
// to double.
std::string TScCustomNumericEdit::FormatValue(long double value) const {
  if (std::optional<QString> text = FormatFloatMaskLong(displayFormat_, value, format_)) return text->toStdString();
  return FloatToGeneralText(static_cast<double>(value), format_).toStdString();
}

// With a comma for thousands, "(1,234)" reads as -1234: the parentheses make it negative, then
// they and the comma drop out.
long double TScCustomNumericEdit::StrToValue() const {
  return NumericTextToValue(QString::fromStdString(Text()), allowScientificNotation_, format_);
}

// A text set by the edit itself keeps the caret where a new text puts it.
void TScCustomNumericEdit::ApplyText(const std::string& text) {
  // An equal text is not set again, which leaves the caret and the selection alone.
  if (text != Text()) SetText(text);
}

// Reading can write: without AllowBlank an empty text is replaced by that of Min, so with Min 5
// the edit then shows 5 and returns it.
long double TScCustomNumericEdit::Value() {
  if (!Text().empty()) return StrToValue();
  if (allowBlank_) return blankValue_;
  ApplyText(FormatValue(min_));
  return StrToValue();
}

// An empty text reads as 0, so without the test for it SetValue(0) would leave the edit blank. A
// typed "1234" stays as it is when 1234 is set.
void TScCustomNumericEdit::SetValue(long double value) {
  // No range check and no rounding: the text shows the rounded number and
  // reading the value back gives what the text shows.
  if (value != StrToValue() || Text().empty()) ApplyText(FormatValue(value));
}

void TScCustomNumericEdit::SetDisplayFormat(const QString& value) {
  if (displayFormat_ == value) return;
  // Taken from the text before it is rewritten. While loading only the format is stored, and
  // Loaded writes the text.
  const long double current = Text().empty() && allowBlank_ ? blankValue_ : StrToValue();
  displayFormat_ = value;
  if (!IsLoading()) ApplyText(FormatValue(current));
}

void TScCustomNumericEdit::SetIntegersOnly(bool value) {
  if (integersOnly_ == value) return;
  integersOnly_ = value;
  // Halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4.
  if (value) SetValue(RoundHalfEvenLong(Value()));
}

// Max is pulled along: 0..10 with SetMin(20) becomes 20..20, which counts as no range unless
// CheckRange is set. The text is not checked until Exit.
void TScCustomNumericEdit::SetMin(long double value) {
  if (min_ == value) return;
  min_ = value;
  if (min_ > max_) max_ = min_;
  Invalidate();
}

void TScCustomNumericEdit::SetMax(long double value) {
  if (max_ == value) return;
  max_ = value;
  // The negated test is also true for a NaN Max, which then becomes Min as well; CheckValue's
  // comparisons find nothing out of such a range.
  if (!(max_ >= min_)) min_ = max_;
  Invalidate();
}

// With 0..100 and 150 entered, the handler is told 150 and 100. If it leaves autoCorrect set, the
// result is 100; if it clears it, the result stays 150 and refused is true.
long double TScCustomNumericEdit::CheckValue(long double value, bool& refused) {
  refused = false;
  long double result = value;
  if (min_ != max_ || checkRange_) {
    auto adjust = [&](long double bound) {
      bool autoCorrect = true;
      if (OnRangeError) OnRangeError(Sender, value, bound, autoCorrect);
      if (autoCorrect)
        result = bound;
      else
        refused = true;
    };
    if (value < min_)
      adjust(min_);
    else if (value > max_)
      adjust(max_);
  }
  lastValue_ = result;
  return result;
}

void TScCustomNumericEdit::Enter() {
  lastValue_ = StrToValue();
  // With AllowBlank the text is left untouched, so a blank edit stays blank on entry. Otherwise an
  // empty one gets the text of 0.
  if (!allowBlank_) ApplyText(FormatValue(lastValue_));
  TScCustomEdit::Enter();
}

// The base Exit is skipped when the range is refused, so for the base class the edit has not been
// left.
void TScCustomNumericEdit::Exit() {
  if (allowBlank_ && Text().empty()) {
    TScCustomEdit::Exit();
    return;
  }
  try {
    bool refused = false;
    const long double value = CheckValue(StrToValue(), refused);
    if (refused) {
      // The entered text stays, and so does the focus.
      if (TakeFocusBack) TakeFocusBack();
      return;
    }
    ApplyText(FormatValue(value));
  } catch (...) {
    // A failing range handler must not leave a value nobody accepted.
    SetValue(min_);
    // SetValue does nothing when the text already reads as Min, so this brings the text into the
    // display format too, such as "1000" to "1,000".
    ApplyText(FormatValue(min_));
  }
  TScCustomEdit::Exit();
}

void TScCustomNumericEdit::Loaded() {
  TScCustomEdit::Loaded();
  // Reformatting a loaded text is no edit by the user; the flag keeps Change quiet even if the
  // base call has already ended the loading state.
  loadingText_ = true;
  lastValue_ = StrToValue();
  ApplyText(FormatValue(lastValue_));
  loadingText_ = false;
}

void TScCustomNumericEdit::DropDown() {
  if (ReadOnly()) return;
  TScCustomEdit::DropDown();
  if (!ShowCalculator) return;
  try {
    ShowCalculator();
  } catch (...) {
    // A calculator that failed leaves the edit as it was.
  }
}

void TScCustomNumericEdit::Change() {
  if (!IsLoading() && !loadingText_) TScCustomEdit::Change();
}

bool TScCustomNumericEdit::IsValidChar(char32_t key) const {
  const char32_t decimal = format_.decimalSeparator.unicode();
  // Control characters such as Backspace pass, but not the carriage return.
  if (key < 32) return key != U'\r';
  const bool sign = key == U'+' || key == U'-';
  bool allowed = (key >= U'0' && key <= U'9') || sign || key == U'(' || key == U')';
  if (!integersOnly_) {
    allowed = allowed || key == decimal || (allowScientificNotation_ && (key == U'E' || key == U'e'));
  }
  if (!allowed) return false;
  const std::u32string text = Utf8ToChars(Text());
  const std::u32string selected = Utf8ToChars(SelText());
  if (key == decimal) {
    if (text.find(decimal) == std::u32string::npos) return true;
    // A second separator may only replace the first: in "12.5" with ".5" selected it is accepted.
    return SelLength() > 0 && selected.find(decimal) != std::u32string::npos;
  }
  // Signs are free when fractions are allowed, since an exponent such as "1E-5" needs one inside
  // the text.
  if (!integersOnly_) return true;
  const bool textHasSign = text.find_first_of(U"+-") != std::u32string::npos;
  if (sign) {
    // For whole numbers a sign goes in front of an unsigned text, over a full selection, or over a
    // selection from the start that contains the old sign.
    if (SelStart() == 0 && SelLength() == 0 && !textHasSign) return true;
    if (SelLength() > 0 && SelLength() == static_cast<int>(text.size())) return true;
    return SelStart() == 0 && SelLength() > 0 && selected.find_first_of(U"+-") != std::u32string::npos;
  }
  // Nothing may be typed in front of the sign.
  if (SelStart() == 0 && SelLength() == 0 && !text.empty() && (text[0] == U'+' || text[0] == U'-')) return false;
  return true;
}

void TScCustomNumericEdit::KeyDown(int& key, Qt::KeyboardModifiers shift) {
  // The numeric pad's decimal key types the locale's separator, whatever
  // character the keyboard layout gives it.
  decimalKey_ = (shift & Qt::KeypadModifier) && (key == Qt::Key_Period || key == Qt::Key_Comma);
  TScCustomEdit::KeyDown(key, shift);
}

bool TScCustomNumericEdit::KeyPress(char32_t& key) {
  // Set by the KeyDown before this character and cleared here, so it converts one character only.
  if (decimalKey_) {
    key = format_.decimalSeparator.unicode();
    decimalKey_ = false;
  }
  // The base goes first because it can change the key; the filter judges what it leaves.
  if (!TScCustomEdit::KeyPress(key)) return false;
  if (!IsValidChar(key)) {
    key = 0;
    InvalidKeyPressed();
    return false;
  }
  return true;
}

// ---- TScNumericEdit ----

TScNumericEdit::TScNumericEdit(QWidget* parent, const QString& name)
    : TScEdit(parent, name, std::make_unique<TScCustomNumericEdit>()) {
  resize(65, 21);
  State().TakeFocusBack = [this] { TakeFocusBack(); };
  State().ShowCalculator = [this] {
    // The calculator's coming and going is no entering or leaving of the edit.
    NotifyEvent enter = std::move(OnEnter);
    NotifyEvent exit = std::move(OnExit);
    OnEnter = nullptr;
    OnExit = nullptr;
    // Runs on an exception as well, so the handlers come back even when DropDown swallows a
    // failure.
    const auto restore = qScopeGuard([&] {
      OnEnter = std::move(enter);
      OnExit = std::move(exit);
    });
    ShowCalculator();
  };
  Invalidate();
}

// Popup returns once the panel has closed, so the panel can live on the stack. A call while one is
// open finds calculatorPanel_ set and returns false.
bool TScNumericEdit::ShowCalculator() {
  QWidget* parent = parentWidget();
  if (!parent || calculatorPanel_) return false;
  TScCustomNumericEdit& edit = State();
  TScPopupPanel panel(parent, objectName() + QStringLiteral("CalculatorPanel"));
  panel.setFont(font());
  auto* calculator = new TScCalculatorWidget(&panel, QStringLiteral("Calculator"));
  TScCalculator& c = calculator->State();
  c.SetIsPopup(true);
  if (testAttribute(Qt::WA_SetFont)) {
    // The calculator writes in the edit's font.
    const QFont own = font();
    Font calculatorFont = c.GetFont();
    calculatorFont.name = own.family().toStdString();
    // A negative height means the character height in pixels. pixelSize is -1 for a font set in
    // points, which is then converted: 9 points at 96 dpi give 12, stored as -12.
    calculatorFont.height = -(own.pixelSize() > 0 ? own.pixelSize() : qRound(own.pointSizeF() * logicalDpiY() / 72.0));
    c.SetFont(calculatorFont);
  }
  c.SetThemeAware(edit.UseThemes());
  c.SetColor(edit.Color());
  c.SetSeparators(edit.Separators());
  c.SetResult(edit.Value());
  const FrameModel& frame = edit.Frame();
  if ((frame.FrameVisible && !edit.UseThemes() && frame.FrameStyle == fsFlat) || frame.FrameStyle == fsFlatBold) {
    c.SetBorderOuter(fsFlat);
    c.SetFlatColor(frame.FrameColor);
  }
  const Rect client = PopupClientRect(panel.Frame(), panel.width(), panel.height());
  calculator->move(client.left, client.top);
  calculator->show();
  c.SetCalculatorColors(edit.CalculatorColors());
  c.SetBoldButtons(edit.CalculatorBoldButtons());
  c.OnSetBtnClick = [&panel](QObject*) { panel.Close(); };
  // Set before Popup so that CalculatorPanel answers while the panel is open; the guard clears it
  // on both ways out.
  calculatorPanel_ = &panel;
  const auto done = qScopeGuard([this] { calculatorPanel_ = nullptr; });
  if (!panel.Popup(this)) return false;
  // Read while the panel, the calculator's parent, still exists.
  edit.SetValue(c.Result());
  return true;
}

}  // namespace vandrel
