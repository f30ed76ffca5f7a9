#pragma once
// Bringing data-list rows up to date with their data folders.
#include "dataselect/DataSentakuList.h"

namespace shosei {

class TDataInfomation;

// Reads one parent row (and its distributed children) again from its data folder and writes the result
// to the data list. A present data set refreshes the row, its information file and, for a consolidated
// parent, its children from the sub-folders; the parent and its children are written in one transaction,
// so a failure leaves the rows as they were (in the database and in `row`) and propagates. A missing
// data set empties a named row with its children, except a shared row whose working copy is not on this
// computer, which keeps its registration. A row is marked damaged only when a verification found damage;
// a data set that can't be read otherwise keeps its row. Whether the data file is there, or its state,
// that can't be asked (the server does not answer) throws with the reason: nothing is emptied or
// rewritten from a failed read. A damaged row is left as it is.
void RefreshDataListRow(TDataSentakuListCtl& list, TDataInfomation& info, TDataSentakuRec& row);

} // namespace shosei
