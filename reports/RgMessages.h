#pragma once

// The report printer's window messages.

namespace vandrel::reports {

// The first private window message; the report messages count from it.
inline constexpr int kRgWmUser = 0x0400;

// Posted by the report printer, always to a given object (its client or the
// report's window), never to the application: the program's own
// print-progress message has the value of CM_RGPROGRESSUPDATE.
inline constexpr int CM_RGPROGRESSUPDATE = kRgWmUser + 0;  // wParam: percent done
inline constexpr int CM_RGPAGEAVAILABLE = kRgWmUser + 1;   // wParam: pages available
inline constexpr int CM_RGPRINT = kRgWmUser + 2;           // print the report anew
// kRgWmUser + 3 is the preview control's own message.
inline constexpr int CM_RGPREVIEWCLOSE = kRgWmUser + 4;  // lParam: the printer
inline constexpr int CM_RGPREVIEW = kRgWmUser + 5;       // preview the report

}  // namespace vandrel::reports
