/*
 * Builds the DATA node of the corporate-tax file. SetDataNode clears the last self-check and loads
 * a data maker with the export's choices inside a shared transaction on the user database. The
 * maker then builds and writes the statements, and the notes reader's notices are copied into
 * FinishNotices. Last, either the export error for a refused assignment is raised or the
 * self-check runs on what was built.
 */
#include "corptax/HojinZeiDataExport.h"

#include "corptax/HojinZeiDataMake.h"
#include "corptax/StatementReview.h"
#include "db/AccInfo.h"
#include "db/DM.h"
#include "db/TrialBalance.h"

namespace shosei {

void THojinZeiDataExport::CreateKeisansyo() {
    if (!Keisansyo) Keisansyo = std::make_unique<THojinZeiKabunusiSihonHendouKeisansyo>();
}

void THojinZeiDataExport::FreeKeisansyo() {
    Keisansyo.reset();
}

void THojinZeiDataExport::LoadDataMake(THojinZeiDataMake& maker) const {
    maker.DataType = dataType;
    maker.taxMode = taxMode;
    // Only a medical corporation passes kJigyouAll; every other data type passes 0.
    maker.jigyouMask = dataType == kDataTypeIryouHoujin ? kJigyouAll : 0;
    maker.MakeNetAssets = Keisansyo ? Keisansyo->SakuseiKubun : 0;
    maker.startCell = startCell;
    maker.endCell = endCell;
    maker.lastCell = lastCell;
    try {
        maker.LoadZaimuData();
    } catch (const std::exception&) {
        throw EDataExportError("決算書の集計処理に失敗しました。", kExportErrorAggregation, "");
    }
}

void THojinZeiDataExport::SetDataNode(TXmlSaveDoc& doc) {
    CheckResult = {};
    THojinZeiDataMake maker;
    TSharedTransaction reading(DM().IBTransactionDAT);
    LoadDataMake(maker);
    const int result = maker.MakeData(doc);
    reading.Commit();
    const auto& lostNotes = maker.notes.Notices();
    FinishNotices.insert(FinishNotices.end(), lostNotes.begin(), lostNotes.end());
    // Raised after the commit, so the reading is committed and CheckResult stays empty.
    if (result == kMakeResultAssignmentRefused)
        throw EDataExportError("株主資本等変動計算書に項目の不整合がありました。\rウィザード画面の[戻る]"
                               "ボタンで設定ページに戻り、"
                               "不整合項目を見直して下さい。\r\r見直さずに終了するには、ウィザード画面の["
                               "キャンセル]ボタンを押してください。",
                               kExportErrorNetAssetsAssignment, "");
    CheckResult = CheckStatements(StatementsToCheck(maker, Keisansyo ? Keisansyo->SakuseiKubun : 0));
}

} // namespace shosei
