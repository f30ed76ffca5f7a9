#pragma once
// What the shared-data chooser does to the areas of a shared drive, without its boxes: a new area (F4),
// deleting a data set whole (F5), and copying a data set onto another area (F2) after comparing the
// two. Every step that changes a shared folder holds it with the share marker first, so that no
// computer acquires, stores or pastes into it meanwhile, and never leaves half a data set behind:
// - a deleted folder is renamed aside (a hidden name the mirror skips) before it is removed, so the
//   area is gone whole at once and a removal that stops half-way leaves only a hidden remainder;
// - a paste stages every data file in the target folders and renames them into place only when all are
//   complete, so a failure leaves the target's previous files whole.
#include "dataselect/DataInfomation.h"
#include "dataselect/DataSentakuList.h"

#include <string>
#include <vector>

namespace shosei {

// The most rows a drive's list takes; F4 adds none beyond.
inline constexpr int kMaxSharedAreas = 2000;
// The longest folder name of a new area, in characters.
inline constexpr int kMaxAreaNameLength = 40;

enum class TAreaOutcome {
    Done,
    Refused, // refused with a message (held, state, name); nothing changed
    Failed,  // could not be done; nothing changed (or the failure was reported already)
};
struct TAreaResult {
    TAreaOutcome outcome = TAreaOutcome::Done;
    std::string message; // the box to show; empty when done or already reported
    std::string folder;  // the new area's folder
};

// ---- F4: a new area

// The folder name as typed, made usable: trimmed, ASCII letters in lower case, at most 40 characters.
std::string NormalizeAreaName(const std::string& typed);
// Creates the folder below the shared root and mirrors it as a row "新しい領域". Refused when the name
// is already there (or is no plain folder name); nothing is left behind when creating or mirroring fails.
TAreaResult AddSharedArea(TDataSentakuListCtl& ctl, const std::string& sharedRoot,
                          const std::string& typedName);

// ---- F5: deleting a data set

// The checks before the consent box: a parent row whose state is free or damaged and that no computer
// holds. Done when the data set may be deleted.
TAreaResult CheckSharedDelete(const TDataListRec& row);
// Checks again, holds the folder, renames it aside, removes it and rebuilds the mirror of the drive.
TAreaResult DeleteSharedData(TDataSentakuListCtl& ctl, const TDataListRec& row);

// ---- F2: copying a data set onto another area

// One item in which the data sets differ, with both values as shown ("%d" for counts).
struct TDataDifference {
    std::string message;
    std::string source, target;
    bool isCount = false;
};
// The items of the comparison: company name, first day, last day, and a total journal count that the
// copy would make smaller.
std::vector<TDataDifference> CompareDataInfo(const TDataInfomationRec& source,
                                             const TDataInfomationRec& target);

// The comparison as lines: each item's message, then "　【コピー元】：…" and "　【コピー先】：…" (counts
// with " 件").
std::vector<std::string> DifferenceTextLines(const std::vector<TDataDifference>& differences);

struct TPastePlan {
    TAreaResult check;          // Done when the paste may go on
    bool sourceDamaged = false; // copied without the comparison, after the user's consent
    std::vector<TDataDifference> differences;
};
// The checks and the comparison before the user's consent: the target must not lie in the source, the
// source must hold data in a free or damaged state, the target must be held by no computer and, when it
// holds data, be free or damaged.
TPastePlan PlanSharedPaste(const TDataListRec& source, const TDataListRec& target);
// Checks again, holds the target, copies the source's data files (and those of its distributed data
// sets) over it, and mirrors the target.
TAreaResult PasteSharedData(TDataSentakuListCtl& ctl, const TDataListRec& source, const TDataListRec& target);

} // namespace shosei
