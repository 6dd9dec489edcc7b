#pragma once

// WriteWelcomeLine: the one way the seating windows write the audience
// display's welcome line (the roll call's seat and arrival lines, the seat
// call-out).

#include <QString>
#include <functional>

namespace vandrel {

// Writes the line; nothing happens while no writer is installed (no display).
void WriteWelcomeLine(const QString& text);

// The console installs the writer that puts the text on the display's label;
// tests install a recorder. An empty function removes it.
using WelcomeLineWriter = std::function<void(const QString&)>;
void SetWelcomeLineWriter(WelcomeLineWriter writer);

}  // namespace vandrel
