#pragma once

// The row guards FlagRestorer, PositionKeeper, FilterLifter, ControlsOff: scopes that put things back.

#include "platform/tables/Table.h"

namespace vandrel {

// Sets a flag for a scope and restores its former value afterwards.
class FlagRestorer {
 public:
  FlagRestorer(bool& flag, bool value) : flag_(flag), saved_(flag) { flag_ = value; }
  ~FlagRestorer() { flag_ = saved_; }
  FlagRestorer(const FlagRestorer&) = delete;
  FlagRestorer& operator=(const FlagRestorer&) = delete;

 private:
  bool& flag_;
  bool saved_;
};

// Keeps a table's position and its views quiet for a scope: afterwards an
// edit left pending is cancelled, the table is back on its row (when that
// row still exists) and its controls are enabled again.
class PositionKeeper {
 public:
  explicit PositionKeeper(Table& table);
  ~PositionKeeper();
  PositionKeeper(const PositionKeeper&) = delete;
  PositionKeeper& operator=(const PositionKeeper&) = delete;

 private:
  Table& table_;
  Bookmark bookmark_ = kNoBookmark;
};

// Lifts a table's record filter for a scope and sets it again afterwards.
class FilterLifter {
 public:
  explicit FilterLifter(Table& table);
  ~FilterLifter();
  FilterLifter(const FilterLifter&) = delete;
  FilterLifter& operator=(const FilterLifter&) = delete;

 private:
  Table& table_;
  bool was_;
};

// Keeps a dataset's views from following it for a scope; when the scope ends
// they catch up once.
class ControlsOff {
 public:
  explicit ControlsOff(Dataset& dataset) : dataset_(dataset) { dataset_.DisableControls(); }
  ~ControlsOff() { dataset_.EnableControls(); }
  ControlsOff(const ControlsOff&) = delete;
  ControlsOff& operator=(const ControlsOff&) = delete;

 private:
  Dataset& dataset_;
};

}  // namespace vandrel
