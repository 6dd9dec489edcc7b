#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/os/CriticalSection.h"

namespace vandrel {

class Table;
class TableSession;

// The engine's own cursors on the three run-time tables (speaker list, reply
// list, seat information), each in a session of its own, with the locks the
// main window shares for the two lists and the flags that make the engine
// re-read a table the main window has changed. The cursors are the engine
// thread's; the flags and locks are set and taken from either thread.
class WorkTables {
 public:
  // Opens the three tables in dataRoot (their private folders emptied
  // first); a failure is logged and leaves them closed. Null locks give the
  // tables locks of their own.
  WorkTables(const std::filesystem::path& dataRoot, CriticalSection* speakerListLock, CriticalSection* replyListLock,
             std::function<void(const std::string&)> log);
  ~WorkTables();

  bool Open() const { return open_; }
  // Why they are closed: the table's file and the reason; empty when open.
  const std::string& OpenError() const { return openError_; }
  Table& Speakers() { return *speakerTable_; }
  Table& Replies() { return *replyTable_; }
  Table& Seats() { return *seatTable_; }
  TableSession& SeatSession() { return *seatSession_; }
  CriticalSection& SpeakerListLock() { return speakerListLock_; }
  CriticalSection& ReplyListLock() { return replyListLock_; }

  // Empties a list under its lock (engine thread).
  void ClearSpeakerList();
  void ClearReplyList();

  // Set by the main thread when it has changed a table; taken by the engine.
  std::atomic<bool> speakerReread{true}, replyReread{true}, seatReread{true};

  // Engine thread: reads the seat table again when the main thread has
  // changed it, keeping the cursor's row where it can; true when it did.
  // A read that another program's lock refuses throws as the read does and
  // keeps the change asked for, so the next try reads it: a delegate's
  // leaving is not forgotten with one refused read.
  bool ReadSeatChanges();

 private:
  void Close();

  std::function<void(const std::string&)> log_;
  std::unique_ptr<CriticalSection> ownSpeakerListLock_, ownReplyListLock_;
  CriticalSection& speakerListLock_;
  CriticalSection& replyListLock_;
  std::unique_ptr<TableSession> speakerSession_, replySession_, seatSession_;
  std::unique_ptr<Table> speakerTable_, replyTable_, seatTable_;
  bool open_ = false;
  std::string openError_;
};

}  // namespace vandrel
