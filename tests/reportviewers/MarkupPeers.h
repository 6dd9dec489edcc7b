#pragma once

// The outside readers the spreadsheet and web-page tests check against:
// xmllint, LibreOffice's spreadsheet import (to CSV) and Python's HTML parser.

#include <QString>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace vandrel::reportviewers::markuppeers {

// "xmllint --noout" (with html, "--html") passes without a message; the
// messages in report.
bool XmllintClean(const std::filesystem::path& file, bool html = false, std::string* report = nullptr);

// One sheet's grid as LibreOffice reads it: rows of cell texts.
using Grid = std::vector<std::vector<QString>>;

// Converts the spreadsheets to CSV in one LibreOffice call (UTF-8, comma,
// double quote), keyed by the file's stem; a file LibreOffice could not
// read, even in a second call of its own by the importer its type detection
// picks, is missing from the map.
std::map<std::string, Grid> ConvertToGrids(const std::vector<std::filesystem::path>& files);

// Python's html.parser over the file: "" when every element opened is closed
// in order (void elements aside), else the first problem.
std::string HtmlBalanceProblems(const std::filesystem::path& file);

}  // namespace vandrel::reportviewers::markuppeers
