/*
 * Lists the installed font families in an owner-drawn combo box and paints each row with a mark
 * for its kind of font. InstalledFontFamilies reads the families once into a process-wide cache;
 * LoadFonts filters them into rows whose item data carries the pitch bits, which DrawItem later
 * decodes to pick the mark. Changing a filter reloads the rows and selects the former name again.
 * With MaintainMRUFonts, CloseUp keeps recently chosen names at the top, and mruCount_ is the
 * index of the last such row, -1 for none.
 */
#include "controls/ScFontComboBox.h"

#include <fontconfig/fontconfig.h>
#include <QFontDatabase>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "platform/canvas/QtCanvas.h"

namespace vandrel {

namespace {

// A null pointer means not read yet, which differs from a list that was read and came out empty.
std::unique_ptr<std::vector<ScFontFamily>>& FamilyCache() {
  static std::unique_ptr<std::vector<ScFontFamily>> cache;
  return cache;
}

// One is added so that a family with no bits set still gets non-null item data; ItemPitchAndFamily
// takes it off again. Bits 0 are stored as 1 and read back as 0.
void* PitchData(unsigned bits) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(bits) + 1); }

constexpr TColor kOlive = 0x008080;

}  // namespace

const std::vector<ScFontFamily>& InstalledFontFamilies() {
  auto& cache = FamilyCache();
  if (cache) return *cache;
  cache = std::make_unique<std::vector<ScFontFamily>>();
  // The faces as fontconfig lists them, one family per first family name
  // (Qt's own list adds its generic aliases and other names of a face).
  // A family is an outline family when one of its faces is, fixed-pitch
  // when one of its faces is monospaced.
  struct Kind {
    bool outline = false, mono = false;
  };
  std::vector<std::pair<std::string, Kind>> found;
  // This configuration is loaded for this call alone, so it is destroyed below. The family strings
  // belong to the font set, which is why each name is copied before the set goes.
  if (FcConfig* config = FcInitLoadConfigAndFonts()) {
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_OUTLINE, FC_SPACING, nullptr);
    if (FcFontSet* fonts = FcFontList(config, pattern, objects)) {
      for (int i = 0; i < fonts->nfont; ++i) {
        FcChar8* family = nullptr;
        if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch || !family) continue;
        const std::string name(reinterpret_cast<const char*>(family));
        // Fontconfig leaves these untouched when a face lacks the property, so such a face counts
        // as neither outline nor monospaced.
        FcBool outline = FcFalse;
        int spacing = -1;
        FcPatternGetBool(fonts->fonts[i], FC_OUTLINE, 0, &outline);
        FcPatternGetInteger(fonts->fonts[i], FC_SPACING, 0, &spacing);
        auto it = std::find_if(found.begin(), found.end(), [&](const auto& f) { return f.first == name; });
        if (it == found.end()) it = found.insert(found.end(), {name, Kind{}});
        it->second.outline |= outline == FcTrue;
        it->second.mono |= spacing == FC_MONO;
      }
      FcFontSetDestroy(fonts);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
  }
  for (const auto& [name, kind] : found) {
    ScFontFamily f;
    f.name = name;
    if (!kind.mono) f.pitchAndFamily |= kVariablePitch;
    if (kind.outline) f.pitchAndFamily |= kTrueTypeFont;
    // Symbol fonts as Qt's font database sees them.
    f.symbol = QFontDatabase::writingSystems(QString::fromStdString(name)).contains(QFontDatabase::Symbol);
    cache->push_back(std::move(f));
  }
  return *cache;
}

// References handed out by InstalledFontFamilies become invalid here; the next call reads the
// fonts again. Combo boxes already filled keep their rows until they reload.
void ClearFontFamilyCache() { FamilyCache().reset(); }

Bitmap FontMarkBitmap(FontMark mark) {
  // The olive ground is the key colour that DrawItem leaves out, so a mark must not use olive for
  // its own strokes.
  Bitmap bitmap(12, 12, ColorToRGB(kOlive));
  QtCanvas canvas(&bitmap.Image());
  auto letterT = [&](int x, int y, TColor color) {
    canvas.SetBrush(Brush{color});
    canvas.FillRect(Rect{x, y, x + 7, y + 2});
    canvas.FillRect(Rect{x + 2, y, x + 4, y + 8});
  };
  switch (mark) {
    case FontMark::TrueType:  // two overlapping letters T
      letterT(0, 1, 0x808080);
      letterT(4, 3, clBlack);
      break;
    case FontMark::TrueTypeFixed:  // two letters T side by side
      letterT(0, 2, clBlack);
      letterT(6, 2, clBlack);
      break;
    case FontMark::FixedPitch:  // the letters "ob"
      canvas.SetPen(Pen{clBlack});
      canvas.SetBrush(Brush{clBlack, BrushStyle::Clear});
      canvas.Ellipse(Rect{0, 5, 6, 11});
      canvas.Ellipse(Rect{6, 5, 12, 11});
      canvas.MoveTo(6, 1);
      canvas.LineTo(6, 11);
      break;
    case FontMark::Printer:  // a page with lines
      canvas.SetPen(Pen{clBlack});
      canvas.SetBrush(Brush{clWhite});
      canvas.Rectangle(Rect{2, 0, 10, 12});
      for (int y = 3; y < 10; y += 2) {
        canvas.MoveTo(4, y);
        canvas.LineTo(8, y);
      }
      break;
    case FontMark::Device:  // a monitor
      canvas.SetPen(Pen{clBlack});
      canvas.SetBrush(Brush{0x800000});
      canvas.Rectangle(Rect{0, 1, 12, 9});
      canvas.SetBrush(Brush{clBlack});
      canvas.FillRect(Rect{4, 9, 8, 11});
      canvas.FillRect(Rect{2, 11, 10, 12});
      break;
  }
  return bitmap;
}

// The preview goes right of the drop-down list, or left of the control when it would pass the
// limit or land on another monitor. With control 300, list 200 and preview 150, x is 500: a limit
// of 650 still fits, a limit of 600 gives 150.
int PreviewLeft(int controlLeft, int dropDownWidth, int previewWidth, int rightLimit, bool sameMonitor) {
  const int x = controlLeft + dropDownWidth;
  if (x + previewWidth > rightLimit || !sameMonitor) return controlLeft - previewWidth;
  return x;
}

TScFontComboBox::TScFontComboBox() {
  SetStyle(csOwnerDrawFixed);
  // Must come before LoadFonts, which sorts the families only when Sorted() is set.
  SetSorted(true);
  SetDropDownCount(14);
  LoadFonts();
}

void TScFontComboBox::LoadFonts() {
  ClearItems();
  // Reloading drops the recently used rows too, so their count starts over.
  mruCount_ = -1;
  if (fontType_ == ftPrinter) return;  // no printer-only families here
  std::vector<const ScFontFamily*> chosen;
  for (const ScFontFamily& f : InstalledFontFamilies()) {
    if (f.symbol && !showSymbolFonts_) continue;
    if (fontType_ == ftTrueType && !(f.pitchAndFamily & kTrueTypeFont)) continue;
    if (fontType_ == ftFixedPitch && (f.pitchAndFamily & kVariablePitch)) continue;
    chosen.push_back(&f);
  }
  if (Sorted()) {
    std::stable_sort(chosen.begin(), chosen.end(), [](const ScFontFamily* a, const ScFontFamily* b) {
      return QString::fromStdString(a->name).compare(QString::fromStdString(b->name), Qt::CaseInsensitive) < 0;
    });
  }
  // Already in order: appended without the sorted insertion.
  for (const ScFontFamily* f : chosen) Insert(Count(), f->name, PitchData(f->pitchAndFamily));
}

void TScFontComboBox::RecreateWnd() {
  // Read before LoadFonts, which clears the rows the name comes from.
  const std::string name = FontName();
  LoadFonts();
  if (!name.empty()) SetFontName(name);
  Invalidate();
}

void TScFontComboBox::SetFontDevice(TScFontDevice value) {
  if (StoreChanged(fontDevice_, value)) RecreateWnd();
}
void TScFontComboBox::SetFontType(TScFontType value) {
  if (StoreChanged(fontType_, value)) RecreateWnd();
}
void TScFontComboBox::SetShowSymbolFonts(bool value) {
  if (StoreChanged(showSymbolFonts_, value)) RecreateWnd();
}
void TScFontComboBox::SetShowStyle(TScShowStyle value) {
  // The style affects only the painting, so the rows and the recently used names stay.
  if (StoreChanged(showStyle_, value)) Invalidate();
}

std::string TScFontComboBox::FontName() const { return ItemIndex() >= 0 ? Item(ItemIndex()) : std::string(); }

void TScFontComboBox::SetFontName(const std::string& name) { SetItemIndex(IndexOf(name)); }

unsigned TScFontComboBox::ItemPitchAndFamily(int index) const {
  return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(ItemData(index)) - 1);
}

std::optional<Font> TScFontComboBox::SelectedFont() const {
  if (ItemIndex() < 0) return std::nullopt;
  Font font;
  font.name = Item(ItemIndex());
  // Points to pixels at 96 dpi, rounded to the nearest by the added 36: size 8 gives -804 / 72 =
  // -11, size 10 gives -996 / 72 = -13.
  font.height = -(FontSize * 96 + 36) / 72;
  font.weight = FontStyle & fsBold ? 700 : 400;
  font.italic = FontStyle & fsItalic;
  font.underline = FontStyle & fsUnderline;
  font.strikeOut = FontStyle & fsStrikeOut;
  return font;
}

void TScFontComboBox::DropDown(const TextWidthFn& textWidth) {
  TScCustomComboBox::DropDown(textWidth);
  previewVisible_ = showStyle_ == ssFontPreview && Count() > 0;
}

void TScFontComboBox::CloseUp(bool accepted) {
  TScCustomComboBox::CloseUp(accepted);
  previewVisible_ = false;
  const int selected = ItemIndex();
  // Row 0 is already in first place, and a negative index means nothing is chosen.
  if (!MaintainMRUFonts || selected <= 0) return;
  const std::string name = Item(selected);
  int found = -1;
  // Only the recently used rows are searched, since the same name also stands in the full list
  // below them.
  for (int i = 0; i <= mruCount_ && i < Count(); ++i)
    if (Item(i) == name) {
      found = i;
      break;
    }
  if (found >= 0) {
    Move(found, 0);
  } else {
    // A copy goes on top and the family keeps its place in the full list. From mruCount_ -1,
    // choosing row 5 makes the copy row 0, the original row 6 and mruCount_ 0.
    Insert(0, name, ItemData(selected));
    if (selected > mruCount_) ++mruCount_;
  }
  SetItemIndex(0);
}

std::string TScFontComboBox::PreviewSample(const TextWidthFn& sampleWidth) const {
  const std::string sample = PreviewText.empty() ? std::string("AaBbYyZz") : PreviewText;
  // Only a custom text is measured, and one exactly as wide as the preview already gives way to
  // the short sample.
  if (!PreviewText.empty() && sampleWidth && sampleWidth(PreviewText) >= PreviewWidth) return "AaBbYy";
  return sample;
}

void TScFontComboBox::DrawItem(Canvas& canvas, int index, const Rect& rect, bool selected, bool editPart) const {
  canvas.FillRect(rect);
  const unsigned bits = ItemPitchAndFamily(index);
  const bool trueType = bits & kTrueTypeFont, fixed = !(bits & kVariablePitch);
  // The order matters, as both bits are tested together first. A family that is neither outline
  // nor fixed-pitch gets its mark from the font device.
  const FontMark mark = trueType && fixed          ? FontMark::TrueTypeFixed
                        : trueType                 ? FontMark::TrueType
                        : fixed                    ? FontMark::FixedPitch
                        : fontDevice_ == fdPrinter ? FontMark::Printer
                                                   : FontMark::Device;
  Bitmap cell(12, 12, ColorToRGB(Color()));
  {
    QtCanvas markCanvas(&cell.Image());
    const Bitmap picture = FontMarkBitmap(mark);
    markCanvas.DrawTransparent(Rect{0, 0, 12, 12}, picture, Rect{0, 0, 12, 12}, ColorToRGB(kOlive));
  }
  // The mark lies left of rect, so the caller must leave 20 pixels there. In a row 16 high it sits
  // 2 pixels down.
  canvas.Draw(rect.left - 20, rect.top + (rect.Height() - 12) / 2, cell);
  Font font = canvas.GetFont();
  if (!Enabled()) font.color = clBtnShadow;
  canvas.SetFont(font);
  canvas.SetBkMode(BkMode::Transparent);
  // The edit part shows the name alone, without the split into two halves.
  const TScShowStyle style = editPart && showStyle_ == ssFontNameAndSample ? ssFontName : showStyle_;
  const int top = rect.top + (rect.Height() - canvas.TextHeight("Yy")) / 2;
  canvas.Save();
  canvas.IntersectClipRect(rect);
  if (style == ssFontSample) {
    Font own = font;
    own.name = Item(index);
    canvas.SetFont(own);
    canvas.TextOut(rect.left + 2, top, Item(index));
  } else if (style == ssFontNameAndSample) {
    // For a rect from 20 to 220 the middle is 120: the name is cut at 116, the line stands at 118
    // and the sample starts at 122.
    const int middle = rect.left + rect.Width() / 2;
    canvas.Save();
    canvas.IntersectClipRect(Rect{rect.left, rect.top, middle - 4, rect.bottom});
    canvas.TextOut(rect.left + 2, top, Item(index));
    canvas.Restore();
    canvas.SetPen(Pen{Enabled() ? syscolor::Value(syscolor::kWindowText) : clBtnShadow});
    canvas.MoveTo(middle - 2, rect.top);
    canvas.LineTo(middle - 2, rect.bottom);
    Font own = font;
    own.name = Item(index);
    canvas.SetFont(own);
    canvas.TextOut(middle + 2, top, Item(index));
  } else {
    canvas.TextOut(rect.left + 2, top, Item(index));
  }
  canvas.Restore();
  // Separates the recently used rows from the full list. It is drawn after the clip is restored
  // because it starts at x 0, left of rect.
  if (MaintainMRUFonts && !editPart && index == mruCount_) {
    canvas.SetPen(Pen{selected ? syscolor::Value(syscolor::kHighlightText) : clBlack});
    canvas.MoveTo(0, rect.bottom - 1);
    canvas.LineTo(rect.right, rect.bottom - 1);
  }
}

}  // namespace vandrel
