#include "db/FbApi.h"

#include "db/IcuLookup.h"
#include "platform/Paths.h"
#include "platform/SpecialFolders.h"

#include <cstdlib>
#include <ibase.h>
#include <mutex>
#include <sys/stat.h>

namespace shosei::fbapi {

void PrepareEnvironment() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Known before the engine starts its threads and looks for ICU (see db/IcuLookup.h).
        IcuLibraryFolder();
        if (std::getenv("FIREBIRD_LOCK")) return;
        // Every process of the user must use the same lock folder, or two embedded engines could open one
        // database at the same time; so it does not follow the (per-installation) runtime folder.
        std::string state = UserStateFolder();
        if (state.empty()) return;
        std::string lockFolder = JoinPath(state, "firebird-lock");
        ::mkdir(lockFolder.c_str(), 0700);
        ::setenv("FIREBIRD_LOCK", lockFolder.c_str(), 0);
    });
}

Firebird::IMaster* Master() {
    static Firebird::IMaster* master = [] {
        PrepareEnvironment();
        return Firebird::fb_get_master_interface();
    }();
    return master;
}

Firebird::IUtil* Util() {
    return Master()->getUtilInterface();
}

Firebird::IProvider* Provider() {
    static Firebird::IProvider* provider = Master()->getDispatcher();
    return provider;
}

TStatus::TStatus() : status_(Master()->getStatus()), wrapper_(status_) {}

TStatus::~TStatus() {
    status_->dispose();
}

bool TStatus::Failed() const {
    return (const_cast<Firebird::CheckStatusWrapper&>(wrapper_).getState() &
            Firebird::IStatus::STATE_ERRORS) != 0;
}

EFbError TStatus::Error() {
    char text[2048] = {};
    Util()->formatStatus(text, sizeof text - 1, &wrapper_);
    const intptr_t* errors = wrapper_.getErrors();
    int64_t code = (errors && errors[0] == isc_arg_gds) ? static_cast<int64_t>(errors[1]) : 0;
    int sqlCode = static_cast<int>(isc_sqlcode(errors));
    return EFbError(text, code, sqlCode);
}

void TStatus::Check() {
    if (Failed()) {
        EFbError error = Error();
        wrapper_.init();
        throw error;
    }
}

} // namespace shosei::fbapi
