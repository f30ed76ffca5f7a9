/*
 * Creates a Firebird database file, and later switches its forced writes, each through a
 * short-lived attachment. TDpb wraps the API's parameter-block builder. Login fills in the user,
 * an optional password and, for a local file name, the embedded engine as the provider. Each
 * public function adds its own parameters, creates or attaches, then detaches at once. Every API
 * call checks its status straight away and throws through Check when it fails.
 */
#include "tools/DatabaseFile.h"

#include "db/FbApi.h"
#include "db/FbDatabase.h"

#include <ibase.h>

namespace shosei::rendo {
namespace {

using namespace Firebird;

// The connection parameters of one attachment.
class TDpb {
public:
    // The builder is disposed in the destructor, and copying is deleted, so each builder is
    // disposed exactly once.
    TDpb() {
        fbapi::TStatus status;
        builder_ = fbapi::Util()->getXpbBuilder(&status, IXpbBuilder::DPB, nullptr, 0);
        status.Check();
    }
    ~TDpb() { builder_->dispose(); }
    TDpb(const TDpb&) = delete;
    TDpb& operator=(const TDpb&) = delete;

    // String and Int return the block itself, so the parameters can be chained as
    // CreateDatabaseFile does.
    TDpb& String(unsigned char tag, const std::string& value) {
        fbapi::TStatus status;
        builder_->insertString(&status, tag, value.c_str());
        status.Check();
        return *this;
    }
    TDpb& Int(unsigned char tag, int value) {
        fbapi::TStatus status;
        builder_->insertInt(&status, tag, value);
        status.Check();
        return *this;
    }
    unsigned Length() {
        fbapi::TStatus status;
        const unsigned n = builder_->getBufferLength(&status);
        status.Check();
        return n;
    }
    const unsigned char* Buffer() {
        fbapi::TStatus status;
        const unsigned char* b = builder_->getBuffer(&status);
        status.Check();
        return b;
    }

private:
    IXpbBuilder* builder_;
};

void Detach(IAttachment* attachment) {
    fbapi::TStatus status;
    attachment->detach(&status);
    status.Check();
}

TDpb& Login(TDpb& dpb, const std::string& name, const std::string& user, const std::string& password) {
    dpb.String(isc_dpb_user_name, user);
    // An empty password adds no password tag at all.
    if (!password.empty()) dpb.String(isc_dpb_password, password);
    // A plain file path: the embedded engine, no server. A name with a host goes to that server.
    if (IsLocalFileName(name)) dpb.String(isc_dpb_config, "Providers=Engine12");
    return dpb;
}

} // namespace

void CreateDatabaseFile(const std::string& name, const std::string& user, const std::string& password) {
    TDpb dpb;
    Login(dpb, name, user, password)
        .String(isc_dpb_lc_ctype, "SJIS_0208")
        .String(isc_dpb_set_db_charset, "SJIS_0208")
        .Int(isc_dpb_page_size, 8192)
        .Int(isc_dpb_sql_dialect, 3)
        .Int(isc_dpb_force_write, 0);
    fbapi::TStatus status;
    IAttachment* attachment =
        fbapi::Provider()->createDatabase(&status, name.c_str(), dpb.Length(), dpb.Buffer());
    status.Check();
    // The new file is left closed, and the caller opens it again with its own connection.
    Detach(attachment);
}

void SetForcedWrites(const std::string& name, const std::string& user, const std::string& password, bool on) {
    TDpb dpb;
    // The only tag besides the login is forced writes, and the attachment is dropped as soon as it
    // has been made.
    Login(dpb, name, user, password).Int(isc_dpb_force_write, on ? 1 : 0);
    fbapi::TStatus status;
    IAttachment* attachment =
        fbapi::Provider()->attachDatabase(&status, name.c_str(), dpb.Length(), dpb.Buffer());
    status.Check();
    Detach(attachment);
}

} // namespace shosei::rendo
