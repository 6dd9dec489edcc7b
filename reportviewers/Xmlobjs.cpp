#include "reportviewers/Xmlobjs.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

#include "platform/os/DataFile.h"
#include "reports/RgReportPrinter.h"
#include "reportviewers/MarkupText.h"

namespace vandrel::reportviewers {

using reports::ERgReportError;

namespace {

// Trimmed of blanks and control characters, as the reader compares lines.
QString TrimLine(QStringView text) {
  qsizetype from = 0;
  qsizetype to = text.size();
  while (from < to && text[from].unicode() <= u' ') ++from;
  while (to > from && text[to - 1].unicode() <= u' ') --to;
  return text.mid(from, to - from).toString();
}

QStringList SplitLines(const QString& text) {
  QStringList lines;
  qsizetype start = 0;
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text[i];
    if (c != u'\r' && c != u'\n') continue;
    lines.append(text.mid(start, i - start));
    if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  if (start < n) lines.append(text.mid(start));
  return lines;
}

// An element line of the writer has a handful of attributes; a line of
// thousands of "=" is not a document and must not cost quadratic time.
constexpr int kMaxAttributesPerLine = 256;

}  // namespace

// --- the dictionary ----------------------------------------------------------------

namespace xmlobjs {

void TDictionary::Add(const QString& key, const QString& value) {
  KeyList.append(key);
  ValueList.append(value);
}

qsizetype TDictionary::IndexOf(const QString& key) const {
  for (qsizetype i = 0; i < KeyList.size(); ++i)
    if (KeyList[i].compare(key, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

QString TDictionary::Value(const QString& key) const {
  const qsizetype i = IndexOf(key);
  return i >= 0 ? ValueList[i] : QString();
}

void TDictionary::RemoveKey(const QString& key) {
  const qsizetype i = IndexOf(key);
  if (i < 0) return;
  KeyList.removeAt(i);
  ValueList.removeAt(i);
}

QString TDictionary::Key(int index) const { return index >= 0 && index < KeyList.size() ? KeyList[index] : QString(); }

void TDictionary::Clear() {
  KeyList.clear();
  ValueList.clear();
}

void copyToChar(const QString& text, int start, QChar stop, QString& out, int& position) {
  const qsizetype n = text.size();
  if (start < 1) start = 1;
  if (start > n) {
    out.clear();
    position = -1;
    return;
  }
  qsizetype i = start - 1;
  while (i < n && text[i] != stop && text[i] != u'>') ++i;
  out = TrimLine(QStringView(text).mid(start - 1, i - (start - 1)));
  position = static_cast<int>(i < n ? i + 1 : n);
}

void copyBackToChar(const QString& text, int start, QChar stop, QString& out, int& position) {
  const qsizetype n = text.size();
  if (start > n || start < 1) {
    out.clear();
    position = -1;
    return;
  }
  qsizetype i = start - 1;
  while (i >= 0 && text[i] != stop) --i;
  out = TrimLine(QStringView(text).mid(i + 1, start - 1 - i));
  position = static_cast<int>(i >= 0 ? i + 1 : 1);
}

}  // namespace xmlobjs

// --- nodes ------------------------------------------------------------------------

TRgDocnode::~TRgDocnode() { Clear(); }

void TRgDocnode::Clear() {
  Attrs.Clear();
  std::vector<std::unique_ptr<TRgDocnode>> work = std::move(children_);
  children_.clear();
  while (!work.empty()) {
    std::unique_ptr<TRgDocnode> node = std::move(work.back());
    work.pop_back();
    for (auto& child : node->children_) work.push_back(std::move(child));
    node->children_.clear();
  }
}

void TRgDocnode::AddNode(std::unique_ptr<TRgDocnode> child) { children_.push_back(std::move(child)); }

TRgDocnode* TRgDocnode::Find(const std::function<bool(TRgDocnode&)>& visit) {
  std::vector<TRgDocnode*> stack{this};
  while (!stack.empty()) {
    TRgDocnode* node = stack.back();
    stack.pop_back();
    if (visit(*node)) return node;
    for (auto it = node->children_.rbegin(); it != node->children_.rend(); ++it) stack.push_back(it->get());
  }
  return nullptr;
}

TRgDocnode* TRgDocnode::GetNodeByName(const QString& name) {
  return Find([&](TRgDocnode& node) { return node.NodeName == name; });
}

TRgDocnode* TRgDocnode::GetNodeByNameandAttr(const QString& nodeName, const QString& attrName,
                                             const QString& attrValue) {
  return Find([&](TRgDocnode& node) { return node.NodeName == nodeName && node.Attrs.Value(attrName) == attrValue; });
}

void TRgDocnode::getElementsByTagName(const QString& name, std::vector<TRgDocnode*>* list) {
  Find([&](TRgDocnode& node) {
    if (list && node.NodeName == name) list->push_back(&node);
    return false;
  });
}

void TRgDocnode::Walk(const std::function<void(TRgDocnode&)>& visit) {
  Find([&](TRgDocnode& node) {
    if (visit) visit(node);
    return false;
  });
}

// --- the document -----------------------------------------------------------------

TRgDomDocument::TRgDomDocument() : RootNode(std::make_unique<TRgDocnode>()) {}

void TRgDomDocument::Clear() {
  RootNode->Clear();
  Loaded = false;
}

void TRgDomDocument::loadXML(const QString& text) {
  static const QRegularExpression utf8(QStringLiteral("^\\s*<\\?xml[^>]*encoding=\"utf-?8\""),
                                       QRegularExpression::CaseInsensitiveOption);
  const bool isUtf8 = utf8.match(text).hasMatch();
  QByteArray bytes = EncodeMarkup(text, isUtf8 ? TMarkupEncoding::Utf8 : TMarkupEncoding::Windows1252);
  QStringList lines = SplitLines(text);
  loadXML(lines);
  sourceText_ = text;
  sourceBytes_ = std::move(bytes);
}

void TRgDomDocument::loadXMLBytes(const QByteArray& bytes) {
  static const QRegularExpression utf8(QStringLiteral("^\\s*<\\?xml[^>]*encoding=\"utf-?8\""),
                                       QRegularExpression::CaseInsensitiveOption);
  QString text;
  if (bytes.startsWith("\xEF\xBB\xBF"))
    text = QString::fromUtf8(bytes.mid(3));
  else if (utf8.match(QString::fromLatin1(bytes.left(200))).hasMatch())
    text = QString::fromUtf8(bytes);
  else
    text = DecodeWindows1252(bytes);
  // The source is the text and bytes given: parsed without joining the
  // lines into a copy of what is already at hand.
  Parse(SplitLines(text));
  sourceText_ = text;
  sourceBytes_ = bytes;
}

void TRgDomDocument::loadXMLFile(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly))
    throw ERgReportError(QStringLiteral("Cannot open \"%1\": %2").arg(fileName, file.errorString()));
  loadXMLBytes(file.readAll());
}

void TRgDomDocument::loadXML(const QStringList& lines) {
  sourceText_ = lines.join(QStringLiteral("\r\n"));
  sourceBytes_ = sourceText_.toUtf8();
  Parse(lines);
}

void TRgDomDocument::Parse(const QStringList& lines) {
  std::vector<TRgDocnode*> stack;
  qsizetype i = 0;
  const qsizetype n = lines.size();
  bool closed = false;
  for (; i < n; ++i) {
    const QString line = TrimLine(lines[i]);
    if (line.size() >= 3 && line.startsWith(QStringLiteral("<QXDoc"))) {
      GetAttributes(*RootNode, line, closed);
      stack.push_back(RootNode.get());
      ++i;
      break;
    }
  }
  if (stack.empty()) return;
  for (; i < n; ++i) {
    const QString line = TrimLine(lines[i]);
    if (line.isEmpty()) continue;
    if (line.startsWith(QStringLiteral("</"))) {
      stack.pop_back();
      if (stack.empty()) break;
    } else if (line.startsWith(u'<')) {
      if (line.size() < 3) continue;
      auto node = std::make_unique<TRgDocnode>();
      GetAttributes(*node, line, closed);
      TRgDocnode* raw = node.get();
      stack.back()->AddNode(std::move(node));
      if (!closed) stack.push_back(raw);
    } else {
      // A short line inside an open element is content too: the last line of
      // a picture's hex data may hold a single byte.
      QString text;
      int position = 0;
      xmlobjs::copyToChar(line, 1, u'<', text, position);
      stack.back()->NodeText += text;
    }
  }
  Loaded = true;
}

void TRgDomDocument::GetAttributes(TRgDocnode& node, const QString& line, bool& closed) {
  closed = false;
  int position = 0;
  const bool hasEquals = line.contains(u'=');
  xmlobjs::copyToChar(line, 2, hasEquals ? u' ' : u'>', node.NodeName, position);
  closed = line.contains(QChar(u'/') + node.NodeName);
  if (hasEquals) {
    int count = 0;
    for (qsizetype p = line.indexOf(u'='); p >= 0 && count < kMaxAttributesPerLine;
         p = line.indexOf(u'=', p + 1), ++count) {
      const int at = static_cast<int>(p) + 1;  // 1-based
      QString key;
      QString value;
      xmlobjs::copyBackToChar(line, at - 1, u' ', key, position);
      xmlobjs::copyToChar(line, at + 2, u'"', value, position);
      node.Attrs.Add(key, value);
    }
  }
  const qsizetype gt = line.indexOf(u'>');
  if (gt >= 0) {
    QString text;
    xmlobjs::copyToChar(line, static_cast<int>(gt) + 2, u'<', text, position);
    node.NodeText += text;
  }
}

void TRgDomDocument::Save(const QString& fileName) const {
  QSaveFile file(fileName);
  if (!vandrel::OpenDataFile(file) || file.write(sourceBytes_) != sourceBytes_.size() || !file.commit())
    throw ERgReportError(QStringLiteral("Cannot write \"%1\": %2").arg(fileName, file.errorString()));
}

}  // namespace vandrel::reportviewers
