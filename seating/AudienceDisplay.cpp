/*
 * Each setter stores its value in state_ before calling the virtual Draw with the part that
 * changed, so an override can read the new value through Shown(). Parts that belong to no channel
 * pass -1. The vote header has two sources: SetMatter reaches it only while voteHeaderHeld_ is
 * false, and SetVoteMatter raises that flag until ResetVoteLabels lowers it.
 */
#include "seating/AudienceDisplay.h"

#include "engine/StringTable.h"

namespace vandrel {

namespace {

bool IsChannel(int channel) { return channel >= 0 && channel < kAudienceChannels; }

}  // namespace

QString DisplayGridColumnTitle(const std::string& fieldName) {
  if (fieldName == "SeatNumber") return LoadStr(strDisplayColumnSeat);
  if (fieldName == "DelegateName") return LoadStr(strDisplayColumnName);
  if (fieldName == "DelegateOrganisation") return LoadStr(strDisplayColumnOrganisation);
  if (fieldName == "DelegateFunction") return LoadStr(strDisplayColumnFunction);
  return LoadStr(strNoStringDefinition);
}

bool AudienceDisplay::ShowsSpeaker(int channel) const {
  return IsChannel(channel) && !state_.channels[channel].speaker.isEmpty();
}

void AudienceDisplay::SetSpeakerCount(std::int32_t count) {
  state_.speakersInQueue = count;
  Draw(Part::SpeakerCount, -1);
}

void AudienceDisplay::SetReplyCount(std::int32_t count) {
  state_.repliesInQueue = count;
  Draw(Part::ReplyCount, -1);
}

void AudienceDisplay::SetChannelSpeaker(int channel, const QString& speaker) {
  // A channel such as -1 or 4 is dropped here, before it can index the array, and nothing is
  // drawn.
  if (!IsChannel(channel)) return;
  state_.channels[channel].speaker = speaker;
  Draw(Part::ChannelSpeaker, channel);
}

void AudienceDisplay::SetChannelOrganisation(int channel, const QString& organisation) {
  if (!IsChannel(channel)) return;
  state_.channels[channel].organisation = organisation;
  Draw(Part::ChannelOrganisation, channel);
}

void AudienceDisplay::SetSpeakers(const QString& speakers) {
  state_.speakers = speakers;
  Draw(Part::Speakers, -1);
}

void AudienceDisplay::SetSpeakingTimes(const std::array<QString, kAudienceChannels>& texts) {
  for (int channel = 0; channel < kAudienceChannels; ++channel) {
    // The virtual ShowsSpeaker decides, so an override's answer counts here too. A text for a
    // channel without a speaker is discarded, so a speaker set afterwards has no time until the
    // next call.
    state_.channels[channel].timeLeft = ShowsSpeaker(channel) ? texts[channel] : QString();
    Draw(Part::ChannelTime, channel);
  }
}

void AudienceDisplay::SetMatter(const QString& matter) {
  state_.matter = matter;
  // A vote's header keeps the matter the vote is held on.
  if (!voteHeaderHeld_) state_.voteMatter = matter;
  Draw(Part::Matter, -1);
}

void AudienceDisplay::SetMatter(const QString& matter, const QString& yesText, const QString& noText) {
  // The words need their own check, because the overload called below guards only voteMatter.
  if (!voteHeaderHeld_) {
    state_.yesText = yesText;
    state_.noText = noText;
  }
  SetMatter(matter);
  Draw(Part::VoteWords, -1);
}

void AudienceDisplay::SetVoteMatter(const QString& matter, const QString& yesText, const QString& noText) {
  // A second call while the header is held still replaces matter and words.
  voteHeaderHeld_ = true;
  state_.voteMatter = matter;
  state_.yesText = yesText;
  state_.noText = noText;
  Draw(Part::VoteWords, -1);
}

void AudienceDisplay::ShowVoteTimeLeft(std::int32_t seconds) {
  state_.voteSecondsLeft = seconds;
  Draw(Part::VoteTime, -1);
}

void AudienceDisplay::ShowVoteTotals(const VoteTotalsView& totals) {
  state_.totals = totals;
  Draw(Part::Totals, -1);
}

void AudienceDisplay::ResetVoteLabels(std::int32_t voteTimeSeconds) {
  // The current matter is not copied back, so the header stays empty until the next SetMatter or
  // SetVoteMatter.
  voteHeaderHeld_ = false;
  state_.voteMatter.clear();
  state_.yesText.clear();
  state_.noText.clear();
  Draw(Part::VoteWords, -1);
  ShowVoteTotals(ResetVoteTotals());
  ShowVoteTimeLeft(voteTimeSeconds);
}

void AudienceDisplay::SetWelcomeLine(const QString& text) {
  state_.welcomeLine = text;
  Draw(Part::WelcomeLine, -1);
}

}  // namespace vandrel
