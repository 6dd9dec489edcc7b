#pragma once

// The five settings records of the audience display, one per page, and their
// registry values. Colours keep their 32-bit values (system colours as
// 0xFF000000 plus the index); font sizes are font heights (negative: the
// character height in pixels); a bevel is 0 lowered, 1 raised, 2 none.

#include <cstdint>
#include <string>

#include "controls/ScCommon.h"
#include "controls/ScTextEffects.h"

namespace vandrel {

// The speaker-list page.
struct conferenceproperty {
  TColor HeaderBackgroundColor = clBtnFace;
  TColor HeaderFontColor = clBlack;
  std::string HeaderFontName = "Arial";
  bool HeaderFontIsBold = true;
  std::int32_t HeaderMatterFontSize = -21;
  std::int32_t HeaderListFontSize = -21;
  std::int32_t HeaderBackgroundBevel = 0;
  std::int32_t HeaderBackgroundHeight = 65;
  bool HeaderIsEnabled = true;
  TColor ListBackgroundColor = clWhite;
  TColor ListFontColor = clBlack;
  std::string ListFontName = "Arial";
  bool ListFontIsBold = true;
  std::int32_t ListFontSize = -11;
  std::int32_t FixedListFontSize = -11;
  TColor FixedRowColumnBackgroundColor = clBtnFace;
  TColor FixedRowColumnFontColor = clBlack;
  std::string FixedRowColumnFontName = "Arial";
  bool FixedRowColumnFontIsBold = true;
  bool AutomaticColumnWidth = true;
  bool ListsAreEnabled = true;
  TColor FooterBackgroundColor = clBtnFace;
  TColor FooterFontColor = clBlack;
  std::string FooterFontName = "Arial";
  bool FooterFontIsBold = true;
  std::int32_t FooterCaptionFontSize = -13;
  std::int32_t FooterContentsFontSize = -13;
  std::int32_t FooterBackgroundBevel = 0;
  std::int32_t FooterBackgroundHeight = 32;
  bool FooterIsEnabled = true;
  float FooterOneChannel_AreaHeightPercentage = 0.5f;
  float FooterTwoChannel_AreaHeightPercentage = 0.5f;
  float FooterThreeChannel_AreaHeightPercentage = 0.5f;
  float FooterSpeakerGroupTime_AreaSharingPercentage = 0.5f;
  std::int32_t FooterShowSpeakerMode = 0;  // 0 one line; 1 speaking, 2 group, 3 both times in blocks
  bool FooterShowSpeakerCountersWithName = true;
  bool FooterShowSpeakerCountersWithOrganisation = true;

  bool operator==(const conferenceproperty&) const = default;
};

// The vote result table.
struct votetableproperty {
  std::int32_t NumberOfRows = 10;
  std::int32_t NumberOfColumns = 1;
  TColor BackgroundColor = clWindow;
  std::int32_t CellPaddingWidth = 0;  // grid line width and cell inset; 0 = no grid
  TColor CellPaddingColor = clBtnShadow;
  std::string SeatNumberFontName = "Arial";
  TColor SeatNumberFontColor = clWindowText;
  bool SeatNumberFontIsBold = false;
  TColor SeatNumberBackgroundColor = clBtnFace;
  std::string PersonFontName = "Arial";
  TColor PersonFontColor = clWindowText;
  bool PersonFontIsBold = false;
  std::int32_t SeatNumberCellAreaPercentage = 15;
  std::int32_t OrganisationCellAreaPercentage = 25;
  std::int32_t VoteResultCellAreaPercentage = 15;
  std::int32_t NameInformationMode = 1;   // 0 last name, 1 first and last, 2 initials and last
  std::int32_t NameOrganisationMode = 0;  // 0 none, 1 on the name's line, 2 on a second line
  TColor VoteResultBackgroundColor = clBtnFace;
  std::int32_t VoteResultIndicatorStyle = 0;  // 0 round, 1 square, 2 filled cell, 3 text
  TColor VoteResultAbsentFillColor = clBtnText;
  TColor VoteClosedResultFillColor = clBtnHighlight;
  TColor VoteResultOffFillColor = clBtnShadow;
  TColor VoteResultOffOutlineColor = clBtnText;
  std::int32_t VoteResultOffOutlineWidth = 1;
  std::int32_t ShowSeatsMode = 0;  // 0 all seats, 1 voters, 2 present voters

  bool operator==(const votetableproperty&) const = default;
};

// The table as the painter can use it, whatever a hand-edited file holds: at
// least one row and column (and no more than a screen can hold), no negative
// padding or outline, percentages within 0..100 whose sum leaves the name
// part no negative width, modes within their ranges.
votetableproperty UsableVoteTable(const votetableproperty& table);

// The vote pages: headers, result colours, bars, and the table.
struct voteheaderproperty {
  TColor OverHeaderBackgroundColor = clBtnFace;
  TColor OverHeaderFontColor = clBlack;
  std::string OverHeaderFontName = "Arial";
  bool OverHeaderFontIsBold = true;
  TColor UnderHeaderBackgroundColor = clBtnFace;
  TColor UnderHeaderFontColor = clBlack;
  std::string UnderHeaderFontName = "Arial";
  bool UnderHeaderFontIsBold = true;
  TColor YesColor = 0x00FF00;
  TColor NoColor = 0x0000FF;
  TColor AbstainColor = 0x00FFFF;
  TColor YesBarGraphBackgroundColor = clWhite;
  TColor NoBarGraphBackgroundColor = clWhite;
  TColor AbstainBarGraphBackgroundColor = clWhite;
  TColor VoteWeightBackgroundColor = clBtnFace;
  TColor VoteWeightFontColor = clBlack;
  std::string VoteWeightFontName = "Arial";
  bool VoteWeightFontIsBold = true;
  votetableproperty Table;

  bool operator==(const voteheaderproperty&) const = default;
};

struct votetimeproperty {
  TColor BackgroundColor = clBtnFace;
  TColor FontColor = clBlack;
  std::string FontName = "Arial";
  bool FontIsBold = true;

  bool operator==(const votetimeproperty&) const = default;
};

struct welcomeproperty {
  std::string WelcomeImage;  // full path; empty: the default picture
  bool WelcomeImageTransparent = true;
  std::string GoodbuyImage;
  bool GoodByeImageTransparent = true;
  TColor BackgroundColor = clWhite;
  TColor RollCallFontColor = clBlack;
  std::string RollCallFontName = "Arial";
  bool RollCallFontIsBold = true;

  bool operator==(const welcomeproperty&) const = default;
};

struct votesummaryproperty {
  TColor BackgroundColor = clBtnFace;
  TColor FontColor = clBlack;
  std::string FontName = "Arial";
  bool FontIsBold = true;

  bool operator==(const votesummaryproperty&) const = default;
};

// Reading a record reads every value of its page from the program's settings,
// writing the default of each that is missing. Storing writes every field,
// changed or not, in one write of the file.
conferenceproperty ReadConferenceProperty();
voteheaderproperty ReadVoteHeaderProperty();
votetimeproperty ReadVoteTimeProperty();
welcomeproperty ReadWelcomeProperty();
votesummaryproperty ReadVoteSummaryProperty();
void StoreConferenceProperty(const conferenceproperty& property);
void StoreVoteHeaderProperty(const voteheaderproperty& property);
void StoreVoteTimeProperty(const votetimeproperty& property);
void StoreWelcomeProperty(const welcomeproperty& property);
void StoreVoteSummaryProperty(const votesummaryproperty& property);

// The stored speaker-list footer height, which the footer gets back when the
// lists are shown again after it filled the page.
std::int32_t StoredFooterHeight();

}  // namespace vandrel
