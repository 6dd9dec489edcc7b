/*
 * Keeps the writer in a function-local static, built at first use, so it can be installed during
 * static initialisation.
 */
#include "seating/WelcomeLine.h"

#include <utility>

namespace vandrel {
namespace {

WelcomeLineWriter& Writer() {
  static WelcomeLineWriter writer;
  return writer;
}

}  // namespace

void WriteWelcomeLine(const QString& text) {
  if (Writer()) Writer()(text);
}

void SetWelcomeLineWriter(WelcomeLineWriter writer) { Writer() = std::move(writer); }

}  // namespace vandrel
