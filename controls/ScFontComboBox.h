#pragma once

// TScFontComboBox: the installed font families with a mark of their kind,
// the most recently picked ones on top, and a preview window beside the list.

#include <optional>
#include <string>
#include <vector>

#include "controls/ScComboBox.h"

namespace vandrel {

enum TScFontDevice : int { fdScreen = 0, fdPrinter = 1 };
enum TScFontType : int { ftAll = 0, ftTrueType = 1, ftFixedPitch = 2, ftPrinter = 3 };
enum TScShowStyle : int { ssFontName = 0, ssFontSample = 1, ssFontNameAndSample = 2, ssFontPreview = 3 };
// The font style set: bold, italic, underline, strike-out.
using TFontStyles = unsigned;
constexpr TFontStyles fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8;

// Pitch-and-family bits of a family: bit 0 variable pitch, bit 2 outline.
constexpr unsigned kVariablePitch = 1, kTrueTypeFont = 4;

// An installed family as fontconfig reports it through Qt: scalable outline
// fonts count as TrueType, symbol fonts are those with the Symbol writing
// system.
struct ScFontFamily {
  std::string name;
  unsigned pitchAndFamily = 0;
  bool symbol = false;
};
// The installed families, read once and kept (the first call asks the font
// database; later boxes filter the kept list).
const std::vector<ScFontFamily>& InstalledFontFamilies();
// Forgets the kept list (fonts were installed or removed).
void ClearFontFamilyCache();

// The 12 x 12 marks, olive (0x008080) where transparent.
enum class FontMark { TrueType, FixedPitch, TrueTypeFixed, Printer, Device };
Bitmap FontMarkBitmap(FontMark mark);

// Where the preview goes: right of the open list, or left of the control
// when it would pass rightLimit or land on another monitor.
int PreviewLeft(int controlLeft, int dropDownWidth, int previewWidth, int rightLimit, bool sameMonitor);

class TScFontComboBox : public TScCustomComboBox {
 public:
  TScFontComboBox();

  TScFontDevice FontDevice() const { return fontDevice_; }
  void SetFontDevice(TScFontDevice value);
  TScFontType FontType() const { return fontType_; }
  void SetFontType(TScFontType value);
  bool ShowSymbolFonts() const { return showSymbolFonts_; }
  void SetShowSymbolFonts(bool value);
  TScShowStyle ShowStyle() const { return showStyle_; }
  void SetShowStyle(TScShowStyle value);
  int FontSize = 8;
  TFontStyles FontStyle = 0;
  bool MaintainMRUFonts = true;
  int PreviewFontSize = 36;
  int PreviewWidth = 260;
  int PreviewHeight = 65;
  std::string PreviewText;
  // The last most-recently-used entry at the top (-1: none).
  int MRUCount() const { return mruCount_; }

  // The selected family's name ("" for none), and selection by name.
  std::string FontName() const;
  void SetFontName(const std::string& name);
  // Nothing while no family is selected.
  std::optional<Font> SelectedFont() const;
  void SetSelectedFont(const Font& font) { SetFontName(font.name); }
  unsigned ItemPitchAndFamily(int index) const;

  // Fills the list from the installed families by FontType.
  void LoadFonts();
  // Rebuilds the list keeping the selected name (the recent part is lost).
  void RecreateWnd();

  void DropDown(const TextWidthFn& textWidth) override;
  void CloseUp(bool accepted) override;
  // The sample the preview shows: PreviewText, or "AaBbYyZz"; shortened to
  // "AaBbYy" when wider than the preview (sampleWidth measures it).
  std::string PreviewSample(const TextWidthFn& sampleWidth) const;
  bool PreviewVisible() const { return previewVisible_; }
  void SetPreviewVisible(bool value) { previewVisible_ = value; }

  int ItemLeftMargin() const override { return 24; }
  void DrawItem(Canvas& canvas, int index, const Rect& rect, bool selected, bool editPart) const override;

 private:
  TScFontDevice fontDevice_ = fdScreen;
  TScFontType fontType_ = ftAll;
  bool showSymbolFonts_ = true;
  TScShowStyle showStyle_ = ssFontName;
  int mruCount_ = -1;
  bool previewVisible_ = false;
};

}  // namespace vandrel
