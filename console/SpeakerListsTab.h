#pragma once

// SpeakerListsTab: the main window's speaker and reply list tab. It owns the
// two grids over the run-time list tables, their captions and the buttons
// that give the floor, lock a list, move and delete entries, and it handles
// the engine's notices of the two lists. The engine reads and writes the same
// tables through a connection of its own: every change here runs under the
// list's lock and ends by raising the engine's re-read flag.

#include <QString>

#include <cstdint>
#include <vector>

class QObject;

namespace vandrel {

class AudienceDisplay;
class ConferenceVerbs;
class ImageList;
class TDM3;
class Table;
class TScDBGridWidget;
class TScLabelWidget;
class TScPanel;
class TScTabSheetWidget;
class TScToolButtonWidget;

// What the list tab reaches of the rest of the main window.
class SpeakerListsTabHost {
 public:
  virtual ~SpeakerListsTabHost() = default;
  // The running engine (null: none).
  virtual ConferenceVerbs* Engine() const = 0;
  // The reply list shows only with reply function 0.
  virtual bool ReplyListShown() const = 0;
  // The status bar's panel of the speaker list's count.
  virtual void ShowSpeakerCount(const QString& text) = 0;
  // The run-time tables (null until they exist): the two lists.
  virtual TDM3* DataModule3() const = 0;
  // The audience display (null: none is made).
  virtual AudienceDisplay* Display() const = 0;
};

class SpeakerListsTab {
 public:
  // The components go on the sheet, the buttons' pictures come from images.
  SpeakerListsTab(TScTabSheetWidget* sheet, ImageList* images, SpeakerListsTabHost& host);
  // Detaches the handlers that the components' own teardown could call.
  ~SpeakerListsTab();
  SpeakerListsTab(const SpeakerListsTab&) = delete;
  SpeakerListsTab& operator=(const SpeakerListsTab&) = delete;

  TScLabelWidget *SpeakerListTableCaption, *ReplyListTableCaption;
  TScDBGridWidget *SpeakerListDBTable, *ReplyListDBTable;
  TScPanel *SpeakerListActionPanel, *ReplyListActionPanel;
  TScToolButtonWidget *SpeakerListLockButton, *SpeakerListTalkButton, *SpeakerListPlatformTalkButton,
      *SpeakerListRangeFirstButton, *SpeakerListRangeUpOneLevelButton, *SpeakerListRangeDownOneLevelButton,
      *SpeakerListRangeLastButton, *SpeakerListDeleteRangeButton;
  TScToolButtonWidget *ReplyListLockButton, *ReplyListTalkButton, *ReplyListPlatformTalkButton,
      *ReplyListRangeFirstButton, *ReplyListRangeUpOneLevelButton, *ReplyListRangeDownOneLevelButton,
      *ReplyListRangeLastButton, *ReplyListDeleteRangeButton;
  // The captions of the grids, plain and while the list is locked.
  const QString& SpeakerListCaptionText() const { return speakerCaption_; }
  const QString& SpeakerListLockedCaptionText() const { return speakerLockedCaption_; }
  const QString& ReplyListCaptionText() const { return replyCaption_; }
  const QString& ReplyListLockedCaptionText() const { return replyLockedCaption_; }

  // The reply list shown or not as the settings say, and the grids laid out.
  void ApplySettings();
  void SpeakerListTabSheetResize(QObject* sender);
  // The grids go over the run-time module's list tables once it exists.
  void ConnectListTables(TDM3* dm3);
  void UpdateSpeakerListButtons(bool forceOff);
  void UpdateReplyListButtons(bool forceOff);
  void SpeakerListDBTableCellClick(QObject* sender, int column);
  void ReplyListDBTableCellClick(QObject* sender, int column);
  void SpeakerListTalkButtonClick(QObject* sender);
  void SpeakerListPlatformTalkButtonClick(QObject* sender);
  void SpeakerListLockButtonClick(QObject* sender);
  void SpeakerListRangeFirstButtonClick(QObject* sender);
  void SpeakerListRangeUpOneLevelButtonClick(QObject* sender);
  void SpeakerListRangeDownOneLevelButtonClick(QObject* sender);
  void SpeakerListRangeLastButtonClick(QObject* sender);
  void SpeakerListDeleteRangeButtonClick(QObject* sender);
  void ReplyListTalkButtonClick(QObject* sender);
  void ReplyListPlatformTalkButtonClick(QObject* sender);
  void ReplyListLockButtonClick(QObject* sender);
  void ReplyListRangeFirstButtonClick(QObject* sender);
  void ReplyListRangeUpOneLevelButtonClick(QObject* sender);
  void ReplyListRangeDownOneLevelButtonClick(QObject* sender);
  void ReplyListRangeLastButtonClick(QObject* sender);
  void ReplyListDeleteRangeButtonClick(QObject* sender);
  // The selected entries' order numbers, sorted; and the rows of these
  // numbers selected again.
  std::vector<std::int32_t> CollectSelectedSpeakerEntries(bool ascending);
  std::vector<std::int32_t> CollectSelectedReplyEntries(bool ascending);
  void ReselectSpeakerEntries(const std::vector<std::int32_t>& entries);
  void ReselectReplyEntries(const std::vector<std::int32_t>& entries);
  // The grids' column widths for their width.
  void SizeListColumns();

  // The engine's notices of the lists, each with the notice's two arguments.
  void RefreshSpeakerList(std::int32_t arg1, std::int32_t arg2);
  void RemoveFromSpeakerList(std::int32_t unit, std::int32_t arg2);
  void RefreshReplyList(std::int32_t arg1, std::int32_t arg2);
  void RemoveFromReplyList(std::int32_t unit, std::int32_t arg2);
  void RefreshSpeakerListButtons(std::int32_t arg1, std::int32_t arg2);
  void RefreshReplyListButtons(std::int32_t arg1, std::int32_t arg2);
  // The list counts into the status bar and the display, then the buttons.
  void ShowSpeakerListCount();
  void ShowReplyListCount();

  ConferenceVerbs* Engine() const { return host_.Engine(); }
  // The run-time module's list tables, null until it exists.
  Table* SpeakerListTable() const;
  Table* ReplyListTable() const;

 private:
  void CreateComponents(ImageList* images);
  void SetTexts();

  TScTabSheetWidget* sheet_;
  SpeakerListsTabHost& host_;
  QObject* resizeFilter_ = nullptr;
  QString speakerCaption_, speakerLockedCaption_;
  QString replyCaption_, replyLockedCaption_;
};

}  // namespace vandrel
