#include "console/ChannelArea.h"

#include <QPainter>
#include <QResizeEvent>
#include <QStringList>
#include <algorithm>

#include "console/OperatorStep.h"
#include "controls/ScEditWidget.h"
#include "controls/ScLabel.h"
#include "controls/ScPanelWidget.h"
#include "controls/ScToolButton.h"
#include "database/DataModule3.h"
#include "engine/ConferenceVerbs.h"
#include "engine/EngineNames.h"
#include "engine/StringTable.h"
#include "engine/logging.h"
#include "platform/forms/ImageList.h"
#include "platform/forms/ResizeWatcher.h"
#include "platform/forms/StdControls.h"
#include "platform/os/DialogService.h"
#include "seating/AudienceDisplay.h"
#include "seating/HourGlass.h"

namespace vandrel {

namespace {

constexpr int kFreeImage = 12;
constexpr int kForewarningImage = 14;
constexpr int kTimeOverImage = 16;
constexpr int kToolImageSize = 16;
constexpr int kTimedOutImageSize = 18;
constexpr int kMaxHolderEditWidth = 240;
// The designed width: a holder's name is read whole down to it.
constexpr int kLeastHolderEditWidth = 160;

// The list tab's and the channel area's pictures, drawn here: the list
// buttons' glyphs (0 to 11), the Free button's cross (12), the forewarning
// (14) and the time over (16).
QPixmap ToolImage(int index) {
  QPixmap picture(kToolImageSize, kToolImageSize);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor ink(0, 0, 96);
  p.setPen(QPen(ink, 2));
  p.setBrush(ink);
  auto arrow = [&](int y, bool up) {
    const QPointF tip(8, up ? y - 4 : y + 4);
    p.drawPolygon(QPolygonF{tip, QPointF(3, up ? y + 1 : y - 1), QPointF(13, up ? y + 1 : y - 1)});
  };
  switch (index) {
    case 0:  // lock
      p.setBrush(Qt::NoBrush);
      p.drawArc(QRectF(4, 1, 8, 9), 0, 180 * 16);
      p.setBrush(QColor(200, 160, 0));
      p.drawRect(QRectF(3, 7, 10, 7));
      break;
    case 1:  // speak at the seat
      p.drawEllipse(QRectF(5, 1, 6, 9));
      p.drawLine(QPointF(8, 10), QPointF(8, 15));
      break;
    case 2:  // speak on the platform
      p.drawEllipse(QRectF(5, 1, 6, 8));
      p.drawRect(QRectF(2, 11, 12, 3));
      break;
    case 3:
      arrow(6, true);
      p.drawLine(QPointF(3, 2), QPointF(13, 2));
      arrow(12, true);
      break;                         // to the top
    case 4: arrow(9, true); break;   // up
    case 5: arrow(7, false); break;  // down
    case 6:
      arrow(4, false);
      arrow(10, false);
      p.drawLine(QPointF(3, 14), QPointF(13, 14));
      break;  // bottom
    case 7:   // delete
    case kFreeImage:
      p.setPen(QPen(QColor(192, 0, 0), 3));
      p.drawLine(QPointF(3, 3), QPointF(13, 13));
      p.drawLine(QPointF(13, 3), QPointF(3, 13));
      break;
    case kForewarningImage:
      p.setPen(QPen(Qt::black, 1));
      p.setBrush(QColor(255, 210, 0));
      p.drawPolygon(QPolygonF{QPointF(8, 1), QPointF(15, 15), QPointF(1, 15)});
      p.drawLine(QPointF(8, 6), QPointF(8, 11));
      break;
    case kTimeOverImage:
      p.setPen(QPen(Qt::black, 1));
      p.setBrush(QColor(220, 0, 0));
      p.drawEllipse(QRectF(1, 1, 14, 14));
      p.setPen(QPen(Qt::white, 2));
      p.drawLine(QPointF(8, 8), QPointF(8, 3));
      p.drawLine(QPointF(8, 8), QPointF(12, 8));
      break;
    default: break;
  }
  return picture;
}

void LogChannelProblem(const std::string& text) {
  if (EventLogger) EventLogger->Log(kEngineLogCode, true, text);
}

}  // namespace

ChannelArea::ChannelArea(QWidget* owner, TScPanel* panel, ChannelAreaHost& host) : panel_(panel), host_(host) {
  CreateComponents(owner);
}

ChannelArea::~ChannelArea() { delete resizeWatcher_; }

void ChannelArea::CreateComponents(QWidget* owner) {
  SpeakerListToolbarImageList =
      new ImageList(owner, QStringLiteral("SpeakerListToolbarImageList"), kToolImageSize, kToolImageSize);
  for (int i = 0; i <= kTimeOverImage; ++i) SpeakerListToolbarImageList->Add(ToolImage(i));

  QWidget* area = panel_;
  auto label = [area](const char* name, const char* text) {
    auto* l = new TScLabelWidget(area, QString::fromLatin1(name));
    l->Label().SetCaption(text);
    l->resize(16, 16);
    return l;
  };
  ChannelOneLabel = label("ChannelOneLabel", "1:");
  ChannelTwoLabel = label("ChannelTwoLabel", "2:");
  ChannelThreeLabel = label("ChannelThreeLabel", "3:");
  ChannelPlatformImage = new Image(area, QStringLiteral("ChannelPlatformImage"));
  ChannelPlatformImage->resize(kToolImageSize, kToolImageSize);
  ChannelPlatformImage->SetPicture(ToolImage(2));

  auto holder = [area](const char* name) {
    auto* e = new TScEdit(area, QString::fromLatin1(name));
    e->State().SetReadOnly(true);
    e->resize(160, 22);
    e->SetText(std::string(StringText(strChannelAvailable)));
    return e;
  };
  AudioChannelOneUserShow = holder("AudioChannelOneUserShow");
  AudioChannelTwoUserShow = holder("AudioChannelTwoUserShow");
  AudioChannelThreeUserShow = holder("AudioChannelThreeUserShow");
  PlatformUserShow = holder("PlatformUserShow");

  auto freeButton = [this, area](const char* name) {
    auto* b = new TScToolButtonWidget(area, QString::fromLatin1(name));
    b->Button().SetImages(SpeakerListToolbarImageList);
    b->Button().SetImageIndex(kFreeImage);
    b->resize(24, 22);
    b->setEnabled(false);
    // The channel's release changes the floor: held while a step runs
    // (its own enabled state says whether the channel has a speaker).
    b->Button().OnClick = OperatorStep::Guard(*b, [this](QObject* sender) { FreeAudioChannel1ButtonClick(sender); });
    return b;
  };
  FreeAudioChannel1Button = freeButton("FreeAudioChannel1Button");
  FreeAudioChannel2Button = freeButton("FreeAudioChannel2Button");
  FreeAudioChannel3Button = freeButton("FreeAudioChannel3Button");
  FreePlatformButton = freeButton("FreePlatformButton");

  auto timedOut = [area](const char* name) {
    auto* i = new Image(area, QString::fromLatin1(name));
    i->resize(kTimedOutImageSize, kTimedOutImageSize);
    i->hide();
    return i;
  };
  ChannelOneSpeakerTimedOutImage = timedOut("ChannelOneSpeakerTimedOutImage");
  ChannelTwoSpeakerTimedOutImage = timedOut("ChannelTwoSpeakerTimedOutImage");
  ChannelThreeSpeakerTimedOutImage = timedOut("ChannelThreeSpeakerTimedOutImage");
  PlatformSpeakerTimedOutImage = timedOut("PlatformSpeakerTimedOutImage");

  resizeWatcher_ = new ResizeWatcher(panel_, [this] { AudioChannelStatusAreaPanelResize(nullptr); });
}

namespace {

struct ChannelRow {
  TScEdit* edit;
  TScToolButtonWidget* free;
  Image* timedOut;
};

ChannelRow RowOf(ChannelArea& f, int index) {
  switch (index) {
    case 0: return {f.AudioChannelOneUserShow, f.FreeAudioChannel1Button, f.ChannelOneSpeakerTimedOutImage};
    case 1: return {f.AudioChannelTwoUserShow, f.FreeAudioChannel2Button, f.ChannelTwoSpeakerTimedOutImage};
    case 2: return {f.AudioChannelThreeUserShow, f.FreeAudioChannel3Button, f.ChannelThreeSpeakerTimedOutImage};
    default: return {f.PlatformUserShow, f.FreePlatformButton, f.PlatformSpeakerTimedOutImage};
  }
}

// The seat of a unit in SeatInformation, when it has one.
std::optional<HolderSeat> SeatOfUnit(TDM3* dm3, std::uint32_t unit) {
  if (!dm3 || unit == 0 || !dm3->SeatInfoWorkTable.Active()) return std::nullopt;
  Table& seats = dm3->SeatInfoWorkTable;
  std::optional<HolderSeat> seat;
  const Bookmark place = seats.GetBookmark();
  try {
    if (seats.Locate("DelegateUnitID", QVariant(static_cast<qlonglong>(unit)))) {
      seat = HolderSeat{seats.FieldByName("FirstName").toString(), seats.FieldByName("LastName").toString(),
                        seats.FieldByName("Organisation").toString()};
      if (place != kNoBookmark) seats.GotoBookmark(place);
    }
  } catch (const DatabaseError& e) {
    LogChannelProblem(std::string("Channel holder's seat not read: ") + e.what());
  }
  return seat;
}

}  // namespace

void ChannelArea::SetFooterChannel(int index, bool on) {
  AudienceDisplay* display = host_.Display();
  const int mode = display ? display->SpeakingTimeMode() : 0;
  holders_.SetFooterChannel(index, on, mode);
}

void ChannelArea::UpdateChannelHolder(int index, std::uint32_t unit) {
  if (index < 0 || index >= kChannelAreaRows) return;
  const bool prioAsPlatform = host_.PriorityUnitIsPlatformMicrophone();
  ConferenceVerbs* engine = host_.Engine();
  const std::uint32_t chairman = engine ? engine->GetChairmanUnit() : 0;
  const std::uint32_t priority = engine ? engine->GetPriorityUnit() : 0;
  const HolderText text = NameHolder(unit, SeatOfUnit(host_.DataModule3(), unit), chairman, priority, prioAsPlatform);
  AudienceDisplay* display = host_.Display();
  const ChannelRow row = RowOf(*this, index);
  row.free->setEnabled(unit != 0 && releasesHeld_.isEmpty());

  auto speaker = [&](const QString& caption) {
    if (display) display->SetChannelSpeaker(index, caption);
  };
  // The priority unit serving as the platform microphone speaks for the
  // platform's holder; with nobody on the platform it is named as itself
  // ("Platform"): a live microphone is never shown as available.
  const bool platformHeld = holders_.Holder(kPlatformChannel) != 0;
  if (unit != 0) {
    if (index < kSpeakingChannelCount)
      speaker(text.platformMicrophone && platformHeld ? PlatformUserShow->text() : text.name);
    else if (!prioAsPlatform)
      speaker(text.name);
    SetFooterChannel(index, true);
    if (display) display->SetChannelOrganisation(index, text.organisation);
  } else {
    row.timedOut->hide();
    speaker(QString());
    SetFooterChannel(index, false);
  }
  host_.SpeakingTimesChanged();
  if (display) display->ChannelsChanged();
  row.edit->SetText(text.name.toStdString());

  if (const std::optional<SpeakingBooking> booking = holders_.Change(index, unit)) {
    // The leaving speaker's seconds go into SeatInformation; a holder without
    // a seat books nothing.
    if (TDM3* dm3 = host_.DataModule3(); dm3 && dm3->SeatInfoForBatteryStatusTable.Active()) {
      Table& seats = dm3->SeatInfoForBatteryStatusTable;
      seats.DisableControls();
      const Bookmark place = seats.GetBookmark();
      try {
        // The engine and the seating editor write the same rows: add to what
        // is stored now.
        seats.Refresh();
        if (seats.Locate("DelegateUnitID", QVariant(static_cast<qlonglong>(booking->unit)))) {
          const qlonglong before = seats.FieldByName("AccumulatedSpeakingTime").toLongLong();
          seats.Edit();
          seats.SetFieldValue("AccumulatedSpeakingTime", QVariant(before + booking->seconds));
          seats.Post();
          host_.RepaintBatteryStatus();
        }
      } catch (const DatabaseError& e) {
        if (seats.GetState() == Table::State::Edit) seats.Cancel();
        LogChannelProblem("Speaking time of unit " + std::to_string(booking->unit) + " (" +
                          std::to_string(booking->seconds) + " s) not booked: " + e.what());
      }
      if (place != kNoBookmark) seats.GotoBookmark(place);
      seats.EnableControls();
    }
  }

  // The platform's holder changed while the priority unit speaks for it:
  // that channel's line on the display names the new holder, or the
  // platform itself.
  if (index == kPlatformChannel && prioAsPlatform && display && priority != 0 &&
      NameHolder(priority, SeatOfUnit(host_.DataModule3(), priority), chairman, priority, true).platformMicrophone) {
    for (int i = 0; i < kSpeakingChannelCount; ++i)
      if (holders_.Holder(i) == priority)
        display->SetChannelSpeaker(i, unit != 0 ? PlatformUserShow->text() : LoadStr(strChannelPlatform));
    display->ChannelsChanged();
  }

  // The display's one line of speakers: every held row in channel order; the
  // priority unit serving as platform microphone speaks on the platform's
  // line, not its channel's.
  QStringList speakers;
  for (int i = 0; i < kChannelAreaRows; ++i) {
    const ChannelRow r = RowOf(*this, i);
    if (!holders_.Held(i)) continue;
    if (prioAsPlatform && i < kSpeakingChannelCount && priority != 0 && holders_.Holder(i) == priority) continue;
    speakers << r.edit->text();
  }
  if (display) display->SetSpeakers(speakers.join(QStringLiteral(", ")));
}

// The channel's occupant, asked of the central unit: the busy cursor shows
// while the wait processes events.
static bool OccupantBusy(ConferenceVerbs& engine, int channel, std::uint32_t& unit, std::int32_t& kind) {
  const HourGlass busy;
  return engine.GetChannelOccupant(channel, unit, kind);
}

void ChannelArea::FreeAudioChannel1ButtonClick(QObject* sender) {
  ConferenceVerbs* engine = host_.Engine();
  if (!engine) return;
  auto is = [sender](TScToolButtonWidget* w) { return sender == w; };
  if (is(FreePlatformButton)) {
    engine->ClearPlatformSpeaker();
    FreePlatformButton->setEnabled(false);
    if (!host_.PriorityUnitIsPlatformMicrophone()) return;
    // The priority unit speaks as the platform on a speaking channel: that
    // channel goes too, without a question.
    const std::uint32_t priority = engine->GetPriorityUnit();
    for (int channel = 0; channel < kSpeakingChannelCount && priority != 0; ++channel) {
      std::uint32_t unit = 0;
      std::int32_t kind = 0;
      if (OccupantBusy(*engine, channel, unit, kind) && unit == priority) {
        engine->ReleaseChannel(channel);
        RowOf(*this, channel).free->setEnabled(false);
        break;
      }
    }
    return;
  }
  int channel = -1;
  for (int i = 0; i < kSpeakingChannelCount; ++i)
    if (is(RowOf(*this, i).free)) channel = i;
  if (channel < 0) return;
  std::uint32_t unit = 0;
  std::int32_t kind = 0;
  if (!OccupantBusy(*engine, channel, unit, kind) || unit == 0) return;
  if (kind != 0 && Dialogs().ShowMessageBox(LoadStr(strInterruptPrivilegedSpeaker), MSGBOX_ICON_WARNING,
                                            MSGBOX_BUTTONS_YES_NO, 1, Dialogs().MessageBoxCaption()) != kModalYes)
    return;
  engine->ReleaseChannel(channel);
  RowOf(*this, channel).free->setEnabled(false);
  if (unit == engine->GetPriorityUnit() && holders_.Held(kPlatformChannel) &&
      host_.PriorityUnitIsPlatformMicrophone()) {
    engine->ClearPlatformSpeaker();
    FreePlatformButton->setEnabled(false);
  }
}

void ChannelArea::HoldReleases(const QString& why) {
  releasesHeld_ = why;
  for (int i = 0; i < kChannelAreaRows; ++i) {
    TScToolButtonWidget* button = RowOf(*this, i).free;
    button->setEnabled(why.isEmpty() && holders_.Held(i));
    button->setToolTip(why);
  }
}

void ChannelArea::AudioChannelStatusAreaPanelResize(QObject*) {
  // The places follow the panel's size alone, not the sizes an earlier
  // layout left: the area looks the same however it came to its size (a
  // first start at the designed size shrunk to the screen, a height that
  // vote mode changes).
  const int h = panel_->height() / 2;
  const int w = panel_->width() / 2;
  const int fixed =
      FreeAudioChannel1Button->width() + ChannelOneLabel->width() + ChannelOneSpeakerTimedOutImage->width() + 20;
  const int editWidth = std::clamp(w - fixed, kLeastHolderEditWidth, kMaxHolderEditWidth);
  for (TScEdit* e : {AudioChannelOneUserShow, AudioChannelTwoUserShow, AudioChannelThreeUserShow, PlatformUserShow})
    e->resize(editWidth, e->height());
  // Each half's row is centred in the room its edit leaves.
  const int m = std::max(0, (w - fixed - editWidth) / 2);
  auto top = [h](QWidget* c, bool bottom) { return (bottom ? h : 0) + (h - c->height()) / 2; };
  struct Place {
    QWidget* label;
    int row;
    bool right;
  };
  const Place places[] = {{ChannelOneLabel, 0, false},
                          {ChannelTwoLabel, 1, true},
                          {ChannelThreeLabel, 2, false},
                          {ChannelPlatformImage, 3, true}};
  for (const Place& p : places) {
    const bool bottom = p.row >= 2;
    const int left = (p.right ? w : 0) + m + 4;
    const ChannelRow r = RowOf(*this, p.row);
    if (p.row == 3)
      p.label->move(w + m - 2, top(p.label, bottom));
    else
      p.label->move(left, top(p.label, bottom));
    // The platform's edit, button and picture line up with channel 2's.
    const int labelRight = (p.row == 3 ? ChannelTwoLabel->x() : left) + ChannelOneLabel->width();
    r.edit->move(labelRight + 4, top(r.edit, bottom));
    r.free->move(r.edit->x() + r.edit->width() + 4, top(r.free, bottom));
    r.timedOut->move(r.free->x() + r.free->width() + 4, top(r.timedOut, bottom));
  }
}

void ChannelArea::HandleMicrophoneChange(std::int32_t channel, std::int32_t unit) {
  // Channels 1 to 3 and the platform (4); anything else is a fault of the
  // sender, kept out of the area.
  if (channel < 1 || channel > kChannelAreaRows) {
    LogChannelProblem("Channel change for channel " + std::to_string(channel) + " (unit " + std::to_string(unit) +
                      ") ignored: no such channel");
    return;
  }
  UpdateChannelHolder(ChannelAreaRow(channel), static_cast<std::uint32_t>(unit));
}

void ChannelArea::ShowSpeakingTimeExpired(std::int32_t channel, std::int32_t forewarning) {
  if (channel < 1 || channel > kChannelAreaRows) return;
  Image* image = RowOf(*this, ChannelAreaRow(channel)).timedOut;
  image->SetPicture(QPixmap());
  image->SetPicture(SpeakerListToolbarImageList->Get(forewarning != 0 ? kForewarningImage : kTimeOverImage));
  image->show();
}

}  // namespace vandrel
