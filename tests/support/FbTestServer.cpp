#include "support/FbTestServer.h"

#include "db/FbServerProcess.h"
#include "platform/Paths.h"

namespace shosei::test {

std::string MakeClassicEngineRoot(const std::string& folder) {
    const std::string root = JoinPath(folder, "fbclassic");
    PrepareFbRoot(root, "ServerMode = Classic\n");
    return root;
}

FbTestServer::FbTestServer(const std::string& folder, const std::string& user, const std::string& password) {
    // The same root and start as "rendo server start", on 127.0.0.1 at a free port.
    TFbServerSetup setup;
    setup.place = {JoinPath(folder, "fbroot"), "127.0.0.1", FreeTcpPort("127.0.0.1")};
    setup.sysdbaPassword = SysdbaPassword();
    setup.users = {{user, password}};
    CreateFbServerRoot(setup);
    place_ = setup.place;
    StartFbServer(place_);
}

FbTestServer::~FbTestServer() {
    try {
        StopFbServer(place_);
    } catch (const std::exception&) {
        // A server that can't be stopped is left to the system; the test has its result already.
    }
}

std::string FbTestServer::Host() const {
    return place_.Host();
}

} // namespace shosei::test
