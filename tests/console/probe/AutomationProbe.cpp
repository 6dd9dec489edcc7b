// A small window for the automation runner's own tests: one component of
// each kind the commands reach, a modal dialog, a message box and a file
// dialog, each leaving what it did in ResultLabel.

#include <QApplication>
#include <QListWidget>

#include "console/OurMessageBox.h"
#include "controls/ScComboBoxWidget.h"
#include "controls/ScEditWidget.h"
#include "platform/canvas/ClassicPalette.h"
#include "platform/forms/AutomationRunner.h"
#include "platform/forms/Form.h"
#include "platform/forms/FormSeams.h"
#include "platform/forms/StdControls.h"
#include "platform/forms/StdDialogs.h"
#include "platform/os/DialogService.h"

using namespace vandrel;

namespace {

// Returns the new button so that the caller can go on in the same statement: set OnClick or a
// modal result, disable it or hide it. The left edge and the size are fixed, so callers pick only
// y and must keep rows of 24 pixels apart themselves.
Button* AddButton(QWidget* parent, const QString& name, const QString& caption, int y) {
  auto* button = new Button(parent, name);
  button->SetCaption(caption);
  button->setGeometry(8, y, 120, 24);
  return button;
}

// Every handler reports through Show, so a command's effect can be read as text from one label.
class ProbeForm : public Form {
 public:
  ProbeForm() : Form(nullptr, QStringLiteral("ProbeForm")) {
    SetCaption(QStringLiteral("Probe"));
    SetClientSize(400, 400);
    // Made before the other components because Show dereferences it, both in the handlers and in
    // the constructor's last line.
    result_ = new Label(this, QStringLiteral("ResultLabel"));
    result_->move(140, 8);
    AddButton(this, QStringLiteral("OpenDialogButton"), QStringLiteral("Open"), 8)->OnClick = [this](QObject*) {
      // The dialog lives on the handler's stack and its controls are made with it as parent.
      // ShowModal returns only when the dialog is finished, and the edit's text is read below
      // while the dialog still exists.
      Form dialog(this, QStringLiteral("ProbeDialog"));
      dialog.SetCaption(QStringLiteral("Name"));
      auto* edit = new Edit(&dialog, QStringLiteral("NameEdit"));
      edit->setGeometry(8, 8, 200, 24);
      AddButton(&dialog, QStringLiteral("OKButton"), QStringLiteral("OK"), 40)->SetModalResult(kModalOk);
      Button* cancel = AddButton(&dialog, QStringLiteral("CancelButton"), QStringLiteral("Cancel"), 70);
      cancel->SetModalResult(kModalCancel);
      cancel->SetCancel(true);
      const int result = dialog.ShowModal();
      // Only kModalOk reports the name; any other result counts as cancelled.
      Show(result == kModalOk ? QStringLiteral("dialog ") + edit->Text() : QStringLiteral("dialog cancelled"));
    };
    AddButton(this, QStringLiteral("AskButton"), QStringLiteral("Ask"), 36)->OnClick = [this](QObject*) {
      const int answer = Dialogs().ShowMessageBox(QStringLiteral("Keep the changes?"), MSGBOX_ICON_QUESTION,
                                                  MSGBOX_BUTTONS_YES_NO_CANCEL, 0, QStringLiteral("Probe"));
      // Whatever is neither Yes nor No reads as Cancel.
      Show(QStringLiteral("answer %1").arg(answer == kModalYes ? "Yes" : answer == kModalNo ? "No" : "Cancel"));
    };
    AddButton(this, QStringLiteral("DisabledButton"), QStringLiteral("Disabled"), 64)->setEnabled(false);
    AddButton(this, QStringLiteral("HiddenButton"), QStringLiteral("Hidden"), 92)->hide();
    AddButton(this, QStringLiteral("OpenFileButton"), QStringLiteral("File"), 120)->OnClick = [this](QObject*) {
      OpenDialog open(this, QStringLiteral("OpenFileDialog"));
      Show(open.Execute() ? QStringLiteral("file ") + open.FileName() : QStringLiteral("no file"));
    };
    AddButton(this, QStringLiteral("SaveFileButton"), QStringLiteral("Save"), 330)->OnClick = [this](QObject*) {
      SaveDialog save(this, QStringLiteral("SaveFileDialog"));
      // Descriptions and patterns alternate between the bars, so these four parts make two file
      // types.
      save.SetFilter(QStringLiteral("Rich Text (*.RTF)|*.RTF|Comma Separated Variables (*.CSV)|*.CSV"));
      save.SetFilterIndex(1);
      Show(save.Execute() ? QStringLiteral("save %1 type %2").arg(save.FileName()).arg(save.FilterIndex())
                          : QStringLiteral("no save"));
    };
    AddButton(this, QStringLiteral("PrintButton"), QStringLiteral("Print"), 300)->OnClick = [this](QObject*) {
      // No print dialog is made here: the request goes straight to the seam. No answer and an
      // answer not accepted both count as cancelled, and the test for no answer comes first
      // because the other one dereferences it.
      dialogseam::StdDialogRequest request;
      request.kind = dialogseam::StdDialogKind::Print;
      const auto answer = dialogseam::InterceptStdDialog(request);
      if (!answer || !answer->accepted)
        Show(QStringLiteral("print cancelled"));
      else
        Show(answer->fileName.isEmpty() ? QStringLiteral("print printer")
                                        : QStringLiteral("print ") + answer->fileName);
    };
    auto* kind = new ComboBox(this, QStringLiteral("KindCombo"));
    kind->SetItems({QStringLiteral("Open"), QStringLiteral("Closed"), QStringLiteral("Secret")});
    // Selected before OnChange is set, so this first choice reports nothing. Later, picking
    // Secret, the third item, shows "kind 2".
    kind->SetItemIndex(0);
    kind->setGeometry(8, 150, 120, 24);
    kind->OnChange = [this, kind](QObject*) { Show(QStringLiteral("kind %1").arg(kind->ItemIndex())); };
    auto* names = new ListBox(this, QStringLiteral("NamesList"));
    names->SetItems({QStringLiteral("Anna"), QStringLiteral("Bert"), QStringLiteral("Cleo")});
    // Lets several names be selected together.
    names->setSelectionMode(QAbstractItemView::ExtendedSelection);
    names->setGeometry(8, 180, 120, 80);
    QObject::connect(names, &QListWidget::itemDoubleClicked, this,
                     [this](QListWidgetItem* item) { Show(QStringLiteral("double ") + item->text()); });
    auto* loud = new CheckBox(this, QStringLiteral("LoudCheck"));
    loud->SetCaption(QStringLiteral("Loud"));
    loud->setGeometry(8, 270, 120, 24);
    auto* styled = new TScEdit(this, QStringLiteral("StyledEdit"));
    styled->setGeometry(8, 300, 120, 24);
    auto* styledCombo = new TScComboBoxWidget(this, QStringLiteral("StyledCombo"));
    styledCombo->setGeometry(140, 300, 120, 24);
    for (const char* item : {"Table", "Bar graph", "Time"}) styledCombo->State().Add(item);
    styledCombo->State().SetItemIndex(0);
    // Items, index and handler all sit in the State object, not on the widget itself. Picking "Bar
    // graph" shows "view 1".
    styledCombo->State().OnChange = [this, styledCombo](QObject*) {
      Show(QStringLiteral("view %1").arg(styledCombo->State().ItemIndex()));
    };
    // Comes last, so the label reads "ready" only once all components exist.
    Show(QStringLiteral("ready"));
  }

 private:
  void Show(const QString& text) { result_->SetCaption(text); }
  Label* result_;
};

}  // namespace

int main(int argc, char** argv) {
  // Must run before QApplication is constructed, which is when Qt chooses its platform plugin. A
  // value already set is kept, so the probe can also be shown on a real display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  UseClassicPalette();
  MessageBoxDialogService service;
  InstallDialogService(&service);
  TMessageBoxForm box;
  MessageBoxForm = &box;
  ProbeForm form;
  form.show();
  // The callback refers to form, so the runner must not outlive it. Closing the last visible
  // window ends exec by Qt's default.
  std::unique_ptr<AutomationRunner> runner = StartAutomationFromEnvironment([&form] { form.close(); });
  const int status = QApplication::exec();
  // The runner goes first, while the message box and the dialog service are still in place. The
  // two global pointers are then cleared before the locals they point to are destroyed.
  runner.reset();
  MessageBoxForm = nullptr;
  InstallDialogService(nullptr);
  return status;
}
