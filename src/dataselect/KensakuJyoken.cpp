/*
 * Stores each operator's search conditions per list in KENSAKUJYOKEN, keyed by OPCODE and
 * LISTTYPE. TDataListKensaku loads the record, inserting the empty one when none exists. It later
 * updates either every field or the sort fields alone, and each statement runs through RunReported
 * in the system transaction. In memory SORTCOL holds grid numbering; it is converted to the stored
 * numbering on each write and back on read.
 */
#include "dataselect/KensakuJyoken.h"

#include "db/DM.h"
#include "db/ErrorReport.h"
#include "db/FbError.h"
#include "db/FbQuery.h"
#include "platform/AppSettings.h"

#include <array>
#include <exception>
#include <iterator>

namespace shosei {
namespace {

// Grid column (index) → stored SORTCOL.
constexpr std::array<int32_t, 7> kStoredOfGrid = {0, 6, 1, 2, 3, 4, 5};

// Binds only the key, by which every statement here selects or updates.
void BindKey(TFbQuery& q, const TDataKensakuRec& rec) {
    q.ParamByName("OPCODE").SetInteger(rec.OPCODE);
    q.ParamByName("LISTTYPE").SetInteger(rec.LISTTYPE);
}

void BindAll(TFbQuery& q, const TDataKensakuRec& rec) {
    BindKey(q, rec);
    q.ParamByName("JYOKENUSE").SetInteger(rec.JYOKENUSE);
    q.ParamByName("DATATYPE").SetInteger(rec.DATATYPE);
    q.ParamByName("CODETYPE").SetInteger(rec.CODETYPE);
    q.ParamByName("DATACODE").SetString(rec.DATACODE);
    q.ParamByName("DATANAME").SetString(rec.DATANAME);
    q.ParamByName("TANTO").SetInteger(rec.TANTO);
    q.ParamByName("DATAVER").SetString(rec.DATAVER);
    q.ParamByName("SEIHINNAME").SetString(rec.SEIHINNAME);
    // The grid column is converted to its stored number here, so the record itself keeps grid
    // numbers.
    q.ParamByName("SORTCOL").SetInteger(StoredSortCol(rec.SORTCOL));
    q.ParamByName("SORTTYPE").SetInteger(rec.SORTTYPE);
}

// Runs `work` in the system transaction. A failure is reported only when the transaction was started
// here; inside a caller's transaction it only gives false.
template <typename Work> bool RunReported(const char* tag, const char* message, Work&& work) {
    TFbTransaction& tr = DM().IBTransactionDEF;
    // Read before the work runs, so that only a transaction opened here reports its failure.
    const bool started = !tr.InTransaction();
    try {
        InTransaction(tr, work);
        return true;
    } catch (const EFbError& e) {
        if (started) ReportFbError(e, tag, message, true);
    } catch (const std::exception& e) {
        if (started) ShowErrorDetail(message, e.what(), TMsgDlgType::Error);
    }
    return false;
}

} // namespace

int KensakuKindIndex(int32_t dataType, int32_t codeType) {
    // DATATYPE 1 and 3 take their item whatever the code kind. The others search from item 1,
    // skipping "選択なし": (2, 3) gives 5 and (2, 9) gives 0.
    if (dataType == 1) return 1;
    if (dataType == 3) return 4;
    for (int i = 1; i < static_cast<int>(std::size(kKensakuKinds)); ++i)
        if (kKensakuKinds[i].dataType == dataType && kKensakuKinds[i].codeType == codeType) return i;
    return 0;
}

void ClearKensakuFilter(TDataKensakuRec& rec) {
    // OPCODE, LISTTYPE, JYOKENUSE, VerMode and the sort fields are kept.
    rec.DATATYPE = 0;
    rec.CODETYPE = 0;
    rec.DATACODE.clear();
    rec.DATANAME.clear();
    rec.TANTO = 0;
    rec.DATAVER.clear();
    rec.SEIHINNAME.clear();
}

int32_t StoredSortCol(int32_t gridColumn) {
    // Grid -1 (no sort) and anything past 6 store as 0; grid 1 stores as 6.
    if (gridColumn < 0 || gridColumn >= static_cast<int32_t>(kStoredOfGrid.size())) return 0;
    return kStoredOfGrid[static_cast<size_t>(gridColumn)];
}

int32_t GridSortCol(int32_t storedColumn) {
    // Stored 6 gives grid 1; stored 0 or any unknown number gives 0.
    for (size_t grid = 1; grid < kStoredOfGrid.size(); ++grid)
        if (kStoredOfGrid[grid] == storedColumn) return static_cast<int32_t>(grid);
    return 0;
}

TDataKensakuRec TDataListKensaku::InitRecord() const {
    TDataKensakuRec rec;
    rec.OPCODE = AppSettings().opCode;
    rec.LISTTYPE = listType;
    return rec;
}

bool TDataListKensaku::SelectRecord(TDataKensakuRec& rec) {
    // rec is reset before the query, so a failed load leaves the empty record. loaded is copied
    // back only on success.
    rec = InitRecord();
    TDataKensakuRec loaded = rec;
    const bool ok =
        RunReported("TDataListKensakuBox.SelectRecord", "検索条件レコードの参照に失敗しました。", [&] {
            TFbQuery q(DM().IBTransactionDEF);
            q.SetSQL(
                "SELECT "
                "JYOKENUSE,DATATYPE,CODETYPE,DATACODE,DATANAME,TANTO,DATAVER,SEIHINNAME,SORTCOL,SORTTYPE "
                "FROM KENSAKUJYOKEN");
            q.AddSQL("WHERE (OPCODE=:OPCODE)AND(LISTTYPE=:LISTTYPE)");
            BindKey(q, loaded);
            q.Open();
            bool found = false;
            // Every row is read, so if several rows shared the key, the last one's values would
            // stand.
            for (; !q.Eof(); q.Next()) {
                found = true;
                loaded.JYOKENUSE = q.FieldByName("JYOKENUSE").AsInteger();
                loaded.DATATYPE = q.FieldByName("DATATYPE").AsInteger();
                loaded.CODETYPE = q.FieldByName("CODETYPE").AsInteger();
                loaded.DATACODE = q.FieldByName("DATACODE").AsString();
                loaded.DATANAME = q.FieldByName("DATANAME").AsString();
                loaded.TANTO = q.FieldByName("TANTO").AsInteger();
                loaded.DATAVER = q.FieldByName("DATAVER").AsString();
                loaded.SEIHINNAME = q.FieldByName("SEIHINNAME").AsString();
                // Converted back to grid numbering on load, matching BindAll's conversion on
                // write.
                loaded.SORTCOL = GridSortCol(q.FieldByName("SORTCOL").AsInteger());
                loaded.SORTTYPE = q.FieldByName("SORTTYPE").AsInteger();
            }
            q.Close();
            // With no stored row, the still-empty record is inserted, so the UPDATE statements
            // below have a row to change.
            if (found) return;
            q.SetSQL("INSERT INTO "
                     "KENSAKUJYOKEN(OPCODE,LISTTYPE,JYOKENUSE,DATATYPE,CODETYPE,DATACODE,DATANAME,TANTO,"
                     "DATAVER,SEIHINNAME,SORTCOL,SORTTYPE)");
            q.AddSQL(
                "VALUES(:OPCODE,:LISTTYPE,:JYOKENUSE,:DATATYPE,:CODETYPE,:DATACODE,:DATANAME,:TANTO,:DATAVER,"
                ":SEIHINNAME,:SORTCOL,:SORTTYPE)");
            BindAll(q, loaded);
            q.ExecSQL();
        });
    if (ok) rec = loaded;
    return ok;
}

bool TDataListKensaku::UpdateRecord(const TDataKensakuRec& rec) {
    // Overwrites every condition of the key's row. The UPDATE changes only an existing row, which
    // SelectRecord creates.
    return RunReported("TDataListKensakuBox.UpdateRecord", "検索条件レコードの更新に失敗しました。", [&] {
        TFbQuery q(DM().IBTransactionDEF);
        q.SetSQL("UPDATE KENSAKUJYOKEN");
        q.AddSQL("SET JYOKENUSE=:JYOKENUSE,DATATYPE=:DATATYPE,CODETYPE=:CODETYPE,DATACODE=:DATACODE,"
                 "DATANAME=:DATANAME,TANTO=:TANTO,");
        q.AddSQL("DATAVER=:DATAVER,SEIHINNAME=:SEIHINNAME,SORTCOL=:SORTCOL,SORTTYPE=:SORTTYPE");
        q.AddSQL("WHERE (OPCODE=:OPCODE)AND(LISTTYPE=:LISTTYPE)");
        BindAll(q, rec);
        q.ExecSQL();
    });
}

bool TDataListKensaku::UpdateRecordSortField(const TDataKensakuRec& rec) {
    return RunReported("TDataListKensakuBox.UpdateRecordSortField", "検索条件レコードの更新に失敗しました。",
                       [&] {
                           TFbQuery q(DM().IBTransactionDEF);
                           q.SetSQL("UPDATE KENSAKUJYOKEN");
                           // Only the sort columns change, so filter edits held in the record are
                           // not written.
                           q.AddSQL("SET SORTCOL=:SORTCOL,SORTTYPE=:SORTTYPE");
                           q.AddSQL("WHERE (OPCODE=:OPCODE)AND(LISTTYPE=:LISTTYPE)");
                           BindKey(q, rec);
                           q.ParamByName("SORTCOL").SetInteger(StoredSortCol(rec.SORTCOL));
                           q.ParamByName("SORTTYPE").SetInteger(rec.SORTTYPE);
                           q.ExecSQL();
                       });
}

} // namespace shosei
