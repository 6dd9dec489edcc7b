#pragma once

// DataFile: a file that may hold delegate data (an export, a result file, a
// page file, a picture beside a page) written as a Qt device through the
// program's FileWriter: beside its name first, put in place only when
// complete and on the disk. Writes are gathered into blocks (a report
// writer's many small pieces would otherwise cost a system call each); each
// block goes to the system as it fills and is checked there. A block the
// disk refuses fails the write that sent it and every write after it, and
// Commit, which sends the last block first, reports it: the file is never
// put in place cut or empty, and an earlier file of the name stays whole.

#include <QIODevice>
#include <QString>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace vandrel {

class FileWriter;

class DataFile : public QIODevice {
 public:
  // The size of a block the writes are gathered into.
  static constexpr std::size_t kBlockSize = 64 * 1024;

  // fileName: the file to write, in the system's file-name encoding.
  explicit DataFile(const QString& fileName);
  // A file not committed is dropped: an earlier file of the name stays.
  ~DataFile() override;

  // Opens the file for writing with the mode of the program's data files,
  // owner and group only (kDataFileMode), whatever mode an earlier file of
  // the name had. False, with errorString() set, when it cannot be made.
  bool Open();
  // Puts the complete file in place of the name. False, with errorString()
  // saying why, when any write or the flush to the disk failed: the name
  // then holds what it held before.
  bool Commit();
  // As Commit, but nothing that has the name is replaced: when it is taken,
  // the file gets the name nextName gives, and so on (FileName() is then the
  // name it got).
  bool CommitWithoutReplacing(const std::function<QString()>& nextName);
  // Drops what was written.
  void Discard();
  // The file's name; after CommitWithoutReplacing the name it got.
  QString FileName() const { return fileName_; }

 protected:
  qint64 readData(char* data, qint64 size) override;
  qint64 writeData(const char* data, qint64 size) override;

 private:
  bool Failed(const std::error_code& error);
  // Sends the gathered bytes to the file; the writer's first error if any.
  std::error_code SendBlock();

  QString fileName_;
  std::unique_ptr<FileWriter> writer_;
  std::string block_;
};

}  // namespace vandrel
