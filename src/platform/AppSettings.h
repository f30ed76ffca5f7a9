#pragma once
// Process-wide application settings: the folders of the installation, the connection settings and the
// operator. Filled at start-up and by the logon and data selection; read everywhere else. Folder values
// never end with "/".
#include <stdexcept>
#include <string>

namespace shosei {

// A failure of the start-up's own settings whose text is the complete Japanese message for the user.
class EStartupFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The kinds of installation (connectionKind): the data on this computer, on a database server, or on a
// database server used through a remote desktop solution (SBC).
inline constexpr int kConnectLocal = 0;
inline constexpr int kConnectServer = 1;
inline constexpr int kConnectSbc = 2;
// True for the kinds that work through a database server.
inline bool IsServerConnection(int kind) {
    return kind == kConnectServer || kind == kConnectSbc;
}

struct TAppSettings {
    std::string programFolder; // folder of the running executable
    std::string installRoot;   // parent of the program folder
    std::string printFolder, helpFolder, sqlFolder;
    std::string appDataFolder; // all-users application data + HomeDir
    std::string iniFolder, logFolder, appTempFolder;
    std::string documentDataFolder; // documents + HomeDir
    std::string temporaryFolder;    // private working folder (see PrivateTempFolder)
    std::string systemDirectory;
    std::string settingsFile;   // application data folder + AppName + ".ini"
    std::string systemFolder;   // folder of the system database
    std::string userDataFolder; // folder of the selected data set
    std::string currentPasName; // registered folder (PASNAME) of the data set chosen last
    std::string hostName;
    std::string dbUser, dbPassword; // never logged or shown
    std::string computerName, userName;
    bool goGlobal = false;
    bool group = false;
    int groupId = 10000;
    int connectionKind = kConnectLocal;
    int opCode = 0;   // group id × 10000 + login code
    int opNumber = 0; // the login code
    int jobLevel = 0;
    bool officeFlag = false;
    bool myNumberAdmin = false;
    std::string opName;
    std::string serverWorkFolder;
    std::string displayName;
};

TAppSettings& AppSettings();

// The computer an operator works at, as the system database's logon list and the logs name it: the
// computer name ("PCNAME-ERROR" when unknown). In the SBC kind many users work on one remote-desktop
// computer, so there it is the user's name ("ANONYMOUS" when unknown): one operator can then not be
// logged on twice from the same server by two users.
std::string WorkplaceName();

} // namespace shosei
