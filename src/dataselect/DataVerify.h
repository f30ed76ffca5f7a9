#pragma once
// The damage check of a data set: the full validation of its database file. A damaged data set is
// marked in the data list so that nobody opens it unawares.
#include <string>

namespace shosei {

// Validates "<folder>/qvacc.fdb": locally in the local connection kind, else by the server `host`.
// Returns 1 when the file is sound, 0 when the validation found damage (then, and only then, the data
// set is marked damaged; unless silent the damage is shown), -1 when the validation could not be run
// (refused, unreachable, the file missing or held; unless silent the reason is shown), which marks
// nothing.
int VerifyData(const std::string& host, const std::string& folder, bool silent);

} // namespace shosei
