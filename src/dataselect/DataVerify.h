#pragma once
// The damage check of a data set: the full validation of its database file. A damaged data set is
// marked in the data list so that nobody opens it unawares.
#include <string>

namespace shosei {

// Validates "<folder>/qvacc.fdb": locally in the local connection kind, else by the server `host`.
// Returns 1 when the file is sound, 0 when it is damaged; unless silent the damage is shown. The damage
// flag of the last check is kept (LastVerifyFoundDamage).
int VerifyData(const std::string& host, const std::string& folder, bool silent);
bool LastVerifyFoundDamage();

} // namespace shosei
