#pragma once

// Controller bands: sub-details, loop and string-list controllers and their bands.

#include <QStringList>
#include <memory>

#include "reports/RgController.h"

namespace vandrel::reports {

// A band that owns a controller and is that controller's detail band: it
// repeats under its master (the report or another controller band).
class TRgControllerBand : public TRgCustomBand {
 public:
  TRgControllerBand();
  ~TRgControllerBand() override;

  TRgCustomController* Controller() const { return controller_.get(); }
  TRgComponent* Master() const { return master_; }
  // Refuses itself and a chain of masters that leads back to this band.
  bool SetMaster(TRgComponent* master);
  bool PrintBefore() const { return controller_->PrintBefore(); }
  void SetPrintBefore(bool on);

  void SetParentReport(TCustomReport* report) override;
  virtual void RegisterBands();
  // The expression of the band's local variable; empty for none.
  virtual QString LocalVarExpression() const { return QString(); }
  void CreateLocalVar();
  void RemoveLocalVar();
  bool LocalVarCreated() const { return localVarCreated_; }

 protected:
  void SetController(std::unique_ptr<TRgCustomController> controller);

 private:
  std::unique_ptr<TRgCustomController> controller_;
  TRgComponent* master_ = nullptr;
  bool localVarCreated_ = false;
};

// Repeats once per record of its own dataset (or while its OnNeedData says
// so), with an optional header and footer band.
class TRgSubDetail : public TRgControllerBand {
 public:
  TRgSubDetail();
  TRgController& DetailController() const { return static_cast<TRgController&>(*Controller()); }

  Dataset* GetDataSet() const { return DetailController().DataSet; }
  void SetDataSet(Dataset* dataset) { DetailController().DataSet = dataset; }
  void SetOnNeedData(TRgController::NeedDataEvent handler) { DetailController().OnNeedData = std::move(handler); }
  TRgCustomBand* HeaderBand() const { return DetailController().Header; }
  TRgCustomBand* FooterBand() const { return DetailController().Footer; }
  // Each takes the type Group Header or Group Footer.
  void SetHeaderBand(TRgCustomBand* band);
  void SetFooterBand(TRgCustomBand* band);
  // The header and footer switches: on creates a band of the report for the
  // role, off frees it; nothing happens when the value does not change.
  bool HasHeader() const { return HeaderBand() != nullptr; }
  bool HasFooter() const { return FooterBand() != nullptr; }
  void SetHasHeader(bool on);
  void SetHasFooter(bool on);
  bool PrintIfEmpty() const { return Controller()->PrintIfEmpty; }
  void SetPrintIfEmpty(bool on) { Controller()->PrintIfEmpty = on; }
  void RegisterBands() override;
};

class TRgLoopController : public TRgCustomController {
 public:
  using TRgCustomController::TRgCustomController;
  int PrintCount = 0;
  int Count = 0;
  TRgEvResult LocalVarValue() override;
  void Execute() override;
  void RegisterBands() override;
};

class TRgStringsController : public TRgCustomController {
 public:
  using TRgCustomController::TRgCustomController;
  QStringList Items;
  int Index = -1;
  TRgEvResult LocalVarValue() override;
  void Execute() override;
  void RegisterBands() override;
};

// Prints itself PrintCount times per master record; its local variable reads
// the current round, 0 based.
class TRgLoopBand : public TRgControllerBand {
 public:
  TRgLoopBand();
  TRgLoopController& LoopController() const { return static_cast<TRgLoopController&>(*Controller()); }
  int PrintCount() const { return LoopController().PrintCount; }
  void SetPrintCount(int count) { LoopController().PrintCount = count; }
  int Count() const { return LoopController().Count; }
  QString BandTypeName() const override;
  QString BandComponentName() const override;
  QString LocalVarExpression() const override { return QString::number(Count()); }
};

// Prints itself once per line of Items; its local variable reads the line.
class TRgStringsBand : public TRgControllerBand {
 public:
  TRgStringsBand();
  TRgStringsController& StringsController() const { return static_cast<TRgStringsController&>(*Controller()); }
  QStringList Items() const { return StringsController().Items; }
  void SetItems(const QStringList& lines) { StringsController().Items = lines; }
  int Index() const { return StringsController().Index; }
  QString Item() const;
  QString BandTypeName() const override;
  QString BandComponentName() const override;
  QString LocalVarExpression() const override { return QStringLiteral("''"); }
};

}  // namespace vandrel::reports
