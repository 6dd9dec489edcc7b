#pragma once

// A flag held at a value for the length of a scope, then given back the value
// it had before, also when the scope is left by an exception. Nested holds
// unwind in order.

namespace vandrel {

class ScopedFlag {
 public:
  explicit ScopedFlag(bool& flag, bool value = true) : flag_(flag), saved_(flag) { flag_ = value; }
  ~ScopedFlag() { flag_ = saved_; }
  ScopedFlag(const ScopedFlag&) = delete;
  ScopedFlag& operator=(const ScopedFlag&) = delete;

 private:
  bool& flag_;
  const bool saved_;
};

}  // namespace vandrel
