#pragma once

// TCodingLink: one stage of the archive's coding chain (compression, cipher).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "zip/ZipSink.h"

// The coding chain: an object that codes data and passes it on to the next
// link of its chain. The ciphers descend from it.
namespace vandrel::zip {

class EProtection : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Coding actions: 1 decrypts, every other action encrypts; 3 reads a stream
// without writing it back; 4 (wiping) is refused by the ciphers.
constexpr int kActionDecrypt = 1;
constexpr int kActionCheck = 3;
constexpr int kActionWipe = 4;

// Called after every block of a stream (done, total) and with (0, 0) at the
// end, when set.
using CodingProgressEvent = std::function<void(const void* sender, int64_t done, int64_t total)>;
void SetCodingProgressEvent(CodingProgressEvent event);

class TCodingLink {
 public:
  virtual ~TCodingLink() = default;

  const std::shared_ptr<TCodingLink>& Protection() const { return protection_; }
  // Raises EProtection when the new chain would lead back to this link.
  void SetProtection(std::shared_ptr<TCodingLink> value);
  // The actions (0 to 7) for which this link codes data.
  uint8_t CodeModes = 0;
  bool CodesAction(int action) const { return action >= 0 && action < 8 && (CodeModes >> action & 1); }

  virtual void StartCoding(int action);
  virtual void FinishCoding(int action);
  virtual void CodeData(uint8_t* buffer, size_t size, int action);
  // A negative size codes the whole source from position 0. Without a
  // destination the source is coded in place.
  virtual void ProcessStream(ZipSink* source, ZipSink* dest, int action, int64_t size);
  virtual void ProcessFile(const std::string& sourceName, const std::string& destName, int action);
  // Action 1 takes the source in the format and returns raw bytes; the other
  // actions take raw bytes and return the format.
  virtual std::string ProcessString(const std::string& source, int action, int formatId);
  virtual size_t ProcessBuffer(uint8_t* buffer, size_t size, int action);

 protected:
  void ReportProgress(int64_t done, int64_t total) const;

 private:
  std::shared_ptr<TCodingLink> protection_;
};

// The registered ciphers as "name=description" texts, one per class.
const std::vector<std::string>& CipherRegistry();
// The name is the given one or, when blank, the class name without its
// leading "T" and everything up to its first "_". Always true.
bool RegisterCipherClass(const std::string& className, const std::string& name, const std::string& description);

}  // namespace vandrel::zip
