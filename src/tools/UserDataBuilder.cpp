/*
 * Fills an empty user database from a TDataDescription inside one transaction. FillUserDatabase
 * calls the writers in a fixed order (company, chart, organisation, balances, journal, net assets
 * and notes, link settings) and commits only if every one succeeds. Each table goes through a
 * TTableWriter, which reads the column types from the system tables and checks every value before
 * binding it, so an error names its place in the description. TJournalWriter turns entries into
 * debit and credit row pairs and keeps the consumption-tax totals for an optional closing entry.
 * ReadDataSetInfo and WriteDataInfoFile read a data set's summary and write it to its info file.
 */
#include "tools/UserDataBuilder.h"

#include "core/Cp932.h"
#include "db/FbQuery.h"
#include "platform/IniFile.h"

#include <functional>
#include <map>

namespace shosei::rendo {
namespace {

// Every refusal in this file is an ERendoError whose text starts with the place in the
// description.
[[noreturn]] void FailAt(const std::string& where, const std::string& message) {
    throw ERendoError(where + ": " + message);
}

// A null date gives an empty string; otherwise the fields are zero-padded, e.g. year 5, month 3,
// day 7 gives "0005/03/07".
std::string SlashDate(const TDate& d) {
    if (d.IsNull()) return {};
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d/%02d/%02d", d.year, d.month, d.day);
    return buf;
}

// The type of one column as the database declares it.
struct TColumn {
    int type = 0;  // RDB$FIELD_TYPE: 7 SMALLINT, 8 INTEGER, 16 BIGINT, 12 DATE, 14 CHAR, 37 VARCHAR, 261 BLOB
    int scale = 0; // negative for NUMERIC
    int length = 0; // characters of a text column
    // Taken from the column's own null flag, else from its domain's flag, else 0.
    bool notNull = false;
};

// Keyed by the trimmed column name. A table with no columns, or one that does not exist, gives an
// empty map.
std::map<std::string, TColumn> ReadColumns(TFbTransaction& tr, const std::string& table) {
    TFbQuery q(tr);
    q.SetSQL(
        "SELECT TRIM(RF.RDB$FIELD_NAME) AS FNAME, F.RDB$FIELD_TYPE AS FTYPE, F.RDB$FIELD_SCALE AS FSCALE,"
        " F.RDB$CHARACTER_LENGTH AS CLEN, COALESCE(RF.RDB$NULL_FLAG, F.RDB$NULL_FLAG, 0) AS NFLAG"
        " FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE"
        " WHERE RF.RDB$RELATION_NAME = :TABLE_NAME");
    q.ParamByName("TABLE_NAME").SetString(table);
    std::map<std::string, TColumn> columns;
    for (q.Open(); !q.Eof(); q.Next()) {
        TColumn c;
        c.type = q.FieldByName("FTYPE").AsInteger();
        c.scale = q.FieldByName("FSCALE").AsInteger();
        c.length = q.FieldByName("CLEN").AsInteger();
        c.notNull = q.FieldByName("NFLAG").AsInteger() != 0;
        columns[q.FieldByName("FNAME").AsString()] = c;
    }
    return columns;
}

// An INSERT into one table, prepared once, with every value checked against the column's declared type
// before it is sent, so that a bad value is reported at its place in the description.
class TTableWriter {
public:
    // Every requested column must exist in the table, and each parameter is named after its
    // column. For example, columns {"A","B"} on table T give "INSERT INTO T (A,B) VALUES (:A,:B)".
    TTableWriter(TFbTransaction& tr, std::string table, const std::vector<std::string>& columns)
        : table_(std::move(table)), query_(tr) {
        columns_ = ReadColumns(tr, table_);
        std::string names, params;
        for (const auto& c : columns) {
            if (!columns_.count(c)) throw ERendoError("表 " + table_ + " に列 " + c + " がありません。");
            names += (names.empty() ? "" : ",") + c;
            params += (params.empty() ? ":" : ",:") + c;
        }
        query_.SetSQL("INSERT INTO " + table_ + " (" + names + ") VALUES (" + params + ")");
    }

    // Sets the place that any failure of the following row reports; call it before the row's
    // values.
    void Begin(const std::string& where) { where_ = where; }

    void Text(const std::string& column, const std::string& value) {
        const TColumn& c = Column(column);
        // A value with characters outside CP932 is refused, and the message names the first such
        // code point.
        if (!FitsCp932(value)) {
            std::string which;
            for (char32_t cp : Utf8ToCodePoints(value))
                if (which.empty() && !FitsCp932(CodePointsToUtf8(std::u32string(1, cp))))
                    which = CodePointName(cp);
            FailAt(where_,
                   column + " の「" + value + "」に Shift_JIS で書けない文字 (" + which + ") があります。");
        }
        // Length is counted in code points, not bytes, and only for non-BLOB columns with a
        // declared length. For example, an 11-character value for a 10-character column is
        // refused.
        const size_t chars = Utf8ToCodePoints(value).size();
        if (c.type != 261 && c.length > 0 && chars > static_cast<size_t>(c.length))
            FailAt(where_,
                   column + " の「" + value + "」が長すぎます (" + std::to_string(c.length) + "文字まで)。");
        query_.ParamByName(column).SetString(value);
    }
    void Integer(const std::string& column, int64_t value) {
        const TColumn& c = Column(column);
        // The range follows the declared type: SMALLINT allows -32768..32767, INTEGER the 32-bit
        // range, and anything else the full int64 range. So 40000 into a SMALLINT column is
        // refused.
        const int64_t limit = c.type == 7 ? 32767 : c.type == 8 ? 2147483647 : INT64_MAX;
        if (value > limit || value < -limit - 1)
            FailAt(where_, column + " の値 " + std::to_string(value) + " は範囲外です。");
        query_.ParamByName(column).SetInteger(value);
    }
    // Amounts, dates and nulls are bound without checks against the column.
    void Amount(const std::string& column, Currency value) { query_.ParamByName(column).SetCurrency(value); }
    void Date(const std::string& column, const TDate& value) { query_.ParamByName(column).SetDate(value); }
    void Null(const std::string& column) { query_.ParamByName(column).SetNull(); }

    // A value of the description converted by the column's type; a refusal names the value's own place.
    void Value(const std::string& column, const TJsonPlace& p) {
        // where_ is switched to the value's own place while it is converted, and the row's place
        // is put back afterwards.
        const std::string rowWhere = where_;
        where_ = p.Where();
        const TColumn& c = Column(column);
        if (p.IsNull()) {
            if (c.notNull) p.Fail(column + " は空 (null) にできません。");
            Null(column);
        } else if (c.type == 7 || c.type == 8 || c.type == 16) {
            if (c.scale < 0)
                Amount(column, p.AsAmount());
            else
                Integer(column, p.AsInteger(INT64_MIN, INT64_MAX));
        } else if (c.type == 12) {
            Date(column, p.AsDate());
        } else if (c.type == 14 || c.type == 37 || c.type == 261) {
            Text(column, p.AsText());
        } else {
            p.Fail(column + " はこの道具では書けない型の列です。");
        }
        where_ = rowWhere;
    }

    // Database errors from the prepared INSERT become located ERendoErrors that name the current
    // row's place.
    void Insert() {
        try {
            query_.ExecSQL();
        } catch (const EFbError& e) {
            FailAt(where_, "データベースに書き込めませんでした。(" + std::string(e.what()) + ")");
        }
    }

    bool HasColumn(const std::string& column) const { return columns_.count(column) != 0; }

private:
    // A column that is not in the table fails at the current place instead of returning an invalid
    // reference.
    const TColumn& Column(const std::string& column) const {
        auto it = columns_.find(column);
        if (it == columns_.end()) FailAt(where_, "表 " + table_ + " に列 " + column + " はありません。");
        return it->second;
    }

    std::string table_;
    TFbQuery query_;
    std::map<std::string, TColumn> columns_;
    std::string where_;
};

// Runs a one-off statement: bind sets its parameters, and a database error is reported at where.
void Execute(TFbTransaction& tr, const std::string& sql, const std::function<void(TFbQuery&)>& bind,
             const std::string& where) {
    TFbQuery q(tr);
    q.SetSQL(sql);
    bind(q);
    try {
        q.ExecSQL();
    } catch (const EFbError& e) {
        FailAt(where, "データベースに書き込めませんでした。(" + std::string(e.what()) + ")");
    }
}

// ---------------------------------------------------------------------------------------------------

void WriteCompany(TFbTransaction& tr, const TDataDescription& d) {
    std::vector<std::string> columns{"REC"};
    for (const auto& v : d.company) {
        if (v.column == "REC") FailAt(v.where, "REC は 1 に決まっているので書けません。");
        columns.push_back(v.column);
    }
    const auto known = ReadColumns(tr, "ACCDEF1");
    for (const auto& v : d.company)
        if (!known.count(v.column)) FailAt(v.where, "ACCDEF1 に列 " + v.column + " はありません。");
    TTableWriter w(tr, "ACCDEF1", columns);
    w.Begin(d.file + ": company");
    w.Integer("REC", 1);
    for (const auto& v : d.company)
        w.Value(v.column, v.Place());
    w.Insert();
}

void WriteChart(TFbTransaction& tr, const TDataDescription& d) {
    // The version is written with an UPDATE of row REC 1, so ACCVERSION must already hold that row
    // for it to take effect.
    if (d.version) {
        const auto& v = *d.version;
        Execute(
            tr, "UPDATE ACCVERSION SET MAJOR=:MAJOR, MINOR1=:MINOR1, MINOR2=:MINOR2 WHERE REC=1",
            [&](TFbQuery& q) {
                q.ParamByName("MAJOR").SetInteger(v[0]);
                q.ParamByName("MINOR1").SetInteger(v[1]);
                q.ParamByName("MINOR2").SetInteger(v[2]);
            },
            d.versionWhere);
    }
    {
        // Each block's writer and its query are destroyed at the closing brace, before the next
        // table's writer is built.
        TTableWriter w(tr, "ZEIKBNMST", {"ZEIKBN", "ZNAME", "ZEIRITU", "URIKAI"});
        for (const auto& k : d.taxKinds) {
            w.Begin(k.where);
            w.Integer("ZEIKBN", k.kind);
            w.Text("ZNAME", k.name);
            w.Amount("ZEIRITU", k.rate);
            w.Integer("URIKAI", k.urikai);
            w.Insert();
        }
    }
    {
        TTableWriter w(tr, "EXTERKS",
                       {"REC", "KGROUP", "SUBREC", "KNAME1", "GROUPM2", "GROUPM3", "GROUPR1", "GROUPR2"});
        for (const auto& i : d.items) {
            w.Begin(i.where);
            w.Integer("REC", i.rec);
            w.Text("KGROUP", i.group);
            w.Integer("SUBREC", i.subrec);
            w.Text("KNAME1", i.name);
            w.Text("GROUPM2", i.groupM2);
            w.Text("GROUPM3", i.groupM3);
            w.Text("GROUPR1", i.groupR1);
            w.Text("GROUPR2", i.groupR2);
            w.Insert();
        }
    }
    {
        TTableWriter w(tr, "KAMOKUMST",
                       {"KCODE", "USERCODE", "KNAME", "KANA", "EXT1_KS", "USE", "TAISHAKU", "ZEIKBN"});
        for (const auto& a : d.accounts) {
            w.Begin(a.where);
            w.Text("KCODE", a.code);
            w.Text("USERCODE", a.userCode);
            w.Text("KNAME", a.name);
            w.Text("KANA", a.kana);
            // An account without an item gets a null EXT1_KS instead of a number.
            if (a.item)
                w.Integer("EXT1_KS", *a.item);
            else
                w.Null("EXT1_KS");
            w.Integer("USE", a.use);
            w.Integer("TAISHAKU", a.side);
            w.Integer("ZEIKBN", a.tax);
            w.Insert();
        }
    }
    {
        TTableWriter w(tr, "HOJYOMST", {"KCODE", "HCODE", "HNAME", "USE"});
        for (const auto& s : d.subAccounts) {
            w.Begin(s.where);
            w.Text("KCODE", s.account);
            w.Text("HCODE", s.code);
            w.Text("HNAME", s.name);
            w.Integer("USE", s.use);
            w.Insert();
        }
    }
    {
        TTableWriter w(tr, "ACCTOTALNAME",
                       {"ARRAYNUM", "KGROUP", "PLUSNAME", "MINUSNAME", "MODIFY", "KESSAN_USE", "KESSAN_TEXT",
                        "KESKUBUN", "MB_JIGYOU"});
        for (const auto& t : d.totals) {
            w.Begin(t.where);
            w.Integer("ARRAYNUM", t.row);
            w.Text("KGROUP", t.code);
            w.Text("PLUSNAME", t.name);
            w.Text("MINUSNAME", t.minusName);
            w.Integer("MODIFY", t.modify);
            w.Integer("KESSAN_USE", t.kessanUse);
            w.Text("KESSAN_TEXT", t.kessanText);
            w.Integer("KESKUBUN", t.statementKind);
            w.Integer("MB_JIGYOU", t.mask);
            w.Insert();
        }
    }
    {
        TTableWriter w(tr, "ACCDEF2", {"KNAME", "KCODE"});
        for (const auto& s : d.systemAccounts) {
            w.Begin(s.where);
            w.Text("KNAME", s.name);
            w.Text("KCODE", s.code);
            w.Insert();
        }
    }
}

void WriteOrganisation(TFbTransaction& tr, const TDataDescription& d) {
    {
        TTableWriter w(tr, "SISETUMST", {"SCODE", "SNAME", "SKANA", "MB_JIGYOU", "SGROUP", "XSTR"});
        for (const auto& f : d.facilities) {
            w.Begin(f.where);
            w.Text("SCODE", f.code);
            w.Text("SNAME", f.name);
            w.Text("SKANA", f.kana);
            w.Integer("MB_JIGYOU", f.businessType);
            w.Integer("SGROUP", f.group);
            // Empty facility settings are stored as null rather than as an empty string.
            if (f.settings.empty())
                w.Null("XSTR");
            else
                w.Text("XSTR", f.settings);
            w.Insert();
        }
    }
    {
        TTableWriter w(tr, "BUMONMST", {"BCODE", "BNAME", "BKANA"});
        for (const auto& b : d.departments) {
            w.Begin(b.where);
            w.Text("BCODE", b.code);
            w.Text("BNAME", b.name);
            w.Text("BKANA", b.kana);
            w.Insert();
        }
    }
    {
        // Both writers stay open together. Each right gives one OPLICENSE row and one OPDEFSISETU
        // row per facility code, all under the same full code; for example, operatorNo 5 becomes
        // 100000005.
        TTableWriter license(tr, "OPLICENSE", {"OPCODE"});
        TTableWriter facility(tr, "OPDEFSISETU", {"OPCODE", "SCODE"});
        for (const auto& r : d.operatorRights) {
            // Rights are kept under the full operator code of the standard group.
            const int64_t full = 10000LL * 10000 + r.operatorNo;
            license.Begin(r.where);
            license.Integer("OPCODE", full);
            license.Insert();
            for (const auto& code : r.facilities) {
                facility.Begin(r.where);
                facility.Integer("OPCODE", full);
                facility.Text("SCODE", code);
                facility.Insert();
            }
        }
    }
}

void WriteBalances(TFbTransaction& tr, const TDataDescription& d) {
    {
        TTableWriter w(tr, "KAMOKUZAN", {"KCODE", "HCODE", "SCODE", "BUMON", "KAISIZAN", "KISHU0", "KISHU1"});
        for (const auto& o : d.openingBalances) {
            w.Begin(o.where);
            w.Text("KCODE", o.account);
            w.Text("HCODE", o.subAccount);
            w.Text("SCODE", o.facility);
            w.Text("BUMON", o.department);
            w.Amount("KAISIZAN", o.kaisizan);
            w.Amount("KISHU0", o.kishu0);
            w.Amount("KISHU1", o.kishu1);
            w.Insert();
        }
    }
    {
        TTableWriter w(tr, "KAKOZAN", {"KCODE", "SCODE", "BUMON", "ZANKBN", "KIKAN", "ZEIKOMI", "ZEINUKI"});
        for (const auto& m : d.pastMovements) {
            w.Begin(m.where);
            w.Text("KCODE", m.account);
            w.Text("SCODE", m.facility);
            w.Text("BUMON", m.department);
            w.Integer("ZANKBN", m.kind);
            w.Integer("KIKAN", m.period);
            w.Amount("ZEIKOMI", m.withTax);
            w.Amount("ZEINUKI", m.withoutTax);
            w.Insert();
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// The journal: every entry becomes pairs of a debit row and a credit row.

class TJournalWriter {
public:
    // rows_ prepares the SIWAKE insert once. next_ draws the next journal number from the
    // generator and is reopened for each entry.
    TJournalWriter(TFbTransaction& tr, const TDataDescription& d)
        : d_(d), rows_(tr, "SIWAKE",
                       {"DENNO", "GYONO", "TAISHAKU", "DELFLG", "SDATE", "KIKAN", "KCODE", "HCODE", "R_KCODE",
                        "R_HCODE", "BUMON", "SCODE", "KINGAKU", "ZEIGAKU", "ZEIKBN", "ZEIRITU", "TEKIYOU",
                        "OPCODE"}),
          next_(tr) {
        next_.SetSQL("SELECT NEXT VALUE FOR GEN_SIWAKE_DENNO AS DENNO FROM RDB$DATABASE");
    }

    // Each entry gets one DENNO. One debit against one credit makes a single pair with GYONO 1.
    void Write(const TJournalEntry& e) {
        next_.Open();
        const int64_t denno = next_.FieldByName("DENNO").AsInt64();
        next_.Close();
        std::vector<TSide> debits, credits;
        for (const auto& l : e.debits)
            debits.push_back(Side(l));
        for (const auto& l : e.credits)
            credits.push_back(Side(l));
        int gyono = 1;
        if (debits.size() == 1 && credits.size() == 1) {
            Pair(e, denno, gyono, debits[0], credits[0]);
            return;
        }
        // A compound entry: every line is paired with the compound-entry account.
        const std::string shokuchi = d_.FindSystemAccount("諸口")->code;
        for (const auto& s : debits)
            Pair(e, denno, gyono++, s, Plain(shokuchi, s.amount, s.where));
        for (const auto& s : credits)
            Pair(e, denno, gyono++, Plain(shokuchi, s.amount, s.where), s);
    }

    // Tax of the valid rows: on sales kinds (credit minus debit) and on purchase kinds (debit minus credit).
    Currency SalesTax() const { return salesTax_; }
    Currency PurchaseTax() const { return purchaseTax_; }

private:
    struct TSide {
        std::string account, sub, department;
        int kind = 0;
        Currency rate, amount, tax;
        int urikai = 0;
        std::string where;
    };

    // The tax kind is the line's own or else its account's. Rate and sales/purchase kind come from
    // that kind when it is described. The tax is taken from the line, or else computed as included
    // tax with the sales rounding for urikai 1 and the purchase rounding otherwise, but only for a
    // sales or purchase kind with a positive rate.
    TSide Side(const TJournalLine& l) {
        TSide s;
        s.account = l.account;
        s.sub = l.subAccount;
        s.department = l.department;
        s.kind = l.tax.value_or(d_.FindAccount(l.account)->tax);
        s.amount = l.amount;
        s.where = l.where;
        if (const TTaxKind* k = d_.FindTaxKind(s.kind)) {
            s.rate = k->rate;
            s.urikai = k->urikai;
        }
        if (l.taxAmount) {
            s.tax = *l.taxAmount;
        } else if (s.urikai != 0 && s.rate > Currency()) {
            try {
                s.tax = IncludedTax(s.amount, s.rate, s.urikai == 1 ? d_.taxuHasuu : d_.taxhHasuu);
            } catch (const ECurrencyOverflow&) {
                FailAt(l.where, "消費税額を計算できません (金額が大きすぎます)。");
            }
        }
        return s;
    }

    // A side with only an account and an amount: tax kind, rate and tax stay zero, so it never
    // adds to the tax totals.
    static TSide Plain(const std::string& account, Currency amount, const std::string& where) {
        TSide s;
        s.account = account;
        s.amount = amount;
        s.where = where;
        return s;
    }

    // The debit row is written with TAISHAKU 1 and the credit row with 2, each naming the other
    // side's account and sub-account as its counterpart.
    void Pair(const TJournalEntry& e, int64_t denno, int gyono, const TSide& debit, const TSide& credit) {
        Row(e, denno, gyono, 1, debit, credit);
        Row(e, denno, gyono, 2, credit, debit);
    }

    void Row(const TJournalEntry& e, int64_t denno, int gyono, int side, const TSide& own,
             const TSide& other) {
        rows_.Begin(own.where);
        rows_.Integer("DENNO", denno);
        rows_.Integer("GYONO", gyono);
        rows_.Integer("TAISHAKU", side);
        rows_.Integer("DELFLG", e.state);
        rows_.Date("SDATE", e.date);
        rows_.Integer("KIKAN", *e.period);
        rows_.Text("KCODE", own.account);
        rows_.Text("HCODE", own.sub);
        rows_.Text("R_KCODE", other.account);
        rows_.Text("R_HCODE", other.sub);
        rows_.Text("BUMON", own.department);
        rows_.Text("SCODE", e.facility);
        // KINGAKU holds the amount without tax, and ZEIGAKU holds the tax.
        rows_.Amount("KINGAKU", own.amount - own.tax);
        rows_.Amount("ZEIGAKU", own.tax);
        rows_.Integer("ZEIKBN", own.kind);
        rows_.Amount("ZEIRITU", own.rate);
        rows_.Text("TEKIYOU", e.text);
        // An operator number of 0 stays 0; any other number is stored as its full code.
        rows_.Integer("OPCODE", e.operatorNo == 0 ? 0 : 10000LL * 10000 + e.operatorNo);
        rows_.Insert();
        // Only rows with state 0 count toward the tax totals.
        if (e.state != 0) return;
        // Sales tax is added on the credit side and taken off on the debit side, and purchase tax
        // the other way round. For example, a sales credit of 1100 with tax 100 adds 100 to
        // salesTax_.
        if (own.urikai == 1) salesTax_ += side == 2 ? own.tax : -own.tax;
        if (own.urikai == 2) purchaseTax_ += side == 1 ? own.tax : -own.tax;
    }

    const TDataDescription& d_;
    TTableWriter rows_;
    TFbQuery next_;
    Currency salesTax_, purchaseTax_;
};

// The closing entry is built only after every entry has been written, so its totals cover the
// whole journal.
void WriteJournal(TFbTransaction& tr, const TDataDescription& d) {
    TJournalWriter writer(tr, d);
    for (const auto& e : d.journal)
        writer.Write(e);
    if (!d.consumptionTaxClosing) return;

    // The year's consumption tax is settled on the two temporary tax accounts: the tax received less
    // the tax paid is owed (or, when less was received than paid, refunded).
    const TConsumptionTaxClosing& t = *d.consumptionTaxClosing;
    const Currency received = writer.SalesTax(), paid = writer.PurchaseTax();
    if (received.IsZero() && paid.IsZero()) return;
    TJournalEntry e;
    e.date = t.date;
    e.period = t.period;
    e.facility = t.facility;
    e.text = t.text;
    e.where = t.where;
    auto line = [&](const std::string& account, Currency amount) {
        TJournalLine l;
        l.account = account;
        l.amount = amount;
        // Setting the tax kind to 0 keeps the closing lines from taking their accounts' default
        // tax kinds.
        l.tax = 0;
        l.where = t.where;
        return l;
    };
    // For example, received 500 and paid 300 give a debit of 500 on the received-tax account, a
    // credit of 300 on the paid-tax account and a credit of 200 on payableAccount. When paid is
    // larger, the difference is debited to refundAccount instead.
    const Currency balance = received - paid;
    if (!received.IsZero()) e.debits.push_back(line(d.FindSystemAccount("仮受消費税")->code, received));
    if (!paid.IsZero()) e.credits.push_back(line(d.FindSystemAccount("仮払消費税")->code, paid));
    if (balance > Currency()) {
        e.credits.push_back(line(t.payableAccount, balance));
    } else if (balance < Currency()) {
        if (t.refundAccount.empty())
            FailAt(t.where, "仮払消費税が仮受消費税より " + (-balance).ToText() +
                                " 多いため、還付の科目 refundAccount が必要です。");
        e.debits.push_back(line(t.refundAccount, -balance));
    }
    // An entry that would lack a debit or a credit side is not written.
    if (e.debits.empty() || e.credits.empty()) return;
    writer.Write(e);
}

void WriteNetAssetsAndNotes(TFbTransaction& tr, const TDataDescription& d) {
    {
        // Each change reason is written, followed by its amount rows, which share its REC.
        TTableWriter reason(tr, "KES_HENDOUKEISAN", {"REC", "SORTKEY", "JIYUU"});
        TTableWriter amount(tr, "KES_HENDOUKAMOKU", {"REC", "GROUPM1", "SUBREC", "KINGAKU"});
        for (const auto& r : d.changeReasons) {
            reason.Begin(r.where);
            reason.Integer("REC", r.rec);
            reason.Integer("SORTKEY", r.sortKey);
            reason.Text("JIYUU", r.text);
            reason.Insert();
            for (const auto& a : r.amounts) {
                amount.Begin(a.where);
                amount.Integer("REC", r.rec);
                amount.Text("GROUPM1", a.group);
                amount.Integer("SUBREC", a.subrec);
                amount.Amount("KINGAKU", a.amount);
                amount.Insert();
            }
        }
    }
    {
        TTableWriter w(tr, "ACCREG", {"AGROUP", "ACODE", "ATYPE", "ATEXT"});
        for (const auto& s : d.settings) {
            w.Begin(s.where);
            w.Text("AGROUP", s.group);
            w.Text("ACODE", s.code);
            w.Text("ATYPE", s.type);
            w.Text("ATEXT", s.text);
            w.Insert();
        }
    }
    {
        TTableWriter w(tr, "SISETREG", {"SCODE", "RGROUP", "RCODE", "RTYPE", "RTEXT"});
        for (const auto& s : d.facilitySettings) {
            w.Begin(s.where);
            w.Text("SCODE", s.facility);
            w.Text("RGROUP", s.group);
            w.Text("RCODE", s.code);
            w.Text("RTYPE", s.type);
            w.Text("RTEXT", s.text);
            w.Insert();
        }
    }
    {
        TTableWriter w(tr, "MSD_HOUKOKU", {"MDGROUP", "MDCODE", "MDTYPE", "MDTEXT1"});
        for (const auto& s : d.reportSettings) {
            w.Begin(s.where);
            w.Text("MDGROUP", s.group);
            w.Text("MDCODE", s.code);
            w.Text("MDTYPE", s.type);
            w.Text("MDTEXT1", s.text);
            w.Insert();
        }
    }
    {
        TTableWriter w(tr, "KESSAN_CHUKIHYO_RENDO", {"FRENDO_ID", "FXBRL_KEY", "FROW_NO", "FTYPE", "FVALUE"});
        for (const auto& n : d.notes) {
            w.Begin(n.where);
            w.Integer("FRENDO_ID", n.id);
            w.Text("FXBRL_KEY", n.key);
            w.Integer("FROW_NO", n.row);
            w.Text("FTYPE", n.type);
            w.Text("FVALUE", n.value);
            w.Insert();
        }
    }
}

// The link settings, kept as the wizard keeps them: the whole text in CP932 in XSTR7 of the
// whole-company row.
void WriteLinkSettings(TFbTransaction& tr, const TDataDescription& d) {
    // Without link settings nothing is written. The whole text is converted to CP932 first, so a
    // conversion error is reported at the first link setting's place.
    if (d.linkSettings.empty()) return;
    std::string bytes;
    try {
        bytes = ToCp932(LinkSettingsText(d));
    } catch (const std::exception& e) {
        FailAt(d.linkSettings.front().where,
               "連動設定を CP932 で書けません。(" + std::string(e.what()) + ")");
    }
    Execute(
        tr, "UPDATE SISETUMST SET XSTR7=:XSTR7 WHERE SCODE=' '",
        [&](TFbQuery& q) { q.ParamByName("XSTR7").SetBytes(bytes); }, d.linkSettings.front().where);
}

// Returns the first column of the first row, or 0 when the query returns no row.
int CountOf(TFbTransaction& tr, const std::string& sql) {
    TFbQuery q(tr);
    q.SetSQL(sql);
    q.Open();
    return q.Eof() ? 0 : q.Field(0).AsInteger();
}

// Returns 0 when the setting is missing or its text does not start with a number. std::stoi reads
// only leading digits, so "12abc" gives 12.
int IntegerSetting(TFbTransaction& tr, const std::string& group, const std::string& code) {
    TFbQuery q(tr);
    q.SetSQL("SELECT ATEXT FROM ACCREG WHERE AGROUP=:AGROUP AND ACODE=:ACODE");
    q.ParamByName("AGROUP").SetString(group);
    q.ParamByName("ACODE").SetString(code);
    q.Open();
    if (q.Eof()) return 0;
    try {
        return std::stoi(q.FieldByName("ATEXT").AsString());
    } catch (const std::exception&) {
        return 0;
    }
}

} // namespace

// Mode 1 rounds halves away from zero, mode 2 rounds any remainder away from zero, and any other
// mode truncates toward zero. For example, 1000 yen at rate 10 gives 10000/110 = 90 rest 100: mode
// 1 and mode 2 give 91, other modes 90. For 1050 yen, 95 rest 50: mode 1 gives 95 and mode 2 gives
// 96. The result is in whole yen.
Currency IncludedTax(Currency amount, Currency rate, int mode) {
    // tax in yen = amount * rate / (100 + rate), both amounts kept in 1/10000; exact in 128 bits.
    __extension__ typedef __int128 Int128;
    const Int128 numerator = static_cast<Int128>(amount.Raw()) * rate.Raw();
    const Int128 denominator = static_cast<Int128>(Currency::kScale) * (100 * Currency::kScale + rate.Raw());
    Int128 q = numerator / denominator;
    const Int128 r = numerator % denominator;
    const int sign = numerator < 0 ? -1 : 1;
    if (r != 0) {
        const Int128 twice = 2 * (r < 0 ? -r : r);
        if ((mode == 1 && twice >= denominator) || mode == 2) q += sign;
    }
    return Currency::FromYen(static_cast<int64_t>(q));
}

void FillUserDatabase(TFbDatabase& db, const TDataDescription& description) {
    // Every writer runs in this one write transaction. Any exception rolls the whole transaction
    // back and is rethrown, so a failed description leaves none of its rows.
    TFbTransaction tr(db, {"concurrency", "wait", "write"});
    tr.StartTransaction();
    try {
        WriteCompany(tr, description);
        WriteChart(tr, description);
        WriteOrganisation(tr, description);
        WriteBalances(tr, description);
        WriteJournal(tr, description);
        WriteNetAssetsAndNotes(tr, description);
        WriteLinkSettings(tr, description);
        tr.Commit();
    } catch (...) {
        tr.RollbackQuietly();
        throw;
    }
}

// Major 0 with a minor above 0 gives the evaluation label; majors 1 to 3 with minor 0 give fixed
// labels; anything else prints as "major.minor", e.g. 4 and 2 give "4.2".
std::string VersionText(int major, int minor) {
    if (major == 0 && minor > 0) return "評価版";
    if (minor == 0 && major >= 1 && major <= 3) return major == 1 ? "09版" : major == 2 ? "10版" : "11版";
    return std::to_string(major) + "." + std::to_string(minor);
}

TDataSetInfo ReadDataSetInfo(TFbDatabase& db) {
    // A read-committed, no-wait transaction, used only for reading.
    TFbTransaction tr(db, {"read_committed", "rec_version", "nowait"});
    tr.StartTransaction();
    TDataSetInfo info;
    {
        TFbQuery q(tr);
        q.SetSQL(
            "SELECT "
            "ENTTEXT,DATATYPE,CODETYPE,SCODE1,SKANA,SHOUGOU,TANTOU,NENDO,KISHU,KIMATU,SITEN,BUMON,DATALOCK "
            "FROM ACCDEF1 WHERE REC=1");
        q.Open();
        // The ACCDEF1 row with REC 1 must exist. A missing ACCVERSION row only leaves the version
        // numbers at their defaults.
        if (q.Eof()) throw ERendoError("基本設定(ACCDEF1)のレコードが見つかりませんでした。");
        info.dataName = q.FieldByName("ENTTEXT").AsString();
        info.dataType = q.FieldByName("DATATYPE").AsInteger();
        info.codeType = q.FieldByName("CODETYPE").AsInteger();
        info.code = q.FieldByName("SCODE1").AsString();
        info.kana = q.FieldByName("SKANA").AsString();
        info.companyName = q.FieldByName("SHOUGOU").AsString();
        info.tantou = q.FieldByName("TANTOU").AsInteger();
        info.nendo = q.FieldByName("NENDO").AsInteger();
        info.kishu = q.FieldByName("KISHU").AsDate();
        info.kimatu = q.FieldByName("KIMATU").AsDate();
        info.siten = q.FieldByName("SITEN").AsInteger();
        info.bumon = q.FieldByName("BUMON").AsInteger();
        info.updateLock = q.FieldByName("DATALOCK").AsInteger();
    }
    {
        TFbQuery q(tr);
        q.SetSQL("SELECT MAJOR,MINOR1,MINOR2 FROM ACCVERSION WHERE REC=1");
        q.Open();
        if (!q.Eof()) {
            info.major = q.FieldByName("MAJOR").AsInteger();
            info.minor1 = q.FieldByName("MINOR1").AsInteger();
            info.minor2 = q.FieldByName("MINOR2").AsInteger();
        }
    }
    info.versionText = VersionText(info.major, info.minor1);
    // Facilities and departments are counted only when their flags are non-zero; otherwise those
    // counts keep their defaults.
    if (info.siten != 0)
        info.sitenCount = CountOf(tr, "SELECT COUNT(SCODE) AS RECCNT FROM SISETUMST WHERE SCODE <> ''");
    if (info.bumon != 0)
        info.bumonCount = CountOf(tr, "SELECT COUNT(BCODE) AS RECCNT FROM BUMONMST WHERE BCODE <> ''");
    info.journalCount = CountOf(tr, "SELECT COALESCE(SUM(SIWAKECOUNT), 0) AS SWKCNT FROM SISETUMST");
    // The total adds the SIWAKE rows with DELFLG 1 or 2 on the debit side, one per pair written by
    // TJournalWriter, to the facilities' journal counts.
    info.totalJournalCount =
        info.journalCount +
        CountOf(tr, "SELECT COUNT(REC) AS SWKCNT FROM SIWAKE WHERE (DELFLG IN (1,2) AND TAISHAKU=1)");
    info.gassan = IntegerSetting(tr, "基本設定", "合算データ区分");
    info.useMyNumber = IntegerSetting(tr, "基本設定", "＃USE");
    tr.Commit();
    return info;
}

void WriteDataInfoFile(const std::string& path, const TDataSetInfo& info) {
    TIniFile ini(path);
    // Both sections are erased before writing, so no keys from an earlier file survive. STATUS and
    // SHARE_STATUS are always written as 1.
    ini.EraseSection("DATASTS");
    ini.EraseSection("DATAINFO");
    ini.WriteInteger("DATASTS", "STATUS", 1);
    ini.WriteInteger("DATASTS", "SHARE_STATUS", 1);
    ini.WriteInteger("DATASTS", "UPDATE_LOCK", info.updateLock);
    ini.WriteString("DATAINFO", "DATALISTNAME", info.dataName);
    ini.WriteString("DATAINFO", "CODE", info.code);
    ini.WriteInteger("DATAINFO", "DATAKBN", info.dataType);
    ini.WriteInteger("DATAINFO", "CODEKBN", info.codeType);
    ini.WriteString("DATAINFO", "SHOUGOU", info.companyName);
    ini.WriteString("DATAINFO", "KANA", info.kana);
    ini.WriteInteger("DATAINFO", "NENDO", info.nendo);
    ini.WriteString("DATAINFO", "KISHU", SlashDate(info.kishu));
    ini.WriteString("DATAINFO", "KIMATU", SlashDate(info.kimatu));
    ini.WriteInteger("DATAINFO", "TANTO", info.tantou);
    ini.WriteInteger("DATAINFO", "SITEN", info.siten);
    ini.WriteInteger("DATAINFO", "SITENCNT", info.sitenCount);
    ini.WriteInteger("DATAINFO", "BUMON", info.bumon);
    ini.WriteInteger("DATAINFO", "BUMONCNT", info.bumonCount);
    ini.WriteInteger("DATAINFO", "SIWAKE", info.journalCount);
    ini.WriteInteger("DATAINFO", "TOTALSIWAKE", info.totalJournalCount);
    // VERSION1 holds all three version numbers joined by dots, while VERSION2 holds the text from
    // VersionText.
    ini.WriteString("DATAINFO", "VERSION1",
                    std::to_string(info.major) + "." + std::to_string(info.minor1) + "." +
                        std::to_string(info.minor2));
    ini.WriteString("DATAINFO", "VERSION2", info.versionText);
    ini.WriteInteger("DATAINFO", "GASSANKBN", info.gassan);
    ini.WriteInteger("DATAINFO", "USEMYNUMBER", info.useMyNumber);
    ini.Save();
}

} // namespace shosei::rendo
