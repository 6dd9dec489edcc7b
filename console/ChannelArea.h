#pragma once

// ChannelArea: the main window's channel area. It owns the rows of the three
// speaking channels and the platform (a label or picture, the holder's name,
// a Free button, a time-out picture), the holders with their speaking seconds
// (ChannelHolders), the audience display's "now speaks" labels, and the
// engine's notices of the channels. A leaving speaker's seconds are booked
// into SeatInformation.

#include <QString>
#include <cstdint>

#include "console/ChannelHolders.h"

class QObject;
class QWidget;

namespace vandrel {

class AudienceDisplay;
class ConferenceVerbs;
class Image;
class ImageList;
class TDM3;
class TScEdit;
class TScLabelWidget;
class TScPanel;
class TScToolButtonWidget;

// What the channel area reaches of the rest of the main window.
class ChannelAreaHost {
 public:
  virtual ~ChannelAreaHost() = default;
  // The running engine (null: none).
  virtual ConferenceVerbs* Engine() const = 0;
  // The priority unit serves as the platform's microphone.
  virtual bool PriorityUnitIsPlatformMicrophone() const = 0;
  // A holder changed: the speaking times and the battery grid's speaking
  // seconds are shown anew.
  virtual void SpeakingTimesChanged() = 0;
  virtual void RepaintBatteryStatus() = 0;
  // The run-time tables (null until they exist): the holders' seats and
  // their speaking time.
  virtual TDM3* DataModule3() const = 0;
  // The audience display (null: none is made).
  virtual AudienceDisplay* Display() const = 0;
};

class ChannelArea {
 public:
  // The rows go on the panel; the list tab's and the area's pictures are
  // made here and owned by owner.
  ChannelArea(QWidget* owner, TScPanel* panel, ChannelAreaHost& host);
  ~ChannelArea();
  ChannelArea(const ChannelArea&) = delete;
  ChannelArea& operator=(const ChannelArea&) = delete;

  ImageList* SpeakerListToolbarImageList;
  TScLabelWidget *ChannelOneLabel, *ChannelTwoLabel, *ChannelThreeLabel;
  Image* ChannelPlatformImage;
  TScEdit *AudioChannelOneUserShow, *AudioChannelTwoUserShow, *AudioChannelThreeUserShow, *PlatformUserShow;
  TScToolButtonWidget *FreeAudioChannel1Button, *FreeAudioChannel2Button, *FreeAudioChannel3Button, *FreePlatformButton;
  Image *ChannelOneSpeakerTimedOutImage, *ChannelTwoSpeakerTimedOutImage, *ChannelThreeSpeakerTimedOutImage,
      *PlatformSpeakerTimedOutImage;
  // The holders (the edits' Tags), the speaking seconds and the footer order.
  const ChannelHolders& Holders() const { return holders_; }

  // Index 0..2 a speaking channel, 3 the platform; unit 0 frees it.
  void UpdateChannelHolder(int index, std::uint32_t unit);
  void SetFooterChannel(int index, bool on);
  void FreeAudioChannel1ButtonClick(QObject* sender);
  // While a window the operator must answer first is open (the unit test),
  // the release buttons are greyed, why given as their hint; an empty why
  // gives each back as its channel's holder makes it.
  void HoldReleases(const QString& why);
  void AudioChannelStatusAreaPanelResize(QObject* sender);
  // Once a second, from the main window's timer: each held speaking channel
  // counts the second.
  void CountChannelSpeakingSecond() { holders_.CountSecond(); }
  std::int32_t ChannelSpeakingSeconds(int index) const { return holders_.Seconds(index); }

  // The engine's notices of the channels: a holder changed (channels 1 to 3,
  // the platform 4), a speaking time ran out or is about to.
  void HandleMicrophoneChange(std::int32_t channel, std::int32_t unit);
  void ShowSpeakingTimeExpired(std::int32_t channel, std::int32_t forewarning);

 private:
  void CreateComponents(QWidget* owner);

  TScPanel* panel_;
  ChannelAreaHost& host_;
  QObject* resizeWatcher_ = nullptr;
  ChannelHolders holders_;
  QString releasesHeld_;  // why the release buttons are greyed; empty: they are not
};

}  // namespace vandrel
