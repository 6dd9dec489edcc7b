#pragma once

// The program's table definitions and the template folders built from them.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/tables/TableSchema.h"

// The layouts of every table the program keeps, defined once. The build
// generates the template folders from them (tools/make-templates); nothing
// else creates a table file.
namespace vandrel::tables {

// The tables of one delegate database (template folder "DBTemplates").
const std::vector<TableDef>& DatabaseTables();
// The shared tables of the data root: seating pictures and camera presets
// ("DBTemplates2").
const std::vector<TableDef>& SharedTables();
// The run-time work tables of the data root ("DBWork").
const std::vector<TableDef>& WorkTables();

// The run-time table of the attendance reader's read points: in the data
// root, made from its template when missing, never replaced at a start.
inline constexpr const char* kAttendanceReadFile = "AttendanceRead.DB";

struct TemplateFolder {
  std::string name;
  const std::vector<TableDef>* tables;
};
// "DBTemplates", "DBTemplates2" and "DBWork" with their tables.
const std::vector<TemplateFolder>& TemplateFolders();

// The definition of a table by its file name (any case), or nullptr.
const TableDef* FindTable(const std::string& fileName);

// Writes the three template folders into programFolder, each replaced as a
// whole: built beside it under a temporary name, then renamed into place.
// Throws DatabaseError.
void GenerateTemplateFolders(const std::filesystem::path& programFolder);

}  // namespace vandrel::tables
