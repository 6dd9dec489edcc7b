#pragma once

// TChangeHandlerThread: one thread that watches up to 63 folders (inotify)
// and tells its owner, on the main thread, which watch fired.

#include <QByteArray>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "platform/os/Thread.h"

namespace vandrel {

// What a watch reports (the values the folder controls pass).
enum : std::uint32_t { FILE_NOTIFY_CHANGE_FILE_NAME = 1, FILE_NOTIFY_CHANGE_DIR_NAME = 2 };

class TChangeHandlerThread : public Thread {
 public:
  static constexpr int kSlots = 63;
  // notify runs on the main thread with the slot of the watch that fired,
  // once per batch of changes the thread reads; never after the thread is
  // gone or the watch was removed.
  explicit TChangeHandlerThread(std::function<void(int slot)> notify);
  ~TChangeHandlerThread() override;

  // Watches a folder (and, with watchSubtree, the folders below it as they
  // are now). False for an empty path, a folder that cannot be watched (the
  // system's watch limit reached), a full slot table, and a thread that does
  // not answer in AckTimeoutMs: that request is withdrawn and never fires.
  bool AddWatch(const QByteArray& path, std::uint32_t notifyFilter, int& slotIndex, bool watchSubtree);
  // Ends every watch; the slots are free again (the next watch gets slot 0).
  void RemoveAllWatches();
  // Slots in use (read on the main thread, for tests).
  int WatchCount() const;

  // How long AddWatch and RemoveAllWatches wait for the thread (2000 ms).
  int AckTimeoutMs = 2000;
  // Test seam: while held, the thread takes no requests (a stalled thread).
  void HoldRequests(bool hold);

 protected:
  void Execute() override;

 private:
  struct Request {
    enum Kind { Add, RemoveAll } kind = Add;
    QByteArray path;
    std::uint32_t filter = 0;
    bool subtree = false;
    bool handled = false;
    bool withdrawn = false;
    int slot = -1;
  };
  void Wake();
  void HandleRequest(Request& request);
  void ReadEvents();
  void ReleaseSlot(int slot);

  std::function<void(int)> notify_;
  int inotify_ = -1;
  int wake_ = -1;
  std::mutex mutex_;
  std::condition_variable answered_;
  std::shared_ptr<Request> pending_;
  std::atomic<bool> hold_{false};
  // The thread's own: each slot's watch descriptors and filter; -1 free.
  struct Slot {
    bool used = false;
    std::uint32_t filter = 0;
    std::vector<int> wds;
  };
  std::array<Slot, kSlots> slots_{};
  std::map<int, std::set<int>> slotsOfWd_;
  std::atomic<int> used_{0};
  // A removed slot's generation moves on, so a notice already queued for it is dropped.
  std::shared_ptr<std::array<std::atomic<std::uint32_t>, kSlots>> generation_;
  std::shared_ptr<std::atomic<bool>> alive_;
};

}  // namespace vandrel
