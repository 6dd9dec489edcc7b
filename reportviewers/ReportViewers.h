#pragma once

// What the report viewers lend the report engine, registered once at
// start-up: the PDF writer (in the filter library and as the writer of the
// printer's page export), the spreadsheet and the HTML writer (in the filter
// library).

namespace vandrel::reportviewers {

class TRgPDFFilter;

// Registers the viewers' writers; a second call changes nothing. The PDF
// component, whose settings reach every writer made afterwards.
TRgPDFFilter& RegisterReportViewers();
// Removes them again (the program's shutdown, tests).
void UnregisterReportViewers();

}  // namespace vandrel::reportviewers
