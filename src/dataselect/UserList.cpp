/*
 * Fills the operator list of one group from the system database in one read-committed, nowait
 * transaction. It may first add a leading entry, then runs a count query that only reserves room,
 * then runs the operator query joined to the level names and ordered by code. Each row becomes a
 * record in items_ and a "code:name" string in texts_ at the same index. When the full column list
 * fails, the query falls back to one that reads the individual-number flag as 0. Any failure is
 * reported to the user and gives false.
 */
#include "dataselect/UserList.h"

#include "db/DM.h"
#include "db/ErrorReport.h"
#include "db/FbError.h"
#include "db/FbQuery.h"

#include <algorithm>
#include <stdexcept>

namespace shosei {
namespace {

constexpr const char* kFrom = "FROM OPERATOR O";
constexpr const char* kJoin = "INNER JOIN LEVELNAME L ON (O.JOBLEVEL=L.LEVELNO)";
constexpr const char* kWhere = "WHERE (O.GROUPID=:GROUPID) AND (O.OPCODE>=10)";
constexpr const char* kColumns =
    "SELECT O.GROUPID,O.OPCODE,O.OPNAME,O.JOBLEVEL,L.NAME,O.PASWORD,O.DATAPAS,O.JIMUSHO,O.OKINIIRI,O.KANSA,"
    "O.MYNUMBER_ADM";
// The same for a system database made before the column MYNUMBER_ADM existed.
constexpr const char* kColumnsWithoutMyNumber =
    "SELECT O.GROUPID,O.OPCODE,O.OPNAME,O.JOBLEVEL,L.NAME,O.PASWORD,O.DATAPAS,O.JIMUSHO,O.OKINIIRI,O.KANSA,"
    "0 AS MYNUMBER_ADM";
constexpr int kTries = 4;

} // namespace

// Linear search over items_. With firstItem set, index 0 is a default record whose opCode is 0, so
// IndexOfCode(0) finds that entry.
int TUserList::IndexOfCode(int32_t opCode) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].opCode == opCode) return static_cast<int>(i);
    return -1;
}

bool TUserList::Execute(int32_t groupId) {
    items_.clear();
    texts_.clear();
    // The leading entry is a default-constructed record, so its code is 0 and its text is
    // firstItem itself rather than "0:...".
    if (!firstItem.empty()) {
        items_.push_back(TUserListRec{});
        texts_.push_back(firstItem);
    }
    TFbTransaction tr(DM().IBDatabaseDEF, {"read_committed", "rec_version", "nowait"});
    try {
        tr.StartTransaction();
        TFbQuery count(tr);
        count.SetSQL("SELECT COUNT(O.GROUPID) AS RECCNT FROM OPERATOR O");
        count.AddSQL(kJoin);
        count.AddSQL(kWhere);
        count.ParamByName("GROUPID").SetInteger(groupId);
        count.Open();
        // The count only sizes the reserve. No row gives 0, and std::max keeps a negative count
        // from turning into a huge size_t.
        const int expected = count.Eof() ? 0 : count.FieldByName("RECCNT").AsInteger();
        count.Close();
        items_.reserve(items_.size() + static_cast<size_t>(std::max(0, expected)));

        TFbQuery q(tr);
        bool opened = false;
        // Only attempt 0 uses kColumns. Attempts 1 to 3 all use kColumnsWithoutMyNumber, so the
        // fallback statement gets up to three tries before the query counts as failed.
        for (int attempt = 0; attempt < kTries && !opened; ++attempt) {
            // Any failure of the full statement (an older system database) falls back to the one
            // without the individual-number column.
            try {
                q.SetSQL(attempt == 0 ? kColumns : kColumnsWithoutMyNumber);
                q.AddSQL(kFrom);
                q.AddSQL(kJoin);
                q.AddSQL(kWhere);
                q.AddSQL("ORDER BY O.OPCODE");
                q.ParamByName("GROUPID").SetInteger(groupId);
                q.Open();
                opened = true;
            } catch (const EFbError&) {
                // The query is closed so that the next attempt starts again from SetSQL on a
                // closed query.
                q.Close();
            }
        }
        // This is thrown inside the try, so the std::exception handler ends the transaction and
        // shows the message.
        if (!opened) throw std::runtime_error("OPERATORテーブル参照クエリーの作成エラー");
        for (; !q.Eof(); q.Next()) {
            TUserListRec rec;
            rec.groupId = q.FieldByName("GROUPID").AsInteger();
            rec.opCode = q.FieldByName("OPCODE").AsInteger();
            rec.opName = q.FieldByName("OPNAME").AsString();
            rec.jobLevel = q.FieldByName("JOBLEVEL").AsInteger();
            rec.levelName = q.FieldByName("NAME").AsString();
            rec.dataPas = q.FieldByName("DATAPAS").AsInteger();
            rec.jimusho = q.FieldByName("JIMUSHO").AsInteger();
            rec.okiniiri = q.FieldByName("OKINIIRI").AsInteger();
            rec.kansa = q.FieldByName("KANSA").AsInteger();
            rec.myNumberAdm = q.FieldByName("MYNUMBER_ADM").AsInteger();
            // texts_ and items_ grow together for each row, which keeps index i of Texts()
            // matching index i of Items().
            texts_.push_back(std::to_string(rec.opCode) + ":" + rec.opName);
            items_.push_back(std::move(rec));
        }
        q.Close();
        tr.Commit();
        return true;
    } catch (const EFbError& e) {
        // Both handlers end the transaction before reporting and then fall through to return
        // false.
        tr.CommitQuietly();
        ReportFbError(e, "TUserList.Execute", "ユーザーリストの取得に失敗しました。", true);
    } catch (const std::exception& e) {
        tr.CommitQuietly();
        ShowErrorDetail("ユーザーリストの取得に失敗しました。", e.what(), TMsgDlgType::Error);
    }
    return false;
}

} // namespace shosei
