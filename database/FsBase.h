#pragma once

// The file-operation components' base classes and their errors.

#include <stdexcept>
#include <string>

// The little base library of the file-operation component: its component
// bases and its exception classes with their table of texts.
namespace vandrel {

// The library's error: a code and the text its table gives for that code.
class ESsException : public std::runtime_error {
 public:
  explicit ESsException(int code);
  int Code() const { return code_; }

 private:
  int code_;
};

class ESsFileOpError : public ESsException {
 public:
  using ESsException::ESsException;
};

class ESsVersionInfoError : public ESsException {
 public:
  using ESsException::ESsException;
};

// Codes of the library's table that the file operation can raise.
enum FsErrorCode : int {
  kFsErrorOpeningFile = 73,
  kFsNoVersionInfo = 100,
  kFsCannotReadVersionInfo = 101,
  kFsNoSourceFiles = 111,
  kFsNoDestination = 112,
  kFsMappingInDelete = 131,
  kFsSourceNotFound = 132,
  kFsVersionKeyNotFound = 134,
};

// The library's text for a code; an empty text for a code it does not know.
std::string FsErrorText(int code);

// Base of the library's components.
class TFsComponent {
 public:
  virtual ~TFsComponent() = default;
  // The library's version; always "1.02". Setting it does nothing.
  std::string Version() const { return "1.02"; }
  void SetVersion(const std::string&) {}
};

// Base of the components that stand on the system's file services. There is
// no shell library to ask for a version on this system: ShellVersion is 0.
class TFsShellComponent : public TFsComponent {
 public:
  double ShellVersion() const { return 0; }
};

}  // namespace vandrel
