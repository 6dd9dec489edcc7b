#pragma once

// The attendance reader's record, kept from one start to the next.

#include <QDateTime>
#include <cstdint>
#include <filesystem>
#include <map>
#include <vector>

#include "engine/aa_rita30.h"

namespace vandrel {

class Table;

// The date and time of the latest line applied to each badge (by its
// identity number): a line read late that is older was overtaken.
using LatestAttendanceLines = std::map<std::int64_t, QDateTime>;

// The attendance reader's run-time table (AttendanceRead.DB in the data
// root) holds two kinds of rows: how far each terminal file the reader holds
// has been applied (FileIdentity, ReadThrough, Digest), and the latest line
// applied to each badge (IDNumber, LatestLine). Both are written in the same
// commit as the lines' marks and log rows, so what decides a line after a
// start is what was committed with the lines before it.
namespace attendanceread {

// A table of the layout that kept only the read points gains the badges'
// fields; its rows stay. Throws DatabaseError.
void BringUpToDate(const std::filesystem::path& file);

std::vector<AttendanceReadPoint> Points(Table& table);
LatestAttendanceLines LatestLines(Table& table);

// Inside the caller's write. With points, they replace every file row: the
// reader names every file it holds, so a file's row goes only with the file.
// Each badge of latest gets its row (made when missing).
void Write(Table& table, const std::vector<AttendanceReadPoint>* points, const LatestAttendanceLines& latest);

}  // namespace attendanceread
}  // namespace vandrel
