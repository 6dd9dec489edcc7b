#pragma once

// Warnings of Qt's platform plugins that say nothing to the person at the
// terminal.

namespace vandrel {

// The offscreen platform has no window system to hand a window's size limits
// to, and warns "This plugin does not support propagateSizeHints()" each time
// a window sets them. Qt sends it in the default category, beside warnings
// that matter, so a message filter drops that one text while the offscreen
// platform runs and hands every other message to the handler installed
// before. Call once, after the application object exists.
void SilenceOffscreenSizeHintWarning();

}  // namespace vandrel
