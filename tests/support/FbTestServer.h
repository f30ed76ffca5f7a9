#pragma once
// A real Firebird server for one test: a private root (its own configuration, security database and
// lock folder) below a temporary folder, listening on 127.0.0.1 at a free port, stopped by its PID.
#include <string>
#include <sys/types.h>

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

    int Port() const { return port_; }
    // "127.0.0.1/<port>", the host part of a connection string.
    std::string Host() const;
    static const char* SysdbaPassword() { return "masterkey"; }

private:
    std::string root_;
    int port_ = 0;
    pid_t pid_ = -1;
};

} // namespace shosei::test
