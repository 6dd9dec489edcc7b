#pragma once

// TRgRTFExportFilter: a report as a Rich Text Format document; TRgRTFFilter
// registers it.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

#include "reports/RgComponent.h"
#include "reports/RgExport.h"

namespace vandrel::reports {

// One text of a page as the document writes it.
struct TRgRTFItem {
  vandrel::Color Color = 0;
  unsigned Style = 0;  // TRgFontStyle bits
  int Size = 20;       // half points
  int FontNumber = -1;
  double X = 0;
  double Y = 0;
  TRgAlignment Alignment = TRgAlignment::taLeftJustify;
  QByteArray Text;  // escaped
};

// The texts of one one-point slot of a page, kept in X order (equal X in the
// order of arrival).
class TRgRTFLineItem {
 public:
  void Add(TRgRTFItem item);
  void ClearLineItems() { items_.clear(); }
  const std::vector<TRgRTFItem>& Items() const { return items_; }

 private:
  std::vector<TRgRTFItem> items_;
};

// The document's colour table: 18 colours, 0x00BBGGRR.
extern const std::array<vandrel::Color, 18> RgRTFColors;
// The family words by family number.
extern const std::array<const char*, 8> RgRTFFontFamily;

// Each page's texts sorted into one-point slots from the top; an occupied
// slot is one paragraph whose texts sit on tab stops at their positions, in
// their font, size, style and colour. A page break goes before every page
// after the first page with text.
class TRgRTFExportFilter : public TRgExportFilter {
 public:
  using TRgExportFilter::TRgExportFilter;

  QString GetDescription() const override;
  QString GetExtension() const override { return QStringLiteral("RTF"); }
  QString GetFilterName() const override;

  void Start(int paperWidth, int paperLength, const TRgExportFont* font) override;
  void EndPage() override;
  void Finish() override;
  void NewPage() override;
  void TextOut(double x, double y, const TRgExportFont& font, vandrel::Color background, TRgAlignment alignment,
               const QString& text) override;

  // Several reports into one document: no part of the program uses them.
  void StartConcat();
  void EndConcat();

  // The font list the last Start made: "family name" entries with their
  // family number, sorted ignoring case.
  struct FontEntry {
    QString Name;
    int Family = 0;
  };
  static const std::vector<FontEntry>& FontList();
  // The family number the document gives a font family.
  static int FamilyOf(const QString& family);

  // The text as the document holds it: "\", "{" and "}" escaped, Windows-1252
  // bytes, a character outside the code page as \uN?.
  static QByteArray EscapeText(const QString& text);

 private:
  void Write(const QByteArray& line);
  void CreateRTFLines();
  int FontNumber(const QString& name) const;

  int slotCount_ = 0;
  std::vector<TRgRTFLineItem> slots_;
  bool hasSlots_ = false;
  bool pendingPageBreak_ = false;
  bool started_ = false;
  bool concatenating_ = false;
  double topMargin_ = 720, bottomMargin_ = 720, leftMargin_ = 720, rightMargin_ = 720;
  double paperLength_ = 0, paperWidth_ = 0;
};

// Registers the RTF filter in the program's filter library while it lives.
class TRgRTFFilter : public TRgComponent {
 public:
  TRgRTFFilter();
  ~TRgRTFFilter() override;
};

// The unit-wide allowance subtracted from every paragraph's space before,
// twips.
extern int RgRTFSpaceBeforeAllowance;

}  // namespace vandrel::reports
