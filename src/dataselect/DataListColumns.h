#pragma once
// The columns the data list (DATALIST, DATALIST_EX, CHILD_DATALIST) shares with the mirror of a shared
// drive (SERVERDATALIST, CHILD_SERVERDATALIST): one reader and one binder for both.
#include "dataselect/DataSentakuList.h"
#include "db/FbQuery.h"

namespace shosei {

// Binds every column value of `rec` that the statement names; the group always comes from the settings.
void BindDataListColumns(TFbQuery& q, const TDataListRec& rec);
// Reads a row's columns (NETDRIVE and KYOYULOCK only where the table has them, else 0) with its period
// and display texts; the working folder is the data list's own business.
TDataListRec ReadDataListColumns(const TFbQuery& q);

} // namespace shosei
