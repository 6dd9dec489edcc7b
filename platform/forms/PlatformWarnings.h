#pragma once

// Warnings of Qt's plugins that say nothing to the person at the terminal.

namespace vandrel {

// Qt sends these in the default category, beside warnings that matter, so a
// message filter drops those texts alone and hands every other message to the
// handler installed before:
// - the offscreen platform has no window system to hand a window's size
//   limits to, and warns "This plugin does not support propagateSizeHints()"
//   each time a window sets them (dropped while that platform runs);
// - the multimedia backend warns "PulseAudioService: pa_context_connect()
//   failed" at every start where no sound server runs. The program then finds
//   no sound output and sounds its warnings by the beep, so the text tells the
//   operator nothing.
// Call once, after the application object exists.
void SilenceNeedlessPlatformWarnings();

}  // namespace vandrel
