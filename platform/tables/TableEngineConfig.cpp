/*
 * Reads and changes single entries of a text file made of [node] sections and entry=value lines.
 * Read and Write share Parse, which tags each line with its section and entry name but keeps its
 * text, so Write can alter or insert one line and put the others back, comments and blank lines
 * included. Write holds a separate lock file from before it reads until the new content is
 * written, so two writers cannot lose each other's entries; Read takes no lock.
 */
#include "platform/tables/TableEngineConfig.h"

#include <unistd.h>

#include <sstream>
#include <vector>

#include "platform/os/AtomicFile.h"
#include "platform/os/Paths.h"

namespace vandrel {
namespace fs = std::filesystem;

namespace {

struct Line {
  std::string text;
  std::string node;   // the section the line belongs to
  std::string entry;  // the entry's name, empty for other lines
};

// Splits the file into lines; false when a line is neither a section, an
// entry, a comment nor blank.
bool Parse(const std::string& content, std::vector<Line>& lines) {
  std::istringstream in(content);
  std::string node;
  for (std::string text; std::getline(in, text);) {
    // Files with CRLF line ends parse alike; Write puts their lines back with a bare line feed.
    if (!text.empty() && text.back() == '\r') text.pop_back();
    Line line{text, node, {}};
    if (text.empty() || text[0] == ';' || text[0] == '#') {
    } else if (text.front() == '[') {
      if (text.back() != ']') return false;
      node = text.substr(1, text.size() - 2);
      line.node = node;
    } else {
      // The first equals sign splits the line, so a=b=c is entry a with value b=c. An entry above
      // the first section belongs to no node and fails the parse.
      size_t equals = text.find('=');
      if (equals == std::string::npos || equals == 0 || node.empty()) return false;
      line.entry = text.substr(0, equals);
    }
    lines.push_back(line);
  }
  return true;
}

}  // namespace

fs::path TableEngineConfig::DefaultFile() { return paths::ConfigFolder() / "Vandrel" / "tableengine.conf"; }

TableEngineConfig::TableEngineConfig(fs::path file) : file_(std::move(file)) {}

TableEngineConfig::Status TableEngineConfig::Read(const std::string& node, const std::string& entry,
                                                  std::string& value) const {
  std::error_code error;
  if (!fs::exists(file_, error)) return Status::NoFile;
  std::string content;
  if (!ReadWholeFile(file_, content, error)) return Status::Unreadable;
  std::vector<Line> lines;
  if (!Parse(content, lines)) return Status::Unreadable;
  for (const Line& line : lines) {
    if (line.node == node && line.entry == entry) {
      // Skips the name and its equals sign: for NET DIR, 7 characters long, the value starts at
      // index 8.
      value = line.text.substr(entry.size() + 1);
      return Status::Ok;
    }
  }
  return Status::NoEntry;
}

std::error_code TableEngineConfig::Write(const std::string& node, const std::string& entry, const std::string& value) {
  if (node.empty() || entry.empty() || entry.find('=') != std::string::npos ||
      value.find_first_of("\r\n") != std::string::npos || node.find_first_of("]\r\n") != std::string::npos)
    return std::make_error_code(std::errc::invalid_argument);
  std::error_code error;
  if (!paths::CreateFolder(file_.parent_path(), error)) return error;
  fs::path lockFile = file_;
  lockFile += ".lock";
  FileLock lock(lockFile, FileLock::Mode::Exclusive);
  if (!lock.Locked()) return lock.Error();
  std::string content;
  std::vector<Line> lines;
  if (fs::exists(file_, error)) {
    if (!ReadWholeFile(file_, content, error)) return error;
    if (!Parse(content, lines)) return std::make_error_code(std::errc::illegal_byte_sequence);
  }
  std::string wanted = entry + "=" + value;
  bool done = false;
  int lastOfNode = -1;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].node != node) continue;
    lastOfNode = static_cast<int>(i);
    // Of duplicate entries only the first changes, which is the one Read returns.
    if (lines[i].entry == entry && !done) {
      lines[i].text = wanted;
      done = true;
    }
  }
  if (!done && lastOfNode >= 0) {
    // Blank and comment lines count for the section above them, so with [A], x=1, a blank line and
    // [B], lastOfNode is 2 and the new entry goes in at 3, just before [B].
    lines.insert(lines.begin() + lastOfNode + 1, Line{wanted, node, entry});
  } else if (!done) {
    lines.push_back(Line{"[" + node + "]", node, {}});
    lines.push_back(Line{wanted, node, entry});
  }
  std::string out;
  for (const Line& line : lines) out += line.text + "\n";
  return WriteFileAtomically(file_, out);
}

bool TableEngineConfig::UserIsAdministrator() const {
  if (::geteuid() == 0) return true;
  std::error_code error;
  if (fs::exists(file_, error)) return ::access(file_.c_str(), W_OK) == 0;
  // No file yet: whoever may create it in the nearest existing folder.
  fs::path folder = file_.parent_path();
  while (!folder.empty() && !fs::exists(folder, error)) folder = folder.parent_path();
  // A relative path with no existing folder above it ends up empty here and answers false.
  return !folder.empty() && ::access(folder.c_str(), W_OK) == 0;
}

}  // namespace vandrel
