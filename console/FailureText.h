#pragma once

#include <QString>
#include <exception>

namespace vandrel {

// The words a box gives for a caught failure: the exception's own text in the
// local encoding, or "unknown error" for anything that is not an exception.
inline QString FailureText(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromLocal8Bit(e.what());
  } catch (...) {
    return QStringLiteral("unknown error");
  }
}

}  // namespace vandrel
