#pragma once

// What the report viewers lend the report engine, registered once at
// start-up: the standard preview window (the window a report's Preview
// opens), the PDF writer (in the filter library and as the writer of the
// printer's page export), the spreadsheet, HTML and page-document writers (in
// the filter library), and the page-document viewer (the window a report's
// PreviewXML opens, through the viewer registry).

namespace vandrel::reportviewers {

class TRgPDFFilter;

// Registers the viewers' writers; a second call changes nothing. The PDF
// component, whose settings reach every writer made afterwards.
TRgPDFFilter& RegisterReportViewers();
// Removes them again (the program's shutdown, tests).
void UnregisterReportViewers();

}  // namespace vandrel::reportviewers
