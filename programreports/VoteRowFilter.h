#pragma once

// Which seats a vote report lists, as the voting tab's list view offers them.
// Kept apart from the reports so that the rules choosing a report's rows need
// no report to name them.

namespace vandrel::reports {

enum class VoteRowFilter { Voters = 0, BadReadings = 1, PresentVoters = 2 };

}  // namespace vandrel::reports
