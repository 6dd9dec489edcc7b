#pragma once

// BatteryTab: the main window's battery tab. It owns the grid of seats with
// each unit's battery level, the age of its last report and the seconds
// spoken, the row that gives a seat another unit, the tab's warning blink and
// the engine's battery reports (logged at once, stored once a second). The
// seats' rows are the run-time tables' battery view and the seat list of the
// open database, both reached through BatteryTabHost.

#include <QDateTime>

#include <cstdint>
#include <string>
#include <vector>

#include "console/BatteryStatus.h"
#include "console/TickReads.h"

class QObject;
class QWidget;

namespace vandrel {

class Canvas;
class ImageList;
class Table;
class TDM1;
class TDM3;
class TScButtonWidget;
class TScDBGridWidget;
class TScLabelWidget;
class TScNumericEdit;
class TScTabSheetWidget;
struct Rect;
struct TScGridColumn;

// What the battery tab reaches of the rest of the main window; the
// readings' writes tell through TickReadHost.
class BatteryTabHost : public TickReadHost {
 public:
  virtual ~BatteryTabHost() = default;
  // The open database's data module (a replaced unit goes into its seat
  // list) and the run-time tables' (the grid shows their battery view); null
  // without them.
  virtual TDM1* DataModule1() const = 0;
  virtual TDM3* DataModule3() const = 0;
  // Whether a vote is under way: then only a present voter whose vote could
  // not be read may get another unit.
  virtual bool VoteUnderWay() const = 0;
  // The window's clock the readings' ages are shown against; a reading
  // sets it to now.
  virtual QDateTime ClockNow() const = 0;
  virtual void SetClockNow(const QDateTime& now) = 0;
  // The window timer's ticks in a second (the blink's pace).
  virtual int TimerTicksPerSecond() const = 0;
  // Whether the battery tab is the page on show.
  virtual bool TabShown() const = 0;
};

class BatteryTab {
 public:
  // The components go on the sheet; owner holds the level pictures.
  BatteryTab(QWidget* owner, TScTabSheetWidget* sheet, BatteryTabHost& host);
  // Detaches the handlers that the components' own teardown could call.
  ~BatteryTab();
  BatteryTab(const BatteryTab&) = delete;
  BatteryTab& operator=(const BatteryTab&) = delete;

  TScDBGridWidget* BatteryStatusScDBGrid;
  TScLabelWidget* BatteryStatusReplaceUnitScLabel;
  TScNumericEdit* BatteryStatusReplaceUnitScNumericEdit;
  TScLabelWidget* BatteryStatusReplaceUnitWithScLabel;
  TScNumericEdit* BatteryStatusReplaceUnitWithScNumericEdit;
  TScButtonWidget* BatteryStatusReplaceUnitGoScButton;
  ImageList* BatteryLevelImageList;

  // The blink's ticks left in its current phase (-1: not blinking).
  int BatteryBlinkTicks() const { return blinkTicks_; }

  // A status byte as percentage, icon and warning.
  static BatteryLevelReading BatteryLevelToPercent(std::uint8_t level);
  // Clears every seat's battery reading (conference start and stop).
  void ResetBatteryReadings();
  // The engine's battery report of a unit: logged and stored in its seat's
  // SeatInformation row; a unit without a row is neither.
  void ReportBatteryLevel(std::int32_t unit, std::int32_t level);
  // The same report from the engine's notice: logged at once, stored with the
  // others of the second by StoreBatteryLevels.
  void QueueBatteryLevel(std::int32_t unit, std::int32_t level);
  // Stores the queued readings in one write (the second's tick, and before
  // the tab's own writes). A failed write is logged and its readings
  // dropped: the next ones come with the units' next key presses.
  void StoreBatteryLevels();
  // The second's tick: the same, waiting only briefly for another user's
  // lock; readings a lock refuses wait for the next second (TickReads), the
  // latest of each unit.
  void StoreBatteryLevelsOnTick();
  void SetBatteryTabBlinking(bool on);
  // The window timer's step of the blink (every tick).
  void StepBatteryTabBlink();
  // The window timer's clock step: the ages shown follow the window's clock.
  void ShowBatteryAges();
  // The grid takes the battery view of the run-time tables (when it has not
  // yet), the blink ends, the replace row is reset.
  void DelegateBatteryTabSheetShow(QObject* sender);
  // Saves the column widths; also called when the window closes.
  void DelegateBatteryTabSheetHide(QObject* sender);
  void BatteryStatusScDBGridDrawColumnCell(Canvas& canvas, const Rect& rect, int dataCol, const TScGridColumn& column,
                                           int row, unsigned state);
  // A click on a row (column -1: no column, the fields are reset).
  void BatteryStatusScDBGridCellClick(QObject* sender, int column);
  void BatteryStatusReplaceUnitWithScNumericEditKeyPress(QObject* sender, char32_t& key);
  void BatteryStatusReplaceUnitGoScButtonClick(QObject* sender);

 private:
  void CreateComponents(QWidget* owner);
  void SetTexts();
  // The battery view while the run-time tables are open, else null.
  Table* BatteryView() const;

  TScTabSheetWidget* sheet_;
  BatteryTabHost& host_;
  // The blink's state (ticks left, stopping after the current phase).
  int blinkTicks_ = -1;
  bool blinkStopping_ = false;
  // Battery readings logged and not yet stored: unit, level byte, time (days).
  struct QueuedBatteryLevel {
    std::int32_t unit;
    std::int32_t level;
    double time;
  };
  std::vector<QueuedBatteryLevel> queued_;
  // Writes readings into view's rows in one commit; throws what the table threw.
  static void WriteBatteryLevels(Table& view, const std::vector<QueuedBatteryLevel>& readings);
};

}  // namespace vandrel
