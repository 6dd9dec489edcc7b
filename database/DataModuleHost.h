#pragma once

// What the data modules need of the windows and the engine: DataModuleHost, ConferenceEngineLink.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>
#include <cstdint>
#include <string>

#include "engine/ConferenceStatus.h"
#include "engine/logging.h"

namespace vandrel {

// What the data modules need of the conference engine. The console hands
// the engine's own operations over at start-up; tests install a recorder.
class ConferenceEngineLink {
 public:
  virtual ~ConferenceEngineLink() = default;
  // Makes the engine re-read its SeatInformation view on its next pass.
  virtual void RequestSeatInformationRefresh() = 0;
  // Changes the running group-time counter (tenths of a second) of an
  // organisation by delta under the engine's speaking-channel lock, never
  // below 0; false when the engine counts no group time for it.
  virtual bool AdjustGroupTimeCounter(const QString& organisation, std::int64_t deltaTenths) = 0;
  // Starts counting a group time of minutes for an organisation.
  virtual void AddGroupTime(const QString& organisation, std::int32_t minutes) = 0;
};

// The seating editor's pending seat events, read and cleared after each
// Seating post.
struct PendingSeatEvents {
  bool pendingSeatChange = false;
  std::int32_t departingDelegateID = 0;  // 0: the leaving delegate was not marked present
  std::int32_t arrivingDelegateID = 0;
  bool arrivalCounts = false;
  bool pendingLogTransfer = false;
  std::int32_t logTransferFromID = 0;
  std::int32_t logTransferToID = 0;
};

// The pick lists and filter boxes that follow the predefined lists.
enum class PickListTarget {
  DelegateGridColumn,   // the delegate grid's column named by the field
  DelegateListFilter,   // the delegate list's filter box of the field
  SeatingEditorFilter,  // the seating editor's filter box of the field
};

// What the data modules read of the windows and tell them. The console
// implements it; the defaults are those of a program without windows (no
// conference running, no editor open, no filter chosen).
class DataModuleHost {
 public:
  virtual ~DataModuleHost() = default;

  // The conference state (1 while a conference runs) and vote mode (while
  // on, the run-time seat table must not be rebuilt under it): the engine's
  // one ConferenceStatus, under the thread rule written there. The console
  // hands both hosts the same object; the default is a meeting never started.
  virtual const ConferenceStatus& Status() const {
    static const ConferenceStatus neverStarted;
    return neverStarted;
  }
  // Today's local date and a time of day as the program writes it into the
  // delegate log; GetTimeText is the current local time in that form.
  virtual QDate CurrentDate() const { return QDate::currentDate(); }
  virtual QString TimeText(const QTime& time) const { return time.toString("HH:mm:ss"); }
  QString GetTimeText() const { return TimeText(QTime::currentTime()); }
  // Seats numbered at or above it do not vote; 0 is off.
  virtual std::int32_t SeatBeginningThisNumberDoesNotVote() const { return 0; }
  // The running conference's start: the date it was started and the time
  // of day its arrivals are logged at; none (invalid) before a start.
  virtual QDateTime ConferenceStart() const { return {}; }
  // The attendance terminal whose lines are departures.
  virtual QString DepartureTerminalName() const { return {}; }

  // The delegate list's filter: the selected texts of its three boxes and
  // whether only present delegates are shown.
  virtual QString DelegateFilterOrganisation() const { return {}; }
  virtual QString DelegateFilterFunction() const { return {}; }
  virtual QString DelegateFilterRegion() const { return {}; }
  virtual bool DelegateFilterPresentOnly() const { return false; }

  // The seating editor, when it exists.
  virtual bool SeatingEditorExists() const { return false; }
  virtual QString SeatingEditorFilterOrganisation() const { return {}; }
  virtual QString SeatingEditorFilterFunction() const { return {}; }
  virtual QString SeatingEditorFilterRegion() const { return {}; }
  virtual PendingSeatEvents* SeatingEditorPendingEvents() { return nullptr; }
  virtual void SeatingRowChanged() {}

  // The predefined-lists editor is open with its organisation grid on the
  // "GroupTime" column.
  virtual bool EditingGroupTime() const { return false; }
  // The telephone window's filter text; empty when the window is closed.
  virtual QString PhoneBookFilterText() const { return {}; }
  // The voting tab's list choice: 0 all voters, 1 faulty, 2 present.
  virtual int VotingControlFilterItem() const { return 0; }

  // A row went into the delegate log (an arrival or a departure).
  virtual void DelegateLogged() {}
  // The presence changes of one source that wait for the tables, as the
  // operator is told them (names, with the arrival or departure); empty:
  // none of that source waits any more. A vote does not end while one waits.
  enum class PresenceWaitSource { AttendanceLines, SeatRows };
  virtual void PresenceChangesWaiting(PresenceWaitSource /*source*/, const QString& /*names*/) {}
  // An entry of the event log (the program's event log by default).
  virtual void LogEvent(std::int32_t code, bool error, const std::string& text) {
    if (EventLogger) EventLogger->Log(code, error, text);
  }

  // Windows to bring up to date.
  virtual void UpdateDelegateListButtons() {}
  virtual void UpdateAgendaButtons() {}
  virtual void UpdateAudioControls() {}
  virtual void AudioPresetScrolled(const QString& /*presetName*/) {}
  virtual void PickListRefilled(PickListTarget /*target*/, const std::string& /*fieldName*/,
                                const QStringList& /*items*/) {}
};

}  // namespace vandrel
