/*
 * Builds the summary page's lines from an export's fields: source company, term and dates, then
 * the calculation period and tax mode, then optionally the file name, and a fixed restrictions
 * note. Dates go through FormatKanjiDateText and so follow the shared era settings.
 */
#include "app/pages/SummaryText.h"

#include "app/controls/KikanPanel16.h"
#include "core/Periods.h"
#include "corptax/HojinZeiDataExport.h"

#include <algorithm>

namespace shosei {

std::string SummaryPeriodText(int startCell, int endCell, int lastCell, const TDate& fiscalStart,
                              int closingDay) {
    auto monthOf = [&](int cell) {
        // Out-of-range cells are clamped to the table's first or last entry.
        const int month = kKikanCellMonth[static_cast<size_t>(std::clamp(cell, 0, kKikanCellCount - 1))];
        // The table month, less one, is the month offset passed to ClosingDate from the fiscal
        // start.
        return ClosingDate(month - 1, closingDay, fiscalStart);
    };
    const std::string start = FormatKanjiDateText("yyyy年m月", 1, monthOf(startCell));
    if (startCell == endCell) return start;
    if (lastCell != 15 && lastCell == endCell) --endCell;
    return start + " ～ " + FormatKanjiDateText("yy年m月", 1, monthOf(endCell));
}

std::vector<std::string> SummaryLines(const THojinZeiDataExport& exp, bool withFile) {
    std::vector<std::string> lines;
    lines.push_back("【連動元情報】");
    lines.push_back(" 会社名        : " + exp.CompanyName);
    lines.push_back(" 会計年度      : " +
                    (exp.fiscalTerm > 0 ? std::to_string(exp.fiscalTerm) : std::string("-")) + " 期");
    lines.push_back(" 会計期間      : " + FormatKanjiDateText("yyyy年m月d日", 1, exp.periodFrom) + " ～ " +
                    FormatKanjiDateText("yyyy年m月d日", 1, exp.periodTo));

    lines.push_back("");
    lines.push_back("【計算条件】");
    lines.push_back(" 計算対象期間  : " + SummaryPeriodText(exp.startCell, exp.endCell, exp.lastCell,
                                                            exp.periodFrom, exp.closingDay));
    // Only taxMode 1 reads as tax-excluded; any other value shows tax-included.
    lines.push_back(exp.taxMode == 1 ? " 消費税計算区分: 税抜き" : " 消費税計算区分: 税込み");

    if (withFile) {
        lines.push_back("");
        lines.push_back("【中間ﾌｧｲﾙ】");
        lines.push_back(" " + exp.ExportFileName);
    }

    lines.push_back("");
    lines.push_back("【制限事項】");
    lines.push_back(" １）法人決算書＞個別注記表タブ＞テンプレートで「匠星連動」選択時に限り、");
    lines.push_back(" 　　個別注記表の連動をおこないます。");
    return lines;
}

} // namespace shosei
