#pragma once
// A real Firebird server for one test: a private root (its own configuration, security database and
// lock folder) below a temporary folder, listening on 127.0.0.1 at a free port, started and stopped as
// "rendo server" starts and stops an installation's server.
#include "db/FbServerProcess.h"

#include <string>

namespace shosei::test {

// A private root for the embedded engine in the Classic mode, with which several processes can open
// one database file at once (the default mode lets only one process open it). Programs use it with
// FIREBIRD=<root>; every process that opens the files must use the same lock folder.
std::string MakeClassicEngineRoot(const std::string& folder);

class FbTestServer {
public:
    // Starts the server with users SYSDBA and the given database user (allowed to create databases).
    FbTestServer(const std::string& folder, const std::string& user, const std::string& password);
    ~FbTestServer();
    FbTestServer(const FbTestServer&) = delete;
    FbTestServer& operator=(const FbTestServer&) = delete;

    int Port() const { return place_.port; }
    // "127.0.0.1/<port>", the host part of a connection string.
    std::string Host() const;
    static const char* SysdbaPassword() { return "masterkey"; }

private:
    TFbServerPlace place_;
};

} // namespace shosei::test
