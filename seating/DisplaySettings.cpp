/*
 * Moves the display's settings records between memory and the program's settings store. Field
 * lists give each value's name, field and default, and a visitor walks such a list: Reader fills
 * the fields and Writer stores them, so both directions agree on the names. ReadRecord and
 * StoreRecord wrap a walk in a SettingsBatch, and the public functions pair a record type with its
 * list. UsableVoteTable stands apart: it bounds a table's numbers for the painter and leaves the
 * stored ones as they are.
 */
#include "seating/DisplaySettings.h"

#include <algorithm>

#include "engine/Regstri.h"
#include "platform/os/SettingsBatch.h"

namespace vandrel {

namespace {

// Reads each field (writing its default when missing).
struct Reader {
  // The colour goes through a signed 32-bit integer, so a system colour is held as a negative
  // number: 0xFF000000 plus 15 becomes -16777201, and the cast back restores the same bits.
  void operator()(const char* name, TColor& value, TColor defaultValue) const {
    value = static_cast<TColor>(ReadRegistryInteger(name, static_cast<std::int32_t>(defaultValue)));
  }
  void operator()(const char* name, std::int32_t& value, std::int32_t defaultValue) const {
    value = ReadRegistryInteger(name, defaultValue);
  }
  void operator()(const char* name, bool& value, bool defaultValue) const {
    value = ReadRegistryBool(name, defaultValue);
  }
  void operator()(const char* name, std::string& value, const std::string& defaultValue) const {
    value = ReadRegistryString(name, defaultValue);
  }
  void operator()(const char* name, float& value, float defaultValue) const {
    value = static_cast<float>(ReadRegistryFloat(name, defaultValue));
  }
};

// Writes each field as it is.
struct Writer {
  // StoreRecord passes the store its batch was opened on, so the writes below fall within that
  // batch. The operators ignore the default they receive; it is a parameter so that Reader and
  // Writer can be called alike.
  SettingsStore& store;
  void operator()(const char* name, const TColor& value, TColor) const {
    store.WriteInteger(name, static_cast<std::int32_t>(value));
  }
  void operator()(const char* name, const std::int32_t& value, std::int32_t) const { store.WriteInteger(name, value); }
  void operator()(const char* name, const bool& value, bool) const { store.WriteInteger(name, value ? 1 : 0); }
  void operator()(const char* name, const std::string& value, const std::string&) const {
    store.WriteString(name, value);
  }
  // A float is stored as the bytes RegistryFloatBytes makes of it, so this has to stay in step
  // with what ReadRegistryFloat reads back.
  void operator()(const char* name, const float& value, float) const {
    store.WriteBinary(name, RegistryFloatBytes(value));
  }
};

// Every field of a record with its value name and default, in record order.
#define VANDREL_FIELD(name, field) visit(name, p.field, defaults.field)

// P is the plain record when reading and the const record when storing, so one list serves both.
// The defaults come from a freshly built record, which leaves the struct's initialisers as the
// place that sets them. A new field needs its initialiser and a line here; without the line it is
// neither read nor stored and has its default after a read. Stored values are found by these
// names, so changing one makes the old value look missing and the default takes over.
template <class P, class V>
void VisitFields(P& p, V&& visit) {
  const conferenceproperty defaults;
  VANDREL_FIELD("DisplaySLPHeaderBackgroundColor", HeaderBackgroundColor);
  VANDREL_FIELD("DisplaySLPHeaderFontColor", HeaderFontColor);
  VANDREL_FIELD("DisplaySLPHeaderFontName", HeaderFontName);
  VANDREL_FIELD("DisplaySLPHeaderFontIsBold", HeaderFontIsBold);
  VANDREL_FIELD("DisplaySLPHeaderMatterFontSize", HeaderMatterFontSize);
  VANDREL_FIELD("DisplaySLPHeaderListFontSize", HeaderListFontSize);
  VANDREL_FIELD("DisplaySLPHeaderBackgroundBevel", HeaderBackgroundBevel);
  VANDREL_FIELD("DisplaySLPHeaderBackgroundHeight", HeaderBackgroundHeight);
  VANDREL_FIELD("DisplaySLPHeaderIsEnabled", HeaderIsEnabled);
  VANDREL_FIELD("DisplaySLPListBackgroundColor", ListBackgroundColor);
  VANDREL_FIELD("DisplaySLPListFontColor", ListFontColor);
  VANDREL_FIELD("DisplaySLPListFontName", ListFontName);
  VANDREL_FIELD("DisplaySLPListFontIsBold", ListFontIsBold);
  VANDREL_FIELD("DisplaySLPListFontSize", ListFontSize);
  VANDREL_FIELD("DisplaySLPFixedListFontSize", FixedListFontSize);
  VANDREL_FIELD("DisplaySLPFixedRowColumnBackgroundColor", FixedRowColumnBackgroundColor);
  VANDREL_FIELD("DisplaySLPFixedRowColumnFontColor", FixedRowColumnFontColor);
  VANDREL_FIELD("DisplaySLPFixedRowColumnFontName", FixedRowColumnFontName);
  VANDREL_FIELD("DisplaySLPFixedRowColumnFontIsBold", FixedRowColumnFontIsBold);
  VANDREL_FIELD("DisplaySLPAutomaticColumnWidth", AutomaticColumnWidth);
  VANDREL_FIELD("DisplaySLPListsAreEnabled", ListsAreEnabled);
  VANDREL_FIELD("DisplaySLPFooterBackgroundColor", FooterBackgroundColor);
  VANDREL_FIELD("DisplaySLPFooterFontColor", FooterFontColor);
  VANDREL_FIELD("DisplaySLPFooterFontName", FooterFontName);
  VANDREL_FIELD("DisplaySLPFooterFontIsBold", FooterFontIsBold);
  VANDREL_FIELD("DisplaySLPFooterCaptionFontSize", FooterCaptionFontSize);
  VANDREL_FIELD("DisplaySLPFooterContentsFontSize", FooterContentsFontSize);
  VANDREL_FIELD("DisplaySLPFooterBackgroundBevel", FooterBackgroundBevel);
  VANDREL_FIELD("DisplaySLPFooterBackgroundHeight", FooterBackgroundHeight);
  VANDREL_FIELD("DisplaySLPFooterIsEnabled", FooterIsEnabled);
  VANDREL_FIELD("DisplaySLPFooterOneChannel_AreaHeightPercentage", FooterOneChannel_AreaHeightPercentage);
  VANDREL_FIELD("DisplaySLPFooterTwoChannel_AreaHeightPercentage", FooterTwoChannel_AreaHeightPercentage);
  VANDREL_FIELD("DisplaySLPFooterThreeChannel_AreaHeightPercentage", FooterThreeChannel_AreaHeightPercentage);
  VANDREL_FIELD("DisplaySLPFooterSpeakerGroupTime_AreaSharingPercentage", FooterSpeakerGroupTime_AreaSharingPercentage);
  VANDREL_FIELD("DisplaySLPFooterShowSpeakerMode", FooterShowSpeakerMode);
  VANDREL_FIELD("FooterShowSpeakerCountersWithName", FooterShowSpeakerCountersWithName);
  VANDREL_FIELD("FooterShowSpeakerCountersWithOrganisation", FooterShowSpeakerCountersWithOrganisation);
}

// The names are literal text and not built from a prefix: SeatNumberCellAreaPercentage, unlike its
// neighbours, is stored without the word Table. Numbers pass through here unbounded; bounding them
// is left to UsableVoteTable.
template <class P, class V>
void VisitTableFields(P& p, V&& visit) {
  const votetableproperty defaults;
  VANDREL_FIELD("DisplayVHPTableNumberOfRows", NumberOfRows);
  VANDREL_FIELD("DisplayVHPTableNumberOfColumns", NumberOfColumns);
  VANDREL_FIELD("DisplayVHPTableBackgroundColor", BackgroundColor);
  VANDREL_FIELD("DisplayVHPTableCellPaddingWidth", CellPaddingWidth);
  VANDREL_FIELD("DisplayVHPTableCellPaddingColor", CellPaddingColor);
  VANDREL_FIELD("DisplayVHPTableSeatNumberFontName", SeatNumberFontName);
  VANDREL_FIELD("DisplayVHPTableSeatNumberFontColor", SeatNumberFontColor);
  VANDREL_FIELD("DisplayVHPTableSeatNumberFontIsBold", SeatNumberFontIsBold);
  VANDREL_FIELD("DisplayVHPTableSeatNumberBackgroundColor", SeatNumberBackgroundColor);
  VANDREL_FIELD("DisplayVHPTablePersonFontName", PersonFontName);
  VANDREL_FIELD("DisplayVHPTablePersonFontColor", PersonFontColor);
  VANDREL_FIELD("DisplayVHPTablePersonFontIsBold", PersonFontIsBold);
  VANDREL_FIELD("DisplayVHPSeatNumberCellAreaPercentage", SeatNumberCellAreaPercentage);
  VANDREL_FIELD("DisplayVHPTableOrganisationCellAreaPercentage", OrganisationCellAreaPercentage);
  VANDREL_FIELD("DisplayVHPTableVoteResultCellAreaPercentage", VoteResultCellAreaPercentage);
  VANDREL_FIELD("DisplayVHPTableNameInformationMode", NameInformationMode);
  VANDREL_FIELD("DisplayVHPTableNameOrganisationMode", NameOrganisationMode);
  VANDREL_FIELD("DisplayVHPTableVoteResultBackgroundColor", VoteResultBackgroundColor);
  VANDREL_FIELD("DisplayVHPTableVoteResultIndicatorStyle", VoteResultIndicatorStyle);
  VANDREL_FIELD("DisplayVHPTableVoteResultAbsentFillColor", VoteResultAbsentFillColor);
  VANDREL_FIELD("DisplayVHPTableVoteClosedResultFillColor", VoteClosedResultFillColor);
  VANDREL_FIELD("DisplayVHPTableVoteResultOffFillColor", VoteResultOffFillColor);
  VANDREL_FIELD("DisplayVHPTableVoteResultOffOutlineColor", VoteResultOffOutlineColor);
  VANDREL_FIELD("DisplayVHPTableVoteResultOffOutlineWidth", VoteResultOffOutlineWidth);
  VANDREL_FIELD("DisplayVHPTableShowSeatsMode", ShowSeatsMode);
}

template <class P, class V>
void VisitHeaderFields(P& p, V&& visit) {
  const voteheaderproperty defaults;
  VANDREL_FIELD("DisplayVHPOverHeaderBackgroundColor", OverHeaderBackgroundColor);
  VANDREL_FIELD("DisplayVHPOverHeaderFontColor", OverHeaderFontColor);
  VANDREL_FIELD("DisplayVHPOverHeaderFontName", OverHeaderFontName);
  VANDREL_FIELD("DisplayVHPOverHeaderFontIsBold", OverHeaderFontIsBold);
  VANDREL_FIELD("DisplayVHPUnderHeaderBackgroundColor", UnderHeaderBackgroundColor);
  VANDREL_FIELD("DisplayVHPUnderHeaderFontColor", UnderHeaderFontColor);
  VANDREL_FIELD("DisplayVHPUnderHeaderFontName", UnderHeaderFontName);
  VANDREL_FIELD("DisplayVHPUnderHeaderFontIsBold", UnderHeaderFontIsBold);
  VANDREL_FIELD("DisplayVHPYesColor", YesColor);
  VANDREL_FIELD("DisplayVHPNoColor", NoColor);
  VANDREL_FIELD("DisplayVHPAbstainColor", AbstainColor);
  VANDREL_FIELD("DisplayVHPYesBarGraphBackgroundColor", YesBarGraphBackgroundColor);
  VANDREL_FIELD("DisplayVHPNoBarGraphBackgroundColor", NoBarGraphBackgroundColor);
  VANDREL_FIELD("DisplayVHPAbstainBarGraphBackgroundColor", AbstainBarGraphBackgroundColor);
  VANDREL_FIELD("DisplayVHPVoteWeightBackgroundColor", VoteWeightBackgroundColor);
  VANDREL_FIELD("DisplayVHPVoteWeightFontColor", VoteWeightFontColor);
  VANDREL_FIELD("DisplayVHPVoteWeightFontName", VoteWeightFontName);
  VANDREL_FIELD("DisplayVHPVoteWeightFontIsBold", VoteWeightFontIsBold);
  // The nested table is walked with the same visitor, so a vote header record and its table are
  // read or stored within one batch.
  VisitTableFields(p.Table, visit);
}

// The vote-time and summary pages share one shape under their own prefixes.
template <class P, class V>
void VisitPlainPageFields(const std::string& prefix, P& p, V&& visit) {
  // Both pages take their defaults from votetimeproperty. The initialisers in votesummaryproperty
  // are not consulted here, and the two structs have to keep the same four fields. With the prefix
  // DisplayVSP the font name is stored as DisplayVSPFontName.
  const votetimeproperty defaults;
  // The joined string lives only until this visit returns, so a visitor must use the name at once
  // and not keep the pointer.
  VANDREL_FIELD((prefix + "BackgroundColor").c_str(), BackgroundColor);
  VANDREL_FIELD((prefix + "FontColor").c_str(), FontColor);
  VANDREL_FIELD((prefix + "FontName").c_str(), FontName);
  VANDREL_FIELD((prefix + "FontIsBold").c_str(), FontIsBold);
}

template <class P, class V>
void VisitWelcomeFields(P& p, V&& visit) {
  const welcomeproperty defaults;
  VANDREL_FIELD("DisplayWPWelcomeImage", WelcomeImage);
  VANDREL_FIELD("DisplayWPWelcomeImageTransparent", WelcomeImageTransparent);
  VANDREL_FIELD("DisplayWPGoodbuyImage", GoodbuyImage);
  VANDREL_FIELD("DisplayWPGoodByeImageTransparent", GoodByeImageTransparent);
  VANDREL_FIELD("DisplayWPBackgroundColor", BackgroundColor);
  VANDREL_FIELD("DisplayWPRollCallFontColor", RollCallFontColor);
  VANDREL_FIELD("DisplayWPRollCallFontName", RollCallFontName);
  VANDREL_FIELD("DisplayWPRollCallFontIsBold", RollCallFontIsBold);
}

#undef VANDREL_FIELD

// A first start writes every default of a page in one write of the file.
template <class P, class F>
P ReadRecord(F&& visitAll) {
  // Reading can write, because a missing value gets its default stored; the batch is therefore
  // opened before the first read and committed after the last.
  SettingsBatch batch(OpenedSettingsRegistry());
  P record;
  visitAll(record, Reader{});
  batch.Commit();
  return record;
}

// Takes the record as const, which makes P in the field lists a const type, so the walk can only
// hand values out. Commit comes after the walk so that the batch holds every listed field.
template <class P, class F>
void StoreRecord(const P& record, F&& visitAll) {
  SettingsStore& store = OpenedSettingsRegistry();
  SettingsBatch batch(store);
  visitAll(record, Writer{store});
  batch.Commit();
}

// A function template cannot be passed as an argument, so each field list is wrapped in a generic
// lambda that picks the template's types when it is called.
constexpr auto kConference = [](auto& p, auto&& v) { VisitFields(p, v); };
constexpr auto kHeader = [](auto& p, auto&& v) { VisitHeaderFields(p, v); };
constexpr auto kTime = [](auto& p, auto&& v) { VisitPlainPageFields("DisplayVTP", p, v); };
constexpr auto kWelcome = [](auto& p, auto&& v) { VisitWelcomeFields(p, v); };
constexpr auto kSummary = [](auto& p, auto&& v) { VisitPlainPageFields("DisplayVSP", p, v); };

}  // namespace

// The record type and the field list have to belong together. A list that names fields the record
// lacks does not compile, but the time and summary lists fit each other's record, so mixing up
// those two would compile.
conferenceproperty ReadConferenceProperty() { return ReadRecord<conferenceproperty>(kConference); }
voteheaderproperty ReadVoteHeaderProperty() { return ReadRecord<voteheaderproperty>(kHeader); }
votetimeproperty ReadVoteTimeProperty() { return ReadRecord<votetimeproperty>(kTime); }
welcomeproperty ReadWelcomeProperty() { return ReadRecord<welcomeproperty>(kWelcome); }
votesummaryproperty ReadVoteSummaryProperty() { return ReadRecord<votesummaryproperty>(kSummary); }

void StoreConferenceProperty(const conferenceproperty& property) { StoreRecord(property, kConference); }
void StoreVoteHeaderProperty(const voteheaderproperty& property) { StoreRecord(property, kHeader); }
void StoreVoteTimeProperty(const votetimeproperty& property) { StoreRecord(property, kTime); }
void StoreWelcomeProperty(const welcomeproperty& property) { StoreRecord(property, kWelcome); }
void StoreVoteSummaryProperty(const votesummaryproperty& property) { StoreRecord(property, kSummary); }

// Reads this one value under the name VisitFields uses, and not from a record in memory, so
// changes not yet stored do not show. With nothing stored the result is the record's own default,
// 32.
std::int32_t StoredFooterHeight() {
  return ReadRegistryInteger("DisplaySLPFooterBackgroundHeight", conferenceproperty{}.FooterBackgroundHeight);
}

// Works on a copy, so the caller's table keeps what was stored. Each number is first brought into
// its own range and then the three shares are fitted together, since the subtractions rely on
// shares already within 0 to 100. Seat 60, result 50 and organisation 70 become 60, 40 and 0,
// leaving 0 for the name; the defaults 15, 15 and 25 stay and leave 45.
votetableproperty UsableVoteTable(const votetableproperty& table) {
  // More cells than a screen has pixel rows would only make an endless layout.
  constexpr std::int32_t kMostRows = 1000, kMostColumns = 100, kMostPadding = 100;
  votetableproperty t = table;
  t.NumberOfRows = std::clamp(t.NumberOfRows, 1, kMostRows);
  t.NumberOfColumns = std::clamp(t.NumberOfColumns, 1, kMostColumns);
  t.CellPaddingWidth = std::clamp(t.CellPaddingWidth, 0, kMostPadding);
  t.VoteResultOffOutlineWidth = std::clamp(t.VoteResultOffOutlineWidth, 0, kMostPadding);
  t.SeatNumberCellAreaPercentage = std::clamp(t.SeatNumberCellAreaPercentage, 0, 100);
  t.OrganisationCellAreaPercentage = std::clamp(t.OrganisationCellAreaPercentage, 0, 100);
  t.VoteResultCellAreaPercentage = std::clamp(t.VoteResultCellAreaPercentage, 0, 100);
  // Parts taken first by the seat number, then the result, then the
  // organisation, so the name part never goes below nothing.
  t.VoteResultCellAreaPercentage = std::min(t.VoteResultCellAreaPercentage, 100 - t.SeatNumberCellAreaPercentage);
  t.OrganisationCellAreaPercentage =
      std::min(t.OrganisationCellAreaPercentage, 100 - t.SeatNumberCellAreaPercentage - t.VoteResultCellAreaPercentage);
  // An unknown mode goes to the nearest valid end and not to its default: a NameOrganisationMode
  // of 7 becomes 2, and -1 becomes 0.
  t.NameInformationMode = std::clamp(t.NameInformationMode, 0, 2);
  t.NameOrganisationMode = std::clamp(t.NameOrganisationMode, 0, 2);
  t.VoteResultIndicatorStyle = std::clamp(t.VoteResultIndicatorStyle, 0, 3);
  t.ShowSeatsMode = std::clamp(t.ShowSeatsMode, 0, 2);
  return t;
}

}  // namespace vandrel
