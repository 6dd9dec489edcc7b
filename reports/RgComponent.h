#pragma once

// TRgComponent: the named base of every report part.

#include <QString>

namespace vandrel::reports {

// The common base of what a report form holds (the report, its bands, groups
// and controller bands): a name, and an identity that controllers and groups
// point at through their Master links.
class TRgComponent {
 public:
  TRgComponent() = default;
  TRgComponent(const TRgComponent&) = delete;
  TRgComponent& operator=(const TRgComponent&) = delete;
  virtual ~TRgComponent() = default;

  QString Name;
  int Tag = 0;
};

}  // namespace vandrel::reports
