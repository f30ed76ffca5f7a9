#pragma once
// The Firebird services the program needs: the list of databases the server has open (to tell whether
// a data set is in use), the validation of a database file, and the backup and restore of a database.
#include "db/FbError.h"

#include <string>
#include <vector>

namespace shosei {

class TFbServices {
public:
    TFbServices() = default;
    ~TFbServices();
    TFbServices(const TFbServices&) = delete;
    TFbServices& operator=(const TFbServices&) = delete;

    // Server name "" for the local (embedded) service manager, else "host" or "host/port".
    std::string ServerName;
    std::string UserName, Password; // the password is never shown or logged

    void Attach(); // throws EFbError
    void Detach(); // never throws
    bool Attached() const { return service_ != 0; }

    // Paths of the databases the server has attached, as it reports them.
    std::vector<std::string> AttachedDatabases();
    // Full validation (checksum errors ignored) of a database file; returns the lines the server wrote.
    // A sound database gives only blank lines.
    std::vector<std::string> ValidateDatabase(const std::string& path);
    // Backup of a database into a backup file, without garbage collection; returns the service's log
    // lines. A failure of the backup throws EFbError (with the log written so far in `log`).
    std::vector<std::string> BackupDatabase(const std::string& database, const std::string& backupFile,
                                            std::vector<std::string>* log = nullptr);
    // Restore of a backup file into a database (page size 16384, 4096 page buffers), replacing an
    // existing database when `replace` is set; returns the log lines, throws EFbError like the backup.
    std::vector<std::string> RestoreDatabase(const std::string& backupFile, const std::string& database,
                                             bool replace, std::vector<std::string>* log = nullptr);

private:
    std::vector<std::string> ReadLines(std::vector<std::string>* log = nullptr);
    // The output of a backup or restore; throws EFbError with its error lines when it reports failure,
    // or when no line holds the tool's `completion` text.
    std::vector<std::string> ReadToolLines(std::vector<std::string>* log, const char* completion);
    void Start(const std::string& spb);
    // The classic service handle: the classic calls answer the server-wide information items that the
    // newer interface leaves empty.
    unsigned int service_ = 0;
};

} // namespace shosei
