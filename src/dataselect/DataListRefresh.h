#pragma once
// Bringing data-list rows up to date with their data folders.
#include "dataselect/DataSentakuList.h"

namespace shosei {

class TDataInfomation;

// Reads one parent row (and its distributed children) again from its data folder and writes the result
// to the data list. A present data set refreshes the row, its information file and, for a consolidated
// parent, its children from the sub-folders (an unreadable sub-folder is listed as "破損データ", damaged);
// a missing data set empties a named row with its children and drops a missing child. A damaged row is
// left as it is. Database failures propagate.
void RefreshDataListRow(TDataSentakuListCtl& list, TDataInfomation& info, TDataSentakuRec& row);

} // namespace shosei
