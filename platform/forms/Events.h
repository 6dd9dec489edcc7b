#pragma once

// Event handler slots of forms and controls.

#include <QObject>
#include <functional>

#include "platform/forms/Application.h"

namespace vandrel {

// An event of a form or control: the handler gets the object that raised it.
using NotifyEvent = std::function<void(QObject* sender)>;

// Binds a form's handler method (named after component and event, such as
// Button1Click) to an event.
template <class F>
NotifyEvent Bind(F* form, void (F::*handler)(QObject*)) {
  return [form, handler](QObject* sender) { (form->*handler)(sender); };
}

// Raises an event: runs its handler, if any, under the application's exception hook.
inline void Fire(const NotifyEvent& event, QObject* sender) {
  if (event) GuardedCall(sender, [&] { event(sender); });
}

}  // namespace vandrel
