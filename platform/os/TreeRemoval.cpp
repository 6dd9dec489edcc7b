#include "platform/os/TreeRemoval.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

namespace vandrel {
namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// A folder on the way down: its name in the folder above, that folder's
// identity (the way back up must lead there), the subfolders still to
// remove, and whether anything in it stays.
struct Level {
  QByteArray name;
  dev_t parentDevice = 0;
  ino_t parentInode = 0;
  std::vector<QByteArray> folders;
  bool keeps = false;
};

// One open folder, the one being worked on (its stream holds the only
// descriptor); a second only while the next folder is opened from it.
class Remover {
 public:
  explicit Remover(TreeRemoval& out) : out_(out) {}
  ~Remover() {
    if (dir_) ::closedir(dir_);
  }
  Remover(const Remover&) = delete;
  Remover& operator=(const Remover&) = delete;

  void Run(const QByteArray& path) {
    const int fd = ::open(path.constData(), kFolderFlags);
    if (fd < 0) {
      const int code = errno;
      if (code == ENOENT) return;
      if (code != ENOTDIR && code != ELOOP) return Left({}, code);
      if (::unlink(path.constData()) != 0 && errno != ENOENT) Left({}, errno);
      return;
    }
    levels_.push_back({path, 0, 0, {}, false});
    if (!Open(fd)) return;
    Scan();
    while (true) {
      Level& here = levels_.back();
      if (!here.folders.empty()) {
        const QByteArray next = std::move(here.folders.back());
        here.folders.pop_back();
        Descend(next);
      } else if (levels_.size() == 1) {
        break;
      } else if (!Ascend()) {
        return;
      }
    }
    ::closedir(dir_);
    dir_ = nullptr;
    if (!levels_.back().keeps && ::rmdir(path.constData()) != 0 && errno != ENOENT) Left({}, errno);
  }

 private:
  int Fd() const { return ::dirfd(dir_); }

  // Makes the folder open as fd the one worked on (the stream takes the
  // descriptor); false, with the rest kept, when no stream can be made.
  bool Open(int fd) {
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
      const int code = errno;
      ::close(fd);
      Left({}, code);
      return false;
    }
    if (dir_) ::closedir(dir_);
    dir_ = dir;
    return true;
  }

  // An item that stays, by its name in the folder being worked on.
  void Left(const QByteArray& name, int code) {
    if (out_.itemsLeft++ > 0) return;
    QByteArray below;
    for (std::size_t i = 1; i < levels_.size(); ++i) below += levels_[i].name + '/';
    below += name;
    if (below.endsWith('/')) below.chop(1);
    out_.firstLeft = below;
    out_.firstLeftError = QString::fromLocal8Bit(std::strerror(code));
    out_.firstLeftErrno = code;
  }
  void Keep(const QByteArray& name, int code) {
    Left(name, code);
    levels_.back().keeps = true;
  }

  // Removes the files and links in the folder being worked on and lists its
  // subfolders.
  void Scan() {
    while (true) {
      errno = 0;
      const dirent* e = ::readdir(dir_);
      if (!e) {
        if (errno != 0) Keep({}, errno);
        break;
      }
      const QByteArray name(e->d_name);
      if (name == "." || name == "..") continue;
      bool folder = e->d_type == DT_DIR;
      if (e->d_type == DT_UNKNOWN) {
        struct stat st {};
        folder = ::fstatat(Fd(), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
      }
      if (folder)
        levels_.back().folders.push_back(name);
      else if (::unlinkat(Fd(), e->d_name, 0) != 0 && errno != ENOENT)
        Keep(name, errno);
    }
  }

  // Into a subfolder; a folder of another file system (a mount inside the
  // tree) is left alone.
  void Descend(const QByteArray& name) {
    struct stat here {};
    if (::fstat(Fd(), &here) != 0) return Keep(name, errno);
    const int child = ::openat(Fd(), name.constData(), kFolderFlags);
    if (child < 0) {
      const int code = errno;
      if (code == ENOENT) return;
      // Replaced by a file or a link since the names were read.
      if (code == ENOTDIR || code == ELOOP) {
        if (::unlinkat(Fd(), name.constData(), 0) != 0 && errno != ENOENT) Keep(name, errno);
        return;
      }
      return Keep(name, code);
    }
    struct stat st {};
    const int code = ::fstat(child, &st) != 0 ? errno : st.st_dev != here.st_dev ? EBUSY : 0;
    if (code != 0) {
      ::close(child);
      return Keep(name, code);
    }
    levels_.push_back({name, here.st_dev, here.st_ino, {}, false});
    if (!Open(child)) {
      levels_.pop_back();
      levels_.back().keeps = true;
      return;
    }
    Scan();
  }

  // Back to the folder above, and the folder just emptied removed. False
  // when the way up no longer leads where the way down came from (the tree
  // was moved meanwhile): the rest stays.
  bool Ascend() {
    Level done = std::move(levels_.back());
    levels_.pop_back();
    const int parent = ::openat(Fd(), "..", kFolderFlags);
    const int code = errno;
    struct stat st {};
    if (parent < 0 || ::fstat(parent, &st) != 0 || st.st_dev != done.parentDevice || st.st_ino != done.parentInode) {
      if (parent >= 0) ::close(parent);
      Left(done.name, parent < 0 ? code : ESTALE);
      return false;
    }
    if (!Open(parent)) return false;
    if (done.keeps)
      levels_.back().keeps = true;
    else if (::unlinkat(Fd(), done.name.constData(), AT_REMOVEDIR) != 0 && errno != ENOENT)
      Keep(done.name, errno);
    return true;
  }

  TreeRemoval& out_;
  std::vector<Level> levels_;  // the top first, the folder being worked on last
  DIR* dir_ = nullptr;
};

}  // namespace

TreeRemoval RemoveTree(const QByteArray& path) {
  TreeRemoval out;
  Remover(out).Run(path);
  return out;
}

}  // namespace vandrel
