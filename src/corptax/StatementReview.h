#pragma once
// The statements of an export's data set, built as the finish builds them and checked before anything
// is written: what the summary page and `rendo check` show.
#include "corptax/StatementCheck.h"

namespace shosei {

class THojinZeiDataExport;

// What the check reads of a data maker that has built its statements. `createFlag`: the create flag of
// the net-assets statement that the user chose.
TStatementsToCheck StatementsToCheck(const THojinZeiDataMake& maker, int createFlag);

// Builds the statements of the export's data set with its current choices and assignments (written to
// the working SsRendo.ini first, which the data maker reads, as the finish step does), writes no file
// and stores nothing in the data set. Returns the key figures and the findings; an assignment the form
// does not allow is a finding too. Export errors (a failed load, a missing print name) pass on.
TStatementCheckResult ReviewExport(THojinZeiDataExport& exp);

} // namespace shosei
