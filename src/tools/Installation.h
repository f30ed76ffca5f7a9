#pragma once
// A local installation of the accounting system as the wizard finds it: the application data tree with
// the connection settings file and the system database, the registry entry of the installed product,
// the documents, runtime and temporary folders, and "env.sh" exporting the variables that point the
// programs at it.
#include "db/FbDatabase.h"
#include "platform/AppInfo.h"
#include "tools/ServerInstallation.h"

#include <string>
#include <vector>

namespace shosei::rendo {

// Where the tool finds its own files: the product description "AppInfo.ini" in the program folder, the
// schema scripts in "sql" and the standard charts and demo descriptions in "data" beside it.
struct TProgramPlaces {
    std::string programFolder, sqlFolder, dataFolder;
    std::string udrModule; // the server's file-procedure module, in "udr" beside the program folder
    TAppInfoRec info;
};

TProgramPlaces LoadProgramPlaces();

// The demo operator written by `init`; the logon accepts operator codes from 10 on.
struct TDemoOperator {
    static constexpr int kCode = 10;
    static constexpr const char* kName = "デモ担当者";
    static constexpr const char* kPassword = "demo";
    static constexpr int kJobLevel = 9;
};

// The group of an installation without server groups.
constexpr int kGroupId = 10000;
// The version the registry entry gives the installed accounting application.
constexpr const char* kInstalledVersion = "8.2.0";

struct TInstallation {
    std::string appDataFolder;  // <all-users application data>/<HomeDir>
    std::string settingsFile;   // <appDataFolder>/<AppName>.ini
    std::string systemFolder;   // folder of the system database and root of the data folders
    std::string systemDatabase; // <systemFolder>/<DataDefFile>
    std::string dbUser, dbPassword;
    int dataListCount = 120;
    // The server's "host/port" when the installation's databases are reached through its server (a
    // server installation); empty: the files are opened here with the embedded engine.
    std::string serverHost;
};

// Paths made by a command, removed again (newest first) unless the command completes.
class TUndoList {
public:
    TUndoList() = default;
    ~TUndoList();
    TUndoList(const TUndoList&) = delete;
    TUndoList& operator=(const TUndoList&) = delete;
    // Creates the folder and its missing parents (mode for the last one); records the topmost one made.
    void MakeFolder(const std::string& path, unsigned mode = 0755);
    void Add(const std::string& path) { paths_.push_back(path); }
    void Keep() { keep_ = true; }
    void UndoNow();

private:
    std::vector<std::string> paths_;
    bool keep_ = false;
};

// Makes a complete installation in `dir` (created when missing). Refuses a folder that already holds
// one. Returns the absolute path of the folder. With the server chosen, the system database and the data
// folders are the server's (below DIR/server) and the clients' settings use the SERVER kind.
std::string InitInstallation(const std::string& dir, const TProgramPlaces& places, TUndoList& undo,
                             const TServerChoice& server = {});

// The installation the environment points at (as ". DIR/env.sh" sets it up).
TInstallation OpenInstallation(const TProgramPlaces& places);

// The name under which the installation's database file `path` is opened: through its server when it
// has one, else the plain path.
std::string DatabaseNameOf(const TInstallation& inst, const std::string& path);
// Opens a database file of the installation with its login (through its server when it has one).
// Throws EFbError.
void OpenDatabase(TFbDatabase& db, const std::string& path, const TInstallation& inst);

// Opens the system database of the installation; throws ERendoError.
void ConnectSystemDatabase(const TInstallation& inst, TFbDatabase& db);

// Points this process's environment at the installation in `dir` (the variables env.sh exports).
void UseInstallationEnvironment(const std::string& dir);

} // namespace shosei::rendo
