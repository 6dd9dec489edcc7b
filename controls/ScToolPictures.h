#pragma once

// The pictures of the program's toolbars, tabs and grid cells, drawn here in
// the classic sixteen-colour palette so that every window shows the same set
// without picture files. The image lists the windows use are made from them:
// each picture sits at an even index, its greyed (disabled) form right after.

#include <QImage>

#include "platform/forms/ImageList.h"

namespace vandrel {

class TSpeedButton;

enum class TScToolPicture {
  Exit,
  Settings,
  Seating,
  Display,
  RollCall,
  Telephone,
  SpeakerList,
  Agenda,
  DelegateList,
  Audio,
  Voting,
  Print,
  Battery,
  BatteryWarning,
  Export,
  NextMatter,
  Yes,
  No,
  StartVoteMode,
  StopVoteMode,
  ResetResult,
  StartVote,
  VoteDone,
  CancelVote,
  AddLine,
  RemoveLine,
  CurrentMatter,
  Paste,
  Find,
  PredefinedLists,
  CopyLine,
  Add,
  Delete,
  Copy,
  Backup,
  Restore,
  Rename,
  Close,
  InVoteMode,
  NotInVoteMode,
  FaultyInVoteMode,
  FaultyNotInVoteMode,
  AudioPresetAdd,
  AudioPresetDelete,
  AudioPresetCopy,
  AudioPresetActivate,
  AudioPresetSave,
  AudioPresetRestore,
  AudioReadCentralUnit,
  Count
};

inline constexpr int kToolPictureSize = 16;

// A picture, 16 by 16 on a transparent ground; disabled gives the greyed,
// embossed form.
QImage DrawToolPicture(TScToolPicture picture, bool enabled = true);

// The main window's list (its toolbar, its tabs and their toolbars).
namespace mainimages {
enum : int {
  kExit = 0,
  kSettings = 2,
  kSeating = 4,
  kDisplay = 6,
  kRollCall = 8,
  kTelephone = 10,
  kSpeakerListTab = 12,
  kAgendaTab = 14,
  kDelegateListTab = 16,
  kAudioTab = 18,
  kVotingTab = 20,
  kPrint = 22,
  kBatteryTab = 24,
  kBatteryWarningTab = 26,
  kExport = 28,
  kNextMatter = 30,
  kYes = 32,
  kNo = 34,
  kStartVoteMode = 36,
  kStopVoteMode = 38,
  kResetResult = 40,
  kStartVote = 42,
  kVoteDone = 44,
  kCancelVote = 46,
  kAddLine = 48,
  kRemoveLine = 50,
  kCurrentMatter = 52,
  kPaste = 54,
  kFind = 56,
  kPredefinedLists = 58,
  kCopyLine = 60,
  kAudioPresetAdd = 62,
  kAudioPresetDelete = 64,
  kAudioPresetCopy = 66,
  kAudioPresetActivate = 68,
  kAudioPresetSave = 70,
  kAudioPresetRestore = 72,
  kAudioReadCentralUnit = 74,
};
}  // namespace mainimages
ImageList* MakeMainToolbarImages(QObject* owner);

// The database manager's list: Add 0, Delete 2, Copy 4, Backup 6, Restore 8,
// Rename 10, Close 12, Export 14.
ImageList* MakeDatabaseImages(QObject* owner);

// The voting grid's unit states: in vote mode 0, not in vote mode 2, a
// faulty reading in vote mode 4, not in vote mode 6.
ImageList* MakeVotingResultImages(QObject* owner);

// Gives a speed button (the toolbar buttons) its picture from a list: the
// enabled cell, and the disabled one when disabledIndex is not -1.
void SetButtonPicture(TSpeedButton& button, const ImageList& list, int index, int disabledIndex = -1);

}  // namespace vandrel
