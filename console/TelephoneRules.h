#pragma once

// The telephone's rules without a window: the number a phone-book entry
// dials from here, what each dial and code field lets the operator type, what
// an edit of the dial field hands the line, and the line status the engine
// reports.

#include <QString>
#include <cstdint>

namespace vandrel {

// The codes this telephone dials from (the settings panel).
struct LocalDialCodes {
  QString internationalPrefix;
  QString countryCode;
  QString areaCode;
};

// The number fields of a phone-book row.
struct PhoneBookNumber {
  QString countryCode;
  QString areaCode;  // with its trunk prefix ("08")
  QString phoneNumber;
};

// What to dial for an entry: with another country, the international prefix,
// the country code, the area code without its trunk prefix and the number;
// else the area code when it differs from the local one, and the number.
QString ComposePhoneNumber(const PhoneBookNumber& entry, const LocalDialCodes& local);

// Key rules. key is the character typed (8 for backspace); a rule returns
// false to drop it and may change it (letters to upper case). caret is the
// caret's position in text, in characters.
constexpr char32_t kBackspaceKey = 8;
// The dial sequence and the outside line: digits, "*", "#"; backspace only
// while on hook; A to D (upper-cased) with the letters option.
bool AcceptDialKey(char32_t& key, bool letters, bool onHook);
// Only digits and backspace.
bool AcceptDigitKey(char32_t key);
// A country code never begins with "0".
bool AcceptCountryCodeKey(const QString& text, int caret, char32_t key);
// An area code keeps its leading "0".
bool AcceptAreaCodeKey(const QString& text, int caret, char32_t key);
// A telephone number never begins with "0"; dial characters as the dial
// sequence takes them (backspace always).
bool AcceptPhoneNumberKey(const QString& text, int caret, char32_t& key, bool letters);
// The characters of text that the dial field's keys take (digits, "*", "#",
// and A to D upper-cased with the letters option), in order; the rest, as
// the separators of a stored number ("12-34"), left out.
QString DialCharactersOf(const QString& text, bool letters);
// The Delete key at caret: refused where it would bring a "0" to the front of
// a country code or a number, or take the leading "0" off an area code.
bool AcceptCountryCodeDelete(const QString& text, int caret);
bool AcceptAreaCodeDelete(const QString& text, int caret);

// Where an edit of a field put text and what it put there, read against the
// selection it found (selStart, selLength; the caret is a selection of
// length 0): the field's text before the selection is kept in front, the
// text after it at the end, and what lies between is the edit's, in its own
// order. A change that does not keep them (the program's own SetText, or an
// edit whose selection was not seen) is read by comparing the texts: the
// longest common front and end are kept.
struct FieldInsertion {
  qsizetype at = 0;
  QString text;
};
FieldInsertion InsertionOf(const QString& before, qsizetype selStart, qsizetype selLength, const QString& after);

// An operator's edit of the dial field (keys typed, a paste, a drop, the key
// pad) and what becomes of it. Only dial characters (as the keys take them:
// digits, "*", "#", and A to D upper-cased with the letters option) are kept
// in the field. On hook the field is the number to dial: the edit stays where
// it was made. Off hook the field holds the digits handed to the line and not
// yet dialled: the edit's dial characters go to the line in their own order
// and show after them; what the edit took out of them was handed already and
// stays shown.
struct DialFieldEdit {
  QString shown;        // the field's text after the edit
  qsizetype caret = 0;  // where the caret goes in it
  // Off hook, for the line: the dial characters, and between them the
  // separators ("-", " ", "/") that the line leaves out and logs.
  QString toLine;
  int dialCharacters = 0;  // how many of toLine the line is to dial
};
DialFieldEdit EditDialField(const QString& before, qsizetype selStart, qsizetype selLength, const QString& after,
                            bool letters, bool onHook);

// An operator's edit of a phone-book entry's number field (a paste, a drop)
// kept to what its keys allow: each character the edit put in is taken as if
// typed where it landed.
struct NumberFieldEdit {
  QString shown;
  qsizetype caret = 0;
};
NumberFieldEdit EditPhoneNumberField(const QString& before, qsizetype selStart, qsizetype selLength,
                                     const QString& after, bool letters);

// The engine's telephone status notice, unpacked.
struct TelephoneLineStatus {
  int digitsToDial = 0;
  int digitsDialled = 0;  // since the last report
  bool incomingCall = false;
  bool offHook = false;
};
TelephoneLineStatus UnpackTelephoneStatus(std::int32_t status, std::int32_t state);

}  // namespace vandrel
