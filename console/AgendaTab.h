#pragma once

// AgendaTab: the main window's agenda tab. It owns the agenda grid, the
// commands that add, erase, print and export matters, and the current
// matter (its ID, its text as shown and its yes and no words) that the
// voting tab, the vote reports and the audience display read. The rules
// below the window are in AgendaMatters.h; the rest of the window is reached
// through AgendaTabHost.

#include <QtCore/qnamespace.h>
#include <QString>

#include <cstdint>

#include "console/AgendaMatters.h"

class QAction;
class QMenu;
class QObject;
class QWidget;

namespace vandrel {

class AudienceDisplay;
class ConferenceStatus;
class TDM1;
class Table;
class TScDBGridWidget;
class TScEdit;
class TScLabelWidget;
class TScTabSheetWidget;
class TScToolButtonWidget;
class TScToolbarButtonWidget;
class TScToolbarWidget;
struct MainFormSettings;

// What the agenda tab reaches of the rest of the main window.
class AgendaTabHost {
 public:
  virtual ~AgendaTabHost() = default;
  // The window's settings (the matter's numbering) and status (the
  // conference state).
  virtual const MainFormSettings& Settings() const = 0;
  virtual ConferenceStatus& Status() = 0;
  virtual int PrinterCount() const = 0;
  // The open database (null without one): the agenda table and its source.
  virtual TDM1* DataModule1() const = 0;
  // The status bar's matter panel.
  virtual void ShowMatterStatus(const QString& text) = 0;
  // The audience display (null: none is made).
  virtual AudienceDisplay* Display() const = 0;
};

class AgendaTab {
 public:
  // The components go on the sheet; owner holds the popup menu and the
  // reports' dialogs.
  AgendaTab(QWidget* owner, TScTabSheetWidget* sheet, AgendaTabHost& host);
  ~AgendaTab();
  AgendaTab(const AgendaTab&) = delete;
  AgendaTab& operator=(const AgendaTab&) = delete;

  TScToolbarWidget* AgendaTabScToolbar;
  TScToolbarButtonWidget *PrintAgendaScToolbarButton, *ExportAgendaScToolbarButton, *AddAgendaLineScToolbarButton,
      *RemoveAgendaLineScToolbarButton, *MakeAgendaLineCurrentMatterScToolbarButton;
  TScToolButtonWidget* NextAgendaMatterScToolButton;
  TScLabelWidget* AgendaTabCurrentMatterLabel;
  TScEdit* AgendaTabCurrentMatterScEdit;
  TScDBGridWidget* AgendaDBGrid;
  QMenu* AgendaPopupMenu;
  QAction* NewMatterPopupMenu;
  QAction* EraseMatterPopupMenu;

  // The current matter: its MatterID (0: none), its text as shown ("3.
  // Budget" with numbering) and its yes and no words, which the voting tab
  // and the reports read.
  AgendaMatter CurrentMatter() const { return current_; }
  // The matter becomes the current one, shown in the tab, on the audience
  // display and in the status bar.
  void TakeMatter(const AgendaMatter& matter);

  // The tab's captions (the window's texts).
  void SetTexts();
  // The agenda's current row becomes the current matter; while the
  // conference stops (state 3) the current matter is cleared instead. The
  // conference start calls it on the agenda's first row, the stop with the
  // state at 3.
  void MakeCurrentMatter();
  // The conference start's step: the agenda's first matter becomes current
  // (none when the agenda is empty).
  void MakeFirstMatterCurrent();
  // The tab's commands follow the table (also after every post, delete and
  // cancel of the agenda).
  void UpdateAgendaButtons();
  // Column widths by field name from the settings (after the database
  // management window too).
  void LoadAgendaColumnWidths();
  void AgendaTabSheetShow(QObject* sender);
  // Saves the column widths; also called when the window closes.
  void AgendaTabSheetHide(QObject* sender);
  // Writes the cell being typed into its row and posts the matter being
  // edited or added; false (told once) when the table refuses it, the row
  // kept as it is.
  bool StoreRowBeingTyped();
  // The same at a silent close: a row still refused is dropped, the event
  // log naming it (the close's boxes go unseen).
  void StoreOrDropRowBeingTyped();
  void MakeAgendaLineCurrentMatterScToolbarButtonClick(QObject* sender);
  void NextAgendaMatterScToolButtonClick(QObject* sender);
  void AddAgendaLineScToolbarButtonClick(QObject* sender);
  void RemoveAgendaLineScToolbarButtonClick(QObject* sender);
  void PrintAgendaScToolbarButtonClick(QObject* sender);
  void ExportAgendaScToolbarButtonClick(QObject* sender);
  void AgendaDBGridKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift);
  void AgendaDBGridColEnter(QObject* sender);

 private:
  void CreateComponents();
  // The current matter in the tab, on the audience display and in the
  // status bar.
  void ShowCurrentMatter(bool withWords);
  // The agenda table while its database is open, else null; the number of
  // matters (a table that cannot be counted, held by another program, counts
  // as empty, so its commands stay off).
  Table* OpenAgenda() const;
  int AgendaMatterCount() const;
  void RunAgendaReport(bool exportCommand);

  QWidget* owner_;
  TScTabSheetWidget* sheet_;
  AgendaTabHost& host_;
  AgendaMatter current_;
};

}  // namespace vandrel
