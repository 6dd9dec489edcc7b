/*
 * Watches folders through inotify on a thread of its own and reports changes as slot numbers, by
 * calls queued to the main thread. Callers post a request into pending_, wake the poll loop
 * through an eventfd and wait for the answer for a limited time. The loop in Execute alone touches
 * slots_ and slotsOfWd_, so these need no lock; other threads share the request, guarded by
 * mutex_, and the atomics. A slot's generation goes up whenever the slot is freed, which cancels
 * notifications still queued for its former watch.
 */
#include "platform/os/ChangeHandlerThread.h"

#include <dirent.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/os/MainThread.h"

namespace vandrel {

namespace {

// The self events are asked for whatever the filter, and IN_ONLYDIR makes the watch fail on a path
// that is not a folder. File and folder names share one mask; ReadEvents tells them apart by
// IN_ISDIR.
std::uint32_t MaskOf(std::uint32_t filter) {
  std::uint32_t mask = IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
  if (filter & (FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME))
    mask |= IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
  return mask;
}

// A subtree's folders as they are now, the folder first; bounded so that a
// huge tree cannot exhaust the system's watches on its own.
void CollectFolders(const QByteArray& path, std::vector<QByteArray>& out, std::size_t bound) {
  out.push_back(path);
  // out is both the result and the queue, so the walk goes breadth first and a bound cuts off the
  // deepest folders. A symbolic link is not DT_DIR, so a link back up the tree causes no endless
  // walk.
  for (std::size_t i = out.size() - 1; i < out.size() && out.size() < bound; ++i) {
    DIR* dir = ::opendir(out[i].constData());
    if (!dir) continue;
    while (dirent* e = ::readdir(dir)) {
      if (e->d_type != DT_DIR) continue;
      const QByteArray name(e->d_name);
      if (name == "." || name == "..") continue;
      out.push_back(out[i] + (out[i].endsWith('/') ? "" : "/") + name);
      if (out.size() >= bound) break;
    }
    ::closedir(dir);
  }
}

}  // namespace

TChangeHandlerThread::TChangeHandlerThread(std::function<void(int slot)> notify)
    : Thread("change-watch"),
      notify_(std::move(notify)),
      generation_(std::make_shared<std::array<std::atomic<std::uint32_t>, kSlots>>()),
      alive_(std::make_shared<std::atomic<bool>>(true)) {
  inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  Start();
}

// The order matters: queued calls are disarmed first, the flag is set before the wake so that the
// loop finds it, and the descriptors are closed only after the thread has stopped polling them.
TChangeHandlerThread::~TChangeHandlerThread() {
  alive_->store(false);
  Terminate();
  Wake();
  WaitFor();
  // Closing the inotify descriptor ends every watch it holds.
  if (inotify_ >= 0) ::close(inotify_);
  if (wake_ >= 0) ::close(wake_);
}

void TChangeHandlerThread::Wake() {
  if (wake_ < 0) return;
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(wake_, &one, sizeof one);
}

// The wake sent with a request is used up while requests are held, so letting go needs another one
// for the loop to look at pending_ again.
void TChangeHandlerThread::HoldRequests(bool hold) {
  hold_.store(hold);
  if (!hold) Wake();
}

int TChangeHandlerThread::WatchCount() const { return used_.load(); }

bool TChangeHandlerThread::AddWatch(const QByteArray& path, std::uint32_t notifyFilter, int& slotIndex,
                                    bool watchSubtree) {
  slotIndex = -1;
  if (path.isEmpty() || inotify_ < 0 || wake_ < 0) return false;
  auto request = std::make_shared<Request>();
  request->kind = Request::Add;
  request->path = path;
  request->filter = notifyFilter;
  request->subtree = watchSubtree;
  std::unique_lock lock(mutex_);
  // A request still waiting from before is replaced (it has been withdrawn).
  pending_ = request;
  lock.unlock();
  Wake();
  lock.lock();
  // The predicate also catches an answer given before the wait began. Both handled and withdrawn
  // are set under mutex_, so a request ends as one or the other, never both.
  if (!answered_.wait_for(lock, std::chrono::milliseconds(AckTimeoutMs), [&] { return request->handled; })) {
    // Withdrawn: the thread will skip it, so no slot is taken and nothing fires.
    request->withdrawn = true;
    if (pending_ == request) pending_.reset();
    return false;
  }
  slotIndex = request->slot;
  return request->slot >= 0;
}

void TChangeHandlerThread::RemoveAllWatches() {
  if (wake_ < 0) return;
  auto request = std::make_shared<Request>();
  request->kind = Request::RemoveAll;
  std::unique_lock lock(mutex_);
  pending_ = request;
  lock.unlock();
  Wake();
  lock.lock();
  if (!answered_.wait_for(lock, std::chrono::milliseconds(AckTimeoutMs), [&] { return request->handled; })) {
    request->withdrawn = true;
    if (pending_ == request) pending_.reset();
  }
}

// Folders watched twice share one inotify descriptor. If slots 0 and 2 both hold wd 5, freeing
// slot 0 leaves {2} in slotsOfWd_ and the watch stays; freeing slot 2 then removes it.
void TChangeHandlerThread::ReleaseSlot(int slot) {
  Slot& s = slots_[static_cast<std::size_t>(slot)];
  if (!s.used) return;
  for (int wd : s.wds) {
    auto it = slotsOfWd_.find(wd);
    if (it == slotsOfWd_.end()) continue;
    it->second.erase(slot);
    if (it->second.empty()) {
      ::inotify_rm_watch(inotify_, wd);
      slotsOfWd_.erase(it);
    }
  }
  s = Slot{};
  (*generation_)[static_cast<std::size_t>(slot)].fetch_add(1);
  used_.fetch_sub(1);
}

void TChangeHandlerThread::HandleRequest(Request& request) {
  if (request.kind == Request::RemoveAll) {
    for (int i = 0; i < kSlots; ++i) ReleaseSlot(i);
    return;
  }
  int slot = -1;
  for (int i = 0; i < kSlots; ++i)
    if (!slots_[static_cast<std::size_t>(i)].used) {
      slot = i;
      break;
    }
  // With all slots taken the request is still answered, but without a slot, and AddWatch returns
  // false.
  if (slot < 0) return;
  std::vector<QByteArray> folders;
  if (request.subtree)
    CollectFolders(request.path, folders, 1000);
  else
    folders.push_back(request.path);
  Slot s;
  s.used = true;
  s.filter = request.filter;
  for (const QByteArray& folder : folders) {
    const int wd = ::inotify_add_watch(inotify_, folder.constData(), MaskOf(request.filter));
    if (wd < 0) {
      if (&folder == &folders.front()) {
        // The folder itself cannot be watched (gone, or the system's limit reached).
        for (int w : s.wds) {
          auto it = slotsOfWd_.find(w);
          if (it != slotsOfWd_.end() && it->second.empty()) {
            ::inotify_rm_watch(inotify_, w);
            slotsOfWd_.erase(it);
          }
        }
        return;
      }
      // A subfolder that cannot be watched is left out; the slot covers the rest.
      continue;
    }
    s.wds.push_back(wd);
    slotsOfWd_[wd].insert(slot);
  }
  slots_[static_cast<std::size_t>(slot)] = std::move(s);
  used_.fetch_add(1);
  request.slot = slot;
}

void TChangeHandlerThread::ReadEvents() {
  alignas(inotify_event) char buffer[16384];
  // Sets merge a burst: a hundred files created in one pass give one notification per slot.
  std::set<int> fired;
  std::set<int> gone;
  std::set<int> ignored;
  for (;;) {
    const ssize_t n = ::read(inotify_, buffer, sizeof buffer);
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      // Records vary in length: a 16-byte header and a name padded to 16 bytes move at on by 32.
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      if (event->mask & IN_Q_OVERFLOW) {
        // Events were lost: every watch may have changed.
        for (int slot = 0; slot < kSlots; ++slot)
          if (slots_[static_cast<std::size_t>(slot)].used) fired.insert(slot);
        continue;
      }
      if (event->mask & IN_IGNORED) {
        // The folder went away: its watch ended by itself.
        ignored.insert(event->wd);
        auto it = slotsOfWd_.find(event->wd);
        if (it != slotsOfWd_.end()) {
          for (int slot : it->second) gone.insert(slot);
        }
        continue;
      }
      auto it = slotsOfWd_.find(event->wd);
      if (it == slotsOfWd_.end()) continue;
      for (int slot : it->second) {
        const Slot& s = slots_[static_cast<std::size_t>(slot)];
        const bool self = event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_Q_OVERFLOW);
        const bool isDir = event->mask & IN_ISDIR;
        // A change of the folder itself passes whatever the filter. Otherwise a new subfolder, for
        // example, does not fire a slot that asked for file names only.
        if (self || (isDir ? (s.filter & FILE_NOTIFY_CHANGE_DIR_NAME) : (s.filter & FILE_NOTIFY_CHANGE_FILE_NAME)))
          fired.insert(slot);
      }
    }
  }
  for (int slot : fired) {
    const std::uint32_t gen = (*generation_)[static_cast<std::size_t>(slot)].load();
    auto generations = generation_;
    auto alive = alive_;
    auto* self = this;
    // The call may run after this object is gone, so it holds its own references to the flag and
    // the generations and checks them before touching self. Queued at generation 3, it does
    // nothing once the slot is freed and stands at 4.
    mainthread::Queue([self, slot, gen, generations, alive] {
      if (!alive->load() || (*generations)[static_cast<std::size_t>(slot)].load() != gen) return;
      if (self->notify_) self->notify_(slot);
    });
  }
  // A watch whose folder is gone cannot fire again: its slot is freed, the owner is not told.
  for (int slot : gone) {
    Slot& s = slots_[static_cast<std::size_t>(slot)];
    // The first descriptor is the folder asked for. Losing only a subfolder of a subtree leaves
    // the slot in use.
    if (!s.used || s.wds.empty() || !ignored.count(s.wds.front())) continue;
    for (int wd : s.wds) {
      auto it = slotsOfWd_.find(wd);
      if (it == slotsOfWd_.end()) continue;
      it->second.erase(slot);
      if (it->second.empty()) {
        if (!ignored.count(wd)) ::inotify_rm_watch(inotify_, wd);
        slotsOfWd_.erase(it);
      }
    }
    // The new generation also cancels a notification queued above for this slot, unless the main
    // thread has already run it.
    s = Slot{};
    (*generation_)[static_cast<std::size_t>(slot)].fetch_add(1);
    used_.fetch_sub(1);
  }
}

void TChangeHandlerThread::Execute() {
  while (!Terminated()) {
    pollfd fds[2] = {{wake_, POLLIN, 0}, {inotify_, POLLIN, 0}};
    const int r = ::poll(fds, 2, -1);
    if (Terminated()) break;
    if (r < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[0].revents & POLLIN) {
      std::uint64_t count = 0;
      [[maybe_unused]] const ssize_t n = ::read(wake_, &count, sizeof count);
    }
    if (!hold_.load()) {
      std::shared_ptr<Request> request;
      {
        std::lock_guard lock(mutex_);
        if (pending_ && !pending_->withdrawn) request = pending_;
        pending_.reset();
      }
      if (request) {
        // Handled without the lock, so a caller whose time runs out can withdraw the request
        // meanwhile.
        HandleRequest(*request);
        std::lock_guard lock(mutex_);
        if (request->withdrawn) {
          // Withdrawn while it was handled: take the slot back.
          if (request->slot >= 0) ReleaseSlot(request->slot);
        } else {
          request->handled = true;
        }
        answered_.notify_all();
      }
    }
    // Events come after the request, so those of a watch just removed find no slot and are
    // dropped.
    if (fds[1].revents & POLLIN) ReadEvents();
  }
}

}  // namespace vandrel
