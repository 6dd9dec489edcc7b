/*
 * Turns RTF bytes into formatted text in a QTextDocument in one forward pass, and picks between
 * RTF, HTML and plain text for a string. Run splits the input into braces, control words and
 * characters; Control changes the current group's state, and Emit sends a character to the font
 * table, the colour table or the text, or drops it. Text gathers in run_ until the look changes,
 * and FlushRun then inserts it with the fonts and colours known at that moment. Whatever changes
 * those tables or starts a paragraph therefore has to flush the run first.
 */
#include "reports/RgRtfReader.h"

#include <QColor>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <cctype>
#include <map>
#include <vector>

namespace vandrel::reports {

namespace {

// Windows-1252's characters 0x80..0x9F; the rest of the code page is Latin-1.
constexpr char16_t kRtfCp1252High[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                         0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                         0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                         0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};

// Only 0x80 to 0x9F needs the table: 0x80 gives entry 0, U+20AC, while 0xE9 passes through as
// U+00E9.
QChar RtfCp1252(unsigned char c) { return c >= 0x80 && c < 0xA0 ? QChar(kRtfCp1252High[c - 0x80]) : QChar(c); }

// Bounds the stack of saved states. Deeper groups are only counted, and their content is read in
// the state current at the limit.
constexpr int kRtfMaxDepth = 256;

enum class RtfDestination { Text, FontTable, ColorTable, Skip };

// The settings in force inside one group. An opening brace saves a copy and the closing brace
// brings it back, so a change made within a group, its destination included, ends with the group.
// Font -1 means none chosen; sizes are half points, so 24 is 12 pt.
struct RtfGroupState {
  RtfDestination destination = RtfDestination::Text;
  bool bold = false, italic = false, underline = false, strike = false;
  int font = -1;
  int halfPoints = 24;
  int colour = 0;
  int uc = 1;
  Qt::Alignment alignment = Qt::AlignLeft;
};

// What a character's look depends on; a run of text shares one.
struct RtfRunStyle {
  bool bold = false, italic = false, underline = false, strike = false;
  int font = -1;
  int halfPoints = 24;
  int colour = 0;
  bool operator==(const RtfRunStyle&) const = default;
};

RtfRunStyle StyleOf(const RtfGroupState& s) {
  return {s.bold, s.italic, s.underline, s.strike, s.font, s.halfPoints, s.colour};
}

class RtfReader {
 public:
  // Keeps a reference to the bytes, not a copy, so the array must outlive the reader.
  RtfReader(const QByteArray& rtf, QTextDocument& document) : in_(rtf), cursor_(&document) {}

  void Run() {
    // One edit for the whole text: inside it the cursor does not lay out its
    // block after every insert, which would cost the block's length each time.
    cursor_.beginEditBlock();
    std::vector<RtfGroupState> stack;
    RtfGroupState state;
    int skippedDepth = 0;  // groups opened beyond the depth limit
    qsizetype i = 0;
    const qsizetype n = in_.size();
    int skipChars = 0;  // characters still to skip after a \u
    while (i < n) {
      const char c = in_[i];
      if (c == '{') {
        ++i;
        if (static_cast<int>(stack.size()) >= kRtfMaxDepth) {
          ++skippedDepth;
          continue;
        }
        stack.push_back(state);
        // A "{\*" group is a destination that may be skipped when unknown.
        if (i + 1 < n && in_[i] == '\\' && in_[i + 1] == '*') state.destination = RtfDestination::Skip;
        continue;
      }
      if (c == '}') {
        ++i;
        // Closing braces pay off the uncounted groups first; popping a state here would end an
        // outer group too early.
        if (skippedDepth > 0) {
          --skippedDepth;
          continue;
        }
        if (stack.empty()) continue;  // a surplus brace
        const RtfGroupState inner = state;
        state = stack.back();
        stack.pop_back();
        // Leaving the whole table stores a last name that had no semicolon. A brace that closes a
        // single entry stays inside the table and does not flush here.
        if (inner.destination == RtfDestination::FontTable && state.destination != RtfDestination::FontTable)
          FlushFont();
        continue;
      }
      if (c == '\\') {
        ++i;
        if (i >= n) break;
        const char k = in_[i];
        // A backslash before anything but a letter is a one-character symbol. Those not handled
        // below, such as the star of \*, are consumed without giving text.
        if (!std::isalpha(static_cast<unsigned char>(k))) {
          ++i;
          if (k == '\'') {
            int digits = 0;
            while (digits < 2 && i < n && std::isxdigit(static_cast<unsigned char>(in_[i]))) {
              ++i;
              ++digits;
            }
            // Takes the digits actually found, at most two: \'e9 gives 233. With no digit the
            // value is 0.
            const int value = HexValue(in_.mid(i - digits, digits));
            Emit(state, RtfCp1252(static_cast<unsigned char>(value)), skipChars);
          } else if (k == '\\' || k == '{' || k == '}') {
            Emit(state, QChar::fromLatin1(k), skipChars);
          } else if (k == '~') {
            Emit(state, QChar(0xA0), skipChars);
          } else if (k == '_') {
            Emit(state, QChar(0x2011), skipChars);
          } else if (k == '\n' || k == '\r') {
            if (state.destination == RtfDestination::Text) NewParagraph(state);
          }
          continue;
        }
        qsizetype start = i;
        while (i < n && std::isalpha(static_cast<unsigned char>(in_[i])) && i - start < 32) ++i;
        const QByteArray word = in_.mid(start, i - start);
        bool hasParam = false;
        long long param = 0;
        bool negative = false;
        if (i < n && in_[i] == '-') {
          negative = true;
          ++i;
        }
        int paramDigits = 0;
        while (i < n && std::isdigit(static_cast<unsigned char>(in_[i]))) {
          // Digits after the tenth are consumed but not added, so param cannot overflow: it
          // reaches 9999999999 at most and is clamped to 2147483647 when passed on.
          if (paramDigits < 10) param = param * 10 + (in_[i] - '0');
          ++paramDigits;
          hasParam = true;
          ++i;
        }
        if (negative) param = -param;
        // One space after a control word belongs to the word; a second one is text.
        if (i < n && in_[i] == ' ') ++i;
        Control(state, word, hasParam, static_cast<int>(std::clamp<long long>(param, -2147483647, 2147483647)),
                skipChars);
        continue;
      }
      ++i;
      if (c == '\r' || c == '\n') continue;
      Emit(state, RtfCp1252(static_cast<unsigned char>(c)), skipChars);
    }
    // The input can end inside a font entry or a run, so both are stored before the edit block
    // closes.
    FlushFont();
    FlushRun();
    cursor_.endEditBlock();
  }

 private:
  static int HexValue(const QByteArray& digits) {
    bool ok = false;
    const int v = digits.toInt(&ok, 16);
    return ok ? v : 0;
  }

  void Control(RtfGroupState& s, const QByteArray& word, bool hasParam, int param, int& skipChars) {
    // A switch without a number turns on, as does a nonzero one: \b and \b1 start bold, \b0 ends
    // it.
    const bool on = !hasParam || param != 0;
    if (word == "fonttbl") {
      s.destination = RtfDestination::FontTable;
      return;
    }
    if (word == "colortbl") {
      s.destination = RtfDestination::ColorTable;
      // Text already gathered must take its colour from the old table before that is cleared.
      FlushRun();
      colours_.clear();
      pendingColour_ = QColor(Qt::black);
      autoColour_ = true;
      return;
    }
    static const char* const skipped[] = {"stylesheet",   "info",      "pict",      "object",
                                          "header",       "footer",    "headerl",   "headerr",
                                          "footerl",      "footerr",   "listtable", "listoverridetable",
                                          "rsidtbl",      "generator", "themedata", "colorschememapping",
                                          "latentstyles", "datastore", "xmlnstbl",  "fldinst",
                                          "bkmkstart",    "bkmkend"};
    for (const char* name : skipped)
      if (word == name) {
        // Emit drops the text of this group from here on, and of groups nested in it, since they
        // start with a copy of this state.
        s.destination = RtfDestination::Skip;
        return;
      }
    if (s.destination == RtfDestination::ColorTable) {
      if (word == "red") pendingColour_.setRed(std::clamp(param, 0, 255)), autoColour_ = false;
      if (word == "green") pendingColour_.setGreen(std::clamp(param, 0, 255)), autoColour_ = false;
      if (word == "blue") pendingColour_.setBlue(std::clamp(param, 0, 255)), autoColour_ = false;
      return;
    }
    if (s.destination == RtfDestination::FontTable) {
      if (word == "f" && hasParam) {
        // A new font number ends the entry before it, even one without a semicolon.
        FlushFont();
        fontIndex_ = param;
        fontName_.clear();
      }
      return;
    }
    if (s.destination == RtfDestination::Skip) return;
    if (word == "b")
      s.bold = on;
    else if (word == "i")
      s.italic = on;
    else if (word == "ul")
      s.underline = on;
    else if (word == "ulnone")
      s.underline = false;
    else if (word == "strike")
      s.strike = on;
    else if (word == "fs" && hasParam)
      s.halfPoints = std::clamp(param, 2, 3276);
    else if (word == "f" && hasParam)
      s.font = param;
    else if (word == "cf" && hasParam)
      s.colour = param;
    else if (word == "uc" && hasParam)
      s.uc = std::clamp(param, 0, 10);
    else if (word == "plain") {
      // Back to the defaults of RtfGroupState for the look alone; alignment and uc stay.
      s.bold = s.italic = s.underline = s.strike = false;
      s.halfPoints = 24;
      s.font = -1;
      s.colour = 0;
    } else if (word == "pard")
      s.alignment = Qt::AlignLeft;
    else if (word == "ql")
      s.alignment = Qt::AlignLeft;
    else if (word == "qr")
      s.alignment = Qt::AlignRight;
    else if (word == "qc")
      s.alignment = Qt::AlignHCenter;
    else if (word == "qj")
      s.alignment = Qt::AlignJustify;
    else if (word == "par")
      NewParagraph(s);
    else if (word == "line")
      Emit(s, QChar(QChar::LineSeparator), skipChars);
    else if (word == "tab")
      Emit(s, QChar(u'\t'), skipChars);
    else if (word == "u" && hasParam) {
      const int code = param < 0 ? param + 65536 : param;
      Emit(s, QChar(static_cast<char16_t>(code & 0xFFFF)), skipChars, true);
      skipChars = s.uc;
    } else if (word == "emdash")
      Emit(s, QChar(0x2014), skipChars);
    else if (word == "endash")
      Emit(s, QChar(0x2013), skipChars);
    else if (word == "bullet")
      Emit(s, QChar(0x2022), skipChars);
    else if (word == "lquote")
      Emit(s, QChar(0x2018), skipChars);
    else if (word == "rquote")
      Emit(s, QChar(0x2019), skipChars);
    else if (word == "ldblquote")
      Emit(s, QChar(0x201C), skipChars);
    else if (word == "rdblquote")
      Emit(s, QChar(0x201D), skipChars);
  }

  void Emit(RtfGroupState& s, QChar c, int& skipChars, bool fromUnicode = false) {
    if (!fromUnicode && skipChars > 0) {
      --skipChars;
      return;
    }
    if (s.destination == RtfDestination::FontTable) {
      if (c == u';')
        FlushFont();
      else
        fontName_ += c;
      return;
    }
    if (s.destination == RtfDestination::ColorTable) {
      if (c == u';') {
        // The order of entries is the colour number. In \colortbl;\red255\green0\blue0; the first
        // semicolon stores black as entry 0 and the second stores red as entry 1, which \cf1
        // selects. The run is flushed first because a longer table could change what its colour
        // number means.
        FlushRun();
        colours_.push_back(autoColour_ ? QColor(Qt::black) : pendingColour_);
        pendingColour_ = QColor(Qt::black);
        autoColour_ = true;
      }
      return;
    }
    if (s.destination != RtfDestination::Text) return;
    // Alignment belongs to the block, so it is applied when a character arrives and covers the
    // whole current paragraph, including text already inserted in it.
    if (alignment_ != s.alignment) {
      FlushRun();
      QTextBlockFormat block = cursor_.blockFormat();
      block.setAlignment(s.alignment);
      cursor_.setBlockFormat(block);
      alignment_ = s.alignment;
    }
    // Characters gather into a run that goes into the document in one piece
    // when the look changes: one insert per character costs time in
    // proportion to the paragraph's length, for every character.
    const RtfRunStyle style = StyleOf(s);
    // Compares looks only when a character arrives, so \b\b0 between two letters does not split
    // the run.
    if (!run_.isEmpty() && style != runStyle_) FlushRun();
    if (run_.isEmpty()) runStyle_ = style;
    run_ += c;
  }

  void FlushRun() {
    if (run_.isEmpty()) return;
    QTextCharFormat format;
    format.setFontWeight(runStyle_.bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(runStyle_.italic);
    format.setFontUnderline(runStyle_.underline);
    format.setFontStrikeOut(runStyle_.strike);
    format.setFontPointSize(runStyle_.halfPoints / 2.0);
    // An unknown font number or an empty name leaves the family unset, and the document's default
    // font applies.
    if (auto it = fonts_.find(runStyle_.font); it != fonts_.end() && !it->second.isEmpty())
      format.setFontFamilies({it->second});
    // Entry 0 of the table is the automatic colour: the default.
    if (runStyle_.colour > 0 && runStyle_.colour < static_cast<int>(colours_.size()))
      format.setForeground(colours_[static_cast<size_t>(runStyle_.colour)]);
    cursor_.insertText(run_, format);
    run_.clear();
  }

  void NewParagraph(const RtfGroupState& s) {
    // Without this the gathered text would land in the new paragraph.
    FlushRun();
    QTextBlockFormat block;
    block.setAlignment(s.alignment);
    cursor_.insertBlock(block);
    alignment_ = s.alignment;
  }

  // Stores the font entry being gathered, if there is one, and resets for the next. A second call
  // does nothing, as the index is then -1; characters that came before any font number are
  // discarded.
  void FlushFont() {
    if (fontIndex_ >= 0) {
      FlushRun();  // the run so far keeps the font the table named when it was typed
      fonts_[fontIndex_] = fontName_.trimmed();
    }
    fontIndex_ = -1;
    fontName_.clear();
  }

  const QByteArray& in_;
  QTextCursor cursor_;
  std::map<int, QString> fonts_;
  int fontIndex_ = -1;
  QString fontName_;
  std::vector<QColor> colours_;
  QColor pendingColour_ = Qt::black;
  bool autoColour_ = true;
  Qt::Alignment alignment_ = Qt::AlignLeft;
  QString run_;  // text not yet in the document, all in runStyle_
  RtfRunStyle runStyle_;
};

}  // namespace

bool RgReadRtf(const QByteArray& rtf, QTextDocument& document) {
  // Cleared before the test, so a false result leaves the document empty.
  document.clear();
  if (!rtf.startsWith("{\\rtf")) return false;
  RtfReader reader(rtf, document);
  reader.Run();
  return true;
}

void RgLoadRichText(const QString& text, QTextDocument& document) {
  if (text.startsWith(QStringLiteral("{\\rtf"))) {
    RgReadRtf(text.toLatin1(), document);
    return;
  }
  if (Qt::mightBeRichText(text))
    document.setHtml(text);
  else
    document.setPlainText(text);
}

}  // namespace vandrel::reports
