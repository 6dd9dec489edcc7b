#pragma once

// TScColorComboBox: the owner-drawn colour picker ("Default", the sixteen
// standard colours, the system colours, "Custom"), its names and custom
// colours kept in a TScRegIniFile.

#include <array>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "controls/ScComboBox.h"

namespace vandrel {

class TScRegIniFile;
class TScColorComboBox;

struct TScColorRec {
  const char* Name;
  TColor Color;
};
extern const TScColorRec DefaultColorItem;
extern const TScColorRec CustomColorItem;
extern const std::array<TScColorRec, 16> StdColorItems;
extern const std::array<TScColorRec, 25> SysColorItems;

// Loading or saving custom colours without a settings store.
class ENoRegIniFile : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The names of the entries (for translation). Tied to a combo box, a
// renamed entry's item is renamed at once.
class TScColorNames {
 public:
  explicit TScColorNames(TScColorComboBox* owner = nullptr);

  const std::string& Default() const { return default_; }
  void SetDefault(const std::string& name);
  const std::string& StdColor(int index) const { return std_.at(static_cast<size_t>(index)); }
  void SetStdColor(int index, const std::string& name);
  const std::string& SysColor(int index) const { return sys_.at(static_cast<size_t>(index)); }
  void SetSysColor(int index, const std::string& name);
  const std::string& Custom() const { return custom_; }
  void SetCustom(const std::string& name);
  void Assign(const TScColorNames& source);

  bool ShowSysColors = true;
  bool ShowDefaultColor = true;
  bool ShowCustomColor = true;

 private:
  void Renamed(int item, const std::string& name);
  TScColorComboBox* owner_;
  std::string default_, custom_;
  std::array<std::string, 16> std_;
  std::array<std::string, 25> sys_;
};

class TScColorComboBox : public TScCustomComboBox {
 public:
  TScColorComboBox();
  ~TScColorComboBox() override;

  TScColorNames& ColorNames() { return names_; }
  void SetColorNames(const TScColorNames& names) { names_.Assign(names); }
  // Names changed through ColorNames are kept with the form.
  bool StoreColorNames() const { return storeColorNames_; }

  TColor DefaultColor() const { return defaultColor_; }
  void SetDefaultColor(TColor color);
  TColor CustomColor() const { return customColor_; }
  // 0xFFFFFFFF (-1) is kept as 0.
  void SetCustomColor(TColor color);
  bool ShowSysColors() const { return names_.ShowSysColors; }
  void SetShowSysColors(bool value);
  bool ShowDefaultColor() const { return names_.ShowDefaultColor; }
  void SetShowDefaultColor(bool value);
  bool ShowCustomColor() const { return names_.ShowCustomColor; }
  void SetShowCustomColor(bool value);
  bool ShowColorNames() const { return showColorNames_; }
  void SetShowColorNames(bool value);
  TColor GetColorFromItem(int index) const;
  // DefaultColor while nothing is selected.
  TColor SelectedColor() const;
  // The first item of that colour, else the colour becomes the custom one
  // and the last item is selected; OnChange follows.
  void SetSelectedColor(TColor color);

  // The colour dialog's custom colours as "Name=Value" lines.
  const std::vector<std::string>& CustomColors() const { return customColors_; }
  void SetCustomColors(const std::vector<std::string>& lines);
  std::string GetCustomColorName(int index) const;
  // Each value as six upper-case hexadecimal digits of its low 24 bits; a
  // line whose value is not hexadecimal is dropped.
  void FixupCustomColors();
  TScRegIniFile* RegIniFile() const { return regIniFile_; }
  void SetRegIniFile(TScRegIniFile* store);
  void LoadCustomColors(const std::string& section);
  void SaveCustomColors(const std::string& section);

  // The list is rebuilt from the tables, the Show flags and the colours; a
  // renamed entry keeps its name, the selection its position.
  void RecreateWnd();
  void SetFrameVisible(bool value) override;
  void Loaded() override;

  void CloseUp(bool accepted) override;
  // The colour dialog: colour and custom colours in, true when confirmed.
  std::function<bool(TColor& color, std::vector<std::string>& customColors)> ChooseColor;

  int ItemLeftMargin() const override { return showColorNames_ ? 24 : 0; }
  void DrawItem(Canvas& canvas, int index, const Rect& rect, bool selected, bool editPart) const override;

 protected:
  void Notification(TScComponent* component, Operation operation) override;

 private:
  friend class TScColorNames;
  void CreateList();
  void InitColorNames();

  TColor defaultColor_ = 0;
  TColor customColor_ = 0;
  TScColorNames names_;
  std::unique_ptr<TScColorNames> savedNames_;
  bool showColorNames_ = true;
  std::vector<std::string> customColors_;
  bool storeColorNames_ = false;
  int savedItemIndex_ = 0;
  TScRegIniFile* regIniFile_ = nullptr;
};

}  // namespace vandrel
