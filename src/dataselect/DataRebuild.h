#pragma once
// The rebuild of a data set's database file: a backup of the file restored over it, which writes every
// page anew (a damaged index or page chain of a file whose rows can still be read comes out sound).
// A safety copy of the file is made first and put back whenever the rebuild does not succeed, so the
// data set is never left in the state a failed restore made.
#include "dataselect/DataSentakuList.h"

#include <functional>
#include <string>

namespace shosei {

// The steps, in their order, as a progress display follows them.
enum class TRebuildStep { SafetyCopy, Backup, Restore, CopyBack, PutBack };

struct TRebuildRequest {
    int callerKind = 0;          // 0 the data selection dialog, 1 the shared-data chooser
    bool rebuildAllowed = false; // as the details dialog decided it
    std::string folder;          // the data set's folder
    // The data list row of the data set and the list it was read from: in the server kinds the row is
    // marked with the operator's number while the rebuild runs (none: no mark).
    const TDataSentakuListCtl* list = nullptr;
    TDataListRec row;
};

// The files the rebuild works with.
struct TRebuildFiles {
    std::string database; // the data set's "qvacc.fdb"
    std::string safety;   // the safety copy ("qvacc.fd_" beside it; for the chooser the work copy)
    std::string backup;   // the backup file "qvacc.fb_"
};
TRebuildFiles RebuildFilesOf(const TRebuildRequest& request);

// Runs the rebuild (steps 4 to 10 of the details dialog's rebuild): true after success. Failures are
// shown to the user (the backup and restore show their own). `onStep` (none allowed) hears each step as it
// begins. The module's user database is closed first when it is open and opened again afterwards.
bool RebuildDataSet(const TRebuildRequest& request, const std::function<void(TRebuildStep)>& onStep = {});

} // namespace shosei
