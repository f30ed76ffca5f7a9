#pragma once
// Shared data around the link: a data set whose home is a shared drive is acquired before the wizard or
// "rendo export" opens its working copy, and stored back once they have closed it. Both call these two
// steps; the wizard runs the copies behind its progress window, rendo runs them as they come.
#include <functional>
#include <string>

namespace shosei {

class TDataSentakuListCtl;

// Runs a long step: `caption` and `info` are the texts of a progress window shown meanwhile.
using TShareWorkRunner =
    std::function<void(const char* caption, const char* info, const std::function<void()>& work)>;

enum class TShareReceive {
    Usable,      // not shared data, acquired before, or acquired now: the working copy may be opened
    NotAcquired, // shared data not acquired while the operator's automatic flag is off (nothing told)
    Failed,      // could not be acquired; the user was told why
    Refused,     // held by another computer or damaged on the shared drive; the acquire told why
};

// Before the link, for the user data folder `folder` (the working copy of a shared row).
TShareReceive ReceiveSharedForLink(TDataSentakuListCtl& list, const std::string& folder, bool automatic,
                                   const TShareWorkRunner& run);

// After the link: 1 when nothing needed storing (not shared, not acquired here, automatic flag off) or
// the data set was stored back after its checks; 0 when it was not stored (the user was told why). The
// working copy and the hold on the shared data set stay as they are then, so nothing is lost and the
// store can be done later.
int StoreSharedAfterLink(TDataSentakuListCtl& list, const std::string& folder, bool automatic,
                         const TShareWorkRunner& run);

} // namespace shosei
