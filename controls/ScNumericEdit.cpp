#include "controls/ScNumericEdit.h"

#include "platform/os/FormatText.h"

namespace vandrel {

TScNumericEdit::TScNumericEdit() {
  SetAlignment(taRightJustify);
  SetTextSilently(FormatValue(0));
}

std::string TScNumericEdit::FormatValue(long double value) const {
  if (std::optional<QString> text = FormatFloatMaskLong(displayFormat_, value, format_)) return text->toStdString();
  return FloatToGeneralText(static_cast<double>(value), format_).toStdString();
}

long double TScNumericEdit::StrToValue() const {
  return NumericTextToValue(QString::fromStdString(Text()), allowScientificNotation_, format_);
}

// A text set by the edit itself keeps the caret where a new text puts it.
void TScNumericEdit::ApplyText(const std::string& text) {
  if (text != Text()) SetText(text);
}

long double TScNumericEdit::Value() {
  if (!Text().empty()) return StrToValue();
  if (allowBlank_) return blankValue_;
  ApplyText(FormatValue(min_));
  return StrToValue();
}

void TScNumericEdit::SetValue(long double value) {
  // No range check and no rounding: the text shows the rounded number and
  // reading the value back gives what the text shows.
  if (value != StrToValue() || Text().empty()) ApplyText(FormatValue(value));
}

void TScNumericEdit::SetDisplayFormat(const QString& value) {
  if (displayFormat_ == value) return;
  const long double current = Text().empty() && allowBlank_ ? blankValue_ : StrToValue();
  displayFormat_ = value;
  if (!IsLoading()) ApplyText(FormatValue(current));
}

void TScNumericEdit::SetIntegersOnly(bool value) {
  if (integersOnly_ == value) return;
  integersOnly_ = value;
  if (value) SetValue(RoundHalfEvenLong(Value()));
}

void TScNumericEdit::SetMin(long double value) {
  if (min_ == value) return;
  min_ = value;
  if (min_ > max_) max_ = min_;
  Invalidate();
}

void TScNumericEdit::SetMax(long double value) {
  if (max_ == value) return;
  max_ = value;
  if (!(max_ >= min_)) min_ = max_;
  Invalidate();
}

long double TScNumericEdit::CheckValue(long double value, bool& refused) {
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

void TScNumericEdit::Enter() {
  lastValue_ = StrToValue();
  if (!allowBlank_) ApplyText(FormatValue(lastValue_));
  TScCustomEdit::Enter();
}

void TScNumericEdit::Exit() {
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
    ApplyText(FormatValue(min_));
  }
  TScCustomEdit::Exit();
}

void TScNumericEdit::Loaded() {
  TScCustomEdit::Loaded();
  loadingText_ = true;
  lastValue_ = StrToValue();
  ApplyText(FormatValue(lastValue_));
  loadingText_ = false;
}

void TScNumericEdit::Change() {
  if (!IsLoading() && !loadingText_) TScCustomEdit::Change();
}

bool TScNumericEdit::IsValidChar(char32_t key) const {
  const char32_t decimal = format_.decimalSeparator.unicode();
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
    return SelLength() > 0 && selected.find(decimal) != std::u32string::npos;
  }
  if (!integersOnly_) return true;
  const bool textHasSign = text.find_first_of(U"+-") != std::u32string::npos;
  if (sign) {
    if (SelStart() == 0 && SelLength() == 0 && !textHasSign) return true;
    if (SelLength() > 0 && SelLength() == static_cast<int>(text.size())) return true;
    return SelStart() == 0 && SelLength() > 0 && selected.find_first_of(U"+-") != std::u32string::npos;
  }
  // Nothing may be typed in front of the sign.
  if (SelStart() == 0 && SelLength() == 0 && !text.empty() && (text[0] == U'+' || text[0] == U'-')) return false;
  return true;
}

void TScNumericEdit::KeyDown(int& key, Qt::KeyboardModifiers shift) {
  // The numeric pad's decimal key types the locale's separator, whatever
  // character the keyboard layout gives it.
  decimalKey_ = (shift & Qt::KeypadModifier) && (key == Qt::Key_Period || key == Qt::Key_Comma);
  TScCustomEdit::KeyDown(key, shift);
}

bool TScNumericEdit::KeyPress(char32_t& key) {
  if (decimalKey_) {
    key = format_.decimalSeparator.unicode();
    decimalKey_ = false;
  }
  if (!TScCustomEdit::KeyPress(key)) return false;
  if (!IsValidChar(key)) {
    key = 0;
    InvalidKeyPressed();
    return false;
  }
  return true;
}

}  // namespace vandrel
