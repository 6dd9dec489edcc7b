#pragma once

// The program's private application message numbers.

namespace vandrel {

// The program's private application messages, posted with PostAppMessage
// (platform/MainThread.h) and handled by the main window.
inline constexpr int WM_PRINT_PROGRESS = 0x0400;       // refresh the print progress window; both parameters 0
inline constexpr int WM_VISCA_THREAD_FAILED = 0x1400;  // first parameter: the camera thread's stage number
inline constexpr int WM_LOG_FILE_FAILED = 0x1401;      // the event log file cannot be created or written
inline constexpr int WM_LOG_PORT_FAILED = 0x1402;      // the event log's serial port cannot be opened or written

}  // namespace vandrel
