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
  // Unbuffered: each write reaches the file at once and fails there.
  return QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 DataFile::readData(char*, qint64) { return -1; }

qint64 DataFile::writeData(const char* data, qint64 size) {
  if (!writer_) return -1;
  if (const std::error_code error = writer_->Write(data, static_cast<std::size_t>(size))) {
    Failed(error);
    return -1;
  }
  return size;
}

bool DataFile::Commit() {
  if (!writer_) return Failed(std::make_error_code(std::errc::bad_file_descriptor));
  const std::error_code error = writer_->Commit();
  writer_.reset();
  close();
  return error ? Failed(error) : true;
}

bool DataFile::CommitWithoutReplacing(const std::function<QString()>& nextName) {
  if (!writer_) return Failed(std::make_error_code(std::errc::bad_file_descriptor));
  std::function<std::filesystem::path()> next;
  if (nextName) next = [&nextName] { return NativePath(nextName()); };
  const std::error_code error = writer_->CommitWithoutReplacing(next);
  if (!error) fileName_ = QFile::decodeName(QByteArray::fromStdString(writer_->Target().string()));
  writer_.reset();
  close();
  return error ? Failed(error) : true;
}

void DataFile::Discard() {
  writer_.reset();
  if (isOpen()) close();
}

}  // namespace vandrel
