/*
 * Edits the predefined lists in a tabbed window whose grids work directly on the data module's
 * tables, reached through the host. The constructor builds the controls, sizes them and binds each
 * grid's keys to its own table. A changed row stays in the table's Edit or Insert state until
 * Enter, a change of grid on the fee page, or a confirmed page change or close posts it. A refused
 * post arrives as an exception, which the page-change and close handlers show while keeping the
 * page or window where it is. Closing stores the window size and has the host rebuild its fee
 * cache. The host is held by reference and must outlive the window.
 */
#include "console/DelegateListPreDefForm.h"

#include <QEvent>
#include <QListWidget>

#include "console/PreDefListsHost.h"
#include "controls/ScControlWidget.h"
#include "controls/ScDBGridWidget.h"
#include "controls/ScEditWidget.h"
#include "controls/ScLabel.h"
#include "controls/ScPageControlWidget.h"
#include "controls/ScPanelWidget.h"
#include "controls/ScTextEffects.h"
#include "database/DataModule1.h"
#include "engine/Regstri.h"
#include "engine/StringTable.h"
#include "engine/TimeTexts.h"
#include "platform/canvas/QtColor.h"
#include "platform/canvas/SystemColors.h"
#include "platform/forms/FormKit.h"
#include "platform/forms/ResizeWatcher.h"
#include "platform/forms/StdDialogs.h"
#include "platform/os/DialogService.h"
#include "platform/os/SettingsBatch.h"
#include "platform/os/SettingsStore.h"

namespace vandrel {

// A negative tenthsLeft stands for no time, and the stored seconds are ignored while a conference
// runs. Otherwise 125 stored seconds give "02:05", a negative value gives "00:00", and 6000 gives
// "100:00" because two digits are a minimum width and not a limit.
QString GroupTimeCellText(bool conferenceRunning, std::int32_t storedSeconds, std::int32_t tenthsLeft) {
  // The division drops the started second: 759 tenths are shown as 75 seconds, and 9 tenths as 0.
  if (conferenceRunning) return tenthsLeft < 0 ? QStringLiteral("- - -") : timetexts::FormatDuration(tenthsLeft / 10);
  const std::int32_t seconds = std::max(0, storedSeconds);
  return QStringLiteral("%1:%2").arg(seconds / 60, 2, 10, QLatin1Char('0')).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// Each side is held separately, so a stored 500 by 150 becomes 450 by 200.
QSize PreDefFormSize(int width, int height) {
  return {std::clamp(width, TDelegateListPreDefForm::kMinWidth, TDelegateListPreDefForm::kMaxWidth),
          std::clamp(height, TDelegateListPreDefForm::kMinHeight, TDelegateListPreDefForm::kMaxHeight)};
}

namespace {

// Edit and Insert are the two states that hold an unposted row. A closed table counts as not
// editing.
bool Editing(const Table& table) {
  return table.GetState() == Table::State::Edit || table.GetState() == Table::State::Insert;
}

// Does nothing for a table without a pending row, so callers can run it over several tables. An
// error from Post goes on to the caller.
void PostIfEditing(Table& table) {
  if (Editing(table)) table.Post();
}

// A table field and the string table id of its column caption.
struct ColumnTitle {
  const char* field;
  int title;
};

// Gives all the columns the same width. A caller that wants another width or a pick list changes
// the returned vector before handing it to the grid.
std::vector<TScGridColumn> ColumnsOf(std::initializer_list<ColumnTitle> titles, int width) {
  std::vector<TScGridColumn> columns;
  for (const ColumnTitle& t : titles) columns.push_back({t.field, LoadStr(t.title), width, taLeftJustify, clNone, {}});
  return columns;
}

}  // namespace

TDelegateListPreDefForm::TDelegateListPreDefForm(QWidget* owner, PreDefListsHost& host)
    : Form(owner, QStringLiteral("DelegateListPreDefForm")), host_(host) {
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  SetPosition(Position::OwnerFormCenter);
  setMinimumSize(kMinWidth, kMinHeight);
  setMaximumSize(kMaxWidth, kMaxHeight);
  TDM1& dm1 = host_.DataModule();
  saveChangesText_ = LoadStr(strSaveChanges).left(127);
  eraseLineText_ = LoadStr(strEraseLine).left(127);

  ScFormLoading loading(*this);
  PreDefTableScPageControl = new TScPageControlWidget(this, QStringLiteral("PreDefTableScPageControl"));
  auto sheet = [this](const char* name, int caption) {
    auto* s = new TScTabSheetWidget(this, QString::fromLatin1(name));
    s->State().SetCaption(LoadStr(caption).toStdString());
    s->SetPageControl(PreDefTableScPageControl);
    return s;
  };
  // The sheets are made in the order of the page numbers PostActivePage uses: 0 for organisations
  // up to 4 for fees. Moving one here means moving its table there.
  OrganisationTabSheet = sheet("OrganisationTabSheet", strOrganisationTab);
  FunctionTabSheet = sheet("FunctionTabSheet", strFunctionTab);
  RegionTabSheet = sheet("RegionTabSheet", strRegionTab);
  SpeakingTimeTabSheet = sheet("SpeakingTimeTabSheet", strSpeakTimeTab);
  FeeTabSheet = sheet("FeeTabSheet", strFeeTab);
  auto grid = [](TScTabSheetWidget* parent, const char* name, DataSource& source) {
    auto* g = new TScDBGridWidget(parent, QString::fromLatin1(name));
    g->State().SetDataSource(&source);
    return g;
  };
  DLOrgDBGrid = grid(OrganisationTabSheet, "DLOrgDBGrid", dm1.OrganisationDS);
  DLFuncDBGrid = grid(FunctionTabSheet, "DLFuncDBGrid", dm1.FunctionDS);
  DLRegionDBGrid = grid(RegionTabSheet, "DLRegionDBGrid", dm1.RegionDS);
  DLSpeakTimeDBGrid = grid(SpeakingTimeTabSheet, "DLSpeakTimeDBGrid", dm1.SpeakingTimeDS);
  DLFeeTypeDBGrid = grid(FeeTabSheet, "DLFeeTypeDBGrid", dm1.FeeTypeDS);
  DLFeeDBGrid = grid(FeeTabSheet, "DLFeeDBGrid", dm1.FeeDS);
  ScPanel3 = new TScPanel(this, QStringLiteral("ScPanel3"));
  EditHintScLabel = new TScLabelWidget(ScPanel3, QStringLiteral("EditHintScLabel"));
  OurColorDialog = new ColorDialog(this, QStringLiteral("OurColorDialog"));
  loading.Finish();
  PreDefTableScPageControl->State().SetActivePageIndex(0);

  SetCaption(LoadStr(strPreDefinedDataTypes));
  EditHintScLabel->Label().SetCaption(LoadStr(strPreDefEditHint).toStdString());
  // Column titles by field name.
  DLFuncDBGrid->State().SetColumns(ColumnsOf({{"FunctionName", strFunctionColumn}}, 200));
  DLRegionDBGrid->State().SetColumns(ColumnsOf({{"RegionName", strRegionColumn}}, 200));
  DLSpeakTimeDBGrid->State().SetColumns(ColumnsOf({{"SpeakingTimeData", strSpeakTimeColumn}}, 120));
  DLFeeDBGrid->State().SetColumns(ColumnsOf({{"FeeAmount", strFeeColumn}, {"FeeTime", strTimeColumn}}, 120));
  std::vector<TScGridColumn> feeTypes = ColumnsOf({{"FeeName", strFeeTypeColumn}, {"FeeMethod", strMethodColumn}}, 120);
  // Index 1 is FeeMethod, the second title in the list above. Its pick list offers the data
  // module's own two words.
  feeTypes[1].pickList = {dm1.FeeMethodHourText, dm1.FeeMethodPeriodText};
  DLFeeTypeDBGrid->State().SetColumns(feeTypes);

  // Size within the limits, from the settings.
  QSize size(kMinWidth, kMinHeight);
  if (SettingsRegistry)
    size = PreDefFormSize(ReadRegistryInteger("EditListFormWidth", kMinWidth),
                          ReadRegistryInteger("EditListFormHeight", kMinHeight));
  SetClientSize(size.width(), size.height());
  // Keeps a strip of 24 pixels at the bottom for the hint and gives the rest to the pages. The two
  // fee grids are left out because they share one sheet and FeeTabSheetResize divides it.
  auto layout = [this] {
    ScPanel3->setGeometry(0, height() - 24, width(), 24);
    EditHintScLabel->setGeometry(6, 4, width() - 12, 16);
    PreDefTableScPageControl->setGeometry(0, 0, width(), height() - 24);
    for (TScDBGridWidget* g : {DLOrgDBGrid, DLFuncDBGrid, DLRegionDBGrid, DLSpeakTimeDBGrid})
      g->setGeometry(0, 0, g->parentWidget()->width(), g->parentWidget()->height());
    std::vector<TScGridColumn> org = ColumnsOf({{"OrganisationName", strOrganisationColumn},
                                                {"GroupTime", strGroupTimeColumn},
                                                {"GroupColor", strGroupColorColumn}},
                                               70);
    // The name column takes 35 percent of the grid and the other two keep 70 pixels: a client
    // width of 400 gives 140. The width is read after the grid got its new geometry above, which
    // is why the columns are set again at each layout.
    org[0].width = static_cast<int>(DLOrgDBGrid->State().ClientWidth() * 0.35);
    DLOrgDBGrid->State().SetColumns(org);
  };
  OnResize = [layout](QObject*) { layout(); };
  // The grids are sized from their sheets, so a change of the sheet's own size has to run the
  // layout too, not just a change of the window's.
  new ResizeWatcher(OrganisationTabSheet, layout);
  new ResizeWatcher(FeeTabSheet, [this] { FeeTabSheetResize(FeeTabSheet); });
  layout();

  // The organisation grid draws its group time and colour itself.
  DLOrgDBGrid->State().DefaultDrawing = false;
  DLOrgDBGrid->State().OnDrawColumnCell = [this](TScDBGrid& g, Canvas& canvas, const Rect& rect, int dataCol,
                                                 const TScGridColumn& column, int row, unsigned state) {
    const bool selected = (state & gdSelected) != 0;
    canvas.SetBrush(Brush{ColorToRGB(selected ? clHighlight : clWindow), BrushStyle::Solid});
    Font font = canvas.GetFont();
    font.color = ColorToRGB(selected ? syscolor::Value(syscolor::kHighlightText) : clWindowText);
    canvas.SetFont(font);
    if (column.fieldName == "GroupTime") {
      canvas.FillRect(rect);
      const QVariant stored = g.FieldValueAt(row, "GroupTime");
      const QString name = g.FieldValueAt(row, "OrganisationName").toString();
      const bool running = host_.ConferenceRunning();
      // The host is asked for the time left only while a conference runs. The -1 passed otherwise
      // is not read.
      const QString text = GroupTimeCellText(running, stored.toInt(), running ? host_.GroupTimeLeft(name) : -1);
      Rect r = rect;
      canvas.DrawText(text.toStdString(), r, drawtext::kCenter | drawtext::kVCenter | drawtext::kSingleLine);
    } else if (column.fieldName == "GroupColor") {
      // Only the low 24 bits are kept as the colour to paint.
      const Color colour = static_cast<Color>(g.FieldValueAt(row, "GroupColor").toLongLong()) & 0xFFFFFF;
      canvas.SetBrush(Brush{colour, BrushStyle::Solid});
      if (selected) {
        // A selected colour cell keeps its own colour and gets a thick frame in the inverted one:
        // 0x0000FF is framed in 0xFFFF00. Filling it with the highlight colour would hide the
        // value.
        canvas.SetPen(Pen{colour ^ 0xFFFFFF, 3, PenStyle::Solid});
        canvas.Rectangle(rect);
      } else {
        canvas.FillRect(rect);
      }
    } else {
      g.DefaultDrawColumnCell(canvas, rect, dataCol, column, row);
    }
  };

  const std::pair<TScDBGridWidget*, Table*> grids[] = {
      {DLOrgDBGrid, &dm1.OrganisationTable}, {DLFuncDBGrid, &dm1.FunctionTable},
      {DLRegionDBGrid, &dm1.RegionTable},    {DLSpeakTimeDBGrid, &dm1.SpeakingTimeTable},
      {DLFeeTypeDBGrid, &dm1.FeeTypeTable},  {DLFeeDBGrid, &dm1.FeeTable}};
  for (const auto& [g, table] : grids) {
    // The pointers are copied into the handler because the loop's names and the array are gone
    // when a key is pressed.
    g->OnKeyDown = [this, g = g, table = table](QObject*, int& key, Qt::KeyboardModifiers shift) {
      GridKeyDown(g, *table, key, shift);
    };
    // The lists' New is the grid's own Insert (and Down past the last row).
    g->State().OnCanAddRow = [table = table] { return table->Active(); };
  }
  DLOrgDBGrid->OnKeyPress = [this](QObject* s, char32_t& key) { DLOrgDBGridKeyPress(s, key); };
  DLOrgDBGrid->OnDblClick = [this](QObject* s) { DLOrgDBGridDblClick(s); };
  DLFeeDBGrid->OnEnter = [this](QObject* s) { DLFeeDBGridEnter(s); };
  DLFeeTypeDBGrid->OnEnter = [this](QObject* s) { DLFeeTypeDBGridEnter(s); };
  PreDefTableScPageControl->State().OnChanging = [this](int index, bool& allow) {
    PreDefTableScPageControlChanging(index, allow);
  };
  OnCloseQuery = [this](QObject* s, bool& canClose) { FormCloseQuery(s, canClose); };
  OnClose = [this](QObject* s, CloseAction& action) { FormClose(s, action); };
}

TDelegateListPreDefForm::~TDelegateListPreDefForm() = default;

// Looks at all six tables, not just those of the page shown. Closed tables pass.
bool TDelegateListPreDefForm::AllTablesBrowsing() const {
  TDM1& dm1 = host_.DataModule();
  for (const Table* t : {&dm1.OrganisationTable, &dm1.FunctionTable, &dm1.RegionTable, &dm1.SpeakingTimeTable,
                         &dm1.FeeTable, &dm1.FeeTypeTable})
    if (Editing(*t)) return false;
  return true;
}

// Posts what the shown page edits. The fee page has two tables, so it is handled apart, and its
// null entry only fills the place of page 4. With no active page nothing is posted.
void TDelegateListPreDefForm::PostActivePage() {
  TDM1& dm1 = host_.DataModule();
  const int page = PreDefTableScPageControl->State().ActivePageIndex();
  Table* const byPage[] = {&dm1.OrganisationTable, &dm1.FunctionTable, &dm1.RegionTable, &dm1.SpeakingTimeTable,
                           nullptr};
  if (page >= 0 && page < 4) {
    PostIfEditing(*byPage[page]);
  } else if (page == 4) {
    PostIfEditing(dm1.FeeTypeTable);
    PostIfEditing(dm1.FeeTable);
  }
}

// Stops at the first table that refuses its row. Those before it stay posted and are passed over
// when the user tries again, as they are no longer editing.
void TDelegateListPreDefForm::PostAllTables() {
  TDM1& dm1 = host_.DataModule();
  for (Table* t : {&dm1.OrganisationTable, &dm1.FunctionTable, &dm1.RegionTable, &dm1.SpeakingTimeTable,
                   &dm1.FeeTypeTable, &dm1.FeeTable})
    PostIfEditing(*t);
}

// Only OK counts as consent. Cancel discards nothing: the callers leave the row in edit and stay
// where they are.
bool TDelegateListPreDefForm::AskSaveChanges() {
  return formkit::MessageBox(saveChangesText_, MSGBOX_ICON_WARNING, MSGBOX_BUTTONS_OK_CANCEL, 1) == kModalOk;
}

void TDelegateListPreDefForm::FormCloseQuery(QObject*, bool& canClose) {
  if (AllTablesBrowsing()) return;
  // Set before the question, so that Cancel and a refused post both leave the window open. Only a
  // complete run of PostAllTables allows the close.
  canClose = false;
  if (!AskSaveChanges()) return;
  try {
    PostAllTables();
    canClose = true;
  } catch (const std::exception& e) {
    // The table refused the row: it stays in edit and the window open.
    formkit::MessageBox(QString::fromUtf8(e.what()), MSGBOX_ICON_STOP);
  }
}

// Any table with a pending row holds the change back, but only the tables of the active page are
// posted. That relies on the handler running while the page being left is still the active one.
void TDelegateListPreDefForm::PreDefTableScPageControlChanging(int, bool& allowChange) {
  if (AllTablesBrowsing()) return;
  allowChange = false;
  if (!AskSaveChanges()) return;
  try {
    PostActivePage();
    allowChange = true;
  } catch (const std::exception& e) {
    formkit::MessageBox(QString::fromUtf8(e.what()), MSGBOX_ICON_STOP);
  }
}

// Stores width() and height(), which leave out the window frame, to match the SetClientSize call
// that reads them back. The limits are applied on reading.
void TDelegateListPreDefForm::FormClose(QObject*, CloseAction&) {
  if (SettingsRegistry) {
    SettingsStore& store = OpenedSettingsRegistry();
    SettingsBatch batch(store);
    store.WriteInteger("EditListFormWidth", width());
    store.WriteInteger("EditListFormHeight", height());
    batch.Commit();
  }
  // Done with or without a settings store, since the fees may have been edited in this window.
  host_.BuildFeeCache();
}

// The selected index is checked against the current columns first, so a grid without a selection
// or without columns gives false.
bool TDelegateListPreDefForm::SelectedColumnIs(TScDBGridWidget* grid, const char* field) const {
  const std::vector<TScGridColumn> columns = grid->State().Columns();
  const int index = grid->State().SelectedIndex();
  return index >= 0 && index < static_cast<int>(columns.size()) &&
         columns[static_cast<size_t>(index)].fieldName == field;
}

void TDelegateListPreDefForm::GridKeyDown(TScDBGridWidget* grid, Table& table, int& key, Qt::KeyboardModifiers shift) {
  if ((key == Qt::Key_Return || key == Qt::Key_Enter) && Editing(table)) {
    table.Post();  // the key goes on to the grid
  } else if (key == Qt::Key_Delete && (shift & Qt::ControlModifier)) {
    // The key is taken before the checks, so Ctrl+Delete does not reach the grid when the table is
    // empty or the answer is No either.
    key = 0;
    if (!table.Active() || table.IsEmpty()) return;
    if (formkit::MessageBox(eraseLineText_, MSGBOX_ICON_QUESTION, MSGBOX_BUTTONS_YES_NO, 1) == kModalYes)
      table.Delete();
    return;
  }
  // On the colour column the remaining keys are dropped, also the Enter that just posted a row, so
  // that the grid does not act on the raw number in the field.
  if (grid == DLOrgDBGrid && SelectedColumnIs(grid, "GroupColor")) key = 0;
}

// Typing a character on the colour column opens the colour dialog instead. On the group time
// column a minus sign is dropped outside a conference, where GroupTimeCellText would show a
// negative time as "00:00".
void TDelegateListPreDefForm::DLOrgDBGridKeyPress(QObject* sender, char32_t& key) {
  if (SelectedColumnIs(DLOrgDBGrid, "GroupColor")) {
    key = 0;
    DLOrgDBGridDblClick(sender);
  } else if (SelectedColumnIs(DLOrgDBGrid, "GroupTime") && key == U'-' && !host_.ConferenceRunning()) {
    key = 0;
  }
}

// Also called from the key press handler. The row enters edit only after the dialog was accepted,
// so a cancelled dialog leaves the table untouched, and the new colour is posted at once.
void TDelegateListPreDefForm::DLOrgDBGridDblClick(QObject*) {
  if (!SelectedColumnIs(DLOrgDBGrid, "GroupColor")) return;
  Table& t = host_.DataModule().OrganisationTable;
  if (!t.Active() || t.IsEmpty()) return;
  const Color colour = static_cast<Color>(t.FieldByName("GroupColor").toLongLong());
  OurColorDialog->SetColor(ToQColor(colour));
  if (!OurColorDialog->Execute()) return;
  t.Edit();
  t.SetFieldValue("GroupColor", static_cast<qint64>(FromQColor(OurColorDialog->Color())));
  t.Post();
}

// Both fee grids share one page, so moving between them raises no page change. Entering one posts
// the other's pending row, which stores a fee type before its fees are typed.
void TDelegateListPreDefForm::DLFeeDBGridEnter(QObject*) { PostIfEditing(host_.DataModule().FeeTypeTable); }

void TDelegateListPreDefForm::DLFeeTypeDBGridEnter(QObject*) { PostIfEditing(host_.DataModule().FeeTable); }

void TDelegateListPreDefForm::FeeTabSheetResize(QObject*) {
  // The lower grid takes the odd pixel: a height of 201 is divided into 100 and 101.
  const int half = FeeTabSheet->height() / 2;
  DLFeeTypeDBGrid->setGeometry(0, 0, FeeTabSheet->width(), half);
  DLFeeDBGrid->setGeometry(0, half, FeeTabSheet->width(), FeeTabSheet->height() - half);
}

}  // namespace vandrel
