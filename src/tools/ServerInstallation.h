#pragma once
// Server installations: the system database and the data folders belong to a Firebird server that runs
// for the installation, and the clients' settings file uses the SERVER kind with that server's host.
//
//   DIR/server/server.ini      the address and port the server listens on
//   DIR/server/firebird/       the server's private root (see db/FbServerProcess.h)
//   DIR/server/data/           the data root: every folder the server's file procedures may touch
//   DIR/server/data/sys/       the system folder: the system database and the standard place's data
//                              folders; data place n is the folder beside it, DIR/server/data/sysNN
//   DIR/server/sysdba.password the password of the server's SYSDBA (owner only)
#include "db/FbServerProcess.h"

#include <string>
#include <vector>

namespace shosei::rendo {

struct TProgramPlaces;
struct TInstallation;
class TUndoList;

constexpr const char* kDefaultServerAddress = "127.0.0.2";

struct TServerChoice {
    bool enabled = false;
    std::string host = kDefaultServerAddress;
    int port = 0; // 0: a free port on the host, chosen now
};

// Reads "--server", "--host H" and "--port P" after the folder of init or demo. Throws ERendoError on
// anything else or a value that can't stand as host or port.
TServerChoice ParseServerChoice(const std::vector<std::string>& options);

// The server's places in the installation folder.
std::string ServerDataRoot(const std::string& dir);
// The system folder (SYSDIR) inside the data root, so that the data places named after it (the system
// folder followed by two digits) lie inside the root as well.
std::string ServerSystemFolder(const std::string& dir);
// Fixes the port, writes server.ini and the SYSDBA password, and makes the server's root with the
// installation's database user and the file-procedure module confined to the data root.
TFbServerPlace CreateServerPart(const std::string& dir, const TServerChoice& choice,
                                const TInstallation& inst, const TProgramPlaces& places, TUndoList& undo);
// Declares the file procedures in the system database, with the server root's engine (which loads the
// module).
void AddServerProcedures(const std::string& dir, const TInstallation& inst, const TProgramPlaces& places);
// The server of the installation in `dir`; throws ERendoError when it is not a server installation.
TFbServerPlace ServerPlaceOf(const std::string& dir);

// rendo server start|stop|status DIR. Exit codes: start/stop 0 done, 1 failed; status 0 running,
// 3 stopped, 4 unknown.
int RunServerCommand(const std::vector<std::string>& args);

} // namespace shosei::rendo
