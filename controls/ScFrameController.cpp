/*
 * Keeps one frame model in a controller and copies its members into the linked controls through
 * their virtual setters. Linking starts at the control, which joins the controller's list,
 * receives the whole model and registers to hear of the controller's removal. A controller setter
 * changes the model and then pushes to the list, unless a BeginUpdate block is open, in which case
 * EndUpdate sends everything once. Each pushed member passes the control's notification mask and
 * its HasFrameProperty, except for controls that implement IFrameControllerUpdate and fetch the
 * values themselves. The list exists only while at least one control is linked.
 */
#include "controls/ScFrameController.h"

#include <algorithm>

#include "controls/ScColors.h"
#include "controls/ScRegIniFile.h"

namespace vandrel {

namespace {
// Indexed by style value, so the entries must stay in enum order and reach up to fsFlatRounded;
// both lookups below rely on that.
constexpr const char* kStyleNames[] = {"fsNone",   "fsFlat",     "fsGroove", "fsBump",  "fsLowered",  "fsButtonDown",
                                       "fsRaised", "fsButtonUp", "fsStatus", "fsPopup", "fsFlatBold", "fsFlatRounded"};
}

const char* FrameStyleName(TFrameStyleEx style) {
  return style >= fsNone && style <= fsFlatRounded ? kStyleNames[style] : "";
}

// The match is exact and case-sensitive, so "fsflat" gives -1 just as an unknown name does.
int FrameStyleFromName(const std::string& name) {
  for (int i = 0; i <= fsFlatRounded; ++i)
    if (name == kStyleNames[i]) return i;
  return -1;
}

// ---- The control's side ----

TScFramedControl::~TScFramedControl() {
  if (controller_) controller_->RemoveControl(this);
}

bool TScFramedControl::HasFrameProperty(TScFrameControllerPropertyConnection) const { return true; }

void TScFramedControl::SetFrameController(TScFrameController* controller) {
  // Leaving the old controller comes first, so a control is never listed by two. Setting the same
  // controller again relinks the control and pushes the full model once more.
  if (controller_) controller_->RemoveControl(this);
  controller_ = controller;
  if (controller_) {
    controller_->AddControl(this);
    controller_->FreeNotification(this);
  }
}

void TScFramedControl::Notification(TScComponent* component, Operation operation) {
  TScComponent::Notification(component, operation);
  // The controller is going away, so only the pointer is cleared; otherwise the destructor would
  // call RemoveControl on a dead object.
  if (operation == Operation::Remove && component == controller_) controller_ = nullptr;
}

// ---- The controller ----

TScFrameController::~TScFrameController() { controls_.reset(); }

void TScFrameController::AddControl(TScFramedControl* control) {
  if (!control) return;
  if (!controls_) controls_ = std::make_unique<std::vector<TScFramedControl*>>();
  // A control already listed is neither added twice nor pushed to again.
  if (std::find(controls_->begin(), controls_->end(), control) != controls_->end()) return;
  controls_->push_back(control);
  // This goes straight to the control and does not look at updateCount_, so a control linked
  // inside a BeginUpdate block still gets the current model at once.
  PushToControl(control, fcpAll);
}

void TScFrameController::RemoveControl(TScFramedControl* control) {
  if (!controls_) return;
  auto it = std::find(controls_->begin(), controls_->end(), control);
  if (it != controls_->end()) controls_->erase(it);
  // Dropping the empty list makes Controls() return nullptr again; AddControl creates a new one
  // when needed.
  if (controls_->empty()) controls_.reset();
}

// Blocks nest, and only the outermost end pushes. Setters called meanwhile changed the model
// without telling which members, hence the full push. The count is put back to 0, so a surplus
// call cannot leave it negative and upset the next block.
void TScFrameController::EndUpdate() {
  --updateCount_;
  if (updateCount_ > 0) return;
  updateCount_ = 0;
  PushToAllControls(fcpAll);
}

void TScFrameController::PushToAllControls(int member) {
  if (updateCount_ > 0 || !controls_) return;
  std::vector<TScFramedControl*> controls = *controls_;  // a setter may unlink a control
  for (TScFramedControl* control : controls) PushToControl(control, member);
}

// Without a filter property a control takes all sixteen members. The cut to 16 bits keeps just the
// bits of real members, 0 to 15.
std::uint16_t TScFrameController::GetControlNotifications(const TScFramedControl* control) const {
  if (!control->HasFrameControllerNotifications()) return 0xFFFF;
  return static_cast<std::uint16_t>(control->FrameControllerNotifications() & 0xFFFF);
}

void TScFrameController::WriteMember(TScFramedControl* c, int member, std::uint16_t mask) {
  // Bit n stands for member n: fcpFrameSides is 12, so it needs bit 0x1000. Callers pass 0 to 15
  // only, never fcpAll.
  if (!(mask & (1u << member))) return;
  auto m = static_cast<TScFrameControllerPropertyConnection>(member);
  if (!c->HasFrameProperty(m)) return;
  switch (m) {
    case fcpColor: c->SetColor(model_.Color); break;
    case fcpFocusColor: c->SetFocusColor(model_.FocusColor); break;
    case fcpDisabledColor: c->SetDisabledColor(model_.DisabledColor); break;
    case fcpReadOnlyColor: c->SetReadOnlyColor(model_.ReadOnlyColor); break;
    case fcpReadOnlyColorOnFocus: c->SetReadOnlyColorOnFocus(model_.ReadOnlyColorOnFocus); break;
    case fcpParentColor: c->SetParentColor(model_.ParentColor); break;
    case fcpFlatButtonColor: c->SetFlatButtonColor(model_.FlatButtonColor); break;
    case fcpFlatButtons: c->SetFlatButtons(model_.FlatButtons); break;
    case fcpFrameColor: c->SetFrameColor(model_.FrameColor); break;
    case fcpFrameHotColor: c->SetFrameHotColor(model_.FrameHotColor); break;
    case fcpFrameHotTrack: c->SetFrameHotTrack(model_.FrameHotTrack); break;
    case fcpFrameHotStyle: c->SetFrameHotStyle(model_.FrameHotStyle); break;
    case fcpFrameSides: c->SetFrameSides(model_.FrameSides & kAllSides); break;
    case fcpFrameStyle: c->SetFrameStyle(model_.FrameStyle); break;
    case fcpFrameVisible: c->SetFrameVisible(model_.FrameVisible); break;
    case fcpFramingPreference: c->SetFramingPreference(model_.FramingPreference); break;
    default: break;
  }
}

void TScFrameController::PushToControl(TScFramedControl* control, int member) {
  if (!control) return;
  const std::uint16_t mask = GetControlNotifications(control);
  // Such a control is called once whatever the member, and the mask is not applied here.
  if (auto* self = dynamic_cast<IFrameControllerUpdate*>(control)) {
    self->ApplyFrameController();
    return;
  }
  if (member >= 0 && member < fcpAll) {
    WriteMember(control, member, mask);
    return;
  }
  if (member != fcpAll) return;
  WriteMember(control, fcpParentColor, mask);
  // While the model says ParentColor, its Color is withheld, so that a full push does not
  // overwrite the colour of a control that follows its parent.
  if (!model_.ParentColor) WriteMember(control, fcpColor, mask);
  for (int m : {fcpDisabledColor, fcpReadOnlyColor, fcpReadOnlyColorOnFocus, fcpFocusColor, fcpFlatButtonColor,
                fcpFlatButtons, fcpFrameColor, fcpFrameHotColor, fcpFrameHotTrack, fcpFrameHotStyle, fcpFrameSides,
                fcpFrameStyle, fcpFrameVisible, fcpFramingPreference})
    WriteMember(control, m, mask);
}

void TScFrameController::SetColor(TColor value) {
  if (value == model_.Color) return;
  // A focus colour equal to the old colour moves along with it, as it does with the defaults,
  // where both are clWindow. The test has to run before Color is overwritten.
  if (model_.Color == model_.FocusColor) model_.FocusColor = value;
  model_.Color = value;
  model_.ParentColor = false;
  PushToAllControls(fcpColor);
}

void TScFrameController::SetParentColor(bool value) {
  if (value == model_.ParentColor) return;
  model_.ParentColor = value;
  PushToAllControls(fcpParentColor);
  // A full push withholds Color while ParentColor is set, so controls may hold an outdated one; it
  // is sent now that it counts again.
  if (!value) PushToAllControls(fcpColor);
}

// Setting an equal value returns early, so controls are not written to again. Color, ParentColor
// and FrameHotTrack are written out by hand because they affect other members too.
#define VANDREL_FRAME_SETTER(Name, Type, Member)   \
  void TScFrameController::Set##Name(Type value) { \
    if (value == model_.Name) return;              \
    model_.Name = value;                           \
    PushToAllControls(Member);                     \
  }

VANDREL_FRAME_SETTER(FlatButtonColor, TColor, fcpFlatButtonColor)
VANDREL_FRAME_SETTER(FlatButtons, bool, fcpFlatButtons)
VANDREL_FRAME_SETTER(DisabledColor, TColor, fcpDisabledColor)
VANDREL_FRAME_SETTER(ReadOnlyColor, TColor, fcpReadOnlyColor)
VANDREL_FRAME_SETTER(ReadOnlyColorOnFocus, bool, fcpReadOnlyColorOnFocus)
VANDREL_FRAME_SETTER(FocusColor, TColor, fcpFocusColor)
VANDREL_FRAME_SETTER(FrameColor, TColor, fcpFrameColor)
VANDREL_FRAME_SETTER(FrameHotColor, TColor, fcpFrameHotColor)
VANDREL_FRAME_SETTER(FrameHotStyle, TFrameStyle, fcpFrameHotStyle)
VANDREL_FRAME_SETTER(FrameSides, TSides, fcpFrameSides)
VANDREL_FRAME_SETTER(FrameStyle, TFrameStyle, fcpFrameStyle)
VANDREL_FRAME_SETTER(FrameVisible, bool, fcpFrameVisible)
VANDREL_FRAME_SETTER(FramingPreference, TFramingPreference, fcpFramingPreference)
#undef VANDREL_FRAME_SETTER

void TScFrameController::SetFrameHotTrack(bool value) {
  if (value == model_.FrameHotTrack) return;
  model_.FrameHotTrack = value;
  if (value) {
    SetFrameVisible(true);
    // During loading the sides are left alone, so a stored FrameSides that was read earlier
    // survives.
    if (!IsLoading()) model_.FrameSides = kAllSides;
  }
  PushToAllControls(fcpFrameHotTrack);
}

void TScFrameController::SetRegIniFile(TScRegIniFile* value) {
  if (regIniFile_) RemoveFreeNotification(regIniFile_);
  regIniFile_ = value;
  if (regIniFile_) regIniFile_->FreeNotification(this);
}

void TScFrameController::Notification(TScComponent* component, Operation operation) {
  TScComponent::Notification(component, operation);
  if (operation != Operation::Remove) return;
  if (component == regIniFile_) regIniFile_ = nullptr;
  // A linked control that goes away without unlinking itself is dropped.
  if (controls_) {
    auto it = std::find(controls_->begin(), controls_->end(), component);
    // RemoveControl may free the whole list, so the iterator must not be used after this call.
    if (it != controls_->end()) RemoveControl(*it);
  }
}

// The order matters. SetColor can move FocusColor and clears ParentColor, so those two follow it;
// SetFrameHotTrack(true) turns the frame visible and may reset the sides, so FrameSides and
// FrameVisible come later and restore the source's values. The ini file link is not copied.
void TScFrameController::Assign(const TScFrameController& source) {
  if (&source == this) return;
  BeginUpdate();
  SetColor(source.model_.Color);
  SetDisabledColor(source.model_.DisabledColor);
  SetReadOnlyColor(source.model_.ReadOnlyColor);
  SetReadOnlyColorOnFocus(source.model_.ReadOnlyColorOnFocus);
  SetFlatButtonColor(source.model_.FlatButtonColor);
  SetFlatButtons(source.model_.FlatButtons);
  SetFocusColor(source.model_.FocusColor);
  SetFrameColor(source.model_.FrameColor);
  SetFrameHotColor(source.model_.FrameHotColor);
  SetFrameHotStyle(source.model_.FrameHotStyle);
  SetFrameHotTrack(source.model_.FrameHotTrack);
  SetFrameSides(source.model_.FrameSides);
  SetFrameStyle(source.model_.FrameStyle);
  SetFrameVisible(source.model_.FrameVisible);
  SetFramingPreference(source.model_.FramingPreference);
  SetParentColor(source.model_.ParentColor);
  EndUpdate();
}

void TScFrameController::Loaded() {
  TScComponent::Loaded();
  // The readers of retired properties write the model without pushing, so this push carries their
  // values to the controls.
  UpdateAllControls();
}

bool TScFrameController::ReadRetiredProperty(const std::string& name, const std::string& value) {
  if (name == "FrameFlat") {
    ReadOldFrameFlatProp(value == "True" || value == "true" || value == "1");
    return true;
  }
  if (name == "FrameFocusStyle") {
    ReadOldFrameFocusStyleProp(value);
    return true;
  }
  if (name == "FrameFlatStyle") return true;  // read and dropped
  return false;
}

void TScFrameController::ReadOldFrameFlatProp(bool value) {
  // Written directly rather than through SetFrameHotTrack, so FrameVisible and FrameSides stay as
  // they are. A false value leaves both styles untouched.
  model_.FrameHotTrack = value;
  if (value) {
    model_.FrameStyle = fsStatus;
    model_.FrameHotStyle = fsLowered;
  }
}

void TScFrameController::ReadOldFrameFocusStyleProp(const std::string& ident) {
  int style = FrameStyleFromName(ident);
  if (IsFrameStyle(style)) model_.FrameHotStyle = static_cast<TFrameStyle>(style);
}

void ApplyFrameModelToLayers(const FrameModel& model, TScFrameControllerNotifications wanted, FrameModel& frame,
                             const LayeredBorderFields& f) {
  auto on = [wanted](int member) { return (wanted >> member) & 1u; };
  if (on(fcpFrameStyle)) f.outer = model.FrameStyle;
  if (on(fcpFrameSides)) f.sides = model.FrameSides;
  if (on(fcpFrameColor)) {
    f.flatColor = model.FrameColor;
    f.flatColorAdjustment = 0;
  }
  if (on(fcpColor)) frame.Color = model.Color;
  if (on(fcpParentColor)) frame.ParentColor = model.ParentColor;
  if (on(fcpColor)) {
    // Uses the colour stored just above, so the bevel shades always match the new frame.Color.
    f.highlight = LightenColor(frame.Color, 100);
    f.shadow = DarkenColor(frame.Color, 50);
  }
}

}  // namespace vandrel
