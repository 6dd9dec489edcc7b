#pragma once

// Band controllers: TRgCustomController, TRgController and its groups TRgGroup.

#include <QString>
#include <functional>
#include <vector>

#include "platform/tables/Dataset.h"
#include "reports/RgBand.h"
#include "reports/RgExpr.h"

namespace vandrel::reports {

class TCustomReport;
class TRgGroup;

// True when following Master links (of controllers and controller bands) from
// `from` arrives at `target`; `from` itself counts.
bool RgMasterChainReaches(TRgComponent* from, const TRgComponent* target);

// The 0-based number of the record the detail loop prints next.
extern int ExportingRecordnumber;
// The name of the text control whose line goes to an export filter now (set
// by the control before each line it hands over).
extern QString ExportingControlName;

// Decides which bands print how often: walks its data, prints its header, a
// detail band per round, the group headers and footers where a group's value
// changes, the controllers that hang below it and its footer.
class TRgCustomController : public TRgComponent {
 public:
  // creator: the report or controller band that made it; its name is the
  // name of the controller's local variable. Without a creator the
  // controller is a component of its own (placed on the report with
  // TCustomReport::AddController) and stands for itself.
  explicit TRgCustomController(TRgComponent* creator = nullptr);
  ~TRgCustomController() override = default;

  TRgComponent* Creator() const { return creator_; }
  // What stands for this controller in other components' Master links.
  TRgComponent* Anchor() const { return anchor_; }
  void SetAnchor(TRgComponent* anchor) { anchor_ = anchor; }
  TRgComponent* Master() const { return master_; }
  // Accepts none, or a report, a controller or a controller band other than
  // the anchor itself; a chain of controllers that leads back is refused.
  void SetMaster(TRgComponent* master);

  TCustomReport* ParentReport() const { return report_; }
  void SetParentReport(TCustomReport* report) { report_ = report; }
  bool PrintBefore() const { return printBefore_; }
  virtual void SetPrintBefore(bool on) { printBefore_ = on; }
  bool PrintIfEmpty = true;

  void AddBefore(TRgCustomController* controller) { before_.push_back(controller); }
  void AddAfter(TRgCustomController* controller) { after_.push_back(controller); }
  void AddNotifyClient(TRgPrintable* printable) { notifyClients_.push_back(printable); }
  void NotifyClients(TRgNotifyOperation operation);
  const std::vector<TRgGroup*>& Groups() const { return groups_; }

  virtual TRgEvResult LocalVarValue();
  virtual void BuildTree();
  virtual void Execute();
  virtual void Prepare();
  virtual void Unprepare();
  virtual void PrintAfterControllers();
  virtual void PrintBeforeControllers();
  virtual void PrintEmptyController();
  virtual void RegisterBands();
  virtual void RegisterDatasets() {}
  virtual void UpdateLocalVar();

  bool CheckGroups();
  void NewPageCheckGroups();
  void PrintGroupHeaders();
  void PrintGroupFooters();
  void CheckLastGroupFooters();

 protected:
  std::vector<TRgCustomController*> before_;
  std::vector<TRgCustomController*> after_;
  std::vector<TRgGroup*> groups_;
  std::vector<TRgPrintable*> notifyClients_;

 private:
  TRgComponent* creator_;
  TRgComponent* anchor_;
  TRgComponent* master_ = nullptr;
  TCustomReport* report_ = nullptr;
  bool printBefore_ = false;
  bool building_ = false;
  TRgEvElement* localVar_ = nullptr;
};

// The controller of a dataset or of an OnNeedData handler: the detail loop.
class TRgController : public TRgCustomController {
 public:
  // (Sender: the anchor; var MoreData).
  using NeedDataEvent = std::function<void(TRgComponent&, bool&)>;

  using TRgCustomController::TRgCustomController;

  Dataset* DataSet = nullptr;
  TRgCustomBand* Header = nullptr;
  TRgCustomBand* Detail = nullptr;
  TRgCustomBand* Footer = nullptr;
  NeedDataEvent OnNeedData;
  // Records printed so far in the current loop.
  int DetailNumber = 0;

  void Execute() override;
  void PrintEmptyController() override;
  void RegisterBands() override;
  void RegisterDatasets() override;
};

// A group: its own header band, printed whenever the value of its expression
// changes, with an optional footer band that closes it.
class TRgGroup : public TRgCustomBand {
 public:
  TRgGroup();

  QString Expression;
  bool ReprintOnNewPage = false;

  TRgCustomBand* FooterBand() const { return footerBand_; }
  // The footer takes the type Group Footer.
  void SetFooterBand(TRgCustomBand* band);
  TRgComponent* Master() const { return master_; }
  // Accepts only a report or a controller band.
  void SetMaster(TRgComponent* master);

  void Prepare();
  void Unprepare();
  void Check();
  bool NewPageCheck();
  void PrintGroupHeader();
  void PrintGroupFooter();

  // Run state.
  TRgEvResult LastValue;
  bool HasValue = false;
  bool Changed = false;
  bool HeaderOpen = false;
  int HeaderPage = 1;

 private:
  TRgEvaluator evaluator_;
  TRgCustomBand* footerBand_ = nullptr;
  TRgComponent* master_ = nullptr;
};

}  // namespace vandrel::reports
