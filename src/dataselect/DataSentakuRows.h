#pragma once
// What the data selection dialog makes of the data list: which rows it shows under the caller's and the
// operator's conditions, the texts of its cells, the sort order of a grid column, the search by code,
// and the check of a folder before it may be chosen. Everything here works without a window.
#include "dataselect/DataSentakuList.h"
#include "dataselect/KensakuJyoken.h"

#include <string>
#include <vector>

namespace shosei {

class TDataInfomation;

// Grid columns of the selection list.
enum TDataSentakuCol {
    colNo = 0,
    colCode,
    colName,
    colNendo,
    colKikan,
    colFolder,
    colVersion,
    colLock,
    colShared,
    colDataLock,
    colSharedState,
    colVersionNumbers,
    colUpdateLock,
    colGassan,
    colParentIndex,
    colChildIndex,
    colDataStatus,
    kDataSentakuColCount
};

// The header caption of a column ("" for the columns without one).
std::string DataSentakuHeader(int column);

// The sort kind of the data list for a grid sort column: 1 → 7 (code), 2..6 → the same kind, anything
// else (0, -1) → 1 (REC).
int SortKindOfColumn(int column);

// One shown row: a parent of the listing, or one of its children (child >= 0).
struct TDataSentakuRow {
    int parent = 0;
    int child = -1;
};

// Whether a parent row passes the conditions (data kind, name, person in charge, version, code).
bool PassesKensaku(const TDataListRec& rec, const TDataKensakuRec& cond);
// The shown rows in list order: each parent of a parent kind that passes, followed by all its children.
std::vector<TDataSentakuRow> BuildDisplayRows(const std::vector<TDataSentakuRec>& list,
                                              const TDataKensakuRec& cond);

// The text of a cell. `appDataFolder` is replaced by "~" in the folder column.
std::string DataSentakuCellText(const TDataListRec& rec, int column, bool child, int parentIndex,
                                int childIndex, const std::string& appDataFolder);

// The folder a row is worked on in (the local copy of a shared row, else PASNAME without its trailing
// separator).
std::string SentakuFolderOf(const TDataListRec& rec);

// The first row after `current`, then from the top up to `current`, whose code begins with `text`
// ignoring case; -1 when none does.
int FindRowByCodePrefix(const std::vector<std::string>& codes, int current, const std::string& text);

// The processing type of the data selection that the link wizard opens.
inline constexpr int kSyoriTypeLink = 3;

// Results of the folder check.
enum TSentakuCheck { scData = 1, scNoData = 0, scRefused = -1, scEmptyFolder = -2, scDamaged = -3 };

// Checks a folder before it becomes the current data folder: its data status must allow the work (free
// locally; free or in use in the server kinds) and its data file must be there. The refusals show their
// messages. Processing types other than kSyoriTypeLink treat an empty folder as an error
// (std::runtime_error).
int CheckSentakuFolder(TDataInfomation& info, const std::string& folder, int syoriType);

} // namespace shosei
