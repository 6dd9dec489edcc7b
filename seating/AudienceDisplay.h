#pragma once

// What the audience display shows, as plain values, and the verbs that
// change it. The console's parts set values here and never touch the
// display's labels: the window (TDisplayForm) draws each value as it changes.
// A display without a window keeps the values and draws nothing, which is
// what a part's tests give it.

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "seating/VoteResultTable.h"

namespace vandrel {

class TDM2;

// The audience display's channels: 0 one, 1 two, 2 three, 3 the platform.
inline constexpr int kAudienceChannels = 4;

// A list grid's column title by its field name; another field gets the
// table's "no string" text.
QString DisplayGridColumnTitle(const std::string& fieldName);

struct AudienceChannelShown {
  QString speaker, organisation;
  // The remaining speaking time as the footer's mode words it; empty while
  // the channel shows no speaker.
  QString timeLeft;
  bool operator==(const AudienceChannelShown&) const = default;
};

struct AudienceDisplayState {
  // The speaker-list page: the current matter, the two queue lengths, who
  // holds each channel and the one line of every speaker.
  QString matter;
  std::int32_t speakersInQueue = 0;
  std::int32_t repliesInQueue = 0;
  std::array<AudienceChannelShown, kAudienceChannels> channels;
  QString speakers;
  // The vote pages: the matter with what yes and no mean for it, the time
  // left (none until a vote time is shown) and the totals.
  QString voteMatter, yesText, noText;
  std::optional<std::int32_t> voteSecondsLeft;
  VoteTotalsView totals = ResetVoteTotals();
  // The welcome page's line (the roll call's arrivals, the seat call-out).
  QString welcomeLine;
  bool operator==(const AudienceDisplayState&) const = default;
};

// Who shows the display: the operator himself, or the program on its own
// (at the start, at a vote's start).
enum class DisplayOpener { Program, Operator };

class AudienceDisplay {
 public:
  virtual ~AudienceDisplay() = default;

  const AudienceDisplayState& Shown() const { return state_; }

  // ---- Speaker-list page ----
  void SetSpeakerCount(std::int32_t count);
  void SetReplyCount(std::int32_t count);
  // A channel's speaker and organisation; the footer is laid out anew by
  // ChannelsChanged once the holder's change is complete.
  void SetChannelSpeaker(int channel, const QString& speaker);
  void SetChannelOrganisation(int channel, const QString& organisation);
  void SetSpeakers(const QString& speakers);
  // The remaining times, one text per channel; a channel that shows no
  // speaker shows no time.
  void SetSpeakingTimes(const std::array<QString, kAudienceChannels>& texts);
  virtual void ChannelsChanged() {}
  // How the footer shows the speakers: 0 one line, 1 speaking time,
  // 2 group time, 3 both (DisplaySettings' FooterShowSpeakerMode).
  virtual std::int32_t SpeakingTimeMode() const { return 0; }

  // ---- The matter ----
  // The current matter on the speaker-list page and the vote header; with
  // the words, also what yes and no mean for it. A vote's header
  // (SetVoteMatter) stays as it is until the next reset.
  void SetMatter(const QString& matter);
  void SetMatter(const QString& matter, const QString& yesText, const QString& noText);
  // The vote header alone: the matter a vote is held on and what yes and no
  // mean for it, from the vote's start until the next reset.
  void SetVoteMatter(const QString& matter, const QString& yesText, const QString& noText);

  // ---- Vote pages ----
  // The remaining (or the set) vote time in seconds.
  void ShowVoteTimeLeft(std::int32_t seconds);
  void ShowVoteTotals(const VoteTotalsView& totals);
  // A vote reset: the vote header's matter and words empty, zero totals, the
  // set vote time (the speaker page's matter stays).
  void ResetVoteLabels(std::int32_t voteTimeSeconds);
  // The vote result table and seating picture (a windowless display draws
  // none of them): see TDisplayForm.
  virtual void SelectVoteResultView(int) {}
  virtual void ShowPage(int) {}
  virtual void RepaintVoteTable(const std::vector<VoteTableRow>&) {}
  virtual std::vector<std::size_t> ShowVoteProgress(const std::vector<VoteTableRow>&) { return {}; }
  virtual bool StartSeatingVote(TDM2&, std::int32_t) { return false; }
  virtual void ResetSeatingVote(const std::vector<VoteTableRow>&) {}
  virtual void EndSeatingVote() {}
  virtual void BlinkTick() {}

  // ---- Welcome page ----
  void SetWelcomeLine(const QString& text);
  // The welcome (true) or goodbye picture; false when none could be loaded.
  virtual bool ShowGreeting(bool) { return false; }

  // ---- Window ----
  // Shown by the operator (the display's menu item, a setting he changed) it
  // comes to the front; shown by the program (at the start, at a vote's
  // start) it leaves the focus with the operator's window.
  virtual void ShowDisplay(DisplayOpener) {}
  virtual void HideDisplay() {}
  virtual bool DisplayShown() const { return false; }
  // The reply settings changed: the reply count and list shown or not.
  virtual void ReplySettingsChanged() {}

 protected:
  // The parts of the state, each drawn on its own.
  enum class Part {
    SpeakerCount,
    ReplyCount,
    ChannelSpeaker,
    ChannelOrganisation,
    ChannelTime,
    Speakers,
    Matter,
    VoteWords,
    VoteTime,
    Totals,
    WelcomeLine
  };
  // The part changed (channel: which one, for the channel parts); the
  // window draws it from Shown().
  virtual void Draw(Part, int /*channel*/) {}
  // Whether a channel shows a speaker now (the window: its label).
  virtual bool ShowsSpeaker(int channel) const;

 private:
  AudienceDisplayState state_;
  bool voteHeaderHeld_ = false;  // from SetVoteMatter to the next reset
};

}  // namespace vandrel
