#pragma once

// The standard dialogs: open, save, print and colour.

#include <QColor>
#include <QObject>
#include <QString>
#include <functional>

class QPrinter;
class QWidget;

namespace vandrel {

// The standard file dialogs. The filter is written as pairs of description
// and patterns, all separated by '|' ("Rich text (*.rtf)|*.rtf|All files|*.*");
// FilterIndex counts from 1. Execute shows the dialog modally and returns
// true when the user accepted a file. A save dialog's file type follows the
// extension of the name chosen where the filter offers it (FilterIndexForName),
// so a file named ".csv" is written as CSV whichever type was shown.
class FileDialog : public QObject {
 public:
  QString Title() const { return title_; }
  void SetTitle(const QString& title) { title_ = title; }
  QString FileName() const { return fileName_; }
  void SetFileName(const QString& name) { fileName_ = name; }
  QString Filter() const { return filter_; }
  void SetFilter(const QString& filter) { filter_ = filter; }
  int FilterIndex() const { return filterIndex_; }
  void SetFilterIndex(int index) { filterIndex_ = index; }
  QString InitialDir() const { return initialDir_; }
  void SetInitialDir(const QString& dir) { initialDir_ = dir; }
  // The extension (without the dot) appended to a chosen name: an open
  // dialog's name without an extension; a save dialog's name that does not
  // end in this one (case aside), since a save dialog that has one writes
  // that format whatever the name typed.
  QString DefaultExt() const { return defaultExt_; }
  void SetDefaultExt(const QString& ext) { defaultExt_ = ext; }
  // Each file or folder the user selects while the dialog is open (the
  // selection it opens with included).
  std::function<void(const QString& path)> OnSelectionChange;

  bool Execute();

  // The filter as Qt's file dialog writes it: "desc (patterns);;...".
  static QStringList QtFilters(const QString& filter);
  // The file type a saved name asks for: the entry of filter (counted from
  // 1) with a pattern "*.<ext>" for the name's extension (case aside), the
  // current one first when it has it; current when the name has no
  // extension or one the filter does not offer.
  static int FilterIndexForName(const QString& filter, const QString& fileName, int current);

 protected:
  FileDialog(QObject* parent, const QString& name, bool save);

 private:
  bool save_;
  QString title_, fileName_, filter_, initialDir_, defaultExt_;
  int filterIndex_ = 1;
};

class OpenDialog : public FileDialog {
 public:
  OpenDialog(QObject* parent, const QString& name) : FileDialog(parent, name, false) {}
};

class SaveDialog : public FileDialog {
 public:
  SaveDialog(QObject* parent, const QString& name) : FileDialog(parent, name, true) {}
};

// The print dialog over a printer: true when the user chose to print.
class PrintDialog : public QObject {
 public:
  PrintDialog(QObject* parent, const QString& name);
  bool Execute(QPrinter& printer);
};

// The colour dialog: true when the user picked a colour (then in Color()).
class ColorDialog : public QObject {
 public:
  ColorDialog(QObject* parent, const QString& name);
  QColor Color() const { return color_; }
  void SetColor(const QColor& color) { color_ = color; }
  bool Execute();

  // The sixteen custom colours, one list for every colour dialog of the
  // program (Qt keeps them per application). Each travels as a text
  // "Color" + letter ('A' for 0 .. 'P' for 15) + "=" + the hex digits of its
  // 0x00BBGGRR value; a text that cannot be read counts as white.
  static constexpr int kCustomColorCount = 16;
  static QString CustomColorText(int index);
  static void SetCustomColorText(int index, const QString& text);
  // "ColorA=FFFFFFFF" with the index's letter.
  static QString DefaultCustomColorText(int index);

 private:
  QColor color_ = Qt::black;
};

// Asks for one line of text in a small modal form captioned caption, with the
// prompt above an edit holding value (components "Prompt", "Value", "OKButton",
// "CancelButton"). True and the edited text in value when the user pressed OK;
// false, value unchanged, otherwise. The form passes the form seam.
bool InputQuery(QWidget* owner, const QString& caption, const QString& prompt, QString& value);

}  // namespace vandrel
