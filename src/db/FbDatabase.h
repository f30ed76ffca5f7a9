#pragma once
// A Firebird database connection and its transactions, in the shape the rest of the program uses:
// a connection is described by a database name and "name=value" parameter lines; a transaction by its
// parameter words ("read_committed", "rec_version", "nowait", "concurrency", "consistency", "write").
// A database name without a host ("/path/file.fdb") opens the file with the embedded engine.
#include "db/FbError.h"

#include <map>
#include <string>
#include <vector>

namespace Firebird {
class IAttachment;
class IStatement;
class ITransaction;
} // namespace Firebird

namespace shosei {

// Firebird reads a name without "host:" or "host/port:" as a local file; the embedded engine then opens
// it directly, with no server involved.
bool IsLocalFileName(const std::string& name);

// The engine follows a loop of symbolic links until its stack overflows, so a local database path is
// resolved here first. Throws EFbError (an I/O error) for a link loop or a name too long to resolve.
void CheckLocalDatabasePath(const std::string& name);

class TFbDatabase {
public:
    TFbDatabase() = default;
    ~TFbDatabase();
    TFbDatabase(const TFbDatabase&) = delete;
    TFbDatabase& operator=(const TFbDatabase&) = delete;

    std::string DatabaseName;
    // "user_name=...", "password=...", "lc_ctype=...", "sql_role_name=...", "process_name=..." (the name
    // the server shows for the attachment in MON$ATTACHMENTS); the password is never shown.
    std::vector<std::string> Params;
    int SQLDialect = 3;

    // Throws EFbError.
    void Open();
    // Rolls back any open transaction of this connection, then detaches. Never throws.
    void Close();
    // Detaches without waiting for anything; used when a connection is known to be lost.
    void ForceClose();
    bool Connected() const { return attachment_ != nullptr; }
    // Drops the connected database file. Throws EFbError.
    void DropDatabase();

    // Creates a new database file with the given login, default character set and page size, and
    // leaves this object connected to it. Throws EFbError.
    void CreateDatabase(const std::string& name, const std::string& user, const std::string& password,
                        const std::string& charset = "SJIS_0208", int pageSize = 8192);

    Firebird::IAttachment* Attachment() const { return attachment_; }
    // The value of one parameter line ("user_name" -> "ORVEN").
    std::string ParamValue(const std::string& name) const;

private:
    friend class TFbTransaction;
    friend class TFbQuery;
    void ReleaseStatements(bool connectionLost);
    // Prepared statements kept for the next query with the same text on this connection: the programs
    // run the same small reads again and again, and preparing one costs more than running it. A query
    // takes one out while it holds it; they are freed when the connection closes and after a statement
    // that changes the schema, and none is kept until the transaction that changed it has ended.
    Firebird::IStatement* TakeKeptStatement(const std::string& cp932Sql);
    void KeepStatement(const std::string& cp932Sql, Firebird::IStatement* statement);
    void FreeKeptStatements(bool connectionLost);
    void SchemaChangedBy(class TFbTransaction* transaction);
    void TransactionEnded(class TFbTransaction* transaction);
    std::map<std::string, Firebird::IStatement*> keptStatements_;
    class TFbTransaction* schemaChanger_ = nullptr;
    std::vector<class TFbTransaction*> transactions_;
    std::vector<class TFbQuery*> queries_;
    Firebird::IAttachment* attachment_ = nullptr;
};

class TFbTransaction {
public:
    explicit TFbTransaction(TFbDatabase& db,
                            std::vector<std::string> params = {"read_committed", "rec_version", "nowait"});
    ~TFbTransaction();
    TFbTransaction(const TFbTransaction&) = delete;
    TFbTransaction& operator=(const TFbTransaction&) = delete;

    std::vector<std::string> Params;

    bool InTransaction() const { return transaction_ != nullptr; }
    void StartTransaction(); // throws EFbError
    void Commit();           // throws EFbError
    void CommitRetaining();  // throws EFbError
    void Rollback();         // throws EFbError
    // Rolls back if active, ignoring failures (clean-up paths).
    void RollbackQuietly();
    // Commits if active; a commit that fails is rolled back as above (readers that keep what they read,
    // also after a failure).
    void CommitQuietly();

    TFbDatabase& Database() const { return *db_; }
    Firebird::ITransaction* Handle() const { return transaction_; }

private:
    friend class TFbDatabase;
    void Forget(); // the connection went away
    TFbDatabase* db_;
    Firebird::ITransaction* transaction_ = nullptr;
};

} // namespace shosei
