#include "tests/reportviewers/MarkupPeers.h"

#include <QFile>

#include "tests/support/Office.h"
#include "tests/support/TestSupport.h"

namespace vandrel::reportviewers::markuppeers {

namespace {
std::string Quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

Grid ParseCsv(const QString& text) {
  Grid grid;
  std::vector<QString> row;
  QString cell;
  bool quoted = false;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (quoted) {
      if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
        cell += u'"';
        ++i;
      } else if (c == u'"') {
        quoted = false;
      } else {
        cell += c;
      }
    } else if (c == u'"') {
      quoted = true;
    } else if (c == u',') {
      row.push_back(cell);
      cell.clear();
    } else if (c == u'\n') {
      row.push_back(cell);
      cell.clear();
      grid.push_back(row);
      row.clear();
    } else if (c != u'\r') {
      cell += c;
    }
  }
  if (!cell.isEmpty() || !row.empty()) {
    row.push_back(cell);
    grid.push_back(row);
  }
  return grid;
}
}  // namespace

bool XmllintClean(const std::filesystem::path& file, bool html, std::string* report) {
  const test::CommandResult result =
      test::RunCommand(std::string("xmllint --noout ") + (html ? "--html " : "") + Quoted(file) + " 2>&1");
  if (report) *report = result.output;
  return result.exitCode == 0 && result.output.empty();
}

std::map<std::string, Grid> ConvertToGrids(const std::vector<std::filesystem::path>& files) {
  const std::filesystem::path folder = test::MakeTempFolder("calc");
  auto convert = [&](const std::vector<std::filesystem::path>& some, const std::string& importer) {
    std::string names;
    for (const auto& file : some) names += " " + Quoted(file);
    test::RunCommand(test::OfficeCommand() + importer +
                     " --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76' --outdir " + Quoted(folder / "out") +
                     names + " >/dev/null 2>&1");
  };
  auto csvOf = [&](const std::filesystem::path& file) { return folder / "out" / (file.stem().string() + ".csv"); };
  convert(files, " --infilter='MS Excel 2003 XML'");
  // That importer gives a file up as unreadable when reading it takes over
  // about a minute, which a big sheet does on a busy machine (6000 rows take
  // it 14 s of one idle core). Such a file is read once more, alone, by the
  // importer LibreOffice's own type detection picks, which reads it in a
  // fraction of that time. That one reads plain text alike but not every
  // character beyond Latin-1 (an emoji comes back as other letters), so it
  // is only the fallback.
  for (const auto& file : files)
    if (!std::filesystem::exists(csvOf(file))) convert({file}, "");
  std::map<std::string, Grid> grids;
  for (const auto& file : files) {
    QFile csv(QString::fromStdString(csvOf(file).string()));
    if (!csv.open(QIODevice::ReadOnly)) continue;
    grids[file.stem().string()] = ParseCsv(QString::fromUtf8(csv.readAll()));
  }
  return grids;
}

std::string HtmlBalanceProblems(const std::filesystem::path& file) {
  const std::filesystem::path script = test::MakeTempFolder("htmlcheck") / "balance.py";
  test::WriteFileText(script, R"PY(
import sys
from html.parser import HTMLParser
VOID = {"br", "hr", "img", "meta", "link", "input", "area", "base", "col", "embed", "param", "source", "track", "wbr"}
class P(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.stack = []
        self.problem = ""
    def handle_starttag(self, tag, attrs):
        if tag not in VOID:
            self.stack.append(tag)
    def handle_endtag(self, tag):
        if tag in VOID:
            return
        if not self.stack or self.stack[-1] != tag:
            if not self.problem:
                self.problem = "unexpected </%s> with open %s" % (tag, self.stack)
            return
        self.stack.pop()
p = P()
p.feed(open(sys.argv[1], encoding="ascii").read())
p.close()
if not p.problem and p.stack:
    p.problem = "left open: %s" % p.stack
print(p.problem, end="")
)PY");
  const test::CommandResult result = test::RunCommand("python3 " + Quoted(script) + " " + Quoted(file) + " 2>&1");
  if (result.exitCode != 0) return "python failed: " + result.output;
  return result.output;
}

}  // namespace vandrel::reportviewers::markuppeers
