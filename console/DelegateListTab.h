#pragma once

// DelegateListTab: the main window's delegate list tab. It owns the grid over
// the open database's delegate table (the data module its host gives), its
// toolbar, sorting and filters, copy and paste by
// column kind, find, the presence toggle, print and export, and the fee
// cache the attendance and fee reports read. Its rules below the window are
// in DelegateListRules.h, the fee cache in programreports/FeeCache.h; the
// rest of the window is reached through DelegateListTabHost.

#include <QString>
#include <Qt>

#include <cstdint>
#include <string>
#include <vector>

#include "console/DelegateListRules.h"
#include "programreports/ReportHost.h"

class QObject;
class QWidget;

namespace vandrel {

class ConferenceVerbs;
class MainFormReportHost;
class MeetingHost;
class MenuItem;
class PopupMenu;
class TableSession;
class TDelegateListPreDefForm;
class TDM1;
class TScComboBox;
class TScDBGridWidget;
class TScFindDialog;
class TScGlyphButtonWidget;
class TScLabelWidget;
class TScPanel;
class TScTabSheetWidget;
class TScToolButtonWidget;
class TScToolbarButtonWidget;
class TScToolbarWidget;
template <class S>
class TScComboWidgetOf;
using TScComboBoxWidget = TScComboWidgetOf<TScComboBox>;

// What the delegate list tab reaches of the rest of the main window.
class DelegateListTabHost {
 public:
  virtual ~DelegateListTabHost() = default;
  // The open database's data module and its table session (null without
  // databases).
  virtual TDM1* DataModule1() const = 0;
  virtual TableSession* Session() const = 0;
  // The running engine (null: none): the predefined lists ask it for the
  // organisations' group times.
  virtual ConferenceVerbs* Engine() const = 0;
  // Whether the delegate list is protected by the operator password, and the
  // question for it (true: answered now or before).
  virtual bool DelegateListProtected() const = 0;
  virtual bool AskOperatorPassword() = 0;
  // Who sees the fees: 0 nobody, 1 the presence columns and filter too.
  virtual int FeeAudience() const = 0;
  virtual int PrinterCount() const = 0;
  // Whether a conference runs (a presence toggle is then logged), and the
  // time of day as the log writes it.
  virtual bool ConferenceRunning() const = 0;
  virtual QString TimeText() const = 0;
};

class DelegateListTab {
 public:
  // The components go on the sheet; owner holds the dialogs and menus.
  DelegateListTab(QWidget* owner, TScTabSheetWidget* sheet, DelegateListTabHost& host);
  // Detaches the handlers that the components' own teardown could call.
  ~DelegateListTab();
  DelegateListTab(const DelegateListTab&) = delete;
  DelegateListTab& operator=(const DelegateListTab&) = delete;

  // What the data modules and the reports read of the tab: its filter, its
  // buttons, the pick lists of its grid and filter boxes, the fee cache.
  void ConnectTo(MeetingHost& meeting, MainFormReportHost& reports);
  // After the databases opened: the grid's columns and widths, the sort
  // order and the fee cache.
  void PrepareDelegateList();
  void UpdateDelegateListButtons();
  // The index of the grid column showing that field (compared exactly), or -1.
  int FindDelegateGridColumn(const std::string& fieldName) const;
  void LoadDelegateGridWidths();
  void SetupDelegateGridColumns();
  // Sizes the columns to their captions and the texts of the first rows and
  // gives the rest of the grid's width to the two name columns (when the
  // tab is shown and no widths are stored).
  void FitDelegateColumns();
  bool DelegateFieldMatches(const QString& text, bool matchCase) const;
  // Reads the fee types and their steps of the open database into FeeCache.
  void BuildFeeCache();
  void DelegateListTabSheetShow();
  void DelegateListTabSheetHide();
  // Writes the cell being typed into its row and posts the row being edited
  // or added: what every way out of the list does first. False (told once)
  // when the table refuses the row; it stays as it is, for the operator to
  // complete or drop.
  bool StoreRowBeingTyped();
  // The same at a silent close: a row still refused is dropped, the event
  // log naming it (the close's boxes go unseen).
  void StoreOrDropRowBeingTyped();
  void DelegateDBGridEnter(QObject* sender);
  void DelegateDBGridColEnter(QObject* sender);
  void DelegateDBGridDblClick(QObject* sender);
  void DelegateDBGridKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift);
  void DelegateListCopytScToolbarButtonClick(QObject* sender);
  void DelegateListPasteScToolbarButtonClick(QObject* sender);
  void DelegateListInserLineScToolbarButtonClick(QObject* sender);
  void DelegateListDeleteLineScToolbarButtonClick(QObject* sender);
  void PrintDelegateListScToolbarButtonClick(QObject* sender);
  void DLExportAsRTFMenuItemClick(QObject* sender);
  void DLExportAsExcelMenuItemClick(QObject* sender);
  void DLSortingComboBoxChange(QObject* sender);
  void DLUseFilterCheckBoxClick(QObject* sender);
  void DLFilterOrganisationComboBoxChange(QObject* sender);
  void DelegateListFindScToolbarButtonClick(QObject* sender);
  void DelegateListFindDialogFind();
  void DelegateListPreDefScToolbarButtonClick(QObject* sender);

  // The kind of the grid's selected column (DelegateColumnKind), and whether
  // the tab is protected now (decided each time it is shown).
  int DelegateColumnKind() const { return columnKind_; }
  bool DelegateListReadOnly() const { return readOnly_; }
  // The fee types and their steps as BuildFeeCache last read them.
  const std::vector<reports::FeeCacheEntry>& FeeCache() const { return feeCache_; }
  // The predefined-lists editor while it is open, else null.
  TDelegateListPreDefForm* DelegateListPreDefForm() const { return preDefForm_; }

  TScToolbarWidget* DelegateListScToolbar;
  TScToolbarButtonWidget* PrintDelegateListScToolbarButton;
  TScToolButtonWidget* ExportDelegateListScToolButton;
  PopupMenu* DelegateListExportPopupMenu;
  MenuItem* DLExportAsRTFMenuItem;
  MenuItem* DLExportAsExcelMenuItem;
  TScToolbarButtonWidget* DelegateListInserLineScToolbarButton;
  TScToolbarButtonWidget* DelegateListDeleteLineScToolbarButton;
  TScToolbarButtonWidget* DelegateListCopytScToolbarButton;
  TScToolbarButtonWidget* DelegateListPasteScToolbarButton;
  TScToolbarButtonWidget* DelegateListFindScToolbarButton;
  TScToolbarButtonWidget* DelegateListPreDefScToolbarButton;
  TScPanel* DelegateListControlPanel;
  TScLabelWidget* DLSortOnLabel;
  TScComboBoxWidget* DLSortingComboBox;
  TScGlyphButtonWidget* DLUseFilterCheckBox;
  TScComboBoxWidget* DLFilterOrganisationComboBox;
  TScComboBoxWidget* DLFilterFunctionComboBox;
  TScComboBoxWidget* DLFilterRegionComboBox;
  TScGlyphButtonWidget* DLFilterAllRadioButton;
  TScGlyphButtonWidget* DLFilterPresentRadioButton;
  TScDBGridWidget* DelegateDBGrid;
  PopupMenu* DelegateListPopupMenu;
  MenuItem* DelegateListCopyPopupMenu;
  MenuItem* DelegateListPastePopupMenu;
  MenuItem* DelegateListNewRecordPopupMenu;
  MenuItem* DelegateListEraseRecordPopupMenu;
  TScFindDialog* DelegateListFindDialog;

 private:
  void CreateComponents();
  void SetTexts();
  void ConnectHandlers();
  // The host's data module (null without databases).
  TDM1* Dm1() const;

  QWidget* owner_;
  TScTabSheetWidget* sheet_;
  DelegateListTabHost& host_;
  // Whether the settings hold the operator's column widths.
  bool widthsStored_ = false;
  int columnKind_ = kOtherColumn;
  // What Copy took, one slot for each column kind.
  DelegatePasteSlots pasteSlots_;
  bool readOnly_ = false;
  std::vector<reports::FeeCacheEntry> feeCache_;
  TDelegateListPreDefForm* preDefForm_ = nullptr;
};

}  // namespace vandrel
