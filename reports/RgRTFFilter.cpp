/*
 * Turns the texts of a report's pages into a Rich Text Format document. Start writes the header
 * with the font and colour tables, NewPage lays out empty slots, TextOut files each text under the
 * slot nearest its height, EndPage writes the occupied slots as paragraphs and Finish closes the
 * document. The order matters: text that comes before the first NewPage is dropped, and a write
 * without an open output throws. The font list and its name index are shared by the whole file and
 * refilled by an object's first Start, so font numbers refer to the list built last.
 */
#include "reports/RgRTFFilter.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QIODevice>
#include <algorithm>
#include <cmath>
#include <limits>

#include "reports/Rg5const.h"
#include "reports/RgAbstractExportFilter.h"
#include "reports/RgPage.h"
#include "reports/RgReport.h"

namespace vandrel::reports {

// A colour's position is its \cf number, so the order must match what Start writes. Grey and
// silver appear twice; EndPage takes the first match, so they go out as 7 and 8.
const std::array<vandrel::Color, 18> RgRTFColors = {
    0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0x808080, 0xC0C0C0,
    0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xC0C0C0, 0x808080, 0xFFFFFF,
};

// Indexed by what FamilyOf returns, which is 0 to 3; the order must stay in step with it.
const std::array<const char*, 8> RgRTFFontFamily = {"\\fnil",    "\\froman", "\\fswiss", "\\fmodern",
                                                    "\\fscript", "\\fdecor", "\\ftech",  "\\fbidi"};

int RgRTFSpaceBeforeAllowance = 50;

namespace {

// One point, in 0.1 mm: the height of a slot whatever the report's font.
constexpr double kVerticalFactor = 254.0 / 72;
// An inch is 1440 twips or 254 tenths of a millimetre, so 100 tenths make about 567 twips.
constexpr double kTwipsPerTenthMm = 1440.0 / 254;

// An entry's position is the \f number the document uses for it.
std::vector<TRgRTFExportFilter::FontEntry> g_fontList;
QHash<QString, int> g_fontNumbers;  // lower-case name -> position

const TRgExportFilterClass& RtfClass() {
  static const TRgExportFilterClass filterClass =
      TRgExportFilterClass::Of<TRgRTFExportFilter>(QStringLiteral("TRgRTFExportFilter"));
  return filterClass;
}

// Rounded as every length of the document, kept inside what an int holds.
int Rounded(double value) {
  // Tested before the clamp, because a NaN would pass through it; an infinite value becomes 0 too,
  // not the limit.
  if (!std::isfinite(value)) return 0;
  return RgRound(std::clamp(value, -1e9, 1e9));
}

QByteArray Number(long long value) { return QByteArray::number(value); }

bool ContainsWord(const QString& family, const char* word) {
  return family.contains(QLatin1String(word), Qt::CaseInsensitive);
}

}  // namespace

// --- TRgRTFLineItem ----------------------------------------------------------

void TRgRTFLineItem::Add(TRgRTFItem item) {
  // Finds the first item with a larger X, so a newcomer goes behind its equals: 10 added to 10, 20
  // lands in second place.
  const auto at =
      std::upper_bound(items_.begin(), items_.end(), item.X, [](double x, const TRgRTFItem& i) { return x < i.X; });
  items_.insert(at, std::move(item));
}

// --- TRgRTFExportFilter ------------------------------------------------------

QString TRgRTFExportFilter::GetDescription() const { return RgLoadStr(SrgRTFExportFilter); }
QString TRgRTFExportFilter::GetFilterName() const { return RgLoadStr(SrgRTFFile); }

const std::vector<TRgRTFExportFilter::FontEntry>& TRgRTFExportFilter::FontList() { return g_fontList; }

// The order of the tests decides. "DejaVu Sans Mono" is 3 because Mono is asked before Sans, and
// "Microsoft Sans Serif" is 2 because Sans is asked before Serif. The font database is asked only
// when a GUI application exists.
int TRgRTFExportFilter::FamilyOf(const QString& family) {
  // The names fontconfig maps onto the metric-compatible fonts first.
  if (family.compare(QLatin1String("Courier New"), Qt::CaseInsensitive) == 0) return 3;
  if (family.compare(QLatin1String("Times New Roman"), Qt::CaseInsensitive) == 0) return 1;
  if (family.compare(QLatin1String("Arial"), Qt::CaseInsensitive) == 0 ||
      family.compare(QLatin1String("MS Sans Serif"), Qt::CaseInsensitive) == 0)
    return 2;
  if (ContainsWord(family, "Mono") || ContainsWord(family, "Courier") ||
      (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) && QFontDatabase::isFixedPitch(family)))
    return 3;
  if (ContainsWord(family, "Sans") || ContainsWord(family, "Arial") || ContainsWord(family, "Helvetica")) return 2;
  if (ContainsWord(family, "Serif") || ContainsWord(family, "Roman") || ContainsWord(family, "Times")) return 1;
  return 0;
}

QByteArray TRgRTFExportFilter::EscapeText(const QString& text) {
  QByteArray out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    const char16_t u = c.unicode();
    if (u == 0) continue;  // a NUL has no place in the document's text
    if (u == '\\' || u == '{' || u == '}') {
      out += '\\';
      out += static_cast<char>(u);
    } else if (u < 0x80) {
      out += static_cast<char>(u);
    } else {
      const QByteArray ansi = RgToAnsi(QString(c));
      if (ansi.size() == 1 && ansi[0] != '?' && !c.isSurrogate()) {
        out += ansi;
      } else {
        // \uN takes a signed 16-bit number; "?" stands for readers without
        // Unicode. A character beyond the first plane is its two halves.
        out += "\\u" + Number(static_cast<std::int16_t>(u)) + '?';
      }
    }
  }
  return out;
}

void TRgRTFExportFilter::Write(const QByteArray& line) {
  QIODevice* output = Output();
  const QByteArray bytes = line + "\r\n";
  if (!output) throw ERgReportError(QStringLiteral("\"%1\" is not open for writing").arg(FileName()));
  // A short write stops the run with an error instead of letting it go on with a cut document.
  if (output->write(bytes) != bytes.size())
    throw ERgReportError(QStringLiteral("Cannot write \"%1\": %2").arg(FileName(), output->errorString()));
}

// Gives -1 for a name not in the list; EndPage then writes no \f and the document's default font
// applies.
int TRgRTFExportFilter::FontNumber(const QString& name) const { return g_fontNumbers.value(name.toLower(), -1); }

void TRgRTFExportFilter::Start(int paperWidth, int paperLength, const TRgExportFont* font) {
  // The header is written by the first call on an object; later calls go straight to the base
  // class.
  if (started_) {
    TRgExportFilter::Start(paperWidth, paperLength, font);
    return;
  }
  started_ = true;
  if (Owner) {
    const TRgPage& page = Owner->Page;
    paperLength_ = page.Stored(TRgPage::kLength) * kTwipsPerTenthMm;
    paperWidth_ = page.Stored(TRgPage::kWidth) * kTwipsPerTenthMm;
    topMargin_ = page.Stored(TRgPage::kTopMargin) * kTwipsPerTenthMm;
    bottomMargin_ = page.Stored(TRgPage::kBottomMargin) * kTwipsPerTenthMm;
    leftMargin_ = page.Stored(TRgPage::kLeftMargin) * kTwipsPerTenthMm;
    rightMargin_ = page.Stored(TRgPage::kRightMargin) * kTwipsPerTenthMm;
  } else {
    // Without an owner the margins are half an inch, and the zero paper size keeps the paper words
    // out of the header.
    topMargin_ = bottomMargin_ = leftMargin_ = rightMargin_ = 720;
    paperLength_ = paperWidth_ = 0;
  }
  const bool landscape = Owner && Owner->Page.Orientation() == TRgOrientation::poLandscape;

  // The installed families (when there is a font system) and the names the
  // reports use, which fontconfig maps onto installed fonts.
  QStringList families = {QStringLiteral("Arial"), QStringLiteral("Times New Roman"), QStringLiteral("Courier New"),
                          QStringLiteral("MS Sans Serif")};
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) families += QFontDatabase::families();
  std::stable_sort(families.begin(), families.end(),
                   [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  g_fontList.clear();
  g_fontNumbers.clear();
  for (const QString& family : families) {
    // Sorting has put equal names side by side, so comparing with the last entry finds duplicates.
    // The sort is stable, so the spelling of the four fixed names wins.
    if (!g_fontList.empty() && g_fontList.back().Name.compare(family, Qt::CaseInsensitive) == 0) continue;
    g_fontNumbers.insert(family.toLower(), static_cast<int>(g_fontList.size()));
    g_fontList.push_back({family, FamilyOf(family)});
  }

  OpenOutput();
  pendingPageBreak_ = false;
  // One slot per point of paper: a length of 2970 gives 842 slots.
  slotCount_ = std::max(0, Rounded(paperLength / kVerticalFactor));

  QByteArray header = "{\\rtf1\\ansi\\deff0\\deftab720";
  // A positive length also proves that there is an owner, which the paper size below is read from.
  if (paperLength_ > 0) {
    header += "\\paperh" + Number(Rounded(paperLength_)) + "\\paperw" + Number(Rounded(paperWidth_)) + "\\psz" +
              Number(cRgPaperTranslate(Owner->Page.PaperSize()));
  }
  header += "\\margl" + Number(Rounded(leftMargin_)) + "\\margr" + Number(Rounded(rightMargin_)) + "\\margt" +
            Number(Rounded(topMargin_)) + "\\margb" + Number(Rounded(bottomMargin_));
  if (landscape) header += "\\landscape";
  QByteArray fonts = "{\\fonttbl";
  for (std::size_t i = 0; i < g_fontList.size(); ++i)
    fonts += "{\\f" + Number(static_cast<long long>(i)) +
             RgRTFFontFamily[static_cast<std::size_t>(g_fontList[i].Family)] + " " + EscapeText(g_fontList[i].Name) +
             ";}";
  fonts += "}";
  QByteArray colours = "{\\colortbl";
  // Red is the low byte: 0x800000 is written as \red0\green0\blue128.
  for (vandrel::Color c : RgRTFColors)
    colours +=
        "\\red" + Number(c & 0xFF) + "\\green" + Number((c >> 8) & 0xFF) + "\\blue" + Number((c >> 16) & 0xFF) + ";";
  colours += "}";
  Write(header + fonts);
  Write(colours);
  Write("\\deflang1033");
  TRgExportFilter::Start(paperWidth, paperLength, font);
}

void TRgRTFExportFilter::CreateRTFLines() {
  // Also drops the texts of the page before, which EndPage leaves in place.
  slots_.assign(static_cast<std::size_t>(slotCount_), TRgRTFLineItem());
  hasSlots_ = true;
}

void TRgRTFExportFilter::NewPage() { CreateRTFLines(); }

void TRgRTFExportFilter::TextOut(double x, double y, const TRgExportFont& font, vandrel::Color, TRgAlignment alignment,
                                 const QString& text) {
  if (!hasSlots_ || !std::isfinite(y) || !std::isfinite(x)) return;
  // A y of 100 is 28.35 points and goes to slot 28. Text above or below the page is left out.
  const double slot = std::nearbyint(y / kVerticalFactor);
  if (slot < 0 || slot >= slotCount_) return;
  TRgRTFItem item;
  item.Color = font.Color;
  item.Style = font.Style;
  item.Size = Rounded(font.Points * 2);
  item.FontNumber = FontNumber(font.Name);
  item.X = x;
  item.Y = y;
  item.Alignment = alignment;
  item.Text = EscapeText(text);
  slots_[static_cast<std::size_t>(slot)].Add(std::move(item));
}

void TRgRTFExportFilter::EndPage() {
  // Set once a page has written text and kept from then on, so a later page without text still
  // gets its break.
  if (pendingPageBreak_) Write("{\\page }");
  if (!hasSlots_) return;
  // Space before is counted from the top margin for the first paragraph, then from the lowest text
  // so far.
  double position = topMargin_ / kTwipsPerTenthMm;
  int size = 0;
  for (const TRgRTFLineItem& slot : slots_) {
    QByteArray head, body;
    bool first = true;
    for (const TRgRTFItem& item : slot.Items()) {
      if (first) {
        head = "\\pard\\plain";
        // The gap in twips less the largest font height so far and the allowance. From Y 100 to
        // 150 with 10 point text: 283 - 200 - 50 = 33. Half points times 10 are twips; the wide
        // type holds the product for huge sizes.
        const long long spaceBefore = static_cast<long long>(Rounded((item.Y - position) * kTwipsPerTenthMm)) -
                                      static_cast<long long>(size) * 10 - RgRTFSpaceBeforeAllowance;
        if (spaceBefore > 0) head += "\\sb" + Number(spaceBefore);
        first = false;
      }
      size = std::max(size, item.Size);
      position = std::max(position, item.Y);
      // Tab stops count from the left margin: X 500 with a margin of 720 twips gives 2115 + 20 =
      // 2135.
      const int tab = Rounded(item.X * kTwipsPerTenthMm - leftMargin_) + 20;
      switch (item.Alignment) {
        case TRgAlignment::taRightJustify: head += "\\tqr"; break;
        case TRgAlignment::taCenter: head += "\\tqc"; break;
        default: head += "\\tql"; break;
      }
      head += "\\tx" + Number(tab);
      // The nth \tab goes to the nth stop in the head, which is why a slot keeps its items in X
      // order. \plain drops the previous item's style.
      body += "\\tab\\plain";
      if (item.FontNumber >= 0) body += "\\f" + Number(item.FontNumber);
      body += "\\fs" + Number(item.Size);
      if (item.Style & fsBold) body += "\\b";
      if (item.Style & fsItalic) body += "\\i";
      if (item.Style & fsUnderline) body += "\\ul";
      if (item.Style & fsStrikeOut) body += "\\strike";
      // Black and the system colours have no colour word.
      for (std::size_t i = 1; i < RgRTFColors.size(); ++i) {
        if (RgRTFColors[i] == item.Color) {
          body += "\\cf" + Number(static_cast<long long>(i));
          break;
        }
      }
      body += " " + item.Text;
    }
    // An empty slot writes nothing; since position stays put, its height goes into the next
    // paragraph's space before.
    if (body.isEmpty()) continue;
    Write(head);
    Write("{\\plain" + body + "{\\fs1\\par}}");
    pendingPageBreak_ = true;
  }
}

void TRgRTFExportFilter::Finish() {
  // While reports are being joined the document stays open; EndConcat clears the flag first and
  // then calls this again to close it.
  if (concatenating_) return;
  // The brace closes the group opened by the header's "{\rtf1".
  if (Output()) Write("\\par }");
  slots_.clear();
  hasSlots_ = false;
  TRgExportFilter::Finish();
}

void TRgRTFExportFilter::StartConcat() { concatenating_ = true; }

void TRgRTFExportFilter::EndConcat() {
  concatenating_ = false;
  Finish();
}

TRgRTFFilter::TRgRTFFilter() { RgExportFilterLibrary().AddFilter(RtfClass()); }
TRgRTFFilter::~TRgRTFFilter() { RgExportFilterLibrary().RemoveFilter(RtfClass()); }

}  // namespace vandrel::reports
