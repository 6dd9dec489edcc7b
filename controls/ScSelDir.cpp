/*
 * Runs a modal dialog in which the user picks a folder in a tree or, where creating is allowed,
 * types its name. The tree drives the edit: its change event reaches DirectoryChanged, which
 * copies the path into EdtDir, and GetDirectory reads the answer from there. Execute copies the
 * dialog's properties into a form on the stack, shows it and takes the path over only after OK.
 * Closing with OK passes through OnCloseQuery, where PnlButtonsClickOk may create the folder or
 * keep the form open.
 */
#include "controls/ScSelDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QVBoxLayout>

#include "controls/ScDialogButtons.h"
#include "controls/ScEditWidget.h"
#include "controls/ScPanelWidget.h"
#include "platform/os/DialogService.h"
#include "platform/os/Paths.h"

namespace vandrel {

TScSelDirForm::TScSelDirForm(QWidget* owner) : Form(owner, QStringLiteral("TScSelDirForm")) {
  resize(416, 408);
  SetCaption(QStringLiteral("Select a Directory"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  PnlPrompt = new TScPanel(this, QStringLiteral("PnlPrompt"));
  PnlPrompt->setFixedHeight(45);
  auto* promptLayout = new QVBoxLayout(PnlPrompt);
  promptLayout->setContentsMargins(4, 4, 4, 4);
  promptLayout->setSpacing(0);
  LblPrompt = new QLabel(QStringLiteral("Folder Name"), PnlPrompt);
  LblPrompt->setObjectName(QStringLiteral("LblPrompt"));
  LblDir = new QLabel(PnlPrompt);
  LblDir->setObjectName(QStringLiteral("LblDir"));
  EdtDir = new TScEdit(PnlPrompt, QStringLiteral("EdtDir"));
  promptLayout->addWidget(LblPrompt);
  promptLayout->addWidget(LblDir);
  promptLayout->addWidget(EdtDir);

  PnlFolders = new TScPanel(this, QStringLiteral("PnlFolders"));
  auto* foldersLayout = new QVBoxLayout(PnlFolders);
  foldersLayout->setContentsMargins(4, 4, 4, 4);
  foldersLayout->setSpacing(0);
  LblFolders = new QLabel(QStringLiteral("Folders"), PnlFolders);
  LblFolders->setObjectName(QStringLiteral("LblFolders"));
  LblFolders->setFixedHeight(17);
  DirectoryTree = new TScDirectoryTreeWidget(PnlFolders, QStringLiteral("DirectoryTree"));
  foldersLayout->addWidget(LblFolders);
  foldersLayout->addWidget(DirectoryTree, 1);

  PnlDrives = new TScPanel(this, QStringLiteral("PnlDrives"));
  PnlDrives->setFixedHeight(46);
  LblDrives = new QLabel(QStringLiteral("Drives"), PnlDrives);
  LblDrives->setObjectName(QStringLiteral("LblDrives"));
  // Hidden, the panel takes no room in the layout, so the folder panel gets its height.
  PnlDrives->hide();

  PnlButtons = new TScDialogButtons(this, QStringLiteral("PnlButtons"));
  PnlButtons->SetCaption(TScDialogButtons::kHelp, "Help");
  PnlButtons->setFixedHeight(36);

  layout->addWidget(PnlPrompt);
  layout->addWidget(PnlFolders, 1);
  layout->addWidget(PnlDrives);
  layout->addWidget(PnlButtons);

  TScDirectoryTree& tree = DirectoryTree->Tree();
  // The label and the handler are attached before the nodes are built and the first folder is set,
  // so neither misses a change.
  tree.SetDirLabel(LblDir);
  tree.OnChange = [this](QObject*) { DirectoryChanged(); };
  tree.BuildDriveNodes();
  // The tree's own start: the home folder (a default naming a drive means home).
  SetDirectory(QString::fromStdString(paths::HomeFolder().string()));
  EdtDir->OnEnter = [this](QObject*) { EdtDirEnter(); };
  EdtDir->OnExit = [this](QObject*) { EdtDirExit(); };
  // Only OK is checked; closing with another result is not held up.
  OnCloseQuery = [this](QObject*, bool& canClose) {
    if (ModalResult() == kModalOk) canClose = PnlButtonsClickOk();
  };
}

// Centring on the main form is treated as centring on the owner, and positions without a case here
// go to the screen's centre.
void TScSelDirForm::SetPosition(TPosition position) {
  switch (position) {
    case poDesigned: Form::SetPosition(Form::Position::Designed); break;
    case poOwnerFormCenter:
    case poMainFormCenter: Form::SetPosition(Form::Position::OwnerFormCenter); break;
    default: Form::SetPosition(Form::Position::ScreenCenter); break;
  }
}

// Reads the edit even while Execute has it hidden, so it gives the typed name where typing is
// allowed and the tree's path otherwise.
QString TScSelDirForm::GetDirectory() const { return QString::fromStdString(EdtDir->GetText()); }

void TScSelDirForm::SetDirectory(const QString& path) {
  try {
    DirectoryTree->Tree().SetDirectory(path);
  } catch (const EInOutError&) {
    // A path the tree rejects is replaced by the empty one. DirectoryChanged then asks the tree
    // where it really is, so the edit does not keep the rejected path.
    DirectoryTree->Tree().SetDirectory(QString());
  }
  DirectoryChanged();
}

void TScSelDirForm::DirectoryChanged() {
  const QString dir = DirectoryTree->Tree().GetDirectory();
  EdtDir->SetText(dir.toStdString());
  LblDir->setToolTip(dir);
  EdtDir->setToolTip(dir);
}

// Works as a pair with EdtDirExit: the OK default is switched on when the edit gains the focus and
// off when it loses it.
void TScSelDirForm::EdtDirEnter() { PnlButtons->SetOKDefault(true); }
void TScSelDirForm::EdtDirExit() { PnlButtons->SetOKDefault(false); }

// The result becomes canClose: false keeps the form open, so the user can correct the name or pick
// another folder.
bool TScSelDirForm::PnlButtonsClickOk() {
  if (!AllowCreate) return true;
  const QString dir = GetDirectory();
  const QFileInfo info(dir);
  if (!dir.isEmpty() && info.isDir()) return true;
  Question confirm;
  confirm.text = QString("Please confirm that you wish to create the \"%1\" directory.").arg(dir);
  confirm.buttons = {QuestionButton::Yes, QuestionButton::No};
  // No is the default: an unattended run creates nothing.
  confirm.defaultButton = QuestionButton::No;
  confirm.escapeButton = QuestionButton::No;
  // Anything but Yes counts as a refusal, and nothing is created.
  if (Dialogs().Ask(confirm) != QuestionButton::Yes) return false;
  std::error_code error;
  // A relative name is never resolved against the working folder.
  const bool made = !dir.isEmpty() && dir.startsWith('/') &&
                    paths::CreateFolder(std::filesystem::path(QFile::encodeName(dir).toStdString()), error);
  if (!made) {
    Dialogs().ShowMessageBox(QStringLiteral("Directory could not be created. Access Denied."), MSGBOX_ICON_STOP,
                             MSGBOX_BUTTONS_OK, kModalOk, QString());
    return false;
  }
  return true;
}

namespace {

// The width a window's title bar needs to show its title whole, as the
// window manager writes it ("title — program"): the text in a bold face of
// the window's font, and room for the window's icon and its three buttons.
int TitleBarWidth(const QWidget& window) {
  QString title = window.windowTitle();
  const QString program = QGuiApplication::applicationDisplayName();
  if (!program.isEmpty() && program != title) title += QStringLiteral(" \u2014 ") + program;
  QFont bold = window.font();
  bold.setBold(true);
  const QFontMetrics metrics(bold);
  // One button is taken as a text line plus 6, and four of them cover the icon and three buttons.
  // With a text height of 16 that is 22 each, so 4 * 22 + 16 adds 104 to the title's width.
  const int button = metrics.height() + 6;
  return metrics.horizontalAdvance(title) + 4 * button + 16;
}

}  // namespace

TScSelDirDialog::TScSelDirDialog() {
  BorderStyle = bsDialog;
  Caption = "Select a Folder";
  Height = 325;
  Width = 275;
}

bool TScSelDirDialog::Execute() {
  TScSelDirForm form(Owner);
  form.move(OriginLeft, OriginTop);
  form.resize(Width, Height);
  ApplyFormPosition(form);
  // Comes after ApplyFormPosition so that centring on the parent has the last word.
  if (CenterToParent()) form.SetPosition(poOwnerFormCenter);
  // The caption must be in place before the width is measured below, as TitleBarWidth reads the
  // window title. The resize can only widen the form.
  form.SetCaption(QString::fromStdString(Caption));
  // A caption longer than the designed width holds is not cut in the title bar.
  form.resize(std::max(form.width(), TitleBarWidth(form)), form.height());
  form.AllowCreate = AllowCreate;
  // Either the label or the edit is shown: the path is only displayed when creating is off, and
  // can be typed when it is on.
  form.LblDir->setVisible(!AllowCreate);
  form.EdtDir->setVisible(AllowCreate);
  // The cast gives both branches one pointer type, which the conditional operator needs.
  form.SetActiveControl(AllowCreate ? static_cast<QWidget*>(form.EdtDir) : form.DirectoryTree);
  form.PnlButtons->SetShowButton(TScDialogButtons::kHelp, HelpContext != 0);
  form.PnlButtons->SetShowGlyphs(ButtonGlyphs);
  form.PnlButtons->SetCaption(TScDialogButtons::kOk, CaptionOK);
  form.PnlButtons->SetCaption(TScDialogButtons::kCancel, CaptionCancel);
  form.PnlButtons->SetCaption(TScDialogButtons::kHelp, CaptionHelp);
  form.LblPrompt->setText(Prompt);
  form.LblFolders->setText(PromptFolders);
  form.LblDrives->setText(PromptDrives);
  TScDirectoryTree& tree = form.DirectoryTree->Tree();
  // With FrameVisible off, the tree and the edit keep their own frame settings. The casts bring
  // two different types to the shared base, so one loop can serve both.
  if (FrameVisible) {
    for (TScStateColoredControl* control :
         {static_cast<TScStateColoredControl*>(&tree), static_cast<TScStateColoredControl*>(&form.EdtDir->State())}) {
      control->SetFrameVisible(true);
      control->SetFrameColor(FrameColor);
      control->SetFrameStyle(FrameStyle);
    }
  }
  // These go to the tree before a folder is chosen below, so the choice is made under the final
  // settings.
  tree.SetAutoSelect(AutoSelect);
  tree.SetDriveTypes(DriveTypes);
  tree.SetNetworkVolumeFormat(NetworkVolumeFormat);
  // A given Directory is used first, then the working folder if OpenCurrentDir is set. With
  // neither, the form stays at the home folder its constructor chose.
  if (Directory.isEmpty() && OpenCurrentDir)
    form.SetDirectory(QDir::currentPath());  // read only; never changed
  else if (!Directory.isEmpty())
    form.SetDirectory(Directory);
  // Called after the settings above, so what the handler changes on the form is not overwritten
  // before it is shown.
  if (OnFormReady) OnFormReady(form);
  const bool accepted = form.ShowModal() == kModalOk;
  // Read while the form still exists. Without OK, Directory keeps its earlier value.
  if (accepted) Directory = form.GetDirectory();
  return accepted;
}

}  // namespace vandrel
