#pragma once
// Opening a chosen data set for the link: connect its user database, read the company information,
// and check that the operator may use it and that its data version is one this program can read.
#include <functional>
#include <string>

namespace shosei {

enum class TDataConnectResult {
    Usable,
    ConnectFailed, // not connected, or the company information could not be read
    NoRight,       // the operator has no right to this data set
    OldVersion,    // the data version is below the required one
};

// `dataVersion` receives the data version text when it could be read. A data set that can't be used may
// still be connected: the caller closes it (with recording) once it has told the user why. A usable data
// set is recorded as opened (in use by this operator); `whenUsable` runs just before that, once every
// check has passed (the headless export starts reading its trial balance ahead there).
TDataConnectResult ConnectDataSet(const std::string& folder, const std::string& requiredVersion,
                                  std::string& dataVersion, const std::function<void()>& whenUsable = {});

// The questions the wizard asks for each refusal (their first line is also what the headless export
// reports).
std::string DataConnectQuestion(TDataConnectResult result, const std::string& requiredVersion);

} // namespace shosei
