/*
 * Implements the connection and transaction objects over the Firebird client interfaces. TXpb
 * turns parameter lines and words into DPB and TPB buffers and throws EFbError on any failed call.
 * A connection tracks its live transactions and queries: each constructor registers one and each
 * destructor removes it. Closing can then roll them back or forget them and release their
 * statements before detaching, so the connection must outlive all of them. Prepared statements are
 * cached by CP932 text. A schema change flushes the cache, and nothing is cached again until the
 * changing transaction reports its end through TransactionEnded.
 */
#include "db/FbDatabase.h"

#include "core/TextRoutines.h"
#include "db/FbApi.h"
#include "db/FbQuery.h"

#include <algorithm>
#include <cerrno>
#include <ibase.h>
#include <sys/stat.h>

using namespace Firebird;

namespace shosei {

// Only a leading '/' counts. "/data/a.fdb" is local, while "server:/data/a.fdb" and an empty name
// are not.
bool IsLocalFileName(const std::string& name) {
    return !name.empty() && name.front() == '/';
}

namespace {

// Owns one XPB builder for a single attach, create or start call. Every insert and read uses a
// fresh status and throws EFbError on failure. The pointer from Buffer() belongs to the builder,
// which the destructor disposes, so the object must stay alive until the client call that takes
// the buffer returns.
struct TXpb {
    explicit TXpb(unsigned kind) {
        fbapi::TStatus status;
        builder = fbapi::Util()->getXpbBuilder(&status, kind, nullptr, 0);
        status.Check();
    }
    ~TXpb() { builder->dispose(); }
    TXpb(const TXpb&) = delete;
    TXpb& operator=(const TXpb&) = delete;

    void String(unsigned char tag, const std::string& value) {
        fbapi::TStatus status;
        builder->insertString(&status, tag, value.c_str());
        status.Check();
    }
    void Int(unsigned char tag, int value) {
        fbapi::TStatus status;
        builder->insertInt(&status, tag, value);
        status.Check();
    }
    void Tag(unsigned char tag) {
        fbapi::TStatus status;
        builder->insertTag(&status, tag);
        status.Check();
    }
    unsigned Length() {
        fbapi::TStatus status;
        unsigned n = builder->getBufferLength(&status);
        status.Check();
        return n;
    }
    const unsigned char* Buffer() {
        fbapi::TStatus status;
        const unsigned char* b = builder->getBuffer(&status);
        status.Check();
        return b;
    }
    IXpbBuilder* builder;
};

// Each line is split at its first '='. The key is lower-cased, the value is kept as it is, and a
// line with no '=' gives an empty value. "User_Name=SYSDBA" becomes isc_dpb_user_name "SYSDBA". A
// key outside the six known ones throws EFbError with isc_bad_dpb_content and SQL code -902 before
// anything is sent.
void FillConnectionParams(TXpb& dpb, const std::vector<std::string>& params, int dialect,
                          const std::string& name) {
    for (const std::string& line : params) {
        size_t eq = line.find('=');
        const std::string key = AsciiLower(line.substr(0, eq));
        std::string value = eq == std::string::npos ? std::string() : line.substr(eq + 1);
        if (key == "user_name")
            dpb.String(isc_dpb_user_name, value);
        else if (key == "password")
            dpb.String(isc_dpb_password, value);
        else if (key == "lc_ctype")
            dpb.String(isc_dpb_lc_ctype, value);
        else if (key == "sql_role_name")
            dpb.String(isc_dpb_sql_role_name, value);
        else if (key == "config")
            dpb.String(isc_dpb_config, value);
        else if (key == "process_name")
            dpb.String(isc_dpb_process_name, value);
        else
            throw EFbError("接続パラメータが正しくありません: " + key, isc_bad_dpb_content, -902);
    }
    // The dialect is always added, after every parameter line.
    dpb.Int(isc_dpb_sql_dialect, dialect);
    // A local file gets the embedded-engine provider setting, added after any config line that
    // came from Params.
    if (IsLocalFileName(name)) dpb.String(isc_dpb_config, "Providers=Engine12");
}

} // namespace

// Only a local name is checked. If stat succeeds, or fails for any reason other than a link loop
// or an over-long name (a missing file, for one), the function returns quietly and the engine
// reports the error.
void CheckLocalDatabasePath(const std::string& name) {
    if (!IsLocalFileName(name)) return;
    struct stat st {};
    if (::stat(name.c_str(), &st) == 0 || (errno != ELOOP && errno != ENAMETOOLONG)) return;
    throw EFbError(
        "データベースファイルを開けません。シンボリックリンクが循環しているか、名前が長すぎます。\r" + name,
        isc_io_error, -902);
}

TFbDatabase::~TFbDatabase() {
    Close();
}

// Matches the name exactly and case-sensitively, followed directly by '='; the first matching line
// wins. With Params {"user_name=A", "password="}, "user_name" gives "A", "password" gives "" and
// "user" gives "" as well, so a missing line and an empty value look alike.
std::string TFbDatabase::ParamValue(const std::string& name) const {
    for (const std::string& line : Params)
        if (line.size() > name.size() && line.compare(0, name.size(), name) == 0 && line[name.size()] == '=')
            return line.substr(name.size() + 1);
    return {};
}

// When already connected nothing happens, even if DatabaseName or Params changed meanwhile. The
// attachment is stored only after Check, so a failed attach leaves the object unconnected.
void TFbDatabase::Open() {
    if (attachment_) return;
    CheckLocalDatabasePath(DatabaseName);
    TXpb dpb(IXpbBuilder::DPB);
    FillConnectionParams(dpb, Params, SQLDialect, DatabaseName);
    fbapi::TStatus status;
    IAttachment* att =
        fbapi::Provider()->attachDatabase(&status, DatabaseName.c_str(), dpb.Length(), dpb.Buffer());
    status.Check();
    attachment_ = att;
}

void TFbDatabase::CreateDatabase(const std::string& name, const std::string& user,
                                 const std::string& password, const std::string& charset, int pageSize) {
    // Closing first rolls back any open transaction of the previous connection.
    Close();
    CheckLocalDatabasePath(name);
    TXpb dpb(IXpbBuilder::DPB);
    dpb.String(isc_dpb_user_name, user);
    // An empty password is left out of the DPB, yet it is stored below as an empty "password="
    // line.
    if (!password.empty()) dpb.String(isc_dpb_password, password);
    dpb.String(isc_dpb_lc_ctype, charset);
    dpb.String(isc_dpb_set_db_charset, charset);
    dpb.Int(isc_dpb_page_size, pageSize);
    dpb.Int(isc_dpb_sql_dialect, SQLDialect);
    if (IsLocalFileName(name)) dpb.String(isc_dpb_config, "Providers=Engine12");
    fbapi::TStatus status;
    IAttachment* att = fbapi::Provider()->createDatabase(&status, name.c_str(), dpb.Length(), dpb.Buffer());
    status.Check();
    attachment_ = att;
    DatabaseName = name;
    // Params is replaced whole, so role or process-name lines from before are dropped. The name
    // and Params change only after the create succeeded.
    Params = {"user_name=" + user, "password=" + password, "lc_ctype=" + charset};
}

// Statements belong to the connection: they are freed before it goes (or forgotten when it is lost).
void TFbDatabase::ReleaseStatements(bool connectionLost) {
    // Queries go first: a reusable statement they give back lands in the cache, which the next
    // call then empties.
    for (TFbQuery* q : queries_)
        q->ReleaseHandles(connectionLost);
    FreeKeptStatements(connectionLost);
}

// The entry is removed so that no two queries ever hold the same statement handle. nullptr means
// the caller prepares the statement anew.
IStatement* TFbDatabase::TakeKeptStatement(const std::string& cp932Sql) {
    auto it = keptStatements_.find(cp932Sql);
    if (it == keptStatements_.end()) return nullptr;
    IStatement* statement = it->second;
    keptStatements_.erase(it);
    return statement;
}

void TFbDatabase::KeepStatement(const std::string& cp932Sql, IStatement* statement) {
    // One statement per text is enough for the programs' reads; a second one (two queries with the same
    // text at once) is freed, as is every statement beyond a bound that no program's work reaches.
    constexpr size_t kMostKept = 256;
    // A statement is kept only while connected, with no schema change pending, with fewer than 256
    // kept, and when none with the same text is kept already. In every other case it is freed, and
    // a failed free still drops the local reference.
    if (attachment_ && !schemaChanger_ && keptStatements_.size() < kMostKept &&
        keptStatements_.emplace(cp932Sql, statement).second)
        return;
    fbapi::TStatus status;
    statement->free(&status);
    if (status.Failed()) statement->release();
}

void TFbDatabase::FreeKeptStatements(bool connectionLost) {
    for (auto& [sql, statement] : keptStatements_) {
        // With the connection lost no server call is made; only the local reference is released.
        if (connectionLost) {
            statement->release();
            continue;
        }
        fbapi::TStatus status;
        statement->free(&status);
        if (status.Failed()) statement->release();
    }
    keptStatements_.clear();
}

// Only one changing transaction is tracked; a later call replaces it.
void TFbDatabase::SchemaChangedBy(TFbTransaction* transaction) {
    FreeKeptStatements(false);
    schemaChanger_ = transaction;
}

// The schema change is committed or undone: statements prepared meanwhile may have seen it half-done.
void TFbDatabase::TransactionEnded(TFbTransaction* transaction) {
    // The end of any other transaction leaves the cache and the block alone.
    if (transaction != schemaChanger_) return;
    FreeKeptStatements(false);
    schemaChanger_ = nullptr;
}

void TFbDatabase::Close() {
    // Statements are released before transactions end, and transactions end before the detach,
    // because both depend on the attachment.
    ReleaseStatements(false);
    for (TFbTransaction* tr : transactions_)
        tr->RollbackQuietly();
    // Transactions are rolled back even with no attachment; each returns at once when inactive.
    if (!attachment_) return;
    fbapi::TStatus status;
    attachment_->detach(&status);
    if (status.Failed()) {
        // A connection that can't be detached normally (server gone) is dropped all the same.
        attachment_->release();
    }
    attachment_ = nullptr;
}

// Works like Close, but statements and transactions are dropped locally without server calls; only
// the detach is still tried.
void TFbDatabase::ForceClose() {
    ReleaseStatements(true);
    for (TFbTransaction* tr : transactions_)
        tr->Forget();
    if (!attachment_) return;
    fbapi::TStatus status;
    attachment_->detach(&status);
    if (status.Failed()) attachment_->release();
    attachment_ = nullptr;
}

void TFbDatabase::DropDatabase() {
    if (!attachment_) throw EFbError("データベースに接続していません。", isc_bad_db_handle, -901);
    ReleaseStatements(false);
    for (TFbTransaction* tr : transactions_)
        tr->RollbackQuietly();
    fbapi::TStatus status;
    attachment_->dropDatabase(&status);
    // If the drop fails, Check throws with the attachment still set, though statements are already
    // freed and transactions rolled back.
    status.Check();
    attachment_ = nullptr;
}

TFbTransaction::TFbTransaction(TFbDatabase& db, std::vector<std::string> params)
    : Params(std::move(params)), db_(&db) {
    // Registering lets Close and ForceClose reach this transaction.
    db_->transactions_.push_back(this);
}

TFbTransaction::~TFbTransaction() {
    // The rollback comes before the transaction leaves the list, and both steps reach the
    // connection through db_.
    RollbackQuietly();
    auto& list = db_->transactions_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void TFbTransaction::StartTransaction() {
    if (transaction_) throw EFbError("トランザクションは既に開始されています。", isc_segstr_no_op, -901);
    if (!db_->attachment_) throw EFbError("データベースに接続していません。", isc_bad_db_handle, -901);
    TXpb tpb(IXpbBuilder::TPB);
    // Params words map one to one onto TPB tags, in their order, and an empty list sends an empty
    // TPB. An unknown word throws isc_bad_tpb_content before any server call. Starting twice
    // throws without touching the running transaction.
    for (const std::string& word : Params) {
        if (word == "read_committed")
            tpb.Tag(isc_tpb_read_committed);
        else if (word == "rec_version")
            tpb.Tag(isc_tpb_rec_version);
        else if (word == "no_rec_version")
            tpb.Tag(isc_tpb_no_rec_version);
        else if (word == "nowait")
            tpb.Tag(isc_tpb_nowait);
        else if (word == "wait")
            tpb.Tag(isc_tpb_wait);
        else if (word == "concurrency")
            tpb.Tag(isc_tpb_concurrency);
        else if (word == "consistency")
            tpb.Tag(isc_tpb_consistency);
        else if (word == "write")
            tpb.Tag(isc_tpb_write);
        else if (word == "read")
            tpb.Tag(isc_tpb_read);
        else
            throw EFbError("トランザクションのパラメータが正しくありません: " + word, isc_bad_tpb_content,
                           -902);
    }
    fbapi::TStatus status;
    ITransaction* tr = db_->attachment_->startTransaction(&status, tpb.Length(), tpb.Buffer());
    status.Check();
    transaction_ = tr;
}

void TFbTransaction::Commit() {
    if (!transaction_) return;
    fbapi::TStatus status;
    transaction_->commit(&status);
    // A failed commit throws before the handle is cleared, so the transaction stays active and can
    // still be rolled back.
    status.Check();
    transaction_ = nullptr;
    db_->TransactionEnded(this);
}

void TFbTransaction::CommitRetaining() {
    if (!transaction_) return;
    fbapi::TStatus status;
    transaction_->commitRetaining(&status);
    // The handle stays open, but the end is reported all the same, which flushes the cache and
    // lifts the block after a schema change.
    status.Check();
    db_->TransactionEnded(this);
}

void TFbTransaction::Rollback() {
    if (!transaction_) return;
    fbapi::TStatus status;
    transaction_->rollback(&status);
    status.Check();
    transaction_ = nullptr;
    db_->TransactionEnded(this);
}

void TFbTransaction::RollbackQuietly() {
    if (!transaction_) return;
    fbapi::TStatus status;
    transaction_->rollback(&status);
    // A failed rollback releases the handle locally; in every case the transaction counts as ended
    // afterwards.
    if (status.Failed()) transaction_->release();
    transaction_ = nullptr;
    db_->TransactionEnded(this);
}

void TFbTransaction::CommitQuietly() {
    if (!transaction_) return;
    try {
        Commit();
    } catch (const std::exception&) {
        // Commit threw with the handle still set, so the quiet rollback still finds it.
        RollbackQuietly();
    }
}

// Called by ForceClose. The handle is released without a server call, and the schema block is
// lifted here directly rather than through TransactionEnded.
void TFbTransaction::Forget() {
    if (transaction_) transaction_->release();
    transaction_ = nullptr;
    if (db_->schemaChanger_ == this) db_->schemaChanger_ = nullptr;
}

} // namespace shosei
