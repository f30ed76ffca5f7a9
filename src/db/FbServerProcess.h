#pragma once
// The distribution's Firebird server run for one installation: a private root (its own firebird.conf,
// plugins.conf, security database and lock folder) from which /usr/sbin/firebird is started in the
// background, listening on one address and port. `rendo server` and the tests' server use this code.
//
// The root holds:
//   firebird.conf, plugins.conf, databases.conf, firebird.msg, intl/   the server's configuration
//   security3.fdb     the users (SYSDBA and the installation's database user, Srp)
//   plugins/udr/      the file-procedure module and its data-root file "shosei_udr.conf"
//   lock/             the lock files;  server.log  its output;  firebird.pid  the running server
#include <stdexcept>
#include <string>
#include <vector>

namespace shosei {

// A failure of preparing, starting or stopping the server; the text is for the user.
class EFbServerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TFbServerPlace {
    std::string root;        // the private root
    std::string bindAddress; // the address it listens on
    int port = 0;
    // "<address>/<port>", the host part of a connection string.
    std::string Host() const { return bindAddress + "/" + std::to_string(port); }
};

struct TFbServerUser {
    std::string name, password;
};

struct TFbServerSetup {
    TFbServerPlace place;
    std::string sysdbaPassword;
    std::vector<TFbServerUser> users;   // may create databases and list the attached ones
    std::string udrModule;              // the file-procedure module to install; empty: none
    std::vector<std::string> dataRoots; // the folders the module may touch
};

// The configuration files of a private root with the given firebird.conf text, for the server or for
// embedded engines started with FIREBIRD=<root>.
void PrepareFbRoot(const std::string& root, const std::string& firebirdConf);
// A complete server root: configuration bound to the place, security database with SYSDBA and the
// users, and the module when one is named. The root must not exist yet.
void CreateFbServerRoot(const TFbServerSetup& setup);
// Copies the module into the root's plugins/udr (replacing an older copy in one step) and writes the
// data roots beside it.
void InstallUdrModule(const std::string& root, const std::string& module,
                      const std::vector<std::string>& dataRoots);
// The module's file name in plugins/udr; the procedures name it "shosei_udr".
constexpr const char* kUdrModuleFile = "libshosei_udr.so";

// Runs isql-fb with the private root's embedded engine: the arguments, then the statements on its input.
// Stops at the first failing statement; throws EFbServerError with isql's output.
void RunIsqlInRoot(const std::string& root, const std::vector<std::string>& args,
                   const std::string& statements);

// A port nobody listens on at the address, chosen by the system.
int FreeTcpPort(const std::string& bindAddress);

enum class TFbServerState { Running, Stopped, Unknown };
struct TFbServerStatus {
    TFbServerState state = TFbServerState::Unknown;
    int pid = 0;
    std::string detail; // why the state is unknown (Japanese)
};

// Running only when the root's server process lives and answers at its address; Stopped only when no
// server of the root lives and nothing answers there; Unknown whenever that can't be told.
TFbServerStatus QueryFbServer(const TFbServerPlace& place);
// Starts the server in the background (it outlives the caller) and waits until it answers. Returns its
// PID; a server of the root that already runs is left as it is and its PID returned.
int StartFbServer(const TFbServerPlace& place);
// Stops the root's server and waits until it is gone. False when none was running.
bool StopFbServer(const TFbServerPlace& place);

} // namespace shosei
