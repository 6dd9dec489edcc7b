#pragma once

// RefusedWrites: the writes the disk refused, as the operator is told them.
// Each refused table file is told once in a box, and named in the status
// bar's panel of the central unit's contact, until a write of it is taken:
// whichever write meets the refusal first (the engine's, the battery
// readings', a vote's reset, a finished vote's marker) tells it, the others
// do not tell it again. A read the window's tick skipped for another user's
// lock is named in the same panel, without a box, until the tick reads it.

#include <QString>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

namespace vandrel {

class RefusedWrites {
 public:
  // box shows a text once; panelChanged is called when PanelText changed.
  RefusedWrites(std::function<void(const QString&)> box, std::function<void()> panelChanged);

  // A table write failed with text (the table's message, or one that holds
  // it). Returns false, and tells nothing, when the text names no table
  // file the disk refused (a locked table, say): the caller tells it its
  // own way. A file already told is not told again.
  bool TableWriteFailed(const std::string& text);
  // A file that is not a table (a marker) was not written: told in a box.
  void FileNotWritten(const std::string& text);
  // Drops the tables a write of which was taken since they were told (the
  // window's tick and each engine notice ask).
  void Recheck();

  // A read of file the window's tick makes again by itself was skipped (text
  // names the file and the lock): from the second skip in a row the panel
  // says so while no refused write is told, once however often the tick
  // skips it, until ReadTaken(file).
  void ReadSkipped(const std::filesystem::path& file, const std::string& text);
  void ReadTaken(const std::filesystem::path& file);

  // The text the panel shows while a refused write is told (the latest
  // one's), else while a read is skipped (the latest one's), empty otherwise.
  QString PanelText() const;

  struct Refusal {
    std::string text;  // the table's message, naming its file
    unsigned long order = 0;
  };

 private:
  std::function<void(const QString&)> box_;
  std::function<void()> panelChanged_;
  std::map<std::filesystem::path, Refusal> told_;
  std::map<std::filesystem::path, Refusal> skipped_;  // the reads the panel names
  std::map<std::filesystem::path, int> skippedInARow_;
  unsigned long order_ = 0;
};

}  // namespace vandrel
