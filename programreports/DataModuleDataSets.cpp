/*
 * Lists the data modules' tables by name for use in report expressions. The list is built anew on
 * each call from the modules present at that moment, and registration hands over the function
 * rather than a finished list.
 */
#include "programreports/DataModuleDataSets.h"

#include "database/DataModule1.h"
#include "database/DataModule2.h"
#include "database/DataModule3.h"
#include "reportviewers/RgExtra.h"

namespace vandrel::reports {

TRgDataSetList DataModuleDataSets() {
  TRgDataSetList list;
  // Stores the table's address, not a copy, so an entry is valid only while its data module lives.
  // The name is plain text that nothing ties to the member, so both must be changed together.
  auto add = [&list](const char* name, Dataset& dataset) { list.push_back({QString::fromLatin1(name), &dataset}); };
  if (DM1) {
    add("DelegateTable", DM1->DelegateTable);
    add("DelegateLookupTable", DM1->DelegateLookupTable);
    add("DelegateSearchTable", DM1->DelegateSearchTable);
    add("AutoAttendanceDelegateTable", DM1->AutoAttendanceDelegateTable);
    add("DelegateWorkInSeatingListTable", DM1->DelegateWorkInSeatingListTable);
    add("OrganisationTable", DM1->OrganisationTable);
    add("FunctionTable", DM1->FunctionTable);
    add("SpeakingTimeTable", DM1->SpeakingTimeTable);
    add("FeeTypeTable", DM1->FeeTypeTable);
    add("FeeTable", DM1->FeeTable);
    add("SeatingTable", DM1->SeatingTable);
    add("SeatingSearchTable", DM1->SeatingSearchTable);
    add("AgendaTable", DM1->AgendaTable);
    add("RegionTable", DM1->RegionTable);
    add("DelegateLogTable", DM1->DelegateLogTable);
    add("PhoneBookTable", DM1->PhoneBookTable);
    add("AudioSettingsTable", DM1->AudioSettingsTable);
  }
  // Each module is tested by itself, so a missing one leaves out its own tables and no others.
  if (DM2) {
    add("VRSViewTable", DM2->VRSViewTable);
    add("VRSObjectTable", DM2->VRSObjectTable);
    add("CameraPresetTable", DM2->CameraPresetTable);
    add("VISCAPresetTable", DM2->VISCAPresetTable);
  }
  if (DM3) {
    add("DelegateUnitTestTable", DM3->DelegateUnitTestTable);
    add("SpeakerListTable", DM3->SpeakerListTable);
    add("ReplyListTable", DM3->ReplyListTable);
    add("SeatInfoForBatteryStatusTable", DM3->SeatInfoForBatteryStatusTable);
    add("SeatInfoForVoteControlTable", DM3->SeatInfoForVoteControlTable);
    add("SeatInfoWorkTable", DM3->SeatInfoWorkTable);
  }
  return list;
}

// Passing the function lets modules created after this call still be found.
void RegisterDataModuleDataSets() { reportviewers::RegisterProgramDataSets(&DataModuleDataSets); }

}  // namespace vandrel::reports
