/*
 * A toolbar in three parts: a model holding the alignment, border and button settings, an ordered
 * list of controls, and a Qt widget that owns the list and moves the real children. The model
 * reaches the widget through callbacks connected in the widget's constructor. PositionControls is
 * where they meet: it gathers the listed controls, has LayOutToolbar compute their places, then
 * applies the result to the children, the bar's own size and the overflow button. During loading,
 * added controls are noted by name and nothing is positioned; Loaded settles the list and then
 * lays it out. A spacer widget takes its orientation from the toolbar.
 */
#include "controls/ScToolbar.h"

#include <QChildEvent>
#include <QCoreApplication>

#include <algorithm>

#include "controls/ScToolbarPopup.h"
#include "platform/canvas/QtCanvas.h"
#include "platform/os/AsciiCase.h"

namespace vandrel {

// ---- TScToolbar ----

TScToolbar::TScToolbar() {
  // The border is stored directly: AutoStyle stays on.
  TScCustomPanel::SetBorderInner(fsNone);
  TScCustomPanel::SetBorderOuter(fsGroove);
  TScCustomPanel::SetBorderSides(sdTop);
  SetBorderWidth(0);
  Align = alTop;
  SetSize(32, 32);
  ShowDockClientCaptions = false;
  FullRepaint = false;
}

TToolbarAlign TScToolbar::ToolbarAlign() const {
  switch (Align) {
    case alTop: return tbAlTop;
    case alBottom: return tbAlBottom;
    case alLeft: return tbAlLeft;
    case alRight: return tbAlRight;
    case alClient: return tbAlClient;
    default: return tbAlNone;
  }
}

// The divider goes on the edge the bar is docked against; an align other than left, right or
// bottom gets the top edge. The base class setters are named explicitly because this class's own
// versions would switch autoStyle_ off.
void TScToolbar::ApplyAutoStyle(TAlign align) {
  TScCustomPanel::SetBorderInner(fsNone);
  TScCustomPanel::SetBorderOuter(showDivider_ ? fsGroove : fsNone);
  TScCustomPanel::SetBorderSides(align == alLeft     ? sdLeft
                                 : align == alRight  ? sdRight
                                 : align == alBottom ? sdBottom
                                                     : sdTop);
  Invalidate();
}

void TScToolbar::SetAlign(TAlign value) {
  if (autoStyle_) ApplyAutoStyle(value);
  Align = value;
  if (autoResize_) {
    // Docked left or right, the bar becomes 32 wide and keeps its height; otherwise it becomes 32
    // high and keeps its width. A 400 by 32 bar moved to alLeft asks for 32 by 32. With a widget
    // attached the request goes there, and the widget copies the size it really got back into the
    // model.
    const bool sideways = value == alLeft || value == alRight;
    const int width = sideways ? 32 : Width(), height = sideways ? Height() : 32;
    if (OnResizeRequest)
      OnResizeRequest(width, height);
    else
      SetSize(width, height);
  }
  PositionControls();
}

void TScToolbar::SetAutoResize(bool value) {
  // A toolbar nested in another one cannot size itself, so a request for true is stored as false.
  if (insideToolbar_) value = false;
  if (StoreChanged(autoResize_, value)) PositionControls();
}

// Leaving the outer toolbar does not turn autoResize_ back on; the caller has to do that.
void TScToolbar::SetInsideToolbar(bool value) {
  insideToolbar_ = value;
  if (value) SetAutoResize(false);
}

void TScToolbar::SetBackground(const Bitmap& bitmap) {
  background_ = bitmap;
  Invalidate();
}

void TScToolbar::SetOrientation(TOrientation value) {
  if (!StoreChanged(orientation_, value)) return;
  if (OnOrientationChanged) OnOrientationChanged(value);
  PositionControls();
}

void TScToolbar::SetRowHeight(int value) {
  if (StoreChanged(rowHeight_, value)) PositionControls();
}

void TScToolbar::SetShowDivider(bool value) {
  if (!StoreChanged(showDivider_, value)) return;
  TScCustomPanel::SetBorderOuter(value ? fsGroove : fsNone);  // no realignment of the children
  Invalidate();
}

// A button setting changed on its own turns the text option into ttoCustom. SetTextOptions goes
// through the same setters, and updatingTextOptions_ keeps its chosen option from being
// overwritten meanwhile.
void TScToolbar::ButtonSettingChanged() {
  if (OnButtonSettingsChanged) OnButtonSettingsChanged();
  if (!updatingTextOptions_) textOptions_ = ttoCustom;
}

void TScToolbar::SetShowButtonCaptions(bool value) {
  if (StoreChanged(showButtonCaptions_, value)) ButtonSettingChanged();
}
void TScToolbar::SetButtonLayout(TButtonLayout value) {
  if (StoreChanged(buttonLayout_, value)) ButtonSettingChanged();
}
void TScToolbar::SetButtonWidth(int value) {
  if (StoreChanged(buttonWidth_, value)) ButtonSettingChanged();
}
void TScToolbar::SetButtonHeight(int value) {
  if (StoreChanged(buttonHeight_, value)) ButtonSettingChanged();
}

void TScToolbar::SetupButtons(int width, int height, bool showCaptions) {
  SetShowButtonCaptions(showCaptions);
  SetButtonWidth(width);
  SetButtonHeight(height);
  // The layout handed to the buttons comes from the size, not from buttonLayout_: 60 by 40 with
  // captions puts the glyph on top, 60 by 25 puts it at the left.
  if (OnSetupButtons)
    OnSetupButtons(width, height, showCaptions, showCaptions && height > 30 ? blGlyphTop : blGlyphLeft);
  // In a vertical bar the controls run downwards, so the thickness of a row is the button's width.
  SetRowHeight(orientation_ == orVertical ? width : height);
}

void TScToolbar::SetTextOptions(TScToolbarTextOptions value) {
  if (value == textOptions_) return;
  updatingTextOptions_ = true;
  textOptions_ = value;
  // The presets are 25 by 25 without captions for ttoNoTextLabels, 60 by 40 with the glyph on top
  // for ttoShowTextLabels, and 60 by 25 with the glyph at the left for the rest. ttoCustom is just
  // stored and leaves the current settings alone.
  if (value != ttoCustom) {
    SetButtonLayout(value == ttoShowTextLabels ? blGlyphTop : blGlyphLeft);
    const int w = value == ttoNoTextLabels ? 25 : 60;
    const int h = value == ttoShowTextLabels ? 40 : 25;
    SetupButtons(w, h, value != ttoNoTextLabels);
    SetRowHeight(orientation_ == orVertical ? w : h);
  }
  updatingTextOptions_ = false;
}

void TScToolbar::SetWrapControls(bool value) {
  if (StoreChanged(wrapControls_, value)) PositionControls();
}
void TScToolbar::SetMargin(int value) {
  if (StoreChanged(margin_, value)) PositionControls();
}
void TScToolbar::SetTopMargin(int value) {
  if (StoreChanged(topMargin_, value)) PositionControls();
}

// Repaints without laying out again, since PositionControls itself calls this with the outcome of
// a layout.
void TScToolbar::SetOverflowShown(bool value) {
  if (StoreChanged(overflowShown_, value)) Invalidate();
}

// Setting a border by hand ends the automatic style, so later align changes leave the border
// alone. Setting the value it already has does not count and keeps autoStyle_ as it was.
void TScToolbar::SetBorderInner(TFrameStyleEx value) {
  if (value == BorderInner()) return;
  TScCustomPanel::SetBorderInner(value);
  autoStyle_ = false;
}
void TScToolbar::SetBorderOuter(TFrameStyleEx value) {
  if (value == BorderOuter()) return;
  TScCustomPanel::SetBorderOuter(value);
  autoStyle_ = false;
}
void TScToolbar::SetBorderSides(TSides value) {
  if (value == BorderSides()) return;
  TScCustomPanel::SetBorderSides(value);
  autoStyle_ = false;
}

void TScToolbar::SetVisualStyle(TScVisualStyle value) {
  if (value == VisualStyle()) return;
  TScCustomPanel::SetVisualStyle(value);
  // Called directly and not through ButtonSettingChanged, so a new visual style refreshes the
  // buttons but leaves the text option as it is.
  if (OnButtonSettingsChanged) OnButtonSettingsChanged();
}

void TScToolbar::SetGradientColorStyle(TScGradientColorStyle value) {
  if (value == GradientColorStyle()) return;
  TScCustomPanel::SetGradientColorStyle(value);
  if (OnButtonSettingsChanged) OnButtonSettingsChanged();
}

void TScToolbar::Loaded() {
  TScCustomPanel::Loaded();
  // The order matters: OnLoaded turns the noted names into list entries, and the layout after it
  // can place only what is in the list.
  if (OnLoaded) OnLoaded();
  PositionControls();
  if (autoStyle_) ApplyAutoStyle(Align);
}

Point TScToolbar::GetInvalidationMargins() const {
  if (orientation_ == orHorizontal && !wrapControls_ && overflowShown_) return {15, 1};
  return TScCustomPanel::GetInvalidationMargins();
}

void TScToolbar::Paint(Canvas& canvas) const {
  TScCustomPanel::Paint(canvas);
  if (background_.IsEmpty()) return;
  const Rect r = ShrinkByBorders(GetClientRect(), true);
  if (r.IsEmpty()) return;
  const int bw = background_.Width(), bh = background_.Height();
  // Rounds up so that a partial tile covers the remainder: 100 pixels with a 32 pixel bitmap give
  // 3 + 1 = 4 columns, and the clip rectangle cuts the last one. The return on an empty bitmap
  // above comes before these divisions.
  const int columns = r.Width() / bw + (r.Width() % bw ? 1 : 0);
  const int rows = r.Height() / bh + (r.Height() % bh ? 1 : 0);
  canvas.Save();
  canvas.IntersectClipRect(r);
  for (int row = 0; row < rows; ++row)
    for (int column = 0; column < columns; ++column) canvas.Draw(r.left + column * bw, r.top + row * bh, background_);
  canvas.Restore();
}

ToolbarLayoutParams TScToolbar::LayoutParams() const {
  ToolbarLayoutParams p;
  p.orientation = orientation_;
  p.wrapControls = wrapControls_;
  p.width = Width();
  p.height = Height();
  p.margin = margin_;
  p.topMargin = topMargin_;
  p.rowHeight = rowHeight_;
  p.autoResize = autoResize_;
  p.align = ToolbarAlign();
  p.overflowShown = overflowShown_;
  return p;
}

// ---- TScToolbarControlList ----

int TScToolbarControlList::IndexOf(const QObject* control) const {
  // Entries added by name have a null identity, so a null argument must be refused here or it
  // would match the first of them.
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (control && items_[i].identity == control) return static_cast<int>(i);
  return -1;
}

int TScToolbarControlList::IndexOfName(const std::string& name) const {
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (EqualsAsciiNoCase(items_[i].name, name)) return static_cast<int>(i);
  return -1;
}

int TScToolbarControlList::AddControl(QWidget* control) {
  if (const int index = IndexOf(control); index >= 0) return index;
  items_.push_back({control, control, control ? control->objectName().toStdString() : std::string()});
  return Count() - 1;
}

int TScToolbarControlList::AddControlName(const std::string& name) {
  if (const int index = IndexOfName(name); index >= 0) return index;
  // An entry without a control holds a place in the order; PositionControls skips it.
  items_.push_back({nullptr, nullptr, name});
  return Count() - 1;
}

int TScToolbarControlList::RemoveControl(const QObject* control) {
  const int index = IndexOf(control);
  if (index >= 0) items_.erase(items_.begin() + index);
  return index;
}

int TScToolbarControlList::RemoveControlName(const std::string& name) {
  const int index = IndexOfName(name);
  if (index >= 0) items_.erase(items_.begin() + index);
  return index;
}

std::vector<std::string> TScToolbarControlList::ControlNames() const {
  std::vector<std::string> names;
  // Reads the name from the live control, because the one stored in the entry dates from when it
  // was added and may be out of date.
  for (const Item& item : items_)
    if (item.control) names.push_back(item.control->objectName().toStdString());
  return names;
}

void TScToolbarControlList::NoteControl(QWidget* control) {
  if (control) NoteControlName(control->objectName().toStdString());
}

void TScToolbarControlList::NoteControlName(const std::string& name) {
  hasNoted_ = true;
  noted_.push_back(name);
}

void TScToolbarControlList::ControlsAreLoaded(QWidget& owner, QWidget& toolbar) {
  std::vector<QWidget*> children;
  for (QObject* child : toolbar.children())
    if (auto* widget = qobject_cast<QWidget*>(child); widget && !widget->isWindow()) children.push_back(widget);
  if (hasNoted_) {
    // Noted names go first, which gives the list its stored order; children not mentioned follow
    // in child order. With B, X, A noted, no X in the window and children A, B, C, an empty list
    // becomes B, A, C. AddControl ignores those already present.
    for (const std::string& name : noted_) {
      QWidget* control = name.empty() ? nullptr : owner.findChild<QWidget*>(QString::fromStdString(name));
      if (!control) continue;  // no such component: dropped
      if (control->parentWidget() == &toolbar)
        AddControl(control);
      else
        RemoveControlName(name);  // it sits elsewhere now
    }
  }
  for (QWidget* child : children)
    if (child->objectName() != "OverflowButton") AddControl(child);
  noted_.clear();
  hasNoted_ = false;
}

// ---- TScToolbarWidget ----

TScToolbarWidget::TScToolbarWidget(QWidget* parent, const QString& name)
    : TScPanel(parent, name, std::make_unique<TScToolbar>()) {
  TScToolbar& bar = Toolbar();
  resize(bar.Width(), bar.Height());
  bar.SetInsideToolbar(dynamic_cast<TScToolbarWidget*>(parent) != nullptr);
  bar.OnPositionControls = [this] { PositionControls(); };
  bar.OnResizeRequest = [this](int w, int h) {
    resize(std::max(0, w), std::max(0, h));
    // Qt may hold the widget to its minimum or maximum size, so the size actually reached is
    // copied back, not the one asked for.
    Toolbar().SetSize(width(), height());
  };
  // The whole window is searched for the noted names, so a control that now has another parent is
  // found and recognised as moved.
  bar.OnLoaded = [this] { list_.ControlsAreLoaded(*window(), *this); };
  bar.OnSetupButtons = [this](int w, int h, bool captions, TButtonLayout layout) {
    // Our widgets carry no meta-object of their own: found by dynamic_cast.
    for (QObject* child : children()) {
      auto* button = dynamic_cast<TScToolbarButtonWidget*>(child);
      if (!button) continue;
      button->resize(w, h);
      button->Button().SetShowCaption(captions);
      button->Button().SetLayout(layout);
    }
  };
  bar.OnButtonSettingsChanged = [this] { AdoptToolbarStyles(); };
  // SetOrientation calls this before it positions the controls, so the spacers already have their
  // new size when the layout measures them.
  bar.OnOrientationChanged = [this](TOrientation orientation) {
    for (QObject* child : children())
      if (auto* spacer = dynamic_cast<TScSpacerWidget*>(child)) spacer->SetOrientation(orientation);
  };
}

void TScToolbarWidget::AddControl(QWidget* control) {
  if (Toolbar().IsLoading()) {
    list_.NoteControl(control);
    return;
  }
  list_.AddControl(control);
  PositionControls();
}

void TScToolbarWidget::AddControlName(const std::string& name) {
  if (Toolbar().IsLoading()) {
    list_.NoteControlName(name);
    return;
  }
  list_.AddControlName(name);
  PositionControls();
}

void TScToolbarWidget::PositionControls() {
  TScToolbar& bar = Toolbar();
  // Resizing the bar or its children below can lead back here through Realign; the flag stops that
  // recursion. It must be cleared on the way out, or the bar would never lay out again.
  if (positioning_ || bar.IsLoading()) return;
  positioning_ = true;
  bar.SetSize(width(), height());  // the widget's size is the one that holds
  std::vector<QWidget*> controls;
  std::vector<ToolbarLayoutItem> items;
  for (int i = 0; i < list_.Count(); ++i) {
    QWidget* control = list_[i].control;
    if (!control || control->parentWidget() != this) continue;
    const QRect g = control->geometry();
    // The two vectors grow together, so layout.bounds[i] belongs to controls[i]. Right and bottom
    // are computed from the size because QRect::right() is one less than left + width. isHidden()
    // is used since isVisible() is false for every child until the window is shown.
    controls.push_back(control);
    items.push_back({Rect{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()}, !control->isHidden(),
                     control->layoutDirection() == Qt::RightToLeft});
  }
  const ToolbarLayout layout = LayOutToolbar(bar.LayoutParams(), items);
  for (std::size_t i = 0; i < controls.size(); ++i) {
    const Rect& b = layout.bounds[i];
    controls[i]->setGeometry(b.left, b.top, b.Width(), b.Height());
  }
  if (bar.Orientation() == orHorizontal && !bar.WrapControls()) bar.SetOverflowShown(layout.overflowShown);
  // The bar takes the size the layout worked out. The parent's layout request is posted, not sent,
  // so it is handled after this pass has ended and positioning_ is clear again.
  if (layout.resized) {
    update();
    resize(std::max(0, layout.width), std::max(0, layout.height));
    bar.SetSize(width(), height());
    // The parent lays out again, as after any size change of a child.
    if (parentWidget() && parentWidget()->isVisible())
      QCoreApplication::postEvent(parentWidget(), new QEvent(QEvent::LayoutRequest));
  }
  // The overflow button: made when first needed, at the right edge.
  if (bar.OverflowShown() && !overflow_) overflow_ = new TScToolbarPopupButton(*this);
  if (overflow_) {
    // The stored overflow flag is refreshed only for a horizontal bar without wrapping and may be
    // stale otherwise, so the other two conditions are tested again.
    const bool show = bar.OverflowShown() && !bar.WrapControls() && bar.Orientation() == orHorizontal;
    const Rect r = OverflowButtonBounds(width(), height());
    overflow_->setGeometry(r.left, r.top, r.Width(), r.Height());
    overflow_->setVisible(show);
  }
  positioning_ = false;
}

void TScToolbarWidget::SetImages(ImageList* list) {
  images_ = list;
  AdoptToolbarStyles();
}

void TScToolbarWidget::AdoptToolbarStyles() {
  // The buttons take over the styles first, as their size may change with them and the layout
  // reads their geometry.
  for (QObject* child : children())
    if (auto* button = dynamic_cast<TScToolButtonWidget*>(child)) button->AdoptToolbarStyles();
  PositionControls();
}

void TScToolbarWidget::Realign() {
  TScPanel::Realign();
  PositionControls();
}

void TScToolbarWidget::childEvent(QChildEvent* event) {
  TScPanel::childEvent(event);
  if (event->type() == QEvent::ChildRemoved) {
    // Compared by address only: the child may be half destroyed.
    if (list_.RemoveControl(event->child()) >= 0) PositionControls();
    return;
  }
  auto* widget = event->child()->isWidgetType() ? static_cast<QWidget*>(event->child()) : nullptr;
  if (!widget || widget == overflow_ || widget->isWindow()) return;
  // Nothing is positioned yet: Qt sends ChildAdded while the child is still being constructed,
  // usually before it has a name or its final size. During loading the child is left for
  // ControlsAreLoaded to collect.
  if (event->type() == QEvent::ChildAdded && !Toolbar().IsLoading()) list_.AddControl(widget);
}

// ---- TScSpacerWidget ----

TScSpacerWidget::TScSpacerWidget(QWidget* parent, const QString& name) : QWidget(parent) {
  setObjectName(name);
  resize(spacer_.Width(), spacer_.Height());
  if (auto* toolbar = dynamic_cast<TScToolbarWidget*>(parent)) SetOrientation(toolbar->Toolbar().Orientation());
}

void TScSpacerWidget::SetOrientation(TOrientation value) {
  spacer_.SetOrientation(value);
  resize(spacer_.Width(), spacer_.Height());
  update();
}

void TScSpacerWidget::paintEvent(QPaintEvent*) {
  QtCanvas canvas(this);
  PaintSpacer(canvas, spacer_);
}

// Keeps the model at the widget's real size, for instance after the toolbar's layout has stretched
// it, so that painting uses the right bounds.
void TScSpacerWidget::resizeEvent(QResizeEvent*) { spacer_.SetSize(width(), height()); }

}  // namespace vandrel
