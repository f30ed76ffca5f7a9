// The Firebird access layer against real databases made by the embedded engine.
#include "db/FbDatabase.h"
#include "db/FbQuery.h"
#include "db/QueryReadAhead.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>
#include <memory>

namespace shosei {
namespace {

class FbAccessTest : public ::testing::Test {
protected:
    void SetUp() override {
        tree.UseAsEnvironment();
        db.CreateDatabase(tree.Sub("t.fdb"), "SYSDBA", "");
        Exec("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40), CODE CHAR(3), "
             "AMOUNT NUMERIC(18,4), SMALLAMT NUMERIC(9,2), HIDUKE DATE, NOTE BLOB SUB_TYPE TEXT, FLAG "
             "SMALLINT)");
    }

    void Exec(const std::string& sql) {
        TFbTransaction tr(db, {"read_committed", "rec_version", "nowait"});
        tr.StartTransaction();
        TFbQuery q(tr);
        q.ParamCheck = false;
        q.SetSQL(sql);
        q.ExecSQL();
        tr.Commit();
    }

    test::TempTree tree;
    TFbDatabase db;
};

} // namespace

TEST(FbNamedParams, RewrittenOutsideQuotesAndComments) {
    std::vector<std::string> names;
    EXPECT_EQ(RewriteNamedParams("SELECT * FROM T WHERE A=:A AND B = :b_2 OR C=:A", names),
              "SELECT * FROM T WHERE A=? AND B = ? OR C=?");
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B_2", "A"}));
    EXPECT_EQ(RewriteNamedParams("SELECT ':X', \"a:B\", 'it''s :Y' -- :Z\n/* :W */ FROM T WHERE X=:X", names),
              "SELECT ':X', \"a:B\", 'it''s :Y' -- :Z\n/* :W */ FROM T WHERE X=?");
    EXPECT_EQ(names, (std::vector<std::string>{"X"}));
    EXPECT_EQ(RewriteNamedParams("SELECT 1 FROM T WHERE A = '12:30'", names),
              "SELECT 1 FROM T WHERE A = '12:30'");
    EXPECT_TRUE(names.empty());
}

TEST_F(FbAccessTest, ValuesRoundTripExactly) {
    TFbTransaction tr(db);
    tr.StartTransaction();
    TFbQuery ins(tr);
    ins.SetSQL("INSERT INTO T (ID, NAME, CODE, AMOUNT, SMALLAMT, HIDUKE, NOTE, FLAG) "
               "VALUES (:ID, :NAME, :CODE, :AMOUNT, :AMOUNT, :HIDUKE, :NOTE, :FLAG)");
    ins.ParamByName("ID").SetInteger(1);
    ins.ParamByName("NAME").SetString("㈱サンプル①髙橋");
    ins.ParamByName("CODE").SetString(" ");
    ins.ParamByName("AMOUNT").SetCurrency(Currency::Parse("-123456789012.3456"));
    ins.ParamByName("HIDUKE").SetDate({2025, 3, 31});
    ins.ParamByName("NOTE").SetString(std::string(70000, 'x') + "終");
    ins.ParamByName("FLAG").SetNull();
    EXPECT_THROW(ins.ExecSQL(), EFbError); // SMALLAMT can't hold the amount
    ins.ParamByName("AMOUNT").SetCurrency(Currency::Parse("1234567.89"));
    ins.ExecSQL();
    EXPECT_EQ(ins.RowsAffected(), 1);
    ins.ParamByName("ID").SetInteger(2);
    ins.ParamByName("NAME").SetNull();
    ins.ParamByName("HIDUKE").SetDate({});
    ins.ExecSQL();
    tr.Commit();

    tr.StartTransaction();
    TFbQuery q(tr);
    q.SetSQL(
        "SELECT ID, NAME, CODE, AMOUNT, SMALLAMT, HIDUKE, NOTE, FLAG FROM T WHERE ID >= :FROMID ORDER BY ID");
    q.ParamByName("fromid").SetInteger(1);
    q.Open();
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.FieldByName("name").AsString(), "㈱サンプル①髙橋");
    EXPECT_EQ(q.FieldByName("NAME").AsBytes(),
              "\x87\x8a\x83\x54\x83\x93\x83\x76\x83\x8b\x87\x40\xfb\xfc\x8b\xb4");
    EXPECT_EQ(q.FieldByName("CODE").AsString(), "   ");
    EXPECT_EQ(q.FieldByName("AMOUNT").AsCurrency(), Currency::Parse("1234567.89"));
    EXPECT_EQ(q.FieldByName("AMOUNT").AsString(), "1234567.8900");
    EXPECT_EQ(q.FieldByName("SMALLAMT").AsCurrency(), Currency::Parse("1234567.89"));
    EXPECT_EQ(q.FieldByName("AMOUNT").AsInt64(), 1234568);
    EXPECT_EQ(q.FieldByName("HIDUKE").AsDate(), (TDate{2025, 3, 31}));
    EXPECT_EQ(q.FieldByName("NOTE").AsString().size(), 70000u + 3);
    EXPECT_TRUE(q.FieldByName("FLAG").IsNull());
    q.Next();
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.FieldByName("ID").AsInteger(), 2);
    EXPECT_TRUE(q.FieldByName("NAME").IsNull());
    EXPECT_TRUE(q.FieldByName("HIDUKE").AsDate().IsNull());
    q.Next();
    EXPECT_TRUE(q.Eof());
    EXPECT_THROW(q.FieldByName("MISSING"), EFbError);
    EXPECT_THROW(q.ParamByName("NOPE"), EFbError);
    tr.Commit();
}

TEST_F(FbAccessTest, ProceduresAndRepeatedRuns) {
    Exec("CREATE PROCEDURE DOUBLE_IT (X INTEGER) RETURNS (Y INTEGER, Z VARCHAR(10)) AS "
         "BEGIN Y = X * 2; Z = '倍'; SUSPEND; Y = X * 3; Z = '三倍'; SUSPEND; END");
    TFbTransaction tr(db);
    tr.StartTransaction();
    TFbQuery sel(tr);
    sel.SetSQL("SELECT Y, Z FROM DOUBLE_IT(:X)");
    for (int x : {2, 5}) { // prepared once, run twice
        sel.ParamByName("X").SetInteger(x);
        sel.Open();
        std::vector<std::pair<int, std::string>> rows;
        for (; !sel.Eof(); sel.Next())
            rows.emplace_back(sel.FieldByName("Y").AsInteger(), sel.FieldByName("Z").AsString());
        EXPECT_EQ(rows, (std::vector<std::pair<int, std::string>>{{2 * x, "倍"}, {3 * x, "三倍"}}));
    }
    TFbQuery exec(tr);
    exec.SetSQL("EXECUTE PROCEDURE DOUBLE_IT(:X)");
    exec.ParamByName("X").SetInteger(21);
    exec.ExecSQL();
    EXPECT_EQ(exec.FieldByName("Y").AsInteger(), 42);
    tr.Commit();
}

// The engine's number of the prepared statement with the given text on this connection (0 when none).
int64_t StatementId(TFbDatabase& db, const std::string& sql) {
    TFbTransaction tr(db); // a new transaction: the monitoring tables are a snapshot per transaction
    tr.StartTransaction();
    TFbQuery mon(tr);
    mon.SetSQL("SELECT MAX(MON$STATEMENT_ID) AS ID FROM MON$STATEMENTS "
               "WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION AND MON$SQL_TEXT STARTING WITH :SQL");
    mon.ParamByName("SQL").SetString(sql);
    mon.Open();
    const int64_t id = mon.FieldByName("ID").AsInt64();
    tr.Commit();
    return id;
}

TEST_F(FbAccessTest, StatementsAreKeptForTheNextQueryWithTheSameText) {
    Exec("INSERT INTO T (ID, NAME) VALUES (1, '一')");
    const std::string sql = "SELECT NAME FROM T WHERE ID = ?";
    auto readName = [&](int64_t& idWhileRunning) {
        TFbTransaction tr(db);
        tr.StartTransaction();
        TFbQuery q(tr);
        q.SetSQL("SELECT NAME FROM T WHERE ID = :ID");
        q.ParamByName("ID").SetInteger(1);
        q.Open();
        idWhileRunning = StatementId(db, sql);
        std::string name = q.FieldByName("NAME").AsString();
        tr.Commit();
        return name;
    };
    int64_t first = 0, second = 0;
    EXPECT_EQ(readName(first), "一");
    EXPECT_NE(first, 0);
    EXPECT_EQ(StatementId(db, sql), first); // kept after its query went
    EXPECT_EQ(readName(second), "一");
    EXPECT_EQ(second, first); // the next query ran the same statement, not a new one

    // Two queries with the same text at once each have their own statement.
    TFbTransaction tr(db);
    tr.StartTransaction();
    TFbQuery outer(tr), inner(tr);
    outer.SetSQL("SELECT NAME FROM T WHERE ID = :ID");
    inner.SetSQL("SELECT NAME FROM T WHERE ID = :ID");
    outer.ParamByName("ID").SetInteger(1);
    inner.ParamByName("ID").SetInteger(1);
    outer.Open();
    inner.Open();
    EXPECT_EQ(outer.FieldByName("NAME").AsString(), "一");
    EXPECT_EQ(inner.FieldByName("NAME").AsString(), "一");
    tr.Commit();

    db.Close(); // the kept statements go with the connection
    db.Open();
    EXPECT_EQ(StatementId(db, sql), 0);
}

TEST_F(FbAccessTest, KeptStatementsNeverHideASchemaChange) {
    Exec("INSERT INTO T (ID, NAME) VALUES (1, 'a')");
    auto columns = [&] {
        TFbTransaction tr(db);
        tr.StartTransaction();
        TFbQuery q(tr);
        q.SetSQL("SELECT * FROM T");
        q.Open();
        const unsigned n = q.FieldCount();
        tr.Commit();
        return n;
    };
    const unsigned before = columns(); // its statement is kept
    Exec("ALTER TABLE T ADD EXTRA INTEGER");
    EXPECT_EQ(columns(), before + 1);
    Exec("ALTER TABLE T DROP EXTRA"); // no kept statement holds the table
    EXPECT_EQ(columns(), before);

    // While a change is not committed no statement is kept: it could have seen the change half-done.
    auto readIds = [&] {
        TFbTransaction tr(db);
        tr.StartTransaction();
        TFbQuery q(tr);
        q.SetSQL("SELECT ID FROM T");
        q.Open();
        tr.Commit();
    };
    TFbTransaction ddl(db);
    ddl.StartTransaction();
    TFbQuery alter(ddl);
    alter.SetSQL("ALTER TABLE T ADD LATER INTEGER");
    alter.ExecSQL();
    readIds();
    EXPECT_EQ(StatementId(db, "SELECT ID FROM T"), 0);
    ddl.Commit();
    readIds();
    EXPECT_NE(StatementId(db, "SELECT ID FROM T"), 0);
}

TEST_F(FbAccessTest, FailuresCarryFirebirdCodes) {
    TFbDatabase missing;
    missing.DatabaseName = tree.Sub("no/such.fdb");
    missing.Params = {"user_name=SYSDBA", "password=secret", "lc_ctype=SJIS_0208"};
    try {
        missing.Open();
        FAIL() << "opened a missing database";
    } catch (const EFbError& e) {
        EXPECT_EQ(e.ErrorCode(), 335544344); // I/O error
        EXPECT_EQ(e.SqlCode(), -902);
        EXPECT_EQ(std::string(e.what()).find("secret"), std::string::npos);
    }
    tree.Write("garbage.fdb", std::string(20000, 'G'));
    TFbDatabase garbage;
    garbage.DatabaseName = tree.Sub("garbage.fdb");
    garbage.Params = {"user_name=SYSDBA", "lc_ctype=SJIS_0208"};
    EXPECT_THROW(garbage.Open(), EFbError);

    TFbTransaction tr(db);
    tr.StartTransaction();
    TFbQuery q(tr);
    q.SetSQL("INSERT INTO T (ID) VALUES (:ID)");
    q.ParamByName("ID").SetInteger(7);
    q.ExecSQL();
    try {
        q.ExecSQL();
        FAIL() << "duplicate key accepted";
    } catch (const EFbError& e) {
        EXPECT_EQ(e.ErrorCode(), 335544665); // unique key violation
        EXPECT_EQ(e.SqlCode(), -803);
    }
    tr.Rollback();
    TFbQuery bad(tr);
    tr.StartTransaction();
    bad.SetSQL("SELECT NOPE FROM T");
    EXPECT_THROW(bad.Open(), EFbError);
}

// A text parameter travels with a 16-bit length: one beyond what it can carry is refused, so that it
// never reaches the engine as a shorter text ("abc" and 65,536 more characters once compared equal to
// "abc"). Up to that limit the engine itself judges the length against the column.
TEST_F(FbAccessTest, OverlongTextParametersAreRefused) {
    Exec("INSERT INTO T (ID, NAME) VALUES (1, 'abc')");
    TFbTransaction tr(db);
    tr.StartTransaction();
    TFbQuery q(tr);
    q.SetSQL("SELECT COUNT(*) AS N FROM T WHERE NAME = :NAME");
    auto count = [&](const std::string& name) {
        q.ParamByName("NAME").SetString(name);
        q.Open();
        const int n = q.FieldByName("N").AsInteger();
        q.Close();
        return n;
    };
    EXPECT_EQ(count("abc"), 1);
    EXPECT_THROW(count("abc" + std::string(100, 'x')), EFbError); // longer than the column
    for (size_t extra : {size_t{32763}, size_t{65536}, size_t{131072}}) {
        try {
            count("abc" + std::string(extra, 'x'));
            FAIL() << "accepted " << extra;
        } catch (const EFbError& e) {
            EXPECT_EQ(e.ErrorCode(), 335544914); // string truncation
            EXPECT_NE(std::string(e.what()).find("NAME"), std::string::npos) << e.what();
        }
    }
    // The longest text that can travel does.
    TFbQuery longest(tr);
    longest.SetSQL(
        "SELECT OCTET_LENGTH(CAST(:P AS VARCHAR(32765) CHARACTER SET OCTETS)) AS N FROM RDB$DATABASE");
    longest.ParamByName("P").SetString(std::string(32765, 'y'));
    longest.Open();
    EXPECT_EQ(longest.FieldByName("N").AsInteger(), 32765);
    longest.Close();
    // A blob parameter has no such limit.
    TFbQuery blob(tr);
    blob.SetSQL("UPDATE T SET NOTE = :NOTE WHERE ID = 1");
    blob.ParamByName("NOTE").SetString(std::string(70000, 'n'));
    blob.ExecSQL();
    EXPECT_EQ(blob.RowsAffected(), 1);
}

TEST_F(FbAccessTest, TransactionsIsolateAndNowaitConflictsFail) {
    TFbTransaction writer(db), other(db);
    writer.StartTransaction();
    other.StartTransaction();
    TFbQuery ins(writer);
    ins.SetSQL("INSERT INTO T (ID, NAME) VALUES (1, 'a')");
    ins.ExecSQL();
    TFbQuery count(other);
    count.SetSQL("SELECT COUNT(*) AS N FROM T");
    count.Open();
    EXPECT_EQ(count.FieldByName("N").AsInteger(), 0); // not committed yet
    TFbQuery clash(other);
    clash.SetSQL("INSERT INTO T (ID, NAME) VALUES (1, 'b')");
    EXPECT_THROW(clash.ExecSQL(), EFbError); // nowait: conflict reported at once
    writer.Commit();
    other.Rollback();
    other.StartTransaction();
    count.Open();
    EXPECT_EQ(count.FieldByName("N").AsInteger(), 1);
    other.Commit();
    db.Close();
    EXPECT_FALSE(db.Connected());
}

namespace {

// Every field of every row as text or null, amounts and dates also as such: what a reader sees.
std::vector<std::string> ReadAll(TFbQuery& q) {
    std::vector<std::string> seen;
    for (q.Open(); !q.Eof(); q.Next())
        for (unsigned i = 0; i < q.FieldCount(); ++i) {
            const TFbField f = q.Field(i);
            std::string value = f.Name() + "=" + (f.IsNull() ? "<null>" : f.AsString());
            if (f.Name() == "AMOUNT" || f.Name() == "SMALLAMT") value += "|" + f.AsCurrency().ToText();
            if (f.Name() == "HIDUKE") value += "|" + std::to_string(f.AsDate().month);
            seen.push_back(value);
        }
    q.Close();
    return seen;
}

} // namespace

TEST_F(FbAccessTest, RowsReadAheadOnAConnectionOfTheirOwnReadAsTheQueryItself) {
    {
        TFbTransaction tr(db);
        tr.StartTransaction();
        TFbQuery ins(tr);
        ins.SetSQL("INSERT INTO T (ID, NAME, CODE, AMOUNT, SMALLAMT, HIDUKE, FLAG) "
                   "VALUES (:ID, :NAME, :CODE, :AMOUNT, :SMALLAMT, :HIDUKE, :FLAG)");
        ins.ParamByName("ID").SetInteger(1);
        ins.ParamByName("SMALLAMT").SetCurrency(Currency::Parse("12.5"));
        ins.ParamByName("NAME").SetString("㈱サンプル①髙橋");
        ins.ParamByName("CODE").SetString(" ");
        ins.ParamByName("AMOUNT").SetCurrency(Currency::Parse("-123456789012.3456"));
        ins.ParamByName("HIDUKE").SetDate({2025, 3, 31});
        ins.ParamByName("FLAG").SetInteger(1);
        ins.ExecSQL();
        ins.ParamByName("ID").SetInteger(2); // NULL name, date and flag
        ins.ParamByName("NAME").SetNull();
        ins.ParamByName("CODE").SetString("AB");
        ins.ParamByName("AMOUNT").SetCurrency(Currency::Parse("0.0001"));
        ins.ParamByName("HIDUKE").SetNull();
        ins.ParamByName("FLAG").SetNull();
        ins.ExecSQL();
        ins.ParamByName("ID").SetInteger(3); // beyond the rows asked for
        ins.ExecSQL();
        tr.Commit();
    }
    const std::string sql =
        "SELECT ID, NAME, CODE, AMOUNT, SMALLAMT, HIDUKE, FLAG FROM T WHERE ID <= :UPTO ORDER BY ID";
    TQueryReadAhead ahead(db.DatabaseName, db.Params, sql);
    ahead.Run({{"UPTO", 2}});

    TFbTransaction tr(db);
    tr.StartTransaction();
    TFbQuery live(tr);
    live.SetSQL(sql);
    live.ParamByName("UPTO").SetInteger(2);
    const std::vector<std::string> expected = ReadAll(live);
    ASSERT_EQ(expected.size(), 14u);

    EXPECT_EQ(ahead.Take(sql, {{"UPTO", 3}}), nullptr); // other values: not these rows
    TQueryReadAhead again(db.DatabaseName, db.Params, sql);
    EXPECT_EQ(again.Take(sql, {{"UPTO", 2}}), nullptr); // not run yet: nothing to wait for
    TQueryReadAhead prepared(db.DatabaseName, db.Params, sql);
    EXPECT_TRUE(prepared.Run({{"UPTO", 2}}));
    EXPECT_FALSE(prepared.Run({{"UPTO", 3}})); // the first values count
    auto rows = prepared.Take(sql, {{"UPTO", 2}});
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows->RowCount(), 2u);
    EXPECT_TRUE(prepared.Taken());
    EXPECT_EQ(prepared.Take(sql, {{"UPTO", 2}}), nullptr); // handed on once

    TFbQuery read(tr);
    read.SetSQL(sql);
    read.UseFetchedRows(rows);
    EXPECT_EQ(ReadAll(read), expected);
    EXPECT_EQ(ReadAll(read), expected); // opened again, from the first row
    read.SetSQL(sql);                   // new SQL: the statement runs again
    read.ParamByName("UPTO").SetInteger(1);
    EXPECT_EQ(ReadAll(read).size(), 7u);
    tr.Commit();
}

TEST_F(FbAccessTest, ReadAheadThatFailsOrIsNotTakenGivesNoRowsAndEnds) {
    const TQueryReadAhead::TIntegerParams none;
    auto ahead = [&](const std::string& sql) {
        auto readAhead = std::make_unique<TQueryReadAhead>(db.DatabaseName, db.Params, sql);
        readAhead->Run(none);
        return readAhead;
    };
    // An error stays with the read-ahead: the program runs the statement itself and meets it there.
    EXPECT_EQ(ahead("SELECT X FROM NO_SUCH_TABLE")->Take("SELECT X FROM NO_SUCH_TABLE", none), nullptr);
    // Blob columns are not kept.
    EXPECT_EQ(ahead("SELECT NOTE FROM T")->Take("SELECT NOTE FROM T", none), nullptr);
    // A long read that nobody takes is cancelled when it is dropped, as is one prepared and never run;
    // the test ends only if they do.
    const std::string endless = "SELECT COUNT(*) FROM RDB$FIELDS A CROSS JOIN RDB$FIELDS B CROSS JOIN "
                                "RDB$FIELDS C CROSS JOIN RDB$FIELDS D";
    ahead(endless).reset();
    { TQueryReadAhead neverRun(db.DatabaseName, db.Params, endless); }
    EXPECT_EQ(ahead(endless)->Take(endless + " ", none), nullptr); // another statement: cancelled at once
}

} // namespace shosei
