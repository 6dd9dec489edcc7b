/*
 * Runs the standard dialogs, each offering itself first to InterceptStdDialog and showing a Qt
 * dialog only when no answer comes back. The file dialog brings both routes together in one
 * answer, so the filter index and extension rules apply to either. Stored file names, filter
 * indexes and colours change only after acceptance. InputQuery differs: it builds its own small
 * form and reads the result from ShowModal.
 */
#include "platform/forms/StdDialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>

#include "platform/canvas/QtColor.h"
#include "platform/forms/DialogOnScreen.h"
#include "platform/forms/Form.h"
#include "platform/forms/FormSeams.h"
#include "platform/forms/StdControls.h"

namespace vandrel {

namespace {

// Null when no window of the application is active; the dialog then has no parent.
QWidget* DialogParent() { return QApplication::activeWindow(); }

}  // namespace

FileDialog::FileDialog(QObject* parent, const QString& name, bool save) : QObject(parent), save_(save) {
  setObjectName(name);
}

QStringList FileDialog::QtFilters(const QString& filter) {
  QStringList parts = filter.split(u'|');
  QStringList filters;
  // Each pair becomes one entry: "Text|*.txt;*.md" gives "Text (*.txt *.md)".
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(u';', u' ');
    filters << parts[i] + QStringLiteral(" (") + patterns + u')';
  }
  // An odd count leaves a last part without patterns, which is passed to Qt as it stands. An empty
  // filter or a closing '|' leaves only an empty part, which is skipped.
  if (parts.size() % 2 == 1 && !parts.last().isEmpty()) filters << parts.last();
  return filters;
}

int FileDialog::FilterIndexForName(const QString& filter, const QString& fileName, int current) {
  // Only what follows the last dot counts: "a.tar.gz" has the suffix "gz", so a pattern "*.tar.gz"
  // does not match it.
  const QString suffix = QFileInfo(fileName).suffix();
  if (suffix.isEmpty()) return current;
  const QStringList parts = filter.split(u'|');
  int found = 0;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const int index = static_cast<int>(i / 2) + 1;
    for (const QString& pattern :
         parts[i + 1].split(QRegularExpression(QStringLiteral("[;\\s]+")), Qt::SkipEmptyParts)) {
      if (!pattern.startsWith(QLatin1String("*.")) || pattern.size() < 3) continue;
      const QString extension = pattern.mid(2);
      // Patterns such as "*.*" claim no extension of their own. With "All files" current, a name
      // ending in ".rtf" therefore moves to the entry that lists "*.rtf".
      if (extension.contains(u'*') || extension.contains(u'?')) continue;
      if (extension.compare(suffix, Qt::CaseInsensitive) != 0) continue;
      if (index == current) return current;
      // The first match is only remembered, because a later entry may be the current one, which
      // takes precedence. For "Text|*.txt|CSV|*.csv", the name "a.CSV" and current 1, the result
      // is 2.
      if (found == 0) found = index;
    }
  }
  return found != 0 ? found : current;
}

bool FileDialog::Execute() {
  dialogseam::StdDialogRequest request;
  request.kind = save_ ? dialogseam::StdDialogKind::Save : dialogseam::StdDialogKind::Open;
  request.title = title_;
  request.fileName = fileName_;
  request.filter = filter_;
  request.filterIndex = filterIndex_;
  request.initialDir = initialDir_;
  dialogseam::StdDialogAnswer answer;
  if (auto given = dialogseam::InterceptStdDialog(request)) {
    answer = *given;
    // The given selections are reported before acceptance is looked at, so a refused answer
    // reports them too, as a cancelled Qt dialog would have done.
    if (OnSelectionChange)
      for (const QString& path : answer.selections) OnSelectionChange(path);
  } else {
    QFileDialog dialog(DialogParent(), title_, initialDir_);
    dialog.setAcceptMode(save_ ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save_ ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    const QStringList filters = QtFilters(filter_);
    if (!filters.isEmpty()) {
      dialog.setNameFilters(filters);
      // filterIndex_ counts from 1, so 2 selects filters[1]; an index outside the list leaves Qt's
      // own choice.
      if (filterIndex_ >= 1 && filterIndex_ <= filters.size()) dialog.selectNameFilter(filters[filterIndex_ - 1]);
    }
    if (!defaultExt_.isEmpty()) dialog.setDefaultSuffix(defaultExt_);
    if (!fileName_.isEmpty()) dialog.selectFile(fileName_);
    if (OnSelectionChange)
      QObject::connect(&dialog, &QFileDialog::currentChanged, this, [this](const QString& path) {
        // Tested again because a handler may clear OnSelectionChange while the dialog is open.
        if (OnSelectionChange) OnSelectionChange(path);
      });
    answer.accepted = ExecWithinScreen(dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    if (answer.accepted) {
      answer.fileName = dialog.selectedFiles().first();
      // A filter that is not found gives -1 + 1 = 0, which the test below takes as "keep the
      // present index". Of two equal entries the first is reported.
      answer.filterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
    }
  }
  if (!answer.accepted) return false;
  fileName_ = answer.fileName;
  if (answer.filterIndex >= 1) filterIndex_ = answer.filterIndex;
  if (save_) filterIndex_ = FilterIndexForName(filter_, fileName_, filterIndex_);
  if (!defaultExt_.isEmpty()) {
    // A save dialog writes its one format: a name that ends in another
    // extension still gets the format's own, so "list.pdf" never holds RTF.
    const bool hasExt =
        save_ ? fileName_.endsWith(u'.' + defaultExt_, Qt::CaseInsensitive) : !QFileInfo(fileName_).suffix().isEmpty();
    // With the default "rtf", saving "list.pdf" gives "list.pdf.rtf", while opening "list.pdf"
    // keeps the name and opening "list" gives "list.rtf".
    if (!hasExt) fileName_ += u'.' + defaultExt_;
  }
  return true;
}

PrintDialog::PrintDialog(QObject* parent, const QString& name) : QObject(parent) { setObjectName(name); }

bool PrintDialog::Execute(QPrinter& printer) {
  dialogseam::StdDialogRequest request;
  request.kind = dialogseam::StdDialogKind::Print;
  if (auto answer = dialogseam::InterceptStdDialog(request)) {
    // A count below 1 in the answer prints one copy.
    if (answer->accepted) printer.setCopyCount(std::max(1, answer->copies));
    // An answer naming a file prints into that file.
    if (answer->accepted && !answer->fileName.isEmpty()) printer.setOutputFileName(answer->fileName);
    return answer->accepted;
  }
  // The dialog works on the caller's printer itself, so no settings need copying back.
  QPrintDialog dialog(&printer, DialogParent());
  return ExecWithinScreen(dialog) == QDialog::Accepted;
}

ColorDialog::ColorDialog(QObject* parent, const QString& name) : QObject(parent) { setObjectName(name); }

bool ColorDialog::Execute() {
  dialogseam::StdDialogRequest request;
  request.kind = dialogseam::StdDialogKind::Colour;
  request.color = color_;
  if (auto answer = dialogseam::InterceptStdDialog(request)) {
    if (answer->accepted && answer->color.isValid()) color_ = answer->color;
    return answer->accepted;
  }
  QColorDialog dialog(color_, DialogParent());
  if (ExecWithinScreen(dialog) != QDialog::Accepted || !dialog.selectedColor().isValid()) return false;
  color_ = dialog.selectedColor();
  return true;
}

QString ColorDialog::DefaultCustomColorText(int index) {
  return QStringLiteral("Color%1=FFFFFFFF").arg(QChar(u'A' + index));
}

QString ColorDialog::CustomColorText(int index) {
  if (index < 0 || index >= kCustomColorCount) return {};
  const QColor c = QColorDialog::customColor(index);
  // The type needs its namespace here, because inside the class the plain name Color finds the
  // method. The digits are padded to six, so pure red, 0xFF, is written "0000FF".
  const vandrel::Color value = FromQColor(c);
  return QStringLiteral("Color%1=%2")
      .arg(QChar(u'A' + index))
      .arg(QString::number(value, 16).toUpper().rightJustified(6, u'0'));
}

void ColorDialog::SetCustomColorText(int index, const QString& text) {
  if (index < 0 || index >= kCustomColorCount) return;
  // White stands unless the text after '=' reads as a hex number of at most 32 bits. The letter
  // before '=' is not compared with index, which alone picks the slot.
  QColor colour = Qt::white;
  const qsizetype equals = text.indexOf(u'=');
  if (equals >= 0) {
    bool ok = false;
    const qulonglong value = text.mid(equals + 1).trimmed().toULongLong(&ok, 16);
    // Eight digits are let through, so the default "FFFFFFFF" is readable; masked to 0xFFFFFF it
    // gives white.
    if (ok && !text.mid(equals + 1).trimmed().isEmpty() && value <= 0xFFFFFFFFULL)
      colour = ToQColor(static_cast<vandrel::Color>(value & 0xFFFFFF));  // never a system colour
  }
  QColorDialog::setCustomColor(index, colour);
}

bool InputQuery(QWidget* owner, const QString& caption, const QString& prompt, QString& value) {
  // The form lives on the stack and owns the controls made below, so the edit's text must be read
  // before this function returns.
  Form form(owner, QStringLiteral("InputQueryForm"));
  form.SetCaption(caption);
  form.SetPosition(Form::Position::ScreenCenter);
  form.SetClientSize(300, 110);
  auto* label = new Label(&form, QStringLiteral("Prompt"));
  label->SetCaption(prompt);
  label->move(10, 10);
  auto* edit = new Edit(&form, QStringLiteral("Value"));
  edit->SetText(value);
  edit->setGeometry(10, 32, 280, 24);
  edit->selectAll();
  auto* ok = new Button(&form, QStringLiteral("OKButton"));
  ok->SetCaption(QStringLiteral("OK"));
  ok->SetModalResult(1);
  ok->SetDefault(true);
  ok->setGeometry(130, 72, 75, 25);
  auto* cancel = new Button(&form, QStringLiteral("CancelButton"));
  cancel->SetCaption(QStringLiteral("Cancel"));
  cancel->SetModalResult(2);
  cancel->SetCancel(true);
  cancel->setGeometry(215, 72, 75, 25);
  form.SetActiveControl(edit);
  // 1 is the OK button's modal result; Cancel's 2 and every other way of closing leave value
  // untouched.
  if (form.ShowModal() != 1) return false;
  value = edit->Text();
  return true;
}

}  // namespace vandrel
