#pragma once

// TScFrameController: the frame and colour properties that framed controls share.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "controls/ScCommon.h"

namespace vandrel {

class TScRegIniFile;
class TScFrameController;

enum TScFrameControllerPropertyConnection : int {
  fcpColor = 0,
  fcpFocusColor,
  fcpDisabledColor,
  fcpReadOnlyColor,
  fcpReadOnlyColorOnFocus,
  fcpParentColor,
  fcpFlatButtonColor,
  fcpFlatButtons,
  fcpFrameColor,
  fcpFrameHotColor,
  fcpFrameHotTrack,
  fcpFrameHotStyle,
  fcpFrameSides,
  fcpFrameStyle,
  fcpFrameVisible,
  fcpFramingPreference,
  fcpAll = 16,
};
// A set of members: bit n for member n.
using TScFrameControllerNotifications = std::uint32_t;
constexpr TScFrameControllerNotifications kAllFrameNotifications = 0xFFFF;

// The sixteen frame and colour properties every styled control carries, with
// the controller's defaults.
struct FrameModel {
  TColor Color = clWindow;
  TColor FocusColor = clWindow;
  TColor DisabledColor = clBtnFace;
  TColor ReadOnlyColor = clInfoBk;
  bool ReadOnlyColorOnFocus = false;
  bool ParentColor = false;
  TColor FlatButtonColor = clBtnFace;
  bool FlatButtons = true;
  TColor FrameColor = clBtnShadow;
  TColor FrameHotColor = clBtnShadow;
  bool FrameHotTrack = false;
  TFrameStyle FrameHotStyle = fsFlatBold;
  TSides FrameSides = kAllSides;
  TFrameStyle FrameStyle = fsFlat;
  bool FrameVisible = false;
  TFramingPreference FramingPreference = fpXPThemes;
};

// A control that reads what it needs from its controller itself instead of
// being pushed member by member.
class IFrameControllerUpdate {
 public:
  virtual ~IFrameControllerUpdate() = default;
  virtual void ApplyFrameController() = 0;
};

// The control's side of the frame model: the sixteen properties (each set
// through its own virtual setter, which repaints in a real control), the
// controller link and the notification filter. A control lacking one of the
// properties says so through HasFrameProperty.
class TScFramedControl : public TScComponent {
 public:
  TScFramedControl() = default;
  ~TScFramedControl() override;

  const FrameModel& Frame() const { return frame_; }
  virtual bool HasFrameProperty(TScFrameControllerPropertyConnection member) const;
  // False for a control without a FrameControllerNotifications property.
  virtual bool HasFrameControllerNotifications() const { return true; }
  TScFrameControllerNotifications FrameControllerNotifications() const { return notifications_; }
  void SetFrameControllerNotifications(TScFrameControllerNotifications value) { notifications_ = value; }

  TScFrameController* FrameController() const { return controller_; }
  void SetFrameController(TScFrameController* controller);

  virtual void SetColor(TColor value) { frame_.Color = value; }
  virtual void SetFocusColor(TColor value) { frame_.FocusColor = value; }
  virtual void SetDisabledColor(TColor value) { frame_.DisabledColor = value; }
  virtual void SetReadOnlyColor(TColor value) { frame_.ReadOnlyColor = value; }
  virtual void SetReadOnlyColorOnFocus(bool value) { frame_.ReadOnlyColorOnFocus = value; }
  virtual void SetParentColor(bool value) { frame_.ParentColor = value; }
  virtual void SetFlatButtonColor(TColor value) { frame_.FlatButtonColor = value; }
  virtual void SetFlatButtons(bool value) { frame_.FlatButtons = value; }
  virtual void SetFrameColor(TColor value) { frame_.FrameColor = value; }
  virtual void SetFrameHotColor(TColor value) { frame_.FrameHotColor = value; }
  virtual void SetFrameHotTrack(bool value) { frame_.FrameHotTrack = value; }
  virtual void SetFrameHotStyle(TFrameStyle value) { frame_.FrameHotStyle = value; }
  virtual void SetFrameSides(TSides value) { frame_.FrameSides = value; }
  virtual void SetFrameStyle(TFrameStyle value) { frame_.FrameStyle = value; }
  virtual void SetFrameVisible(bool value) { frame_.FrameVisible = value; }
  virtual void SetFramingPreference(TFramingPreference value) { frame_.FramingPreference = value; }

 protected:
  void Notification(TScComponent* component, Operation operation) override;
  FrameModel frame_;

 private:
  TScFrameController* controller_ = nullptr;
  TScFrameControllerNotifications notifications_ = kAllFrameNotifications;
};

// Holds one frame model and keeps every linked control in step with it.
class TScFrameController : public TScComponent {
 public:
  TScFrameController() = default;
  ~TScFrameController() override;

  const FrameModel& Model() const { return model_; }

  void AddControl(TScFramedControl* control);
  void RemoveControl(TScFramedControl* control);
  void BeginUpdate() { ++updateCount_; }
  void EndUpdate();
  void UpdateAllControls() { PushToAllControls(fcpAll); }
  virtual void PushToAllControls(int member);
  virtual void PushToControl(TScFramedControl* control, int member);
  std::uint16_t GetControlNotifications(const TScFramedControl* control) const;
  // The linked controls, or nullptr while there is no list.
  const std::vector<TScFramedControl*>* Controls() const { return controls_.get(); }

  virtual void SetColor(TColor value);
  virtual void SetParentColor(bool value);
  virtual void SetFlatButtonColor(TColor value);
  virtual void SetFlatButtons(bool value);
  virtual void SetDisabledColor(TColor value);
  virtual void SetReadOnlyColor(TColor value);
  virtual void SetReadOnlyColorOnFocus(bool value);
  virtual void SetFocusColor(TColor value);
  virtual void SetFrameColor(TColor value);
  virtual void SetFrameHotColor(TColor value);
  virtual void SetFrameHotTrack(bool value);
  virtual void SetFrameHotStyle(TFrameStyle value);
  virtual void SetFrameSides(TSides value);
  virtual void SetFrameStyle(TFrameStyle value);
  virtual void SetFrameVisible(bool value);
  virtual void SetFramingPreference(TFramingPreference value);
  TScRegIniFile* RegIniFile() const { return regIniFile_; }
  virtual void SetRegIniFile(TScRegIniFile* value);

  void Assign(const TScFrameController& source);
  void Loaded() override;

  // Retired properties of older stored forms: accepted when reading (true),
  // never written. value is the stored text of a boolean or an identifier.
  bool ReadRetiredProperty(const std::string& name, const std::string& value);
  void ReadOldFrameFlatProp(bool value);
  void ReadOldFrameFocusStyleProp(const std::string& ident);

 protected:
  void Notification(TScComponent* component, Operation operation) override;

 private:
  void WriteMember(TScFramedControl* control, int member, std::uint16_t mask);

  FrameModel model_;
  TScRegIniFile* regIniFile_ = nullptr;
  int updateCount_ = 0;
  std::unique_ptr<std::vector<TScFramedControl*>> controls_;
};

// What a control framed in layers (a border, a label) takes from its
// controller when the controller's frame is visible, each member only when
// wanted: the outer style, the sides, the flat colour (its adjustment then
// 0), the colour and parent colour, and bevel colours derived from the colour.
struct LayeredBorderFields {
  TFrameStyleEx& outer;
  TSides& sides;
  TColor& flatColor;
  int& flatColorAdjustment;
  TColor& highlight;
  TColor& shadow;
};
void ApplyFrameModelToLayers(const FrameModel& model, TScFrameControllerNotifications wanted, FrameModel& frame,
                             const LayeredBorderFields& fields);

// The identifier of a frame style ("fsFlat" ...), and back (-1 when unknown).
const char* FrameStyleName(TFrameStyleEx style);
int FrameStyleFromName(const std::string& name);

}  // namespace vandrel
