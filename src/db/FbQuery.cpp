/*
 * Runs SQL through one transaction and reads its rows. The text stays as given until Prepare.
 * Prepare rewrites ':NAME' markers to '?' when ParamCheck is set, converts the text to CP932,
 * takes a matching statement from the connection's cache or prepares one, and records metadata and
 * column names. Execute has BuildInput retype each input position to the value bound there and
 * fill the input buffer, then opens a cursor or executes. Each row lands in outBuffer_, which
 * TFbField decodes by type and scale. FetchAll copies every row into a shared TFbFetchedRows that
 * UseFetchedRows replays without the server.
 */
#include "db/FbQuery.h"

#include "core/Cp932.h"
#include "core/TextRoutines.h"
#include "db/FbApi.h"
#include "db/FbDatabase.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ibase.h>

using namespace Firebird;

namespace shosei {
namespace {

// Statements worth keeping for the next query with the same text: the reads, writes and procedure
// calls. Schema changes and transaction control are prepared each time.
bool Reusable(unsigned statementType) {
    switch (statementType) {
    case isc_info_sql_stmt_select:
    case isc_info_sql_stmt_select_for_upd:
    case isc_info_sql_stmt_insert:
    case isc_info_sql_stmt_update:
    case isc_info_sql_stmt_delete:
    case isc_info_sql_stmt_exec_procedure:
        return true;
    default:
        return false;
    }
}

// Only ASCII letters and '_' start a name, so ":1", "::" and ": x" stay in the text untouched.
bool IsNameStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
// After the first character, digits and '$' also belong to the name.
bool IsNameChar(char c) {
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '$';
}

int64_t Pow10(int n) {
    int64_t p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// Moves a scaled integer to another scale, rounding half away from zero when digits are dropped.
int64_t Rescale(int64_t value, int fromScale, int toScale) {
    if (fromScale == toScale) return value;
    if (fromScale > toScale) {
        int64_t result;
        if (__builtin_mul_overflow(value, Pow10(fromScale - toScale), &result))
            throw ECurrencyOverflow("金額が大きすぎます。");
        return result;
    }
    const int64_t divisor = Pow10(toScale - fromScale);
    int64_t whole = value / divisor;
    int64_t rest = value % divisor;
    if (rest * 2 >= divisor)
        ++whole;
    else if (rest * 2 <= -divisor)
        --whole;
    return whole;
}

// Always prints exactly -scale decimals. 12300 at scale -2 gives "123.00", and -5 at -2 gives
// "-0.05" (magnitude 5, fraction "5" padded to "05"). The magnitude goes through uint64_t so that
// even the most negative int64 has a positive counterpart.
std::string ScaledText(int64_t value, int scale) {
    if (scale >= 0) return std::to_string(value * Pow10(scale));
    const bool negative = value < 0;
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    const uint64_t divisor = static_cast<uint64_t>(Pow10(-scale));
    std::string fraction = std::to_string(magnitude % divisor);
    fraction.insert(0, static_cast<size_t>(-scale) - fraction.size(), '0');
    return (negative ? "-" : "") + std::to_string(magnitude / divisor) + "." + fraction;
}

void Check(fbapi::TStatus& status) {
    status.Check();
}

// The longest text a VARCHAR parameter can carry: its length travels in two bytes, and the engine
// takes at most this many bytes in one.
constexpr size_t kMaxTextParamBytes = 32765;

// memcpy reads a value at any offset of a message buffer without needing it aligned; Store writes
// the same way.
template <typename T> T Load(const unsigned char* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename T> void Store(unsigned char* p, T v) {
    std::memcpy(p, &v, sizeof v);
}

} // namespace

std::string RewriteNamedParams(const std::string& sql, std::vector<std::string>& names) {
    names.clear();
    std::string out;
    out.reserve(sql.size());
    size_t i = 0;
    const size_t n = sql.size();
    while (i < n) {
        char c = sql[i];
        if (c == '\'' || c == '"') { // quoted text or identifier, with doubled quotes inside
            size_t j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // An unterminated quote runs to the end of the text; i then passes n and ends the
            // loop.
            out.append(sql, i, std::min(j + 1, n) - i);
            i = j + 1;
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            size_t j = sql.find('\n', i);
            j = j == std::string::npos ? n : j;
            out.append(sql, i, j - i);
            i = j;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            size_t j = sql.find("*/", i + 2);
            // An unclosed block comment likewise takes the rest of the text.
            j = j == std::string::npos ? n : j + 2;
            out.append(sql, i, j - i);
            i = j;
        } else if (c == ':' && i + 1 < n && IsNameStart(sql[i + 1])) {
            size_t j = i + 1;
            while (j < n && IsNameChar(sql[j]))
                ++j;
            names.push_back(AsciiUpper(sql.substr(i + 1, j - i - 1)));
            out += '?';
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// --- parameters -----------------------------------------------------------------------------------

namespace {
// A value of the kind with every other member at its default; the setter fills in the one that holds it.
TFbValue OfKind(TFbValue::Kind kind) {
    TFbValue value;
    value.kind = kind;
    return value;
}
} // namespace

// The text is converted from UTF-8 and stored as CP932 bytes; SetBytes takes bytes already in
// CP932.
void TFbParam::SetString(const std::string& utf8) {
    SetBytes(ToCp932(utf8));
}
void TFbParam::SetBytes(const std::string& cp932) {
    value_ = OfKind(TFbValue::Kind::Text);
    value_.bytes = cp932;
}
void TFbParam::SetInteger(int64_t v) {
    value_ = OfKind(TFbValue::Kind::Integer);
    value_.integer = v;
}
void TFbParam::SetCurrency(Currency v) {
    value_ = OfKind(TFbValue::Kind::Money);
    value_.money = v;
}
void TFbParam::SetDate(const TDate& v) {
    // A null date is bound as NULL rather than as a date value.
    if (v.IsNull()) return SetNull();
    value_ = OfKind(TFbValue::Kind::Date);
    value_.date = v;
}
void TFbParam::SetDouble(double v) {
    value_ = OfKind(TFbValue::Kind::Double);
    value_.real = v;
}
void TFbParam::SetBoolean(bool v) {
    value_ = OfKind(TFbValue::Kind::Boolean);
    value_.boolean = v;
}
void TFbParam::SetNull() {
    // Returns to the default value, which Prepare also gives every name and which the existing
    // comment there calls NULL.
    value_ = {};
}

// --- statement ------------------------------------------------------------------------------------

TFbQuery::TFbQuery(TFbTransaction& transaction) : transaction_(&transaction) {
    // Registering lets the connection release this query's handles when it closes or is lost. The
    // transaction and its connection must outlive the query.
    transaction_->Database().queries_.push_back(this);
}

TFbQuery::~TFbQuery() {
    ClearSQL();
    auto& list = transaction_->Database().queries_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void TFbQuery::ReleaseHandles(bool connectionLost) {
    // The cursor is closed and the metadata released before the statement is handed on, so a
    // statement returned to the cache carries no open cursor. A lost connection only drops local
    // references. Otherwise the statement goes to the cache under preparedBytes_ when its close
    // went well and its type is reusable; in every other case it is freed. Rows held through
    // UseFetchedRows stay.
    bool cleanlyClosed = true;
    if (cursor_) {
        if (connectionLost) {
            cursor_->release();
        } else {
            fbapi::TStatus status;
            cursor_->close(&status);
            // The end of its transaction has closed the cursor already; any other failure leaves the
            // statement in a state it is not handed on in.
            cleanlyClosed = !status.Failed() || !transaction_->InTransaction();
            if (status.Failed()) cursor_->release();
        }
        cursor_ = nullptr;
    }
    active_ = false;
    eof_ = true;
    if (inMessageMeta_) inMessageMeta_->release();
    if (inMeta_) inMeta_->release();
    if (outMeta_) outMeta_->release();
    inMessageMeta_ = inMeta_ = outMeta_ = nullptr;
    if (statement_) {
        if (connectionLost) {
            statement_->release();
        } else if (cleanlyClosed && Reusable(statementType_)) {
            transaction_->Database().KeepStatement(preparedBytes_, statement_);
        } else {
            fbapi::TStatus status;
            statement_->free(&status);
            if (status.Failed()) statement_->release();
        }
        statement_ = nullptr;
    }
    statementType_ = 0;
}

void TFbQuery::SetSQL(const std::string& text) {
    ClearSQL();
    sql_ = text;
}

void TFbQuery::AddSQL(const std::string& line) {
    // Once a statement is prepared, adding a line starts over: ClearSQL empties the text, and the
    // new line becomes the whole statement.
    if (statement_) ClearSQL();
    if (!sql_.empty()) sql_ += '\n';
    sql_ += line;
}

// Bound parameter values, names and replayed rows go too, not only the text.
void TFbQuery::ClearSQL() {
    ReleaseHandles();
    fetched_.reset();
    sql_.clear();
    positions_.clear();
    params_.clear();
    fieldNames_.clear();
}

void TFbQuery::Prepare() {
    // Runs once per text: a prepared statement or replayed rows make it return at once, so bound
    // values survive repeated Execute calls. Without ParamCheck the text goes unchanged and no
    // names are recorded. A statement with '?' markers then fails the count check in BuildInput.
    if (statement_ || fetched_) return;
    std::vector<std::string> names;
    preparedSql_ = ParamCheck ? RewriteNamedParams(sql_, names) : sql_;
    if (!transaction_->InTransaction())
        throw EFbError("トランザクションが開始されていません。", isc_bad_trans_handle, -901);
    TFbDatabase& db = transaction_->Database();
    fbapi::TStatus status;
    preparedBytes_ = ToCp932(preparedSql_);
    // The cache key is the rewritten CP932 text, so queries with identical text reuse one prepared
    // statement over time.
    statement_ = db.TakeKeptStatement(preparedBytes_);
    if (!statement_) {
        statement_ = db.Attachment()->prepare(&status, transaction_->Handle(),
                                              static_cast<unsigned>(preparedBytes_.size()),
                                              preparedBytes_.c_str(), static_cast<unsigned>(db.SQLDialect),
                                              IStatement::PREPARE_PREFETCH_METADATA);
        Check(status);
    }
    statementType_ = statement_->getType(&status);
    Check(status);
    inMeta_ = statement_->getInputMetadata(&status);
    Check(status);
    outMeta_ = statement_->getOutputMetadata(&status);
    Check(status);
    // Repeats are kept, and both positions of ":A ... :A" read the one entry "A".
    positions_ = names;
    for (auto& name : names)
        params_[name]; // every name exists, unset (NULL) until bound
    const unsigned count = outMeta_->getCount(&status);
    Check(status);
    fieldNames_.clear();
    for (unsigned i = 0; i < count; ++i) {
        const char* alias = outMeta_->getAlias(&status, i);
        Check(status);
        // Names are kept in upper case after conversion from CP932, matching the upper-cased
        // lookups of HasField and FieldByName.
        fieldNames_.push_back(AsciiUpper(FromCp932(alias ? alias : "")));
    }
    // Sized once per prepare; each fetch then overwrites it in place.
    outBuffer_.assign(outMeta_->getMessageLength(&status), 0);
    Check(status);
}

TFbParam& TFbQuery::ParamByName(const std::string& name) {
    // Prepares on first use so that the names are known. Lookup ignores ASCII case, and a name not
    // in the text throws with SQL code -206.
    Prepare();
    auto it = params_.find(AsciiUpper(name));
    if (it == params_.end())
        throw EFbError("パラメータ " + name + " はSQLにありません。", isc_dsql_error, -206);
    return it->second;
}

std::vector<std::string> TFbQuery::ParamNames() const {
    // Each name appears once, in the container's order rather than in the order of the text.
    std::vector<std::string> names;
    for (auto& [name, param] : params_)
        names.push_back(name);
    return names;
}

void TFbQuery::BuildInput() {
    // The input metadata is rebuilt from what is bound, not from what the statement declares, and
    // the engine converts each value to its position: an Integer bound at a VARCHAR position
    // travels as SQL_INT64. The count check rejects a statement whose markers don't match the
    // recorded names. The builder is released on every path, throws included.
    fbapi::TStatus status;
    const unsigned count = inMeta_->getCount(&status);
    Check(status);
    if (count != positions_.size()) throw EFbError("SQLのパラメータ数が一致しません。", isc_dsql_error, -804);
    IMetadataBuilder* builder = inMeta_->getBuilder(&status);
    Check(status);
    struct Release {
        IMetadataBuilder* b;
        ~Release() { b->release(); }
    } releaseBuilder{builder};

    for (unsigned i = 0; i < count; ++i) {
        const TFbValue& v = params_[positions_[i]].Value();
        // The low bit only marks a nullable column; clearing it leaves the base type.
        const unsigned declared = inMeta_->getType(&status, i) & ~1u;
        Check(status);
        switch (v.kind) {
        case TFbValue::Kind::Null:
            // A NULL keeps the declared type; only its null flag is set below.
            if (declared == SQL_NULL) break;
            break;
        case TFbValue::Kind::Text:
            if (declared == SQL_BLOB) break; // written into a new blob below
            // A longer value would have its length cut to 16 bits and reach the engine as a different,
            // shorter text (a password with 65,536 more characters would read as its first few).
            if (v.bytes.size() > kMaxTextParamBytes)
                throw EFbError("パラメータ " + positions_[i] + " の値が長すぎます (" +
                                   std::to_string(v.bytes.size()) + "バイト、上限" +
                                   std::to_string(kMaxTextParamBytes) + "バイト)。",
                               isc_string_truncation, -802);
            // Text sent to a non-text position gets character set 0 instead of the position's own
            // set.
            if (declared != SQL_TEXT && declared != SQL_VARYING) builder->setCharSet(&status, i, 0);
            builder->setType(&status, i, SQL_VARYING);
            // At least one byte is declared, so an empty text still has a valid VARCHAR, carrying
            // length 0.
            builder->setLength(&status, i, static_cast<unsigned>(std::max<size_t>(v.bytes.size(), 1)));
            builder->setScale(&status, i, 0);
            break;
        case TFbValue::Kind::Integer:
        case TFbValue::Kind::Money:
            builder->setType(&status, i, SQL_INT64);
            builder->setLength(&status, i, sizeof(int64_t));
            // Money travels as a scaled integer with four decimals, the raw Currency value: 123.45
            // travels as 1234500.
            builder->setScale(&status, i, v.kind == TFbValue::Kind::Money ? -4 : 0);
            break;
        case TFbValue::Kind::Date:
            builder->setType(&status, i, SQL_TYPE_DATE);
            builder->setLength(&status, i, sizeof(ISC_DATE));
            builder->setScale(&status, i, 0);
            break;
        case TFbValue::Kind::Double:
            builder->setType(&status, i, SQL_DOUBLE);
            builder->setLength(&status, i, sizeof(double));
            builder->setScale(&status, i, 0);
            break;
        case TFbValue::Kind::Boolean:
            builder->setType(&status, i, SQL_BOOLEAN);
            builder->setLength(&status, i, 1);
            builder->setScale(&status, i, 0);
            break;
        }
        // One check covers all setters of this position, which share the status.
        Check(status);
    }
    // The metadata from the previous execution is released before it is replaced.
    if (inMessageMeta_) inMessageMeta_->release();
    inMessageMeta_ = builder->getMetadata(&status);
    Check(status);
    // The buffer is zero-filled on every execution, so no byte of the last call's values remains.
    inBuffer_.assign(inMessageMeta_->getMessageLength(&status), 0);
    Check(status);

    for (unsigned i = 0; i < count; ++i) {
        const TFbValue& v = params_[positions_[i]].Value();
        unsigned char* data = inBuffer_.data() + inMessageMeta_->getOffset(&status, i);
        auto* nullFlag =
            reinterpret_cast<short*>(inBuffer_.data() + inMessageMeta_->getNullOffset(&status, i));
        const unsigned type = inMessageMeta_->getType(&status, i) & ~1u;
        Check(status);
        *nullFlag = v.kind == TFbValue::Kind::Null ? -1 : 0;
        switch (v.kind) {
        case TFbValue::Kind::Null:
            break;
        case TFbValue::Kind::Text:
            if (type == SQL_BLOB) {
                ISC_QUAD id{};
                IBlob* blob = transaction_->Database().Attachment()->createBlob(
                    &status, transaction_->Handle(), &id, 0, nullptr);
                Check(status);
                // Writes in segments of at most 32,000 bytes, and an empty text makes an empty
                // blob. A failed segment cancels the blob and then throws the write's error.
                for (size_t pos = 0; pos < v.bytes.size(); pos += 32000) {
                    const size_t len = std::min<size_t>(32000, v.bytes.size() - pos);
                    blob->putSegment(&status, static_cast<unsigned>(len), v.bytes.data() + pos);
                    if (status.Failed()) {
                        fbapi::TStatus cancel;
                        blob->cancel(&cancel);
                        Check(status);
                    }
                }
                blob->close(&status);
                Check(status);
                Store(data, id);
            } else {
                // VARCHAR layout is a two-byte length followed by the bytes. The limit checked
                // above keeps the length within 16 bits.
                Store<uint16_t>(data, static_cast<uint16_t>(v.bytes.size()));
                std::memcpy(data + 2, v.bytes.data(), v.bytes.size());
            }
            break;
        case TFbValue::Kind::Integer:
            Store<int64_t>(data, v.integer);
            break;
        case TFbValue::Kind::Money:
            Store<int64_t>(data, v.money.Raw());
            break;
        case TFbValue::Kind::Date:
            Store<ISC_DATE>(data, fbapi::Util()->encodeDate(static_cast<unsigned>(v.date.year),
                                                            static_cast<unsigned>(v.date.month),
                                                            static_cast<unsigned>(v.date.day)));
            break;
        case TFbValue::Kind::Double:
            Store<double>(data, v.real);
            break;
        case TFbValue::Kind::Boolean:
            *data = v.boolean ? 1 : 0;
            break;
        }
    }
}

void TFbQuery::Execute(bool wantCursor) {
    // Close comes first, so a re-run never meets a cursor left open. Replayed rows need no server:
    // the row index restarts, and the first row is loaded when a cursor is wanted.
    Close();
    if (fetched_) {
        fetchedRow_ = 0;
        active_ = wantCursor;
        eof_ = true;
        if (wantCursor) Fetch();
        return;
    }
    Prepare();
    BuildInput();
    fbapi::TStatus status;
    const bool hasCursor =
        statementType_ == isc_info_sql_stmt_select || statementType_ == isc_info_sql_stmt_select_for_upd;
    rowsAffected_ = 0;
    if (hasCursor) {
        cursor_ = statement_->openCursor(&status, transaction_->Handle(), inMessageMeta_, inBuffer_.data(),
                                         outMeta_, 0);
        Check(status);
        active_ = true;
        if (wantCursor) {
            Fetch();
        } else {
            // ExecSQL on a SELECT runs it and closes the cursor at once.
            Close();
        }
        return;
    }
    // Statements kept from before a change of the schema would hold the objects it changes and still see
    // them as they were.
    if (statementType_ == isc_info_sql_stmt_ddl) transaction_->Database().SchemaChangedBy(transaction_);
    statement_->execute(&status, transaction_->Handle(), inMessageMeta_, inBuffer_.data(), outMeta_,
                        outBuffer_.empty() ? nullptr : outBuffer_.data());
    Check(status);
    rowsAffected_ = static_cast<int64_t>(statement_->getAffectedRecords(&status));
    // A failure to count rows is not thrown; the count then reads 0.
    if (status.Failed()) rowsAffected_ = 0;
    // An EXECUTE PROCEDURE with outputs gives one row.
    active_ = wantCursor || !fieldNames_.empty();
    // With no outputs nothing is readable. With outputs, the one row already sits in outBuffer_,
    // and a later Next finds no cursor and ends.
    eof_ = fieldNames_.empty();
}

void TFbQuery::Open() {
    Execute(true);
}
void TFbQuery::ExecSQL() {
    Execute(false);
}

void TFbQuery::Fetch() {
    // Replay copies the next stored row into outBuffer_. With two rows, Execute gives row 0, Next
    // gives row 1, and a third Next sets eof_.
    if (fetched_) {
        eof_ = fetchedRow_ >= fetched_->rows_.size();
        if (!eof_) outBuffer_ = fetched_->rows_[fetchedRow_++];
        return;
    }
    if (!cursor_) {
        eof_ = true;
        return;
    }
    fbapi::TStatus status;
    int result = cursor_->fetchNext(&status, outBuffer_.data());
    Check(status);
    // Any result other than a row ends the set. outBuffer_ keeps the last row, but FieldData
    // reports every field as NULL once eof_ is set.
    eof_ = result != IStatus::RESULT_OK;
}

void TFbQuery::Next() {
    if (!eof_) Fetch();
}

void TFbQuery::Close() {
    // Only the cursor goes; the statement stays prepared for the next Execute.
    if (cursor_) {
        fbapi::TStatus status;
        cursor_->close(&status);
        if (status.Failed()) cursor_->release();
        cursor_ = nullptr;
    }
    active_ = false;
    eof_ = true;
}

std::shared_ptr<const TFbFetchedRows> TFbQuery::FetchAll() {
    Prepare();
    fbapi::TStatus status;
    // Column types are checked before the query runs. A blob or array column holds only an id in
    // the row, so such a query throws instead of storing rows.
    for (unsigned i = 0; i < fieldNames_.size(); ++i) {
        const unsigned type = outMeta_->getType(&status, i) & ~1u;
        Check(status);
        if (type == SQL_BLOB || type == SQL_ARRAY)
            throw EFbError("列 " + fieldNames_[i] + " はBLOBのため保持できません。", isc_dsql_field_err,
                           -206);
    }
    auto rows = std::make_shared<TFbFetchedRows>();
    // The rows share the output metadata, and their destructor gives back this reference.
    outMeta_->addRef();
    rows->meta_ = outMeta_;
    rows->fieldNames_ = fieldNames_;
    // Runs with the current parameter values and copies each row buffer whole, null flags
    // included.
    for (Open(); !eof_; Fetch())
        rows->rows_.push_back(outBuffer_);
    Close();
    return rows;
}

void TFbQuery::UseFetchedRows(std::shared_ptr<const TFbFetchedRows> rows) {
    // Drops this query's own statement, which may go to the cache, and its parameters, then serves
    // the given rows; Prepare returns at once while they are held. The extra metadata reference is
    // the one ReleaseHandles later releases. The rows are shared and read-only, so several queries
    // may replay one set.
    ReleaseHandles();
    params_.clear();
    positions_.clear();
    fieldNames_ = rows->fieldNames_;
    rows->meta_->addRef();
    outMeta_ = rows->meta_;
    fetched_ = std::move(rows);
    fetchedRow_ = 0;
}

TFbFetchedRows::~TFbFetchedRows() {
    if (meta_) meta_->release();
}

unsigned TFbQuery::FieldCount() const {
    return static_cast<unsigned>(fieldNames_.size());
}

TFbField TFbQuery::Field(unsigned index) const {
    // The field refers to this query and reads whichever row is current when asked, so it must not
    // outlive the query.
    if (index >= fieldNames_.size()) throw EFbError("列番号が範囲外です。", isc_dsql_field_err, -206);
    return TFbField(this, index);
}

bool TFbQuery::HasField(const std::string& name) const {
    const std::string wanted = AsciiUpper(name);
    for (auto& field : fieldNames_)
        if (field == wanted) return true;
    return false;
}

TFbField TFbQuery::FieldByName(const std::string& name) const {
    // Compares in upper case; with duplicate column names the first one wins.
    const std::string wanted = AsciiUpper(name);
    for (unsigned i = 0; i < fieldNames_.size(); ++i)
        if (fieldNames_[i] == wanted) return TFbField(this, i);
    throw EFbError("列 " + name + " が見つかりません。", isc_dsql_field_err, -206);
}

const unsigned char* TFbQuery::FieldData(unsigned index, unsigned& type, int& scale, unsigned& length,
                                         bool& isNull) const {
    // One check covers all five metadata calls. The returned pointer lies inside outBuffer_ and is
    // valid only until the next fetch.
    fbapi::TStatus status;
    type = outMeta_->getType(&status, index) & ~1u;
    scale = outMeta_->getScale(&status, index);
    length = outMeta_->getLength(&status, index);
    const unsigned offset = outMeta_->getOffset(&status, index);
    const unsigned nullOffset = outMeta_->getNullOffset(&status, index);
    const_cast<fbapi::TStatus&>(status).Check();
    // After the end of the rows, every field reads as NULL.
    isNull = eof_ || Load<short>(outBuffer_.data() + nullOffset) != 0;
    return outBuffer_.data() + offset;
}

std::string TFbQuery::ReadBlob(const unsigned char* blobId) const {
    // Opens the blob in this query's transaction and reads it in pieces of up to 16 KB, appending
    // even a partial segment, until no data is left. On a read failure the blob is closed first
    // and the read's error is thrown.
    ISC_QUAD id = Load<ISC_QUAD>(blobId);
    fbapi::TStatus status;
    IBlob* blob =
        transaction_->Database().Attachment()->openBlob(&status, transaction_->Handle(), &id, 0, nullptr);
    status.Check();
    std::string bytes;
    char buffer[16384];
    for (;;) {
        unsigned got = 0;
        int result = blob->getSegment(&status, sizeof buffer, buffer, &got);
        if (status.Failed()) {
            fbapi::TStatus closing;
            blob->close(&closing);
            status.Check();
        }
        if (result == IStatus::RESULT_NO_DATA) break;
        bytes.append(buffer, got);
    }
    blob->close(&status);
    status.Check();
    return bytes;
}

// --- fields ---------------------------------------------------------------------------------------

// A CHAR column arrives padded to its byte length, which for a double-byte character set is twice its
// declared length. The padding beyond the declared number of characters is removed, so CHAR(3) holding
// one space reads as three spaces, as the column holds it.
std::string TFbField::FixedText(const unsigned char* p, unsigned length, unsigned index) const {
    fbapi::TStatus status;
    // The character-set id is masked to its low byte. The listed ids count two bytes per
    // character, 3 counts three and 4 counts four; every other id counts one, and such text is
    // returned as it came.
    const unsigned charset = query_->outMeta_->getCharSet(&status, index) & 0xFF;
    status.Check();
    unsigned bytesPerChar = 1;
    if (charset == 5 || charset == 6 || charset == 8 || charset == 44 || charset == 56 || charset == 57)
        bytesPerChar = 2;
    else if (charset == 3)
        bytesPerChar = 3;
    else if (charset == 4)
        bytesPerChar = 4;
    std::string text(reinterpret_cast<const char*>(p), length);
    if (bytesPerChar == 1) return text;
    // Example: a CHAR(3) in a two-byte set arrives as 6 bytes. "A" plus five spaces counts 6
    // characters and is trimmed to "A" plus two spaces. One two-byte character plus four spaces
    // counts 5 and keeps two spaces.
    const size_t declaredChars = length / bytesPerChar;
    // A byte in 0x81–0x9F or 0xE0–0xFC counts together with the byte after it as one character.
    auto charCount = [&](const std::string& t) {
        size_t n = 0;
        for (size_t i = 0; i < t.size(); ++i, ++n) {
            auto b = static_cast<unsigned char>(t[i]);
            if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) ++i;
        }
        return n;
    };
    size_t chars = charCount(text);
    while (chars > declaredChars && !text.empty() && text.back() == ' ') {
        text.pop_back();
        --chars;
    }
    return text;
}

const std::string& TFbField::Name() const {
    return query_->fieldNames_[index_];
}

bool TFbField::IsNull() const {
    unsigned type, length;
    int scale;
    bool isNull;
    query_->FieldData(index_, type, scale, length, isNull);
    return isNull;
}

std::string TFbField::AsBytes() const {
    unsigned type, length;
    int scale;
    bool isNull;
    // Text columns and blobs give their stored CP932 bytes, and a VARCHAR is cut to its two-byte
    // length prefix. Other types fall back to AsString, which gives UTF-8.
    const unsigned char* p = query_->FieldData(index_, type, scale, length, isNull);
    if (isNull) return {};
    switch (type) {
    case SQL_TEXT:
        return FixedText(p, length, index_);
    case SQL_VARYING:
        return std::string(reinterpret_cast<const char*>(p + 2), Load<uint16_t>(p));
    case SQL_BLOB:
        return query_->ReadBlob(p);
    default:
        return AsString();
    }
}

std::string TFbField::AsString() const {
    unsigned type, length;
    int scale;
    bool isNull;
    // Scaled integers print with their decimals, so 12345 at scale -2 gives "123.00"-style text
    // "123.45". DATE and TIMESTAMP print as yyyy/mm/dd with the time dropped. Every other type
    // prints through %.15g of AsDouble, so a type AsDouble doesn't read prints "0".
    const unsigned char* p = query_->FieldData(index_, type, scale, length, isNull);
    if (isNull) return {};
    switch (type) {
    case SQL_TEXT:
    case SQL_VARYING:
    case SQL_BLOB:
        return FromCp932(AsBytes());
    case SQL_SHORT:
        return ScaledText(Load<int16_t>(p), scale);
    case SQL_LONG:
        return ScaledText(Load<int32_t>(p), scale);
    case SQL_INT64:
        return ScaledText(Load<int64_t>(p), scale);
    case SQL_TYPE_DATE:
    case SQL_TIMESTAMP: {
        TDate d = AsDate();
        char text[16];
        std::snprintf(text, sizeof text, "%04d/%02d/%02d", d.year, d.month, d.day);
        return text;
    }
    case SQL_BOOLEAN:
        return *p ? "True" : "False";
    default: {
        char text[64];
        std::snprintf(text, sizeof text, "%.15g", AsDouble());
        return text;
    }
    }
}

int64_t TFbField::AsInt64() const {
    unsigned type, length;
    int scale;
    bool isNull;
    // Scaled numbers round half away from zero, so 12350 at scale -2 gives 124. Text must be an
    // integer up to its last character: "12" gives 12, but "12a", "" and a padded CHAR such as "12
    // " give 0. Dates and unlisted types give 0.
    const unsigned char* p = query_->FieldData(index_, type, scale, length, isNull);
    if (isNull) return 0;
    switch (type) {
    case SQL_SHORT:
        return Rescale(Load<int16_t>(p), scale, 0);
    case SQL_LONG:
        return Rescale(Load<int32_t>(p), scale, 0);
    case SQL_INT64:
        return Rescale(Load<int64_t>(p), scale, 0);
    case SQL_DOUBLE:
        return std::llround(Load<double>(p));
    case SQL_FLOAT:
        return std::llround(Load<float>(p));
    case SQL_BOOLEAN:
        return *p ? 1 : 0;
    case SQL_TEXT:
    case SQL_VARYING: {
        std::string text = AsString();
        try {
            size_t used = 0;
            long long v = std::stoll(text, &used);
            return used == text.size() ? v : 0;
        } catch (const std::exception&) {
            return 0;
        }
    }
    default:
        return 0;
    }
}

int TFbField::AsInteger() const {
    // A plain narrowing of the 64-bit result.
    return static_cast<int>(AsInt64());
}

Currency TFbField::AsCurrency() const {
    unsigned type, length;
    int scale;
    bool isNull;
    // Integers are moved to four decimals, rounding any digits beyond: 1234567 at scale -6 gives
    // raw 12346, since the rest of 67 rounds up. Text goes through Currency::Parse. Anything else
    // goes through AsDouble, scaled by kScale and rounded, so dates and booleans give 0.
    const unsigned char* p = query_->FieldData(index_, type, scale, length, isNull);
    if (isNull) return {};
    switch (type) {
    case SQL_SHORT:
        return Currency::FromRaw(Rescale(Load<int16_t>(p), scale, -4));
    case SQL_LONG:
        return Currency::FromRaw(Rescale(Load<int32_t>(p), scale, -4));
    case SQL_INT64:
        return Currency::FromRaw(Rescale(Load<int64_t>(p), scale, -4));
    case SQL_TEXT:
    case SQL_VARYING:
        return Currency::Parse(AsString());
    default:
        return Currency::FromRaw(std::llround(AsDouble() * Currency::kScale));
    }
}

double TFbField::AsDouble() const {
    unsigned type, length;
    int scale;
    bool isNull;
    // Text, dates and booleans give 0.
    const unsigned char* p = query_->FieldData(index_, type, scale, length, isNull);
    if (isNull) return 0;
    switch (type) {
    case SQL_SHORT:
        return Load<int16_t>(p) * std::pow(10.0, scale);
    case SQL_LONG:
        return Load<int32_t>(p) * std::pow(10.0, scale);
    case SQL_INT64:
        return static_cast<double>(Load<int64_t>(p)) * std::pow(10.0, scale);
    case SQL_DOUBLE:
        return Load<double>(p);
    case SQL_FLOAT:
        return Load<float>(p);
    default:
        return 0;
    }
}

TDate TFbField::AsDate() const {
    unsigned type, length;
    int scale;
    bool isNull;
    // A TIMESTAMP gives its date part. Any other type gives an empty TDate, as NULL does.
    const unsigned char* p = query_->FieldData(index_, type, scale, length, isNull);
    if (isNull) return {};
    ISC_DATE date;
    if (type == SQL_TYPE_DATE)
        date = Load<ISC_DATE>(p);
    else if (type == SQL_TIMESTAMP)
        date = Load<ISC_TIMESTAMP>(p).timestamp_date;
    else
        return {};
    unsigned y, m, d;
    fbapi::Util()->decodeDate(date, &y, &m, &d);
    return TDate{static_cast<int>(y), static_cast<int>(m), static_cast<int>(d)};
}

bool TFbField::AsBoolean() const {
    unsigned type, length;
    int scale;
    bool isNull;
    const unsigned char* p = query_->FieldData(index_, type, scale, length, isNull);
    if (isNull) return false;
    // Any other type counts as true when AsInt64 is nonzero, so the text "1" is true and "yes" is
    // false.
    if (type == SQL_BOOLEAN) return *p != 0;
    return AsInt64() != 0;
}

} // namespace shosei
