#pragma once
// Storing a shared data set back only when its working copy is sound: the one way the selection
// dialog's "共有保管", the wizard's automatic store and "rendo share store" put a data set back on its
// shared drive. Damaged data is never stored: it would replace the last sound shared copy.
#include "dataselect/DataSentakuList.h"

#include <optional>
#include <string>

namespace shosei {

enum class TSharedStoreOutcome {
    Stored,      // every working copy sound and stored back
    Damaged,     // a working copy (or a child's) is damaged or marked damaged: nothing stored
    NotVerified, // a verification could not be run: nothing stored
    NotStored,   // the copies were sound but the store itself did not go through
};

struct TSharedStoreResult {
    TSharedStoreOutcome outcome = TSharedStoreOutcome::NotStored;
    std::string message; // why it was not stored ("" when stored)
};

// The checks alone: nullopt when every working copy is sound, else why it may not be stored (told
// unless automatic). For callers that ask the user between the checks and the store.
std::optional<TSharedStoreResult> VerifySharedCopies(TDataSentakuRec& row, bool automatic);

// Verifies the working copy of `row` and, for a consolidated data set, of every child that has one
// (CheckDataDamage: the verification runs when the damage-check setting is on), then stores the row with
// StoreSharedData. A data set found damaged is marked (the row, its list entry and its information file)
// and `row` shows it. Unless automatic the reasons are shown to the user; automatic work is silent and
// leaves the telling to the caller through the result's message.
TSharedStoreResult StoreSharedChecked(TDataSentakuListCtl& list, TDataSentakuRec& row, bool automatic);

} // namespace shosei
