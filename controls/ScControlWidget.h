#pragma once

// What every styled control's widget offers besides painting: its state
// object, for the form's initialisation step, and the automation adapter.
// ScFormLoading runs that initialisation step over a whole form.

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

#include "controls/ScCommon.h"
#include "platform/forms/Automation.h"

namespace vandrel {

// How a styled control's widget paints: `paint` draws onto an off-screen
// bitmap filled with `background` (a classic colour, resolved here), which then
// goes onto the widget in one piece, so nothing flickers and the canvas's
// raster rules hold. A widget without area paints nothing.
void PaintThroughBitmap(QWidget& widget, Color background, const std::function<void(Canvas&)>& paint);
// The same for a widget that paints the picture with a painter of its own.
void PaintThroughImage(QWidget& widget, Color background, const std::function<void(QImage&)>& paint);

// The thin widget of a styled control: forwards events to its state object
// and answers the automation seam. The default automation target is the
// widget itself.
class TScControlWidget : public AutomationTarget {
 public:
  virtual TScComponent& Component() = 0;
};

// The initialisation step of a window built in code: created, it calls
// BeginLoading on every styled control of the form (the form itself and
// its descendants, in tree order) and on the extra components added; the
// window then sets their properties; Finish (or the destructor, should the
// setting throw) calls Loaded on each in the same order, once.
//
//   ScFormLoading loading(*this);
//   Panel1.SetBevelOuter(bvNone); ...
//   loading.Finish();
class ScFormLoading {
 public:
  explicit ScFormLoading(QWidget& form);
  ~ScFormLoading();
  ScFormLoading(const ScFormLoading&) = delete;
  ScFormLoading& operator=(const ScFormLoading&) = delete;

  // A component that is no widget (a version item, a control list).
  void Add(TScComponent& component);
  void Finish();
  int Count() const { return static_cast<int>(entries_.size()); }

 private:
  struct Entry {
    TScComponent* component;
    QPointer<QWidget> widget;
    bool fromWidget;  // false for added components
  };
  std::vector<Entry> entries_;
  bool finished_ = false;
};

// The styled controls of a form: the form and its descendants, in tree order.
std::vector<TScControlWidget*> StyledControlsOf(QWidget& form);

}  // namespace vandrel
