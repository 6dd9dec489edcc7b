#pragma once

// TRgComponent: the named base of every report part.

#include <QString>
#include <memory>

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

  // Expires when the component is destroyed: a link that must not outlive
  // its target keeps this beside the pointer and asks it before each use.
  std::weak_ptr<const int> Lifetime() const { return lifetime_; }

 private:
  std::shared_ptr<const int> lifetime_ = std::make_shared<const int>(0);
};

}  // namespace vandrel::reports
