#include "console/BatteryTab.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

#include "console/GridColumnWidths.h"
#include "console/MainFormClockwork.h"
#include "console/OperatorStep.h"
#include "console/SeatUnitReplacement.h"
#include "controls/ScButton.h"
#include "controls/ScDBGridWidget.h"
#include "controls/ScLabel.h"
#include "controls/ScNumericEdit.h"
#include "controls/ScPageControlWidget.h"
#include "database/DataModule1.h"
#include "database/DataModule3.h"
#include "engine/Regstri.h"
#include "engine/StringTable.h"
#include "engine/logging.h"
#include "platform/forms/FormKit.h"
#include "platform/forms/ImageList.h"
#include "platform/os/DialogService.h"
#include "platform/os/SettingsStore.h"
#include "platform/tables/RowGuards.h"
#include "platform/tables/ScopedEdit.h"
#include "platform/tables/TableEngine.h"

namespace vandrel {

namespace {

constexpr Color kBatteryCellColor = syscolor::Value(syscolor::kWindow);
constexpr Color kBatteryTextColor = syscolor::Value(syscolor::kWindowText);

// The grid's columns, by field, with the string of each title.
struct BatteryColumn {
  const char* field;
  int title;
  int width;
};
constexpr BatteryColumn kBatteryColumns[] = {
    {"SeatNumber", strBatterySeatTitle, 40},
    {"LastName", strBatteryLastNameTitle, 120},
    {"FirstName", strBatteryFirstNameTitle, 100},
    {"Organisation", strBatteryOrganisationTitle, 120},
    {"AccumulatedSpeakingTime", strBatterySpeakTimeTitle, 70},
    {"DelegateUnitID", strBatteryDelegateIDTitle, 70},
    {"DUBatteryLevel", strBatteryLevelTitle, 90},
    {"BatteryLevelUpdateTime", strBatteryTimeSinceTitle, 70},
};

// A small battery: its fill shows the level, in the level's colour.
QPixmap BatteryIcon(int fillEighths, QColor fill) {
  QPixmap picture(16, 16);
  picture.fill(Qt::white);
  QPainter painter(&picture);
  painter.setPen(Qt::black);
  painter.setBrush(Qt::white);
  painter.drawRect(1, 4, 12, 8);
  painter.fillRect(13, 6, 2, 4, Qt::black);
  painter.fillRect(2, 5, fillEighths * 11 / 8, 7, fill);
  return picture;
}

// The text of a cell, centred on one line, in the window colour.
void DrawBatteryCell(Canvas& canvas, const Rect& rect, const QString& text, Color color) {
  canvas.SetBrush(Brush{ColorToRGB(kBatteryCellColor)});
  canvas.FillRect(rect);
  Font font = canvas.GetFont();
  font.color = ColorToRGB(color);
  canvas.SetFont(font);
  canvas.SetBkMode(BkMode::Transparent);
  Rect box = rect;
  canvas.DrawText(text.toStdString(), box, drawtext::kCenter | drawtext::kVCenter | drawtext::kSingleLine);
}

}  // namespace

BatteryLevelReading BatteryTab::BatteryLevelToPercent(std::uint8_t level) {
  return vandrel::BatteryLevelToPercent(level);
}

BatteryTab::BatteryTab(QWidget* owner, TScTabSheetWidget* sheet, BatteryTabHost& host) : sheet_(sheet), host_(host) {
  CreateComponents(owner);
  SetTexts();
  // Off at creation: the tab shows its normal image.
  SetBatteryTabBlinking(false);
}

Table* BatteryTab::BatteryView() const {
  TDM3* dm3 = host_.DataModule3();
  return dm3 && dm3->SeatInfoForBatteryStatusTable.Active() ? &dm3->SeatInfoForBatteryStatusTable : nullptr;
}

BatteryTab::~BatteryTab() {
  sheet_->State().OnShow = nullptr;
  sheet_->State().OnHide = nullptr;
  BatteryStatusScDBGrid->State().OnDrawColumnCell = nullptr;
  BatteryStatusScDBGrid->OnCellClick = nullptr;
}

void BatteryTab::CreateComponents(QWidget* owner) {
  BatteryLevelImageList = new ImageList(owner, QStringLiteral("BatteryLevelImageList"), 16, 16);
  // Indexes 0 good, 2 medium, 4 low; the odd ones are the next in between.
  BatteryLevelImageList->Add(BatteryIcon(8, QColor(0, 128, 0)));
  BatteryLevelImageList->Add(BatteryIcon(6, QColor(0, 128, 0)));
  BatteryLevelImageList->Add(BatteryIcon(4, QColor(128, 128, 0)));
  BatteryLevelImageList->Add(BatteryIcon(2, QColor(128, 128, 0)));
  BatteryLevelImageList->Add(BatteryIcon(1, QColor(255, 0, 0)));

  BatteryStatusScDBGrid = new TScDBGridWidget(sheet_, QStringLiteral("BatteryStatusScDBGrid"));
  TScDBGrid& grid = BatteryStatusScDBGrid->State();
  grid.ReadOnly = true;
  grid.SetOptions(dgTitles | dgIndicator | dgColLines | dgRowLines | dgRowSelect | dgAlwaysShowSelection);
  grid.DefaultDrawing = false;
  grid.OnDrawColumnCell = [this](TScDBGrid&, Canvas& canvas, const Rect& rect, int dataCol, const TScGridColumn& column,
                                 int row, unsigned state) {
    BatteryStatusScDBGridDrawColumnCell(canvas, rect, dataCol, column, row, state);
  };
  BatteryStatusScDBGrid->OnCellClick = [this](QObject* sender, int column) {
    BatteryStatusScDBGridCellClick(sender, column);
  };
  std::vector<TScGridColumn> columns;
  for (const BatteryColumn& c : kBatteryColumns) {
    TScGridColumn column;
    column.fieldName = c.field;
    column.width = c.width;
    column.alignment = taCenter;
    columns.push_back(column);
  }
  LoadColumnWidths(BatteryStatusFieldWidthBaseValueName, columns);
  grid.SetColumns(std::move(columns));

  auto* replaceRow = new QWidget(sheet_);
  BatteryStatusReplaceUnitScLabel = new TScLabelWidget(replaceRow, QStringLiteral("BatteryStatusReplaceUnitScLabel"));
  BatteryStatusReplaceUnitScNumericEdit =
      new TScNumericEdit(replaceRow, QStringLiteral("BatteryStatusReplaceUnitScNumericEdit"));
  BatteryStatusReplaceUnitWithScLabel =
      new TScLabelWidget(replaceRow, QStringLiteral("BatteryStatusReplaceUnitWithScLabel"));
  BatteryStatusReplaceUnitWithScNumericEdit =
      new TScNumericEdit(replaceRow, QStringLiteral("BatteryStatusReplaceUnitWithScNumericEdit"));
  BatteryStatusReplaceUnitGoScButton =
      new TScButtonWidget(replaceRow, QStringLiteral("BatteryStatusReplaceUnitGoScButton"));
  for (TScNumericEdit* edit : {BatteryStatusReplaceUnitScNumericEdit, BatteryStatusReplaceUnitWithScNumericEdit}) {
    edit->State().SetDisplayFormat(QStringLiteral(",0;(,0)"));
    edit->State().SetIntegersOnly(true);
    edit->setFixedSize(90, 22);
  }
  BatteryStatusReplaceUnitScNumericEdit->State().SetReadOnly(true);
  BatteryStatusReplaceUnitWithScNumericEdit->State().OnKeyPress = [this](QObject* sender, char32_t& key) {
    BatteryStatusReplaceUnitWithScNumericEditKeyPress(sender, key);
  };
  BatteryStatusReplaceUnitGoScButton->setFixedSize(90, 26);
  // The replacement writes the seat's unit: not inside a step.
  BatteryStatusReplaceUnitGoScButton->State().OnClick =
      OperatorStep::Guard(*BatteryStatusReplaceUnitGoScButton,
                          [this](QObject* sender) { BatteryStatusReplaceUnitGoScButtonClick(sender); });
  auto* row = new QHBoxLayout(replaceRow);
  row->setContentsMargins(6, 4, 6, 4);
  row->addWidget(BatteryStatusReplaceUnitScLabel);
  row->addWidget(BatteryStatusReplaceUnitScNumericEdit);
  row->addSpacing(16);
  row->addWidget(BatteryStatusReplaceUnitWithScLabel);
  row->addWidget(BatteryStatusReplaceUnitWithScNumericEdit);
  row->addSpacing(16);
  row->addWidget(BatteryStatusReplaceUnitGoScButton);
  row->addStretch(1);

  auto* page = new QVBoxLayout(sheet_);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(2);
  page->addWidget(BatteryStatusScDBGrid, 1);
  page->addWidget(replaceRow);

  sheet_->State().OnShow = [this] { DelegateBatteryTabSheetShow(sheet_); };
  sheet_->State().OnHide = [this] { DelegateBatteryTabSheetHide(sheet_); };
  BatteryStatusScDBGridCellClick(nullptr, -1);
}

void BatteryTab::SetTexts() {
  std::vector<TScGridColumn> columns = BatteryStatusScDBGrid->State().Columns();
  for (TScGridColumn& column : columns) {
    int title = strNoStringDefinition;
    for (const BatteryColumn& c : kBatteryColumns)
      if (column.fieldName == c.field) title = c.title;
    column.title = LoadStr(title);
  }
  BatteryStatusScDBGrid->State().SetColumns(std::move(columns));
  BatteryStatusReplaceUnitScLabel->Label().SetCaption(LoadStr(strReplaceUnitCaption).toStdString());
  BatteryStatusReplaceUnitScLabel->setToolTip(LoadStr(strReplaceUnitHint));
  BatteryStatusReplaceUnitScNumericEdit->setToolTip(LoadStr(strReplaceUnitHint));
  BatteryStatusReplaceUnitWithScLabel->Label().SetCaption(LoadStr(strReplaceUnitWithCaption).toStdString());
  BatteryStatusReplaceUnitWithScLabel->setToolTip(LoadStr(strReplaceUnitWithHint));
  BatteryStatusReplaceUnitWithScNumericEdit->setToolTip(LoadStr(strReplaceUnitWithHint));
  BatteryStatusReplaceUnitGoScButton->State().SetCaption(LoadStr(strReplaceUnitButton).toStdString());
  // The row's layout gives each label the width of its text.
  for (TScLabelWidget* label : {BatteryStatusReplaceUnitScLabel, BatteryStatusReplaceUnitWithScLabel})
    label->setFixedSize(label->fontMetrics().horizontalAdvance(QString::fromStdString(label->Label().Caption())) + 8,
                        20);
}

// ---- The grid ----

void BatteryTab::BatteryStatusScDBGridDrawColumnCell(Canvas& canvas, const Rect& rect, int dataCol,
                                                     const TScGridColumn& column, int row, unsigned) {
  TScDBGrid& grid = BatteryStatusScDBGrid->State();
  Dataset* data = grid.ActiveDataSet();
  if (!data || data->IsEmpty()) {
    grid.DefaultDrawColumnCell(canvas, rect, dataCol, column, row);
    return;
  }
  const QVariant value = grid.FieldValueAt(row, column.fieldName);
  if (column.fieldName == "DUBatteryLevel") {
    const int level = value.toInt();
    // A report is told by its time: an empty battery reports level 0.
    if (!BatteryReported(grid.FieldValueAt(row, "BatteryLevelUpdateTime").toDouble())) {
      DrawBatteryCell(canvas, rect, NoBatteryReportText(), kBatteryTextColor);
      return;
    }
    const BatteryLevelReading reading =
        vandrel::BatteryLevelToPercent(static_cast<std::uint8_t>(std::clamp(level, 0, 255)));
    DrawBatteryCell(canvas, rect, BatteryLevelCellText(level, true), BatteryLevelColor(reading));
    const QPixmap icon = BatteryLevelImageList->Get(reading.Icon);
    if (!icon.isNull()) canvas.Draw(rect.left, rect.top, Bitmap(icon.toImage()));
  } else if (column.fieldName == "AccumulatedSpeakingTime") {
    DrawBatteryCell(canvas, rect, SpeakingTimeCellText(value.toInt()), kBatteryTextColor);
  } else if (column.fieldName == "BatteryLevelUpdateTime") {
    DrawBatteryCell(canvas, rect, BatteryReportAgeText(value.toDouble(), host_.ClockNow()), kBatteryTextColor);
  } else if (column.fieldName == "DelegateUnitID") {
    DrawBatteryCell(canvas, rect, QString::number(value.toLongLong()), kBatteryTextColor);
  } else {
    grid.DefaultDrawColumnCell(canvas, rect, dataCol, column, row);
  }
}

void BatteryTab::BatteryStatusScDBGridCellClick(QObject*, int column) {
  bool allowed = false;
  std::int32_t unit = 0;
  Table* view = BatteryView();
  if (column >= 0 && view && !view->IsEmpty() && view->RecNo() >= 0) {
    // During a vote only a present voter whose vote could not be read may
    // get another unit.
    const bool voting = host_.VoteUnderWay();
    allowed = !voting || (TDM3::IsPresentVoter(*view) && view->FieldByName("VoteResultReadError").toInt() == 1);
    unit = view->FieldByName("DelegateUnitID").toInt();
  }
  if (allowed) {
    BatteryStatusReplaceUnitWithScNumericEdit->setEnabled(true);
    BatteryStatusReplaceUnitGoScButton->setEnabled(true);
    BatteryStatusReplaceUnitScNumericEdit->SetIntegerValue(unit);
  } else {
    BatteryStatusReplaceUnitScNumericEdit->SetIntegerValue(0);
    BatteryStatusReplaceUnitWithScNumericEdit->SetIntegerValue(0);
    BatteryStatusReplaceUnitWithScNumericEdit->setEnabled(false);
    BatteryStatusReplaceUnitGoScButton->setEnabled(false);
  }
}

void BatteryTab::BatteryStatusReplaceUnitWithScNumericEditKeyPress(QObject*, char32_t& key) {
  if (key == U'-') key = 0;
}

void BatteryTab::BatteryStatusReplaceUnitGoScButtonClick(QObject*) {
  Table* view = BatteryView();
  TDM1* dm1 = host_.DataModule1();
  if (!view || !dm1 || !dm1->SeatingTable.Active() || view->RecNo() < 0) return;
  StoreBatteryLevels();  // the readings of the old unit go to its seat first
  const std::int64_t newUnit = BatteryStatusReplaceUnitWithScNumericEdit->IntegerValue();
  const std::int32_t oldUnit = static_cast<std::int32_t>(BatteryStatusReplaceUnitScNumericEdit->IntegerValue());
  const std::int32_t seat = view->FieldByName("SeatInfoID").toInt();
  Table& seating = dm1->SeatingTable;

  auto refused = [dm1](const UnitReplacementResult& result) {
    switch (result.Outcome) {
      case UnitReplacementOutcome::InvalidUnit:
        formkit::MessageBox(LoadStr(strInvalidUnitID), MSGBOX_ICON_STOP);
        return true;
      case UnitReplacementOutcome::UnitInUse:
        formkit::MessageBox(QString::asprintf(LoadStr(strUnitIdUsed).toUtf8().constData(), result.OtherSeat),
                            MSGBOX_ICON_STOP);
        return true;
      case UnitReplacementOutcome::SeatNotFound:
        formkit::MessageBox(LoadStr(strUnitIDNotFound), MSGBOX_ICON_STOP);
        return true;
      case UnitReplacementOutcome::NotStored:
        // The seat list's own check has shown its message already.
        if (result.Error != QString::fromStdString(dm1->SeatingErrorText))
          formkit::MessageBox(result.Error, MSGBOX_ICON_STOP);
        return true;
      default: return false;
    }
  };
  if (refused(CheckUnitReplacement(seating, seat, newUnit))) return;
  const QString question =
      QString::asprintf(LoadStr(strReplaceUnitQuestion).toUtf8().constData(), oldUnit, static_cast<int>(newUnit));
  if (Dialogs().ShowMessageBox(question, MSGBOX_ICON_QUESTION, MSGBOX_BUTTONS_OK_CANCEL, 1,
                               Dialogs().MessageBoxCaption()) != kModalOk) {
    BatteryStatusReplaceUnitWithScNumericEdit->SetIntegerValue(0);
    return;
  }
  if (refused(ReplaceSeatUnit(seating, seat, oldUnit, newUnit))) return;
  // The seat list's post has carried the unit into the seat's run-time row.
  if (view->GetState() == Table::State::Browse) view->Refresh();
  BatteryStatusScDBGridCellClick(nullptr, -1);
  BatteryStatusScDBGrid->update();
}

// ---- Reports and readings ----

void BatteryTab::ReportBatteryLevel(std::int32_t unit, std::int32_t level) {
  QueueBatteryLevel(unit, level);
  StoreBatteryLevels();
}

// A reading comes with every key press of a unit. Stored one by one, each
// meant a read of every seat and a write of the seat table on the window's
// thread, many a second while delegates ask for the floor; the log and the
// warning follow each reading at once, the readings of a second are stored
// together.
void BatteryTab::QueueBatteryLevel(std::int32_t unit, std::int32_t level) {
  Table* view = BatteryView();
  if (!view) return;
  const std::int32_t byte = std::clamp(level, 0, 255);
  PositionKeeper keep(*view);
  // The names are the view's; a seat it does not hold yet is looked for
  // again after reading the table.
  if (!view->Locate("DelegateUnitID", unit)) {
    if (view->GetState() == Table::State::Browse) view->Refresh();
    if (!view->Locate("DelegateUnitID", unit)) return;
  }
  const QString text =
      BatteryReportLogText(view->FieldByName("FirstName").toString(), view->FieldByName("LastName").toString(),
                           view->FieldByName("SeatNumber").toInt(), unit, byte);
  if (BatteryLevelLow(byte)) SetBatteryTabBlinking(true);
  if (EventLogger) EventLogger->Log(3, false, text.toStdString(), false);
  const QDateTime now = QDateTime::currentDateTime();
  host_.SetClockNow(now);
  queued_.push_back({unit, byte, DateTimeToDays(now)});
}

void BatteryTab::WriteBatteryLevels(Table& view, const std::vector<QueuedBatteryLevel>& readings) {
  PositionKeeper keep(view);
  // The engine writes the same file through a connection of its own.
  if (view.GetState() == Table::State::Browse) view.Refresh();
  TableTransaction transaction(view.Session(), view.FilePath());
  for (const QueuedBatteryLevel& reading : readings) {
    if (!view.Locate("DelegateUnitID", reading.unit)) continue;
    ScopedEdit edit(view);
    view.SetFieldValue("DUBatteryLevel", reading.level);
    view.SetFieldValue("BatteryLevelUpdateTime", reading.time);
    edit.Commit();
  }
  transaction.Commit();
}

void BatteryTab::StoreBatteryLevels() {
  if (queued_.empty()) return;
  const std::vector<QueuedBatteryLevel> readings = std::move(queued_);
  queued_.clear();
  Table* view = BatteryView();
  if (!view) return;
  try {
    WriteBatteryLevels(*view, readings);
  } catch (const DatabaseError& e) {
    // Rolled back: the view reads the rows as they are again. A refused
    // disk is the operator's to know; a table locked a moment is not.
    if (EventLogger) EventLogger->Log(3, true, std::string("Battery readings not stored: ") + e.what());
    if (host_.TableWriteFailed(e.what())) return;  // a refused file cannot be read again either
    view->Refresh();
  }
  BatteryStatusScDBGrid->update();
}

void BatteryTab::StoreBatteryLevelsOnTick() {
  if (queued_.empty()) return;
  Table* view = BatteryView();
  if (!view) return StoreBatteryLevels();
  // A write that waited for another user's lock as the operator's own do
  // would hold the window for it every second: refused by a lock, the
  // readings wait for the next second, the latest of each unit.
  switch (ReadOnTick(host_, view->FilePath(), [&] { WriteBatteryLevels(*view, queued_); })) {
    case TickRead::Done: queued_.clear(); break;
    case TickRead::Skipped: {
      std::vector<QueuedBatteryLevel> latest;
      for (auto it = queued_.rbegin(); it != queued_.rend(); ++it)
        if (std::none_of(latest.begin(), latest.end(), [&](const QueuedBatteryLevel& l) { return l.unit == it->unit; }))
          latest.insert(latest.begin(), *it);
      queued_ = std::move(latest);
      return;
    }
    case TickRead::Refused:
      // The disk's refusal, told: dropped as any failed store's readings.
      if (EventLogger) EventLogger->Log(3, true, "Battery readings not stored: " + view->FilePath().string());
      queued_.clear();
      return;
  }
  BatteryStatusScDBGrid->update();
}

void BatteryTab::ResetBatteryReadings() {
  Table* view = BatteryView();
  if (!view) return;
  StoreBatteryLevels();  // readings taken before the reset are cleared with the rest
  ControlsOff quiet(*view);
  try {
    // One write for every seat: all readings are cleared, or none.
    TableTransaction transaction(view->Session(), view->FilePath());
    for (view->First(); !view->Eof(); view->Next()) {
      if (view->FieldByName("DUBatteryLevel").toInt() == 0 &&
          view->FieldByName("BatteryLevelUpdateTime").toDouble() == 0.0)
        continue;
      ScopedEdit edit(*view);
      view->SetFieldValue("BatteryLevelUpdateTime", 0.0);
      view->SetFieldValue("DUBatteryLevel", 0);
      edit.Commit();
    }
    transaction.Commit();
  } catch (...) {
    // Rolled back: the view reads the rows as they are again.
    view->Refresh();
    throw;
  }
  view->First();
  BatteryStatusScDBGrid->update();
}

// ---- The blink and the ages ----

void BatteryTab::StepBatteryTabBlink() {
  clockwork::BatteryTabBlink blink{blinkTicks_, blinkStopping_, host_.TimerTicksPerSecond()};
  if (const int image = blink.Step(sheet_->State().ImageIndex()); image >= 0) sheet_->State().SetImageIndex(image);
}

void BatteryTab::ShowBatteryAges() {
  if (host_.TabShown()) BatteryStatusScDBGrid->update();
}

void BatteryTab::SetBatteryTabBlinking(bool on) {
  clockwork::BatteryTabBlink blink{blinkTicks_, blinkStopping_, host_.TimerTicksPerSecond()};
  blink.Set(on);
}

// ---- The tab ----

void BatteryTab::DelegateBatteryTabSheetShow(QObject*) {
  TDM3* dm3 = host_.DataModule3();
  if (dm3 && BatteryStatusScDBGrid->State().GetDataSource() != &dm3->SeatInfoForBatteryStatusDataSource)
    BatteryStatusScDBGrid->State().SetDataSource(&dm3->SeatInfoForBatteryStatusDataSource);
  BatteryStatusScDBGrid->update();
  SetBatteryTabBlinking(false);
  BatteryStatusScDBGridCellClick(nullptr, -1);
  BatteryStatusScDBGrid->setFocus();
}

void BatteryTab::DelegateBatteryTabSheetHide(QObject*) {
  try {
    StoreColumnWidths(BatteryStatusFieldWidthBaseValueName, BatteryStatusScDBGrid->State().Columns());
  } catch (const SettingsError& error) {
    formkit::MessageBox(QString::fromUtf8(error.what()), MSGBOX_ICON_STOP);
  }
}

}  // namespace vandrel
