/*
 * Runs a modal folder picker built around a shell tree and shortens long paths for its status
 * line. A run goes from Execute, which bars a second entry, to DoExecute, which creates a form,
 * copies the dialog's settings into it, shows it and reads the result back. The dialog object
 * keeps settings, window placement and the last selection between runs, while the form lives for
 * one run. Inside the form, selection changes pass through ShellTreeChange, which refreshes the
 * status text and decides which buttons are enabled. Showing, resizing and option changes call
 * FormResize, which lays the controls out by hand.
 */
#include "controls/ScSelectFolderDialog.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>
#include <stdexcept>
#include <tuple>

#include "controls/ScDialogButtons.h"
#include "controls/ScShellTreeWidget.h"
#include "controls/ScStatusBar.h"
#include "controls/ScToolButton.h"
#include "platform/forms/ImageList.h"

namespace vandrel {

// ---- CompactPathToWidth ----

namespace {

// Expects a directory part ending in a slash and marks what it drops: "/home/u/" becomes
// "/.../u/", the next call gives "/.../", and a bare ".../" becomes empty.
void DropFirstFolder(QString& dir) {
  // Without this case the slash would be removed and then put back below, and the loop in
  // CompactPathToWidth would never end.
  if (dir == "/") {
    dir.clear();
    return;
  }
  const bool leading = dir.startsWith('/');
  if (leading) dir.remove(0, 1);
  if (dir.startsWith('.')) dir.remove(0, 4);  // a leading ".../"
  const qsizetype slash = dir.indexOf('/');
  if (slash >= 0)
    dir = ".../" + dir.mid(slash + 1);
  else
    dir.clear();
  if (leading) dir.prepend('/');
}

// The four pictures of the tool buttons: create folder, its disabled look,
// delete, its disabled look.
QPixmap ToolPicture(bool create, bool enabled) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  const QColor line = enabled ? QColor(0x80, 0x60, 0x00) : QColor(0x80, 0x80, 0x80);
  const QColor fill = enabled ? QColor(0xF0, 0xD0, 0x60) : QColor(0xC0, 0xC0, 0xC0);
  p.setPen(line);
  p.setBrush(fill);
  p.drawRect(1, 5, 12, 8);
  p.drawRect(1, 3, 5, 2);
  // The mark tells the two pictures apart: a green plus for create, a red cross for delete, grey
  // for either when disabled.
  const QColor mark =
      enabled ? (create ? QColor(0x00, 0x80, 0x00) : QColor(0xC0, 0x00, 0x00)) : QColor(0x80, 0x80, 0x80);
  p.setPen(QPen(mark, 2));
  if (create) {
    p.drawLine(12, 1, 12, 7);
    p.drawLine(9, 4, 15, 4);
  } else {
    p.drawLine(10, 1, 15, 6);
    p.drawLine(15, 1, 10, 6);
  }
  return pixmap;
}

}  // namespace

// Only the directory part is shortened. The name after the last slash is kept whole, so the result
// can still be wider than maxWidth once no directory is left.
QString CompactPathToWidth(const QString& path, const std::function<int(const QString&)>& textWidth, int maxWidth) {
  QString result = path;
  const qsizetype slash = path.lastIndexOf('/');
  // Without a slash the index is -1: dir stays empty, name becomes the whole path, and the path
  // comes back unchanged.
  QString dir = slash >= 0 ? path.left(slash + 1) : QString();
  const QString name = path.mid(slash + 1);
  while (!dir.isEmpty() && textWidth(result) > maxWidth) {
    // DropFirstFolder would turn "/.../" into "/", losing the ".../data.txt" step, so here only
    // the leading slash goes.
    if (dir == "/.../")
      dir = ".../";
    else
      DropFirstFolder(dir);
    result = dir + name;
  }
  return result;
}

// ---- TScSelectFolderForm ----

TScSelectFolderForm::TScSelectFolderForm(QWidget* owner) : Form(owner, QStringLiteral("TScSelectFolderForm")) {
  resize(383, 359);
  setMinimumSize(kMinWidth, kMinHeight);
  auto* images = new ImageList(this, QStringLiteral("ImageList1"), 16, 16);
  // The order fixes the indexes: the enabled create picture is 0 and the enabled delete picture is
  // 2, numbers that ApplyOptions repeats.
  images->Add(ToolPicture(true, true));
  images->Add(ToolPicture(true, false));
  images->Add(ToolPicture(false, true));
  images->Add(ToolPicture(false, false));

  btnNewFolder = new TScToolButtonWidget(this, QStringLiteral("btnNewFolder"));
  btnDeleteFolder = new TScToolButtonWidget(this, QStringLiteral("btnDeleteFolder"));
  for (auto [button, image] : {std::pair{btnNewFolder, 0}, {btnDeleteFolder, 2}}) {
    TScToolButton& b = button->Button();
    b.SetImages(images);
    b.SetImageIndex(image);
    b.SetUseToolbarShowCaption(false);
    b.SetShowCaption(true);
    b.SetFlat(true);
  }
  btnNewFolder->Button().SetCaption("Create Folder");
  btnDeleteFolder->Button().SetCaption("&Delete");
  // Their own sizes, not a toolbar's.
  for (auto [button, left, width] : {std::tuple{btnNewFolder, 8, 121}, {btnDeleteFolder, 137, 92}}) {
    button->Button().SetWidth(width);
    button->Button().SetHeight(22);
    button->move(left, 4);
  }
  btnNewFolder->Button().OnClick = [this](QObject*) { CreateBtnClick(); };
  btnDeleteFolder->Button().OnClick = [this](QObject*) { DeleteBtnClick(); };

  ShellTree = new TScShellTree(this, QStringLiteral("ShellTree"));
  ShellTree->setGeometry(8, 32, 341, 241);
  ShellTree->Shell().SetHideSelection(false);
  ShellTree->Shell().SetOptions(0);
  // Every selection change, keyboard browsing included (the tree's OnChange).
  ShellTree->Shell().OnChange = [this](QObject*) { ShellTreeChange(ShellTree->Shell().Selected()); };

  ButtonPanel = new TScDialogButtons(this, QStringLiteral("ButtonPanel"));
  ButtonPanel->SetShowButton(TScDialogButtons::kHelp, false);
  ButtonPanel->SetHotTrack(true);
  ScStatusBar1 = new TScStatusBarWidget(this, QStringLiteral("ScStatusBar1"));
  ScStatusBar1->Bar().SetSimpleStatus(true);
  ScStatusBar1->Bar().SetSimpleFrameStyle(fsNone);
  ScStatusBar1->setFixedHeight(19);
  // Bound only after every control exists, because FormResize uses the tree, the button panel and
  // the status bar without checking them for null.
  OnResize = [this](QObject*) { FormResize(); };
  LoadCaptions();
}

TScSelectFolderForm::~TScSelectFolderForm() = default;

// Starts from the tree's current options and changes only the six mapped bits, so others, such as
// stoAutoFill set by showEvent, survive a later call.
void TScSelectFolderForm::ApplyOptions(std::uint32_t options) {
  options_ = options;
  std::uint32_t tree = ShellTree->Shell().Options();
  auto map = [&](std::uint32_t dialogBit, std::uint32_t treeBit) {
    tree = (options & dialogBit) ? (tree | treeBit) : (tree & ~treeBit);
  };
  map(sfdoOleDrag, stoOleDrag);
  map(sfdoOleDrop, stoOleDrop);
  map(sfdoIncludeNonFolders, stoIncludeNonFolders);
  map(sfdoVirtualFolders, stoVirtualFolders);
  map(sfdoContextMenus, stoContextMenus);
  map(sfdoShowHidden, stoShowHidden);
  // The export dialog's tree has these options and no more: no live refresh.
  ShellTree->Shell().SetOptions(tree);
  const bool buttons = options & sfdoCreateDeleteButtons;
  btnNewFolder->setVisible(buttons);
  btnDeleteFolder->setVisible(buttons);
  // An index of -1 leaves the button without a picture.
  btnNewFolder->Button().SetImageIndex((options & sfdoCreateFolderIcon) ? 0 : -1);
  btnDeleteFolder->Button().SetImageIndex((options & sfdoDeleteFolderIcon) ? 2 : -1);
  // Both buttons share one look: if either lacks its icon, neither is flat.
  const bool flat = (options & sfdoCreateFolderIcon) && (options & sfdoDeleteFolderIcon);
  btnNewFolder->Button().SetFlat(flat);
  btnDeleteFolder->Button().SetFlat(flat);
  ShellTree->Shell().ReadOnly = options & sfdoReadOnly;
  // Showing or hiding the tool buttons moves the top of the tree, so the layout must be redone.
  FormResize();
}

// Runs in the constructor and again at each show, so button captions set in between are replaced.
// The window title is filled in only when empty, which lets a title from PrepareForm stay.
void TScSelectFolderForm::LoadCaptions() {
  ButtonPanel->SetCaption(TScDialogButtons::kOk, "OK");
  ButtonPanel->SetCaption(TScDialogButtons::kCancel, "Cancel");
  btnNewFolder->Button().SetCaption("Create Folder");
  btnDeleteFolder->Button().SetCaption("Delete");
  if (Caption().isEmpty()) SetCaption(QStringLiteral("Browse for Folder"));
}

void TScSelectFolderForm::SetStatusText(const QString& text) {
  ScStatusBar1->Bar().SetSimpleCaption(text.toStdString());
}

QString TScSelectFolderForm::StatusText() const { return QString::fromStdString(ScStatusBar1->Bar().SimpleCaption()); }

int TScSelectFolderForm::StatusWidthLimit() const { return ScStatusBar1->width() - 20; }

// Works from the bottom up: status bar, button panel above it, then the tree in what remains. With
// a height of 359, a status bar of 19 and a panel of 36, the panel starts at 304, and a tree at
// top 8 is 304 - 4 - 8 = 292 high.
void TScSelectFolderForm::FormResize() {
  int top = 8;
  // isVisibleTo also answers correctly before the form itself is shown, when isVisible would be
  // false. QRect's bottom is the last row inside, hence the + 1: a button covering rows 4 to 25
  // puts the tree at 30.
  if (btnNewFolder->isVisibleTo(this))
    top = btnNewFolder->geometry().bottom() + 1 + 4;
  else if (btnDeleteFolder->isVisibleTo(this))
    top = btnDeleteFolder->geometry().bottom() + 1 + 4;
  const int statusTop = height() - ScStatusBar1->height();
  ScStatusBar1->setGeometry(0, statusTop, width(), ScStatusBar1->height());
  const int panelHeight = ButtonPanel->height() > 0 ? ButtonPanel->height() : 36;
  ButtonPanel->setGeometry(0, statusTop - panelHeight, width(), panelHeight);
  ShellTree->setGeometry(ShellTree->x(), top, width() - 24 + 8 - ShellTree->x(), ButtonPanel->y() - 4 - top);
  // The text is shortened again from the full path, after the status bar has its new width, so a
  // wider window brings folders back. Without node data the present text stays.
  TScShellTreeData* d = ShellTree->Shell().GetShellData(ShellTree->Shell().GetActiveNode());
  if (d) {
    const QFontMetrics metrics(font());
    SetStatusText(CompactPathToWidth(
        d->GetPathName(), [&](const QString& t) { return metrics.horizontalAdvance(t); }, StatusWidthLimit()));
  }
}

// A node without shell data changes nothing, neither the text nor the buttons.
void TScSelectFolderForm::ShellTreeChange(TTreeNode* node) {
  TScShellTreeData* d = ShellTree->Shell().GetShellData(node);
  if (!d) return;
  const QString path = d->GetPathName();
  const QFontMetrics metrics(font());
  SetStatusText(CompactPathToWidth(
      path, [&](const QString& t) { return metrics.horizontalAdvance(t); }, StatusWidthLimit()));
  btnNewFolder->Button().SetEnabled(!path.isEmpty());
  // The tree's first node cannot be deleted from here, even when it has a path.
  btnDeleteFolder->Button().SetEnabled(!path.isEmpty() && node != ShellTree->Shell().GetFirstNode());
  // A place with no file-system path (Computer) cannot be chosen.
  ButtonPanel->SetButtonEnabled(TScDialogButtons::kOk, !path.isEmpty());
  // Called last, so the handler finds the text and buttons already matching the new selection.
  if (OnSelChange) OnSelChange(this, d->GetAbsIdList());
}

void TScSelectFolderForm::CreateBtnClick() { ShellTree->Shell().CreateFolder(); }

void TScSelectFolderForm::DeleteBtnClick() {
  TScCustomShellTree& tree = ShellTree->Shell();
  if (tree.DeleteItem(tree.GetActiveNode())) tree.RefreshTree();
}

void TScSelectFolderForm::showEvent(QShowEvent* event) {
  Form::showEvent(event);
  // Auto fill is held back until the form is shown. A tree already filled by PrepareForm has roots
  // and is not filled again.
  ShellTree->Shell().SetOptions(ShellTree->Shell().Options() | stoAutoFill);
  if (ShellTree->Shell().RootCount() == 0) ShellTree->Shell().FillTree();
  LoadCaptions();
  FormResize();
  Fire(OnFormShow, this);
}

void TScSelectFolderForm::hideEvent(QHideEvent* event) {
  Form::hideEvent(event);
  Fire(OnFormClose, this);
}

// ---- TScShellDialog ----

bool TScShellDialog::Execute() {
  // Thrown before the guard below exists, so a refused inner call does not clear the flag of the
  // outer run. The guard resets it on normal return and on exceptions alike.
  if (executing_) throw std::runtime_error(std::string(ClassName()) + " already executing");
  executing_ = true;
  struct Clear {
    bool& flag;
    ~Clear() { flag = false; }
  } clear{executing_};
  return DoExecute();
}

// ---- TScCustomSelectFolderDialog ----

std::unique_ptr<TScSelectFolderForm> TScCustomSelectFolderDialog::CreateFolderForm() {
  return std::make_unique<TScSelectFolderForm>(Owner);
}

void TScCustomSelectFolderDialog::PrepareForm(TScSelectFolderForm& form) {
  form.OnSelChange = OnSelChange;
  form.OnFormShow = OnFormShow;
  form.OnFormClose = OnFormClose;
  form.ShellTree->Shell().OnAddItem = OnAddItem;
  form.SetStatusText(StatusText);
  form.SetPosition(FormPosition);
  // The stored left and top count only for the Designed position; a stored size of zero or less
  // keeps the form's own.
  if (FormPosition == Form::Position::Designed) form.move(FormLeft, FormTop);
  form.resize(FormWidth > 0 ? FormWidth : form.width(), FormHeight > 0 ? FormHeight : form.height());
  if (FormWindowState == TWindowState::wsMaximized) form.setWindowState(Qt::WindowMaximized);
  if (FormWindowState == TWindowState::wsMinimized) form.setWindowState(Qt::WindowMinimized);
  form.ApplyOptions(Options);
  form.SetCaption(Title.isEmpty() ? QStringLiteral("Browse for Folder") : Title);
  TScCustomShellTree& tree = form.ShellTree->Shell();
  tree.SetFrameColor(FrameColor);
  tree.SetFrameStyle(FrameStyle);
  tree.SetFrameVisible(FrameVisible);
  tree.SetFramingPreference(FramingPreference);
  TScDialogButtons& buttons = *form.ButtonPanel;
  buttons.SetButtonColor(ButtonColor);
  buttons.SetHotTrack(HotTrack);
  buttons.SetShowGlyphs(ShowButtonGlyphs);
  for (auto index : {TScDialogButtons::kOk, TScDialogButtons::kCancel}) {
    buttons.Button(index).SetHighlightColor(HighlightColor);
    buttons.Button(index).SetHotTrackColor(HotTrackColor);
    buttons.Button(index).SetHotTrackColorType(HotTrackColorType);
  }
  for (TScToolButtonWidget* tool : {form.btnNewFolder, form.btnDeleteFolder}) {
    TScToolButton& b = tool->Button();
    b.SetGradientColorStyle(ToolBtnGradientColorStyle);
    b.SelectionColorStart = ToolBtnSelectionColorStart;
    b.SelectionColorStop = ToolBtnSelectionColorStop;
    b.SelectionFrameColor = ToolBtnSelectionFrameColor;
    b.SetVisualStyle(ToolBtnVisualStyle);
  }
  form.ScStatusBar1->Bar().SetVisualStyle(ToolBtnVisualStyle);
  // OnAddItem and the options are already in place here, so they apply to this first fill. The
  // selection is set after the fill, on the tree built from the base folder.
  tree.SetBaseFolder(baseFolder_);
  tree.FillTree();
  tree.SetSelectedFolder(selection_);
  if (selection_.GetIdList().empty() && tree.RootCount() > 0) {
    // No start folder: the first root stays selected, and the form says so.
    form.ShellTreeChange(tree.Selected());
  }
}

void TScCustomSelectFolderDialog::ReadBackForm(TScSelectFolderForm& form) {
  // Stored after Cancel too, so the next run opens at the last size.
  const QRect normal = form.normalGeometry().isValid() ? form.normalGeometry() : form.geometry();
  FormLeft = normal.left();
  FormTop = normal.top();
  FormWidth = normal.width();
  FormHeight = normal.height();
  FormWindowState = form.isMaximized()   ? TWindowState::wsMaximized
                    : form.isMinimized() ? TWindowState::wsMinimized
                                         : TWindowState::wsNormal;
  FormPosition = form.FormPosition();
  // After Cancel the earlier selection stays as it was.
  if (form.ModalResult() == kModalOk) {
    TScShellLocator& chosen = form.ShellTree->Shell().SelectedFolder();
    // OK is never given for a place without a path; keep the last one if it were.
    if (!chosen.GetPathName().isEmpty()) selection_.Assign(&chosen);
  }
}

bool TScCustomSelectFolderDialog::DoExecute() {
  if (form_) throw std::runtime_error("TScSelectFolderDialog form already active");
  std::unique_ptr<TScSelectFolderForm> form = CreateFolderForm();
  // Declared after the form, so it is destroyed first: form_ is null again before the form is
  // deleted, also when an exception leaves this method.
  struct Release {
    TScSelectFolderForm*& ref;
    ~Release() { ref = nullptr; }
  } release{form_};
  PrepareForm(*form);
  // Set only after PrepareForm, so RunningForm is null during preparation, while an OnInitialized
  // handler gets a fully prepared form.
  form_ = form.get();
  DoInitialized();
  const int result = form->ShowModal();
  ReadBackForm(*form);
  return result == kModalOk;
}

}  // namespace vandrel
