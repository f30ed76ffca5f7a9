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

// What a caller adds at two moments of the opening (the headless export starts its trial balance there):
// `connected` once the user database is connected, before anything of the data set is read; `usable` once
// the data set has passed every check, just before it is recorded as opened.
struct TDataConnectSteps {
    std::function<void()> connected;
    std::function<void()> usable;
};

// `dataVersion` receives the data version text when it could be read. A data set that can't be used may
// still be connected: the caller closes it (with recording) once it has told the user why. A usable data
// set is recorded as opened (in use by this operator).
TDataConnectResult ConnectDataSet(const std::string& folder, const std::string& requiredVersion,
                                  std::string& dataVersion, const TDataConnectSteps& steps = {});

// The questions the wizard asks for each refusal (their first line is also what the headless export
// reports).
std::string DataConnectQuestion(TDataConnectResult result, const std::string& requiredVersion);

} // namespace shosei
