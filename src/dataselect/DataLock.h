#pragma once
// The operator lock of a data-list row (the lock column of the selection dialog, server kinds): several
// operators on several computers click the same list, so a lock is set or released only while the row
// still holds what the clicking operator saw.
#include "dataselect/DataSentakuList.h"

namespace shosei {

class TDataInfomation;

// Locks an unlocked row for the operator, or releases the operator's own lock. The lock of another
// operator is kept and shown ("ロックデータの状態"); a status that forbids the work is shown
// ("選択データの状態"). When another operator changed the row since it was shown, nothing is written:
// the operator is told who holds the lock now and `rec` takes the row as it stands. True when `rec`
// changed (written, or read again after such a change).
bool ToggleDataLock(TDataSentakuListCtl& list, TDataInfomation& info, TDataListRec& rec);

} // namespace shosei
