#pragma once

// The folder-selection dialog: a resizable modal window around a shell tree
// with "Create Folder" and "Delete" tool buttons, a status line with the
// selected folder's path, OK and Cancel. OK is enabled only while the
// selection has a file-system path, so a chosen folder is always a real one.

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "controls/ScColors.h"
#include "controls/ScShellCtrls.h"
#include "controls/ScShellTree.h"
#include "platform/forms/Form.h"

namespace vandrel {

class TScDialogButtons;
class TScShellTree;
class TScStatusBarWidget;
class TScToolButtonWidget;

// Shortens a path for a width, step by step: "/home/u/App/data.txt" becomes
// "/.../u/App/data.txt", "/.../App/data.txt", "/.../data.txt", ".../data.txt",
// then "data.txt", stopping as soon as it fits.
QString CompactPathToWidth(const QString& path, const std::function<int(const QString&)>& textWidth, int maxWidth);

enum TScSelectFolderDialogOption : std::uint32_t {
  sfdoCreateDeleteButtons = 1u << 0,
  sfdoContextMenus = 1u << 1,
  sfdoReadOnly = 1u << 2,
  sfdoIncludeNonFolders = 1u << 3,
  sfdoOleDrag = 1u << 4,
  sfdoOleDrop = 1u << 5,
  sfdoCreateFolderIcon = 1u << 6,
  sfdoDeleteFolderIcon = 1u << 7,
  sfdoVirtualFolders = 1u << 8,
  sfdoShowHidden = 1u << 9,
};
inline constexpr std::uint32_t kScSelectFolderDefaultOptions =
    sfdoContextMenus | sfdoCreateFolderIcon | sfdoDeleteFolderIcon | sfdoShowHidden;

class TScSelectFolderForm : public Form {
 public:
  explicit TScSelectFolderForm(QWidget* owner);
  ~TScSelectFolderForm() override;

  // The minimum tracking size.
  static constexpr int kMinWidth = 366;
  static constexpr int kMinHeight = 340;

  void ApplyOptions(std::uint32_t options);
  void LoadCaptions();
  void SetStatusText(const QString& text);
  QString StatusText() const;
  std::uint32_t Options() const { return options_; }

  TScToolButtonWidget* btnNewFolder = nullptr;
  TScToolButtonWidget* btnDeleteFolder = nullptr;
  TScShellTree* ShellTree = nullptr;
  TScDialogButtons* ButtonPanel = nullptr;
  TScStatusBarWidget* ScStatusBar1 = nullptr;

  std::function<void(QObject*, const IdList&)> OnSelChange;
  NotifyEvent OnFormShow;
  NotifyEvent OnFormClose;

  // Handlers bound to the components.
  void FormResize();
  void ShellTreeChange(TTreeNode* node);
  void CreateBtnClick();
  void DeleteBtnClick();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  int StatusWidthLimit() const;
  std::uint32_t options_ = 0;
};

// Geometry, appearance and the guarded run.
class TScShellDialog {
 public:
  virtual ~TScShellDialog() = default;
  enum class TWindowState { wsNormal, wsMinimized, wsMaximized };

  // The run; raises "<class> already executing" when re-entered.
  bool Execute();
  QString Title;
  Form::Position FormPosition = Form::Position::ScreenCenter;
  int FormLeft = -1;
  int FormTop = -1;
  int FormWidth = -1;
  int FormHeight = -1;
  TWindowState FormWindowState = TWindowState::wsNormal;
  QWidget* Owner = nullptr;
  NotifyEvent OnInitialized;
  // Given to the tree.
  TColor FrameColor = clBtnShadow;
  TFrameStyle FrameStyle = fsFlat;
  bool FrameVisible = false;
  TFramingPreference FramingPreference = fpXPThemes;
  // Given to OK and Cancel.
  TColor ButtonColor = clBtnFace;
  bool ShowButtonGlyphs = false;
  bool HotTrack = false;
  TColor HighlightColor = clHighlight;
  TColor HotTrackColor = 0x00149BF0;
  TScHotTrackColorType HotTrackColorType = htctActual;
  // Given to both tool buttons (the visual style to the status bar too).
  TScGradientColorStyle ToolBtnGradientColorStyle = gcsSystem;
  TColor ToolBtnSelectionColorStart = clBtnFace;
  TColor ToolBtnSelectionColorStop = clBtnShadow;
  TColor ToolBtnSelectionFrameColor = cl3DDkShadow;
  TScVisualStyle ToolBtnVisualStyle = vsWinXP;

 protected:
  virtual bool DoExecute() = 0;
  virtual const char* ClassName() const { return "TScShellDialog"; }
  void DoInitialized() { Fire(OnInitialized, nullptr); }

 private:
  bool executing_ = false;
};

class TScCustomSelectFolderDialog : public TScShellDialog {
 public:
  TScCustomSelectFolderDialog() = default;

  QString GetSelectedPathName() const { return selection_.GetPathName(); }
  TScShellLocator& BaseFolder() { return baseFolder_; }
  TScShellLocator& SelectionLocator() { return selection_; }
  std::uint32_t Options = kScSelectFolderDefaultOptions;
  QString StatusText;
  std::function<void(QObject*, const IdList&)> OnSelChange;
  NotifyEvent OnFormShow;
  NotifyEvent OnFormClose;
  TScShAddItemEvent OnAddItem;
  // The form while a run is in progress (tests drive it through OnInitialized).
  TScSelectFolderForm* RunningForm() const { return form_; }

 protected:
  bool DoExecute() override;
  const char* ClassName() const override { return "TScSelectFolderDialog"; }
  virtual std::unique_ptr<TScSelectFolderForm> CreateFolderForm();
  virtual void PrepareForm(TScSelectFolderForm& form);
  virtual void ReadBackForm(TScSelectFolderForm& form);

 private:
  TScShellLocator baseFolder_;
  TScShellLocator selection_;
  TScSelectFolderForm* form_ = nullptr;
};

class TScSelectFolderDialog : public TScCustomSelectFolderDialog {
 public:
  void SetSelectedPathName(const QString& path) { SelectionLocator().SetPathName(path); }
  void SetBaseFolder(const TScShellLocator& locator) { BaseFolder().Assign(&locator); }
};

}  // namespace vandrel
