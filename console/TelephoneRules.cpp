/*
 * Decides which telephone characters a field keeps and which the line receives, as functions of
 * their arguments with no stored state. The dial field's single-key rule also serves pasted text:
 * AsDialCharacter puts one character at a time through it. Both field edits first have InsertionOf
 * work out what was put in and where, then filter that piece alone, leaving the rest of the field
 * as it stood. Number composing and status unpacking stand apart from this path.
 */
#include "console/TelephoneRules.h"

#include <algorithm>

namespace vandrel {

QString ComposePhoneNumber(const PhoneBookNumber& entry, const LocalDialCodes& local) {
  // An empty country code counts as local. With prefix "00" and local country "46", an entry "47",
  // "022", "123456" gives "004722123456": mid(1) drops exactly one character of the area code, and
  // an empty area code adds nothing.
  if (!entry.countryCode.isEmpty() && entry.countryCode != local.countryCode)
    return local.internationalPrefix + entry.countryCode + entry.areaCode.mid(1) + entry.phoneNumber;
  QString number;
  if (!entry.areaCode.isEmpty() && entry.areaCode != local.areaCode) number = entry.areaCode;
  return number + entry.phoneNumber;
}

namespace {

bool IsDigit(char32_t key) { return key >= U'0' && key <= U'9'; }

// A letter of the keypad (A to D), turned to upper case.
bool AcceptKeypadLetter(char32_t& key) {
  // The upper-casing is written back through the reference before the range test, so a refused "e"
  // leaves the caller holding "E".
  if (key >= U'a' && key <= U'z') key = key - U'a' + U'A';
  return key >= U'A' && key <= U'D';
}

// c as the dial field's keys take it (upper-cased), or a null character
// when they refuse it.
QChar AsDialCharacter(QChar c, bool letters) {
  char32_t key = c.unicode();
  // Backspace is turned away first because AcceptDialKey would accept it as a key on hook, and it
  // would then end up as text in the field.
  if (key == kBackspaceKey || !AcceptDialKey(key, letters, true)) return QChar();
  return QChar(static_cast<char16_t>(key));
}

// The character that follows position i, or none.
QChar At(const QString& text, int i) { return i >= 0 && i < text.size() ? text.at(i) : QChar(); }

}  // namespace

bool AcceptDialKey(char32_t& key, bool letters, bool onHook) {
  if (IsDigit(key) || key == U'*' || key == U'#') return true;
  if (key == kBackspaceKey) return onHook;
  if (letters) return AcceptKeypadLetter(key);
  return false;
}

bool AcceptDigitKey(char32_t key) { return IsDigit(key) || key == kBackspaceKey; }

bool AcceptCountryCodeKey(const QString& text, int caret, char32_t key) {
  if (!AcceptDigitKey(key)) return false;
  if (key == U'0' && caret == 0) return false;
  // Backspace at caret 1 removes the first character, so with "10" it would leave "0" in front.
  if (key == kBackspaceKey && caret == 1 && text.size() > 1 && At(text, 1) == u'0') return false;
  return true;
}

bool AcceptAreaCodeKey(const QString& text, int caret, char32_t key) {
  if (!AcceptDigitKey(key)) return false;
  if (caret == 0 && key != kBackspaceKey && key != U'0') return false;
  // The leading "0" can be erased only when it stands alone, so the field can still be emptied.
  if (key == kBackspaceKey && caret == 1 && text.size() > 1 && At(text, 0) == u'0') return false;
  return true;
}

bool AcceptPhoneNumberKey(const QString& text, int caret, char32_t& key, bool letters) {
  if (key == U'0' && caret == 0) return false;
  if (key == kBackspaceKey) return !(caret == 1 && text.size() > 1 && At(text, 1) == u'0');
  return AcceptDialKey(key, letters, true);
}

QString DialCharactersOf(const QString& text, bool letters) {
  QString dial;
  for (QChar c : text)
    if (const QChar d = AsDialCharacter(c, letters); !d.isNull()) dial += d;
  return dial;
}

bool AcceptCountryCodeDelete(const QString& text, int caret) {
  return !(caret == 0 && text.size() > 1 && At(text, 1) == u'0');
}

bool AcceptAreaCodeDelete(const QString& text, int caret) {
  return !(caret == 0 && text.size() >= 2 && At(text, 0) == u'0');
}

FieldInsertion InsertionOf(const QString& before, qsizetype selStart, qsizetype selLength, const QString& after) {
  // The size test keeps the front and end pieces from overlapping in after, which would make the
  // inserted length negative. Trusting the selection settles repeated digits: "1" typed at caret 1
  // of "112" gives "1112" and is placed at 1, where comparing the texts would place it at 2.
  const qsizetype kept = before.size() - selLength;  // what the selection leaves of before
  if (selStart >= 0 && selLength >= 0 && selStart + selLength <= before.size() && after.size() >= kept &&
      after.startsWith(QStringView(before).left(selStart)) &&
      after.endsWith(QStringView(before).mid(selStart + selLength)))
    return {selStart, after.mid(selStart, after.size() - kept)};
  const qsizetype shorter = std::min(before.size(), after.size());
  qsizetype front = 0;
  while (front < shorter && before.at(front) == after.at(front)) ++front;
  // Counting front in the bound keeps a character from being matched from both sides, as in "11"
  // becoming "111".
  qsizetype back = 0;
  while (front + back < shorter && before.at(before.size() - 1 - back) == after.at(after.size() - 1 - back)) ++back;
  return {front, after.mid(front, after.size() - front - back)};
}

namespace {

// A character the line dials whatever the window's options: it must not
// reach the line unless the window takes it.
bool LineDials(QChar c) {
  const char16_t u = c.unicode();
  return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'D') || (u >= u'a' && u <= u'd') || u == u'*' || u == u'#';
}

}  // namespace

DialFieldEdit EditDialField(const QString& before, qsizetype selStart, qsizetype selLength, const QString& after,
                            bool letters, bool onHook) {
  const FieldInsertion insertion = InsertionOf(before, selStart, selLength, after);
  DialFieldEdit edit;
  QString dial;
  for (QChar c : insertion.text) {
    if (const QChar d = AsDialCharacter(c, letters); !d.isNull()) {
      dial += d;
      // Off hook, pasting "3-4" after "12" gives toLine "3-4", dialCharacters 2 and shown "1234".
      // A letter refused by the option is dropped altogether, since LineDials knows the line would
      // dial it.
      edit.toLine += d;
    } else if (!LineDials(c) && c.unicode() >= u' ' && c.unicode() < 0x7F) {
      // A separator goes along for the line to leave out and log.
      edit.toLine += c;
    }
  }
  if (onHook) {
    edit.toLine.clear();
    edit.shown = after.left(insertion.at) + dial + after.mid(insertion.at + insertion.text.size());
    edit.caret = insertion.at + dial.size();
    return edit;
  }
  edit.dialCharacters = static_cast<int>(dial.size());
  // Built on before, not after, so digits the operator deleted or overwrote reappear.
  edit.shown = before + dial;
  edit.caret = edit.shown.size();
  return edit;
}

NumberFieldEdit EditPhoneNumberField(const QString& before, qsizetype selStart, qsizetype selLength,
                                     const QString& after, bool letters) {
  const FieldInsertion insertion = InsertionOf(before, selStart, selLength, after);
  // Starts from the field without the inserted text, so each character is judged against what has
  // been accepted so far. Pasting "0046" into an empty field gives "46": both zeros meet caret 0
  // and are refused.
  NumberFieldEdit edit{after.left(insertion.at) + after.mid(insertion.at + insertion.text.size()), insertion.at};
  for (QChar c : insertion.text) {
    char32_t key = c.unicode();
    if (key == kBackspaceKey || !AcceptPhoneNumberKey(edit.shown, static_cast<int>(edit.caret), key, letters)) continue;
    edit.shown.insert(edit.caret++, QChar(static_cast<char16_t>(key)));
  }
  return edit;
}

TelephoneLineStatus UnpackTelephoneStatus(std::int32_t status, std::int32_t state) {
  TelephoneLineStatus line;
  // One byte per value: status 0x00020103 means 3 digits to dial, an incoming call and 2 digits
  // dialled. Masking after the shift also discards the sign bits of a negative status.
  line.digitsToDial = status & 0xFF;
  line.incomingCall = ((status >> 8) & 0xFF) != 0;
  line.digitsDialled = (status >> 16) & 0xFF;
  line.offHook = (state & 0xFF) != 0;
  return line;
}

}  // namespace vandrel
