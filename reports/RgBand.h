#pragma once

// Report bands: TRgCustomBand, TRgBand, TRgChildBand and TRgWildBand.

#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "reports/RgComponent.h"
#include "reports/RgCtrls.h"
#include "reports/RgPage.h"

namespace vandrel::reports {

class TCustomReport;
class TRgCustomController;

enum TRgBandType {
  rbTitle,
  rbPageHeader,
  rbDetail,
  rbPageFooter,
  rbSummary,
  rbGroupHeader,
  rbGroupFooter,
  rbSubDetail,
  rbColumnHeader,
  rbOverlay,
  rbWild,
  rbChild
};

enum class TCBPrintOrder { cboAfterParent, cboBeforeParent, cboBeforeAndAfter };

// Display name and component-name base of a band type.
QString RgBandTypeName(TRgBandType type);
QString RgBandComponentName(TRgBandType type);

// A horizontal strip of a report, printed as a unit whenever the run asks for
// it; it carries printable controls and grows while they print.
class TRgCustomBand : public TRgComponent {
 public:
  // (Sender, var PrintBand) and (Sender, BandPrinted).
  using BeforePrintEvent = std::function<void(TRgCustomBand&, bool&)>;
  using AfterPrintEvent = std::function<void(TRgCustomBand&, bool)>;

  explicit TRgCustomBand(TRgBandType type = rbTitle);
  virtual ~TRgCustomBand();

  TRgBandSize Size{this};
  TRgFrame Frame;
  Color BandColor = 0xFFFFFF;
  bool TransparentBand = false;
  bool Enabled = true;
  bool ForceNewPage = false;
  bool ForceNewColumn = false;
  bool AlignToBottom = false;
  bool KeepOnOnePage = false;
  // A band longer than a page goes on in the next column: its controls that
  // do not stretch (a name, a title) are printed there again, so the rest
  // stands under them rather than under nothing.
  bool RepeatFixedControlsWhenContinued = false;
  bool PreCaluculateBandHeight = false;
  BeforePrintEvent BeforePrint;
  AfterPrintEvent AfterPrint;

  TRgBandType BandType() const { return type_; }
  virtual void SetBandType(TRgBandType type);
  virtual QString BandTypeName() const { return RgBandTypeName(type_); }
  virtual QString BandComponentName() const { return RgBandComponentName(type_); }

  TCustomReport* ParentReport() const { return report_; }
  virtual void SetParentReport(TCustomReport* report);
  // The controller whose detail band this is (set by the detail loop).
  TRgCustomController* Controller() const { return controller_; }
  void SetController(TRgCustomController* controller) { controller_ = controller; }

  // Printable controls on the band, owned by it, in placement order.
  template <typename T, typename... Args>
  T* AddPrintable(Args&&... args) {
    auto control = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = control.get();
    AdoptPrintable(std::move(control));
    return raw;
  }
  void AdoptPrintable(std::unique_ptr<TRgPrintable> control);
  const std::vector<std::unique_ptr<TRgPrintable>>& Printables() const { return printables_; }

  // The band linked for the space check; a link that leads back here is refused.
  TRgCustomBand* LinkBand() const { return linkBand_; }
  bool SetLinkBand(TRgCustomBand* band);

  // Child bands: a band printed together with this one.
  class TRgChildBand* GetChild() const;
  bool HasChild() const { return GetChild() != nullptr; }
  void SetHasChild(bool on);

  // The length in 0.1 mm and the growth of the current print.
  double Length() const { return Size.StoredLength(); }
  double Expanded = 0;
  double MaxExpanded = 0;
  Rect PrintedRect;

  void ExpandedHeight(double& height) const;
  double StretchHeight(bool withLinks) const;
  bool CanExpand(double value) const;
  bool ExpandBand(double value, double& newExpanded, bool& hasExpanded);
  int AdvancePaper();
  void MakeSpace();
  virtual void Print();

 protected:
  void PrintChild(bool before);

 private:
  friend class TCustomReport;
  TRgBandType type_;
  TCustomReport* report_ = nullptr;
  TRgCustomController* controller_ = nullptr;
  TRgCustomBand* linkBand_ = nullptr;
  std::vector<std::unique_ptr<TRgPrintable>> printables_;
  // Set while the length is stretched for a background rectangle, so that
  // the layout does not follow the temporary value.
  double savedLength_ = 0;
};

class TRgBand : public TRgCustomBand {
 public:
  explicit TRgBand(TRgBandType type = rbTitle) : TRgCustomBand(type) {}
};

// A band that belongs to another and prints before or after it.
class TRgChildBand : public TRgCustomBand {
 public:
  TRgChildBand() : TRgCustomBand(rbChild) {}
  TCBPrintOrder PrintOrder = TCBPrintOrder::cboAfterParent;
  TRgCustomBand* ParentBand() const { return parentBand_; }
  // Refuses a chain of parent bands that leads back to this band.
  bool SetParentBand(TRgCustomBand* band);

 private:
  TRgCustomBand* parentBand_ = nullptr;
};

// A band its own code prints at any moment.
class TRgWildBand : public TRgCustomBand {
 public:
  TRgWildBand() : TRgCustomBand(rbWild) {}
  void SetPrintNow(bool on);
};

}  // namespace vandrel::reports
