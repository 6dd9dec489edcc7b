#include "reportviewers/Xmlobjs.h"

#include <QFile>
#include <QRegularExpression>

#include "platform/os/DataFile.h"
#include "reports/RgReportPrinter.h"
#include "reportviewers/MarkupText.h"

namespace vandrel::reportviewers {

using reports::ERgReportError;

namespace {

// Trimmed of blanks and control characters, as the reader compares lines.
QStringView TrimView(QStringView text) {
  qsizetype from = 0;
  qsizetype to = text.size();
  while (from < to && text[from].unicode() <= u' ') ++from;
  while (to > from && text[to - 1].unicode() <= u' ') --to;
  return text.mid(from, to - from);
}

QString TrimLine(QStringView text) { return TrimView(text).toString(); }

// The lines of a text in place (CR, LF or CR LF end a line), as views into
// it: a document of many thousand lines is read without a string per line.
class LineReader {
 public:
  explicit LineReader(QStringView text) : text_(text) {}
  bool Next(QStringView& line) {
    const qsizetype n = text_.size();
    if (at_ >= n) return false;
    qsizetype i = at_;
    while (i < n && text_[i] != u'\r' && text_[i] != u'\n') ++i;
    line = text_.mid(at_, i - at_);
    if (i < n && text_[i] == u'\r' && i + 1 < n && text_[i + 1] == u'\n') ++i;
    at_ = i + 1;
    return true;
  }

 private:
  QStringView text_;
  qsizetype at_ = 0;
};

// Content up to the first '<' or '>', trimmed, as copyToChar takes it from a
// content line.
QStringView ContentOf(QStringView line) {
  qsizetype i = 0;
  while (i < line.size() && line[i] != u'<' && line[i] != u'>') ++i;
  return TrimView(line.first(i));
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
  Parse(text);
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
  // The source is the text and bytes given, read in place.
  Parse(text);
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
  std::vector<QStringView> views(lines.cbegin(), lines.cend());
  std::size_t next = 0;
  ParseLines([&](QStringView& line) {
    if (next >= views.size()) return false;
    line = views[next++];
    return true;
  });
}

void TRgDomDocument::Parse(QStringView text) {
  LineReader reader(text);
  ParseLines([&](QStringView& line) { return reader.Next(line); });
}

template <typename NextLine>
void TRgDomDocument::ParseLines(NextLine next) {
  std::vector<TRgDocnode*> stack;
  bool closed = false;
  QStringView raw;
  while (next(raw)) {
    const QStringView line = TrimView(raw);
    if (line.size() >= 3 && line.startsWith(u"<QXDoc")) {
      GetAttributes(*RootNode, line.toString(), closed);
      stack.push_back(RootNode.get());
      break;
    }
  }
  if (stack.empty()) return;
  // The content lines of the element on top of the stack (a picture's data
  // runs over many lines), joined into its text once when another element
  // begins or this one ends: grown line by line, each picture's text was
  // copied again and again, and those large short-lived blocks went back to
  // the system and were fetched afresh on every load.
  std::vector<QStringView> pending;
  qsizetype pendingSize = 0;
  const auto flush = [&] {
    if (pending.empty()) return;
    QString& text = stack.back()->NodeText;
    text.reserve(text.size() + pendingSize);
    for (const QStringView part : pending) text.append(part);
    pending.clear();
    pendingSize = 0;
  };
  while (next(raw)) {
    const QStringView line = TrimView(raw);
    if (line.isEmpty()) continue;
    if (line.startsWith(u"</")) {
      flush();
      stack.pop_back();
      if (stack.empty()) break;
    } else if (line.startsWith(u'<')) {
      if (line.size() < 3) continue;
      flush();
      auto node = std::make_unique<TRgDocnode>();
      GetAttributes(*node, line.toString(), closed);
      TRgDocnode* rawNode = node.get();
      stack.back()->AddNode(std::move(node));
      if (!closed) stack.push_back(rawNode);
    } else {
      // A short line inside an open element is content too: the last line of
      // a picture's hex data may hold a single byte.
      const QStringView text = ContentOf(line);
      if (text.isEmpty()) continue;
      pending.push_back(text);
      pendingSize += text.size();
    }
  }
  if (!stack.empty()) flush();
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
  vandrel::DataFile file(fileName);
  if (!file.Open() || file.write(sourceBytes_) != sourceBytes_.size() || !file.Commit())
    throw ERgReportError(QStringLiteral("Cannot write \"%1\": %2").arg(fileName, file.errorString()));
}

}  // namespace vandrel::reportviewers
