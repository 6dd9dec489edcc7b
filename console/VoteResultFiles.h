#pragma once

// The automatic vote-result files: their names, the folder they go to and a
// free path in it. A new file never replaces an earlier one: the serial
// number starts again at 1 in every conference, so a later conference with
// the same matter reaches the same names. A name fits its folder: the
// matter gives way, the program's ending and a taken name's number stay.

#include <QString>

#include <functional>
#include <string>

namespace vandrel {

namespace reports {
class TProgramReport;
}

// Replaces every character a file name cannot hold (\\ / : * ? < > |) by '_',
// in place; the length stays.
void CleanFileName(std::string& text);

enum class VoteResultFileKind { Short, FullByName, FullBySeat };

// A name made from a user's text: the text (made safe for a file name) and
// the program's fixed ending after it. Where the whole does not fit its
// folder, the text gives way.
struct ResultFileName {
  QString text;
  QString ending;
  QString Whole() const { return text + ending; }
};

// "<matter> - Short_<serial>.rtf" (" - LN_", " - LS_" for the full results);
// "Vandrel Control" stands for an empty matter. Characters a file name
// cannot hold become '_'.
ResultFileName VoteResultFileName(const QString& matter, VoteResultFileKind kind, int serial);
// A file of a vote a crash kept from it, written at the next start: the
// automatic file's name with " recovered" before its extension
// ("<matter> - LS_<serial> recovered.rtf").
ResultFileName RecoveredVoteResultFileName(const QString& matter, VoteResultFileKind kind, int serial);

// The folder joined with the name (one separator between them), the name's
// text cut where a character ends so that the name fits the folder
// (FitFileName). When anything has that name (a file, a folder, a symbolic
// link, even one that points nowhere), " (2)", " (3)", ... go before the
// extension until the name is free; the number, like the ending, is never
// cut.
QString FreeVoteResultPath(const QString& folder, const ResultFileName& name);

// Writes the report as an RTF file into folder under the first free name for
// name, never replacing anything: a name that is taken by the time the file
// is put in place gives way to the next free one. path is the name tried, and
// once written the name the file got. False when the run was cancelled;
// throws when the file cannot be written (nothing is then left under path).
bool ExportVoteResultFile(reports::TProgramReport& report, const QString& folder, const ResultFileName& name,
                          QString& path);

// The folder the automatic files go to: the stored one when it exists;
// otherwise the personal folder, with changed set (the caller tells the
// operator and stores the new folder). A drive name ("C:\") stands for the
// home folder.
struct ReportFolderChoice {
  QString folder;
  bool changed = false;
};
ReportFolderChoice CheckReportExportFolder(const QString& stored, const QString& personalFolder);

}  // namespace vandrel
