#pragma once

// TDelegateListPreDefForm: the open database's predefined lists
// (organisations with group time and colour, functions, regions, speaking
// times, fee types with their fees), each a grid over its table.

#include <QSize>
#include <QString>
#include <cstdint>

#include "platform/forms/Form.h"

namespace vandrel {

class ColorDialog;
class PreDefListsHost;
class Table;
class TScDBGridWidget;
class TScLabelWidget;
class TScPageControlWidget;
class TScPanel;
class TScTabSheetWidget;

// The group-time cell: during a conference the time left ("- - -" for
// none), else the stored seconds as minutes:seconds.
QString GroupTimeCellText(bool conferenceRunning, std::int32_t storedSeconds, std::int32_t tenthsLeft);
// The stored window size held within the window's limits.
QSize PreDefFormSize(int width, int height);

class TDelegateListPreDefForm : public Form {
 public:
  static constexpr int kMinWidth = 350, kMaxWidth = 450, kMinHeight = 200, kMaxHeight = 300;

  TDelegateListPreDefForm(QWidget* owner, PreDefListsHost& host);
  ~TDelegateListPreDefForm() override;

  bool AllTablesBrowsing() const;
  void PostActivePage();
  void PostAllTables();

  void FormCloseQuery(QObject* sender, bool& canClose);
  void FormClose(QObject* sender, CloseAction& action);
  void PreDefTableScPageControlChanging(int newIndex, bool& allowChange);
  // The key-down rules of every grid over its own table; key 0 when taken.
  void GridKeyDown(TScDBGridWidget* grid, Table& table, int& key, Qt::KeyboardModifiers shift);
  void DLOrgDBGridKeyPress(QObject* sender, char32_t& key);
  void DLOrgDBGridDblClick(QObject* sender);
  void DLFeeDBGridEnter(QObject* sender);
  void DLFeeTypeDBGridEnter(QObject* sender);
  void FeeTabSheetResize(QObject* sender);

  TScPageControlWidget* PreDefTableScPageControl;
  TScTabSheetWidget* OrganisationTabSheet;
  TScTabSheetWidget* FunctionTabSheet;
  TScTabSheetWidget* RegionTabSheet;
  TScTabSheetWidget* SpeakingTimeTabSheet;
  TScTabSheetWidget* FeeTabSheet;
  TScDBGridWidget* DLOrgDBGrid;
  TScDBGridWidget* DLFuncDBGrid;
  TScDBGridWidget* DLRegionDBGrid;
  TScDBGridWidget* DLSpeakTimeDBGrid;
  TScDBGridWidget* DLFeeTypeDBGrid;
  TScDBGridWidget* DLFeeDBGrid;
  TScPanel* ScPanel3;
  TScLabelWidget* EditHintScLabel;
  ColorDialog* OurColorDialog;

 private:
  bool SelectedColumnIs(TScDBGridWidget* grid, const char* field) const;
  bool AskSaveChanges();

  PreDefListsHost& host_;
  // The two questions' texts, cut to the length the boxes take.
  QString saveChangesText_;
  QString eraseLineText_;
};

}  // namespace vandrel
