#pragma once

// TRgDomDocument: the small line-oriented reader of page documents. It reads
// the one-element-per-line layout the page-document writer produces into a
// tree of TRgDocnode under the root element whose line begins "<QXDoc", and
// finds elements by name, by name and one attribute, or all of one name. It
// does not decode entities or validate; it keeps the text it read, so the
// document can be saved back as it was.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace vandrel::reportviewers {

namespace xmlobjs {

// Attributes in the order read; a key may come twice, and look-ups (which
// ignore case) find the first.
class TDictionary {
 public:
  void Add(const QString& key, const QString& value);
  // The first entry's value; empty when the key is missing.
  QString Value(const QString& key) const;
  QString getNamedItem(const QString& name) const { return Value(name); }
  bool KeyExists(const QString& key) const { return IndexOf(key) >= 0; }
  void RemoveKey(const QString& key);
  // Empty for an index outside the entries.
  QString Key(int index) const;
  int GetCount() const { return static_cast<int>(KeyList.size()); }
  void Clear();

  QStringList KeyList;
  QStringList ValueList;

 private:
  qsizetype IndexOf(const QString& key) const;
};

// The characters of text from the 1-based position start forwards up to the
// stop character or ">" (neither included) or the end, trimmed of blanks and
// control characters. position: -1 when start lies past the end, else that
// of the character that stopped the copy (the last one when none did).
void copyToChar(const QString& text, int start, QChar stop, QString& out, int& position);
// Backwards from start until the stop character (not included) or past the
// first character; the text keeps its order, trimmed.
void copyBackToChar(const QString& text, int start, QChar stop, QString& out, int& position);

}  // namespace xmlobjs

// One element. It owns its children.
class TRgDocnode {
 public:
  TRgDocnode() = default;
  // Frees the subtree without recursion: a deep tree cannot exhaust the stack.
  ~TRgDocnode();
  TRgDocnode(const TRgDocnode&) = delete;
  TRgDocnode& operator=(const TRgDocnode&) = delete;

  // Frees the children and empties the attributes; the name and text stay.
  void Clear();
  void AddNode(std::unique_ptr<TRgDocnode> child);
  int ChildCount() const { return static_cast<int>(children_.size()); }
  TRgDocnode* Child(int index) const { return children_.at(static_cast<std::size_t>(index)).get(); }

  // Depth-first, pre-order, this node first; names compare exactly.
  TRgDocnode* GetNodeByName(const QString& name);
  // The first node of that name whose attribute (key ignoring case; missing
  // reads as empty) equals the value exactly.
  TRgDocnode* GetNodeByNameandAttr(const QString& nodeName, const QString& attrName, const QString& attrValue);
  // Appends every node of that name, pre-order, to the list (not emptied
  // first); a null list appends nothing.
  void getElementsByTagName(const QString& name, std::vector<TRgDocnode*>* list);
  // Visits the subtree pre-order.
  void Walk(const std::function<void(TRgDocnode&)>& visit = {});

  xmlobjs::TDictionary Attrs;
  QString NodeText;
  QString NodeName;

 private:
  // Pre-order, stopping when visit returns true; that node.
  TRgDocnode* Find(const std::function<bool(TRgDocnode&)>& visit);
  std::vector<std::unique_ptr<TRgDocnode>> children_;
};

class TRgDomDocument {
 public:
  TRgDomDocument();

  // The tree goes, the root's own name and text stay; not loaded.
  void Clear();
  // The lines of the text (CR, LF or CR LF end a line).
  void loadXML(const QString& text);
  // The bytes of a document: UTF-8 when its declaration names it, else
  // Windows-1252.
  void loadXMLBytes(const QByteArray& bytes);
  // Throws ERgReportError naming the file when it cannot be read.
  void loadXMLFile(const QString& fileName);
  // The parser. The tree is not emptied first: the root's attributes and
  // text are added to, the elements hung beneath it.
  void loadXML(const QStringList& lines);
  // Parses one trimmed element line into the node; closed: the line also
  // holds the element's end tag.
  void GetAttributes(TRgDocnode& node, const QString& line, bool& closed);
  TRgDocnode* GetNodeByName(const QString& name) { return RootNode->GetNodeByName(name); }

  // Writes the text last loaded, byte for byte; throws ERgReportError naming
  // the file when it cannot be written.
  void Save(const QString& fileName) const;
  // The text last loaded.
  QString Get_Xml() const { return sourceText_; }
  // Its bytes (as read, or the text's UTF-8 when it was given as text).
  const QByteArray& SourceBytes() const { return sourceBytes_; }

  bool Loaded = false;
  std::unique_ptr<TRgDocnode> RootNode;

 private:
  void Parse(QStringView text);
  // NextLine: bool(QStringView& line), false after the last line.
  template <typename NextLine>
  void ParseLines(NextLine next);
  QString sourceText_;
  QByteArray sourceBytes_;
};

}  // namespace vandrel::reportviewers
