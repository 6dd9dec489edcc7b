#pragma once

// The program's data modules' tables as the report expressions name them.

#include "reports/RgExpr.h"

namespace vandrel::reports {

// The tables of the data modules that exist now (DM1, DM2, DM3), each under
// its field name, in the order the modules declare them.
TRgDataSetList DataModuleDataSets();

// Gives the report viewers DataModuleDataSets as the program's datasets;
// called once at start-up.
void RegisterDataModuleDataSets();

}  // namespace vandrel::reports
