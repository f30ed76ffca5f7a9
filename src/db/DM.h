#pragma once
// The database module: the one place through which the program reaches the accounting databases —
// the system database of the installation and the user database of the data set that is open. It forms
// the database names for a local or a server installation, supplies the login, keeps the transaction
// discipline (an operation starts and ends only the transaction it found inactive), and reports every
// database failure through the error reporter.
#include "db/FbDatabase.h"
#include "db/FbQuery.h"

#include <functional>
#include <memory>
#include <string>

namespace shosei {

class TDM {
public:
    TDM();
    ~TDM();
    TDM(const TDM&) = delete;
    TDM& operator=(const TDM&) = delete;

    // File names of the databases.
    static constexpr const char* kSystemDbFile = "qvaccdef.fdb";
    static constexpr const char* kUserDbFile = "qvacc.fdb";
    static constexpr const char* kFileManDbFile = "qvfileman.fdb";

    TFbDatabase IBDatabaseDEF;
    TFbTransaction IBTransactionDEF{IBDatabaseDEF, {"read_committed", "rec_version", "nowait"}};
    TFbDatabase IBDatabaseDAT;
    TFbTransaction IBTransactionDAT{IBDatabaseDAT, {"read_committed", "rec_version", "nowait"}};
    TFbTransaction IBTransactionDATSS{IBDatabaseDAT, {"concurrency", "nowait"}};
    TFbTransaction IBTransactionDATStable{IBDatabaseDAT, {"write", "consistency"}};
    TFbDatabase IBFileMan;
    TFbTransaction IBTransFileMan{IBFileMan, {"read_committed", "rec_version", "nowait"}};

    // The name of database file `file` in `folder` on `host`: the plain path for a local installation or
    // the host 127.0.0.1, "host:path" otherwise. The drop form always names the host unless local.
    static std::string DatabaseName(const std::string& host, const std::string& folder, const std::string& file,
                                    bool dropForm = false);

    bool fnAccDefConnected(const std::string& host, bool showErrors);
    bool fnFileManConnected(const std::string& host);
    bool fnAccDatConnected(const std::string& host, const std::string& folder, bool recordOpening);
    bool fnAccDatDisconnect(const std::string& folder, bool recordClosing, bool updateDataList);
    // Is the system (kind 0) or user (kind 1) database of the folder attached by anybody on the server.
    bool AccDatInConnection(int kind, const std::string& host, bool keepOwnConnection, const std::string& folder);
    bool AccDatDropDatabase(const std::string& host, const std::string& folder);
    // Full validation of a database file; protocol 0 TCP (with host), 3 local.
    bool ValidateAccDat(int protocol, const std::string& host, const std::string& path);
    int CheckDataDamage(const std::string& host, const std::string& folder, bool always, bool silent);

    // Routines the application registers: the data-damage check and the processing launcher.
    std::function<int(const std::string& host, const std::string& folder, bool silent)> dataDamageCheck;
    std::function<void(const std::string& name, int mode, const std::string& params)> syoriLauncher;
    // The data information record of a data folder (read, state set, written back): called when a data
    // set is opened or closed, and to copy the record into the data list.
    std::function<void(const std::string& folder)> onRecordOpened;
    std::function<void(const std::string& folder, bool writeBack)> onRecordClosed;
    std::function<void(const std::string& folder)> onUpdateDataList;
    // Reads the operator's "データ破損チェック区" setting (1: check); without it the check runs.
    std::function<int()> damageCheckSetting;

    // A query on "ACCDEF" (the system database) or "ACCDAT" (the user database; with snapshot true in the
    // snapshot transaction). Never null.
    std::unique_ptr<TFbQuery> CreateAccQuery(const std::string& dbName, bool snapshot = false);
    TFbTransaction& TransactionOf(const std::string& dbName, bool snapshot = false);

    // The default user data folder (the operator's data folder, then the selected one).
    std::string DefaultUserDataFolder() const;

private:
    void Connect(TFbDatabase& db, const std::string& name);
};

// The module of the process: created at start-up before the main window, destroyed at exit.
TDM& DM();
bool DMExists();
void CreateDM();
void DestroyDM();

// Runs `work` in `tr` under the module's transaction discipline: starts the transaction when it is not
// active and then commits it (or rolls it back on failure, letting the failure propagate); a transaction
// the caller had started is left open.
template <typename Work>
auto InTransaction(TFbTransaction& tr, Work&& work) -> decltype(work()) {
    const bool started = !tr.InTransaction();
    if (started) tr.StartTransaction();
    try {
        if constexpr (std::is_void_v<decltype(work())>) {
            work();
            if (started) tr.Commit();
        } else {
            auto result = work();
            if (started) tr.Commit();
            return result;
        }
    } catch (...) {
        if (started) tr.RollbackQuietly();
        throw;
    }
}

} // namespace shosei
