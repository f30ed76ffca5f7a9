#pragma once
// Shared access to the Firebird client library: the master interface, its utilities, and a status
// object that turns every client failure into EFbError.
#include "db/FbError.h"

#include <firebird/Interface.h>

namespace shosei::fbapi {

Firebird::IMaster* Master();
Firebird::IUtil* Util();
Firebird::IProvider* Provider();

// A status for one call; Check() throws EFbError when the call failed.
class TStatus {
public:
    TStatus();
    ~TStatus();
    TStatus(const TStatus&) = delete;
    TStatus& operator=(const TStatus&) = delete;

    Firebird::CheckStatusWrapper* operator&() { return &wrapper_; }
    Firebird::CheckStatusWrapper* Get() { return &wrapper_; }
    bool Failed() const;
    void Check();
    EFbError Error();

private:
    Firebird::IStatus* status_;
    Firebird::CheckStatusWrapper wrapper_;
};

// Makes sure the embedded engine keeps its lock files in a private folder of this user's
// (FIREBIRD_LOCK), not in a shared /tmp/firebird that the first user to run would own. Called before
// the first client call.
void PrepareEnvironment();

} // namespace shosei::fbapi
