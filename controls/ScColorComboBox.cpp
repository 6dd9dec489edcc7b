/*
 * Fills a combo box with colours: an optional Default entry, sixteen standard colours, optional
 * system colours and an optional Custom entry, with the colour of an entry stored as its item
 * data. The names live in TScColorNames, which pushes a rename into the list through its owner and
 * without an owner is plain storage. A change to the groups shown goes through RecreateWnd, which
 * saves the selection and any changed names before CreateList builds the list anew and puts them
 * back. Selection and drawing then read the colours back from the item data.
 */
#include "controls/ScColorComboBox.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>

#include "controls/ScPainting.h"
#include "controls/ScRegIniFile.h"

namespace vandrel {

// Only the name is used here; the colours of this entry and of Custom come from defaultColor_ and
// customColor_.
const TScColorRec DefaultColorItem{"Default", 0};
const TScColorRec CustomColorItem{"Custom", 0};
// Red is the lowest byte and blue the third, as in Red 0x0000FF and Blue 0xFF0000. The order is
// that of the list, since SetStdColor finds an entry by its index.
const std::array<TScColorRec, 16> StdColorItems = {{{"Black", 0x000000},
                                                    {"Maroon", 0x000080},
                                                    {"Green", 0x008000},
                                                    {"Olive", 0x008080},
                                                    {"Navy", 0x800000},
                                                    {"Purple", 0x800080},
                                                    {"Teal", 0x808000},
                                                    {"Gray", 0x808080},
                                                    {"Silver", 0xC0C0C0},
                                                    {"Red", 0x0000FF},
                                                    {"Lime", 0x00FF00},
                                                    {"Yellow", 0x00FFFF},
                                                    {"Blue", 0xFF0000},
                                                    {"Fuchsia", 0xFF00FF},
                                                    {"Aqua", 0xFFFF00},
                                                    {"White", 0xFFFFFF}}};
// The low byte counts up from 0 with the position. The top byte FF sets these apart from the plain
// values above, and DrawItem has ColorToRGB resolve them.
const std::array<TScColorRec, 25> SysColorItems = {{{"ScrollBar", 0xFF000000},     {"Background", 0xFF000001},
                                                    {"ActiveCaption", 0xFF000002}, {"InactiveCaption", 0xFF000003},
                                                    {"Menu", 0xFF000004},          {"Window", 0xFF000005},
                                                    {"WindowFrame", 0xFF000006},   {"MenuText", 0xFF000007},
                                                    {"WindowText", 0xFF000008},    {"CaptionText", 0xFF000009},
                                                    {"ActiveBorder", 0xFF00000A},  {"InactiveBorder", 0xFF00000B},
                                                    {"AppWorkSpace", 0xFF00000C},  {"Highlight", 0xFF00000D},
                                                    {"HighlightText", 0xFF00000E}, {"BtnFace", 0xFF00000F},
                                                    {"BtnShadow", 0xFF000010},     {"GrayText", 0xFF000011},
                                                    {"BtnText", 0xFF000012},       {"InactiveCaptionText", 0xFF000013},
                                                    {"BtnHighlight", 0xFF000014},  {"3DDkShadow", 0xFF000015},
                                                    {"3DLight", 0xFF000016},       {"InfoText", 0xFF000017},
                                                    {"InfoBk", 0xFF000018}}};

namespace {

// The colour is the pointer's value itself: nothing is allocated, and the pointer must not be
// dereferenced. GetColorFromItem turns it back.
void* ColorData(TColor color) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(color)); }

// A value read as the hexadecimal number it writes (1 to 8 digits).
bool ParseHex(std::string text, std::uint32_t& value) {
  const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
  while (!text.empty() && blank(static_cast<unsigned char>(text.back()))) text.pop_back();
  size_t start = 0;
  while (start < text.size() && blank(static_cast<unsigned char>(text[start]))) ++start;
  text = text.substr(start);
  if (!text.empty() && text[0] == '$') text.erase(0, 1);
  // Eight digits fill 32 bits, so the sum below cannot overflow.
  if (text.empty() || text.size() > 8) return false;
  value = 0;
  for (char c : text) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    value = value * 16 + static_cast<std::uint32_t>(
                             std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::toupper(c) - 'A' + 10);
  }
  return true;
}

}  // namespace

// ---- Names ----

TScColorNames::TScColorNames(TScColorComboBox* owner) : owner_(owner) {}

void TScColorNames::Renamed(int item, const std::string& name) {
  // Without an owner, or while the list has no such entry, the name stays with the caller's table
  // and the changed mark is not set.
  if (!owner_ || item < 0 || item >= owner_->Count()) return;
  // Put back after the text changes, so that a rename leaves the selection as it was.
  const int selected = owner_->ItemIndex();
  owner_->SetItemText(item, name);
  owner_->SetItemIndex(selected);
  owner_->storeColorNames_ = true;
}

void TScColorNames::SetDefault(const std::string& name) {
  default_ = name;
  if (ShowDefaultColor) Renamed(0, name);
}

void TScColorNames::SetStdColor(int index, const std::string& name) {
  // An index outside the table throws here, before the list is touched.
  std_.at(static_cast<size_t>(index)) = name;
  // The Default entry shifts the list by one: Green, index 2, is then item 3.
  Renamed(ShowDefaultColor ? index + 1 : index, name);
}

void TScColorNames::SetSysColor(int index, const std::string& name) {
  sys_.at(static_cast<size_t>(index)) = name;
  // The sixteen standard colours and perhaps Default come first, so system colour 5 is item 22
  // with Default and 21 without.
  if (ShowSysColors) Renamed(ShowDefaultColor ? index + 17 : index + 16, name);
}

void TScColorNames::SetCustom(const std::string& name) {
  custom_ = name;
  if (ShowCustomColor && owner_) Renamed(owner_->Count() - 1, name);
}

void TScColorNames::Assign(const TScColorNames& source) {
  if (&source == this) return;
  // The "Default" and "Custom" entries are renamed like the others, so that
  // their names too survive a rebuilt list.
  if (ShowDefaultColor) SetDefault(source.default_);
  for (int i = 0; i < 16; ++i) SetStdColor(i, source.std_[static_cast<size_t>(i)]);
  // Groups hidden in this object are skipped and keep the names they had.
  if (ShowSysColors)
    for (int i = 0; i < 25; ++i) SetSysColor(i, source.sys_[static_cast<size_t>(i)]);
  if (ShowCustomColor) SetCustom(source.custom_);
}

// ---- The combo box ----

TScColorComboBox::TScColorComboBox() : names_(this) {
  SetStyle(csOwnerDrawFixed);
  // The list is still empty, so this fills names_ alone; CreateList then shows the names.
  InitColorNames();
  CreateList();
  // The built-in names do not count as changed, so RecreateWnd need not save them.
  storeColorNames_ = false;
}

TScColorComboBox::~TScColorComboBox() {
  // The store may outlive this control and would otherwise keep a registration for a destroyed
  // object.
  if (regIniFile_) RemoveFreeNotification(regIniFile_);
}

void TScColorComboBox::InitColorNames() {
  names_.SetDefault(DefaultColorItem.Name);
  for (int i = 0; i < 16; ++i) names_.SetStdColor(i, StdColorItems[static_cast<size_t>(i)].Name);
  for (int i = 0; i < 25; ++i) names_.SetSysColor(i, SysColorItems[static_cast<size_t>(i)].Name);
  names_.SetCustom(CustomColorItem.Name);
}

void TScColorComboBox::CreateList() {
  // With all groups shown there are 1 + 16 + 25 + 1 = 43 items. The other methods rely on this
  // order, with Default at 0 and Custom last.
  ClearItems();
  if (ShowDefaultColor()) Add(DefaultColorItem.Name, ColorData(defaultColor_));
  for (const TScColorRec& r : StdColorItems) Add(r.Name, ColorData(r.Color));
  if (ShowSysColors())
    for (const TScColorRec& r : SysColorItems) Add(r.Name, ColorData(r.Color));
  if (ShowCustomColor()) Add(CustomColorItem.Name, ColorData(customColor_));
  if (savedNames_) {
    names_.Assign(*savedNames_);
    savedNames_.reset();
  } else {
    // The names the control carries now, without marking them changed.
    const bool store = storeColorNames_;
    // Assign returns at once when given itself, so a copy is needed to have the names written into
    // the new entries.
    TScColorNames copy = names_;
    names_.Assign(copy);
    storeColorNames_ = store;
  }
  // The position is kept but held inside the new list: item 30 of 43 becomes 17 when the system
  // colours go and 18 items remain. No selection, -1, stays -1.
  SetItemIndex(std::min(savedItemIndex_, Count() - 1));
}

void TScColorComboBox::RecreateWnd() {
  savedItemIndex_ = ItemIndex();
  if (Count() > 0 && storeColorNames_) {
    savedNames_ = std::make_unique<TScColorNames>(nullptr);
    // The flags must come before Assign, which copies just the optional groups that the receiving
    // object shows.
    savedNames_->ShowDefaultColor = ShowDefaultColor();
    savedNames_->ShowSysColors = ShowSysColors();
    savedNames_->ShowCustomColor = ShowCustomColor();
    savedNames_->Assign(names_);
  }
  CreateList();
  Invalidate();
}

void TScColorComboBox::Loaded() {
  TScCustomComboBox::Loaded();
  if (ItemIndex() == -1 && Count() > 0) SetItemIndex(0);
}

void TScColorComboBox::SetDefaultColor(TColor color) {
  defaultColor_ = color;
  if (ShowDefaultColor() && Count() > 0) SetItemData(0, ColorData(color));
  Invalidate();
}

void TScColorComboBox::SetCustomColor(TColor color) {
  // A value with all bits set is stored as 0, which is black.
  customColor_ = color == 0xFFFFFFFFu ? 0 : color;
  if (ShowCustomColor() && Count() > 0) SetItemData(Count() - 1, ColorData(customColor_));
  Invalidate();
}

void TScColorComboBox::SetShowSysColors(bool value) {
  if (names_.ShowSysColors == value) return;
  names_.ShowSysColors = value;
  RecreateWnd();
}

void TScColorComboBox::SetShowDefaultColor(bool value) {
  if (names_.ShowDefaultColor == value) return;
  names_.ShowDefaultColor = value;
  RecreateWnd();
}

void TScColorComboBox::SetShowCustomColor(bool value) {
  if (names_.ShowCustomColor == value) return;
  names_.ShowCustomColor = value;
  RecreateWnd();
}

void TScColorComboBox::SetShowColorNames(bool value) {
  if (StoreChanged(showColorNames_, value)) Invalidate();
}

TColor TScColorComboBox::GetColorFromItem(int index) const {
  return static_cast<TColor>(reinterpret_cast<std::uintptr_t>(ItemData(index)));
}

TColor TScColorComboBox::SelectedColor() const {
  return ItemIndex() < 0 ? defaultColor_ : GetColorFromItem(ItemIndex());
}

void TScColorComboBox::SetSelectedColor(TColor color) {
  int found = -1;
  // The first match wins, and raw values are compared: a system colour and a plain one that look
  // the same do not match.
  for (int i = 0; i < Count() && found < 0; ++i)
    if (GetColorFromItem(i) == color) found = i;
  if (found < 0) {
    SetCustomColor(color);
    found = Count() - 1;
  }
  SetItemIndex(found);
  Change();
}

void TScColorComboBox::SetFrameVisible(bool value) {
  if (value == Frame().FrameVisible) return;
  // Read before the rebuild, which restores the selection by position; the search below then
  // selects by colour. If the colour is gone, the position stands. Change is not called here.
  const TColor selected = SelectedColor();
  TScCustomComboBox::SetFrameVisible(value);
  RecreateWnd();
  int found = -1;
  for (int i = 0; i < Count() && found < 0; ++i)
    if (GetColorFromItem(i) == selected) found = i;
  if (found >= 0) SetItemIndex(found);
}

void TScColorComboBox::SetCustomColors(const std::vector<std::string>& lines) {
  customColors_ = lines;
  FixupCustomColors();
}

std::string TScColorComboBox::GetCustomColorName(int index) const {
  const std::string& line = customColors_.at(static_cast<size_t>(index));
  return line.substr(0, line.find('='));
}

void TScColorComboBox::FixupCustomColors() {
  std::vector<std::string> fixed;
  for (const std::string& line : customColors_) {
    const size_t eq = line.find('=');
    std::uint32_t value = 0;
    // Lines without '=', with no name before it or with an unreadable value are dropped. A line
    // "Sea= $1ff" becomes "Sea=0001FF".
    if (eq == std::string::npos || eq == 0 || !ParseHex(line.substr(eq + 1), value)) continue;
    char digits[8];
    std::snprintf(digits, sizeof digits, "%.6X", static_cast<unsigned>(value & 0xFFFFFF));
    fixed.push_back(line.substr(0, eq) + "=" + digits);
  }
  customColors_ = std::move(fixed);
}

void TScColorComboBox::SetRegIniFile(TScRegIniFile* store) {
  if (store == regIniFile_) return;
  if (regIniFile_) RemoveFreeNotification(regIniFile_);
  regIniFile_ = store;
  if (regIniFile_) regIniFile_->FreeNotification(this);
}

void TScColorComboBox::Notification(TScComponent* component, Operation operation) {
  TScCustomComboBox::Notification(component, operation);
  // The store is not owned. Forgetting it here makes a later load or save throw instead of using a
  // destroyed object.
  if (operation == Operation::Remove && component == regIniFile_) regIniFile_ = nullptr;
}

void TScColorComboBox::LoadCustomColors(const std::string& section) {
  if (!regIniFile_) throw ENoRegIniFile("Cannot load Custom Colors--No TScRegIniFile component specified");
  customColors_ = regIniFile_->ReadSectionValues(section);
  FixupCustomColors();
}

void TScColorComboBox::SaveCustomColors(const std::string& section) {
  if (!regIniFile_) throw ENoRegIniFile("Cannot save Custom Colors--No TScRegIniFile component specified");
  for (const std::string& line : customColors_) {
    const size_t eq = line.find('=');
    regIniFile_->WriteString(section, line.substr(0, eq), eq == std::string::npos ? "" : line.substr(eq + 1));
  }
}

void TScColorComboBox::CloseUp(bool accepted) {
  TScCustomComboBox::CloseUp(accepted);
  // The dialog opens just when the Custom entry, the last one, was accepted and a ChooseColor
  // callback is set.
  if (!accepted || !ShowCustomColor() || ItemIndex() != Count() - 1 || !ChooseColor) return;
  TColor color = SelectedColor();
  // The callback edits copies, so cancelling leaves the custom colours as they were.
  std::vector<std::string> custom = customColors_;
  if (ChooseColor(color, custom)) {
    SetCustomColors(custom);
    SetCustomColor(color);
  }
}

void TScColorComboBox::DrawItem(Canvas& canvas, int index, const Rect& itemRect, bool selected, bool editPart) const {
  Rect rect = itemRect;
  // Clears the margin left of the item too, where the swatch goes when names are shown.
  canvas.FillRect(Rect{rect.left - ItemLeftMargin(), rect.top, rect.right, rect.bottom});
  const TColor color = GetColorFromItem(index);
  const bool custom = ShowCustomColor() && index == Count() - 1;
  Rect swatch{rect.left + 2, rect.top + 2, rect.right - 2, rect.bottom - 2};
  if (!editPart) {
    swatch.left += 2;
    swatch.right += 2;
  }
  if (showColorNames_) {
    // In the drop-down list the swatch runs from rect.left - 20 to rect.left - 4, in the edit part
    // from rect.left - 22 to rect.left - 6, so the name can start at rect.left + 2.
    swatch.left -= 24;
    swatch.right = swatch.left + 16;
  } else if (custom) {
    // Keeps the right end free for the three dots drawn below.
    swatch.right -= 20;
  }
  canvas.SetBrush(Brush{color});
  canvas.SetPen(Pen{clBtnShadow});
  canvas.Rectangle(swatch);
  const vandrel::Color rgb = ColorToRGB(color);
  // One channel above 0x80 is enough: Silver gets a grey outline, while Maroon, at exactly 0x80,
  // gets a black one.
  const bool light = (rgb & 0xFF) > 0x80 || ((rgb >> 8) & 0xFF) > 0x80 || ((rgb >> 16) & 0xFF) > 0x80;
  const TColor outline = light ? 0x808080 : clBlack;
  PaintSides(canvas, swatch, outline, outline, kAllSides);
  const TColor text = selected    ? syscolor::Value(syscolor::kHighlightText)
                      : Enabled() ? syscolor::Value(syscolor::kWindowText)
                                  : clBtnShadow;
  canvas.SetBrush(Brush{selected ? clHighlight : Color()});
  if (custom) {
    canvas.SetBrush(Brush{text});
    for (int x : {rect.right - 16, rect.right - 12, rect.right - 8})
      canvas.FillRect(Rect{x, rect.bottom - 7, x + 2, rect.bottom - 4});
  }
  if (showColorNames_) {
    Font font = canvas.GetFont();
    font.color = text;
    canvas.SetFont(font);
    canvas.SetBkMode(BkMode::Transparent);
    // Centred by the height of "Yy" rather than of the name, so the name's own letters do not
    // shift it.
    canvas.TextOut(rect.left + 2, rect.top + (rect.Height() - canvas.TextHeight("Yy")) / 2, Item(index));
  }
}

}  // namespace vandrel
