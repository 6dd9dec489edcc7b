/*
 * Gathers a device's writes in one string and passes them on to a FileWriter that lives from Open
 * until a commit or Discard. While there is no writer, writes and commits are refused. Errors
 * travel as std::error_code and end in Failed, which sets the device's error text and returns
 * false.
 */
#include "platform/os/DataFile.h"

#include <QFile>

#include "platform/os/FileWriter.h"

namespace vandrel {

namespace {
std::filesystem::path NativePath(const QString& name) { return QFile::encodeName(name).toStdString(); }
}  // namespace

DataFile::DataFile(const QString& fileName) : fileName_(fileName) {}

DataFile::~DataFile() = default;

bool DataFile::Failed(const std::error_code& error) {
  setErrorString(QString::fromStdString(error.message()));
  return false;
}

bool DataFile::Open() {
  if (fileName_.isEmpty()) return Failed(std::make_error_code(std::errc::no_such_file_or_directory));
  writer_ = std::make_unique<FileWriter>(NativePath(fileName_));
  if (writer_->Error()) {
    const std::error_code error = writer_->Error();
    writer_.reset();
    return Failed(error);
  }
  block_.clear();
  block_.reserve(kBlockSize);
  // The blocks are gathered here, where a refused one is seen, not in Qt.
  return QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 DataFile::readData(char*, qint64) { return -1; }

std::error_code DataFile::SendBlock() {
  if (block_.empty()) return writer_->Error();
  const std::error_code error = writer_->Write(block_);
  // Cleared even after an error, so refused bytes are not sent twice.
  block_.clear();
  return error;
}

qint64 DataFile::writeData(const char* data, qint64 size) {
  if (!writer_) return -1;
  const std::size_t count = static_cast<std::size_t>(size);
  std::error_code error = writer_->Error();
  // With 65000 bytes gathered, a write of 1000 would pass 65536: the 65000 go out first and the
  // 1000 start the next block. This also empties the block before a large piece, which keeps the
  // bytes in order.
  if (!error && block_.size() + count > kBlockSize) error = SendBlock();
  if (!error && count >= kBlockSize)
    error = writer_->Write(data, count);  // a large piece goes on its own
  else if (!error)
    block_.append(data, count);
  if (error) {
    Failed(error);
    return -1;
  }
  return size;
}

bool DataFile::Commit() {
  if (!writer_) return Failed(std::make_error_code(std::errc::bad_file_descriptor));
  SendBlock();  // a refused block fails the commit with its error
  const std::error_code error = writer_->Commit();
  writer_.reset();
  close();
  // close() clears the device's error text, so Failed must come after it.
  return error ? Failed(error) : true;
}

bool DataFile::CommitWithoutReplacing(const std::function<QString()>& nextName) {
  if (!writer_) return Failed(std::make_error_code(std::errc::bad_file_descriptor));
  SendBlock();
  std::function<std::filesystem::path()> next;
  if (nextName) next = [&nextName] { return NativePath(nextName()); };
  const std::error_code error = writer_->CommitWithoutReplacing(next);
  // Taken before the reset below, as the writer holds the name the file got.
  if (!error) fileName_ = QFile::decodeName(QByteArray::fromStdString(writer_->Target().string()));
  writer_.reset();
  close();
  return error ? Failed(error) : true;
}

void DataFile::Discard() {
  block_.clear();
  writer_.reset();
  if (isOpen()) close();
}

}  // namespace vandrel
