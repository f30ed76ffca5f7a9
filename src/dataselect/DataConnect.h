#pragma once
// Opening a chosen data set for the link: connect its user database, read the company information,
// and check that the operator may use it and that its data version is one this program can read.
#include <string>

namespace shosei {

enum class TDataConnectResult {
    Usable,
    ConnectFailed, // not connected, or the company information could not be read
    NoRight,       // the operator has no right to this data set (disconnected again)
    OldVersion,    // the data version is below the required one (disconnected again)
};

// `dataVersion` receives the data version text when it could be read.
TDataConnectResult ConnectDataSet(const std::string& folder, const std::string& requiredVersion, std::string& dataVersion);

// The questions the wizard asks for each refusal (their first line is also what the headless export
// reports).
std::string DataConnectQuestion(TDataConnectResult result, const std::string& requiredVersion);

} // namespace shosei
