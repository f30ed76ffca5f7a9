#pragma once
// A statement on a Firebird database: SQL text with ":NAME" parameters, values bound by name (a name
// used in several places binds all of them), rows read by column name. Text crosses the connection in
// CP932 and is UTF-8 in the program; NUMERIC(18,4) amounts arrive exactly as Currency.
#include "core/Currency.h"
#include "core/Date.h"
#include "db/FbError.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Firebird {
class IStatement;
class IResultSet;
class IMessageMetadata;
} // namespace Firebird

namespace shosei {

class TFbTransaction;

// Every row a query gave, kept with the description of its columns, so that another query (of another
// connection or thread) can read them as if it had fetched them itself: see TFbQuery::FetchAll and
// TFbQuery::UseFetchedRows. Columns of blobs are not kept (a blob is read through its own connection).
class TFbFetchedRows {
public:
    TFbFetchedRows() = default;
    ~TFbFetchedRows();
    TFbFetchedRows(const TFbFetchedRows&) = delete;
    TFbFetchedRows& operator=(const TFbFetchedRows&) = delete;

    size_t RowCount() const { return rows_.size(); }

private:
    friend class TFbQuery;
    Firebird::IMessageMetadata* meta_ = nullptr; // a reference of its own
    std::vector<std::string> fieldNames_;
    std::vector<std::vector<unsigned char>> rows_;
};

struct TFbValue {
    enum class Kind { Null, Text, Integer, Money, Date, Double, Boolean };
    Kind kind = Kind::Null;
    std::string bytes; // CP932 for Text
    int64_t integer = 0;
    Currency money;
    TDate date;
    double real = 0;
    bool boolean = false;
};

class TFbParam {
public:
    void SetString(const std::string& utf8); // throws ECp932Error for text CP932 can't hold
    void SetBytes(const std::string& cp932);
    void SetInteger(int64_t value);
    void SetCurrency(Currency value);
    void SetDate(const TDate& value); // the null date binds NULL
    void SetDouble(double value);
    void SetBoolean(bool value);
    void SetNull();
    const TFbValue& Value() const { return value_; }

private:
    TFbValue value_;
};

// One column of the current row.
class TFbField {
public:
    bool IsNull() const;
    std::string AsString() const; // UTF-8; numbers as decimal text; dates as yyyy/mm/dd; NULL -> ""
    std::string AsBytes() const;  // text as stored (CP932)
    int64_t AsInt64() const;      // numbers rounded half away from zero; text read as decimal (0 if not)
    int AsInteger() const;
    Currency AsCurrency() const; // exact for NUMERIC(18,4); NULL -> 0
    double AsDouble() const;
    TDate AsDate() const; // NULL -> null date
    bool AsBoolean() const;
    const std::string& Name() const;

private:
    friend class TFbQuery;
    TFbField(const class TFbQuery* query, unsigned index) : query_(query), index_(index) {}
    std::string FixedText(const unsigned char* p, unsigned length, unsigned index) const;
    const TFbQuery* query_;
    unsigned index_;
};

class TFbQuery {
public:
    explicit TFbQuery(TFbTransaction& transaction);
    ~TFbQuery();
    TFbQuery(const TFbQuery&) = delete;
    TFbQuery& operator=(const TFbQuery&) = delete;

    // The statement text, built line by line; changing it closes and unprepares the statement.
    void SetSQL(const std::string& text);
    void AddSQL(const std::string& line);
    void ClearSQL();
    const std::string& SQL() const { return sql_; }
    // False for statements whose text holds ':' of its own (procedure bodies): no parameter rewriting.
    bool ParamCheck = true;

    void Prepare();
    bool Prepared() const { return statement_ != nullptr; }
    TFbParam& ParamByName(const std::string& name); // throws EFbError for a name the SQL doesn't use
    std::vector<std::string> ParamNames() const;

    // Runs a statement that returns rows and stands on the first one (Eof when there is none).
    void Open();
    bool Active() const { return active_; }
    bool Eof() const { return eof_; }
    void Next();
    void Close();
    // Runs a statement without a result set (an EXECUTE PROCEDURE's outputs can be read afterwards).
    void ExecSQL();
    int64_t RowsAffected() const { return rowsAffected_; }

    unsigned FieldCount() const;
    TFbField Field(unsigned index) const;
    TFbField FieldByName(const std::string& name) const; // throws EFbError for an unknown column
    bool HasField(const std::string& name) const;

    TFbTransaction& Transaction() const { return *transaction_; }
    // Frees the server-side statement (the SQL text and bound values stay; the next run prepares again).
    void ReleaseHandles(bool connectionLost = false);

    // Runs the query and keeps every row it gives. Throws EFbError, also for a result with blob columns.
    std::shared_ptr<const TFbFetchedRows> FetchAll();
    // From now until the SQL changes, Open reads these rows instead of running the statement (which is
    // not prepared here: set no parameters); the fields read as they did where the rows were fetched.
    void UseFetchedRows(std::shared_ptr<const TFbFetchedRows> rows);

private:
    friend class TFbField;
    void Execute(bool wantCursor);
    void BuildInput();
    void Fetch();
    const unsigned char* FieldData(unsigned index, unsigned& type, int& scale, unsigned& length,
                                   bool& isNull) const;
    std::string ReadBlob(const unsigned char* blobId) const;

    TFbTransaction* transaction_;
    std::string sql_;
    std::string preparedSql_;
    std::string preparedBytes_; // the statement text as prepared (CP932), the key of a kept statement
    std::vector<std::string> positions_;     // parameter name of each '?', in order
    std::map<std::string, TFbParam> params_; // by upper-case name
    Firebird::IStatement* statement_ = nullptr;
    Firebird::IResultSet* cursor_ = nullptr;
    Firebird::IMessageMetadata* inMeta_ = nullptr;
    Firebird::IMessageMetadata* outMeta_ = nullptr;
    std::vector<unsigned char> inBuffer_;
    Firebird::IMessageMetadata* inMessageMeta_ = nullptr;
    std::vector<unsigned char> outBuffer_;
    std::vector<std::string> fieldNames_;
    std::shared_ptr<const TFbFetchedRows> fetched_;
    size_t fetchedRow_ = 0;
    unsigned statementType_ = 0;
    bool active_ = false;
    bool eof_ = true;
    int64_t rowsAffected_ = 0;
};

// Rewrites ":NAME" parameters to "?" outside quoted texts and comments; `names` receives the name of
// each position (upper case). Exposed for tests.
std::string RewriteNamedParams(const std::string& sql, std::vector<std::string>& names);

} // namespace shosei
