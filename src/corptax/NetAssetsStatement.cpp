// The statement of changes in net assets (corporation data) and the appropriation statement with the
// officers (medical-corporation data).
#include "core/TextRoutines.h"
#include "corptax/HojinZeiDataMake.h"
#include "corptax/Keisansyo.h"
#include "db/AccInfo.h"
#include "db/AccReg.h"
#include "db/DM.h"
#include "export/ComDataExport.h"
#include "platform/MessageService.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <stdexcept>

namespace shosei {
namespace {

// The display codes of the net-assets groups; a row's position in this list picks its own ordinal
// counter in MakeNetAssetsStatement.
const char* const kNetAssetCodes[] = {"3100", "3150", "3200", "3220", "3300", "3320",
                                      "3340", "3360", "3370", "3400", "3500", "3600"};

// Amount texts are summed by reading them back as currency (an empty text counts as 0).
Currency AmountOf(const std::string& text) {
    // An empty text counts as zero, so adding to a column text that was never filled starts from
    // 0.
    if (text.empty()) return {};
    return Currency::Parse(text);
}

void AddTo(std::string& text, Currency amount) {
    // The text is rewritten in yen form, so after any addition it is no longer empty.
    text = (AmountOf(text) + amount).ToYenText();
}

// An unassigned reason (-1) or an index outside the form list maps to kWariateSinai, so such
// changes gather under the "do not assign" reason.
std::string FormReasonOf(const THojinZeiWariateItem& reason) {
    const auto& list = HojinZeiJiyuuList();
    if (reason.AssignIndex >= 0 && static_cast<size_t>(reason.AssignIndex) < list.size())
        return list[static_cast<size_t>(reason.AssignIndex)];
    return kWariateSinai;
}

// Changes are merged by form reason: the first entry with that reason is returned, else a new one
// with empty source reason and amount is appended; the returned reference holds only until the
// next push_back.
THojinZeiHendouJiyuuItemValue& ChangeEntry(THojinZeiKabunusiSisanItemValue& column,
                                           const std::string& formReason) {
    for (auto& change : column.changes)
        if (change.formReason == formReason) return change;
    column.changes.push_back({"", formReason, ""});
    return column.changes.back();
}

// A meeting date kept as year (counted from 1988), month and day settings of group 決算書; empty when
// the year is 0 or the three make no valid date (a blank or unreadable setting included).
std::string MeetingDate(const char* yearCode, const char* monthCode, const char* dayCode) {
    auto setting = [](const char* code) {
        // Each setting is read as text with default "0"; an unreadable text gives an empty
        // optional and so an empty date.
        return ParseDecimalAs<int>(std::get<std::string>(GetAccReg("決算書", code, "文字", "0")));
    };
    const auto year = setting(yearCode);
    const auto month = setting(monthCode);
    const auto day = setting(dayCode);
    if (!year || !month || !day || *year == 0) return {};
    const int y = *year, m = *month, d = *day;
    char six[32];
    // Year, month and day must print as exactly six characters: 5, 6, 7 give "050607", while a
    // three-digit or negative part makes the text longer and the date empty.
    std::snprintf(six, sizeof six, "%.2d%.2d%.2d", y, m, d);
    if (std::string(six).size() != 6) return {};
    // The year setting counts from 1988: 5 gives 1993.
    const TDate date{1988 + y, m, d};
    if (!date.IsValid()) return {};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    return text;
}

// The pattern takes one %d; each call here passes 0, so "タイトル＋(%d)" becomes "タイトル＋(0)".
std::string NumberedName(const char* pattern, int number) {
    char text[128];
    std::snprintf(text, sizeof text, pattern, number);
    return text;
}

} // namespace

void THojinZeiDataMake::MakeNetAssetsStatement() {
    THojinZeiKabunusiSihonHendouKeisansyo set;
    // A statement made from partial lists would be wrong while looking right: the export fails instead.
    if (!set.LoadLists())
        throw EDataExportError("決算書の集計処理に失敗しました。", kExportErrorAggregation, "");
    // The create flag comes from the working file; with flag 0 no statement is made, yet the
    // result still counts as made.
    set.LoadAssignments();
    MakeNetAssets = set.SakuseiKubun;
    if (MakeNetAssets == 0) {
        MakeResult = kMakeResultMade;
        return;
    }

    TFbTransaction& tr = DM().IBTransactionDAT;
    CommitOnTheWayOut(tr, [&] {
        netAssetColumns.clear();
        // One counter per group, starting at 1 and raised after each row of that group, so the
        // third 3340 row gets key "33403".
        std::vector<int> counters(std::size(kNetAssetCodes), 1);
        // Cleared per run so that net income enters each column only once.
        netIncomeColumns_.clear();
        for (TStatementRow* row : StatementRows()) {
            auto it = std::find(std::begin(kNetAssetCodes), std::end(kNetAssetCodes), row->displayCode);
            if (it == std::end(kNetAssetCodes)) continue;
            int& counter = counters[static_cast<size_t>(it - std::begin(kNetAssetCodes))];
            AddNetAssetsRow(*row, counter, set);
            ++counter;
        }
    });

    // Each column with values is checked against the rules; the first change whose form reason the
    // column's account may not take is recorded in NotAllowedAssignment, shown unless
    // QuietAssignmentCheck is set, and refuses the whole statement.
    MakeResult = kMakeResultMade;
    for (const auto& column : netAssetColumns) {
        if (!column.hasValues) continue;
        for (const auto& change : column.changes) {
            if (THojinZeiKabunusiSihonHendouKeisansyo::IsAllowedJiyuu(column.formAccount, change.formReason))
                continue;
            NotAllowedAssignment = "勘定科目: " + column.sourceAccount + " → " + column.formAccount + "\r" +
                                   "変動事由: " + change.sourceReason + " → " + change.formReason + "\r" +
                                   "金額: " + change.amount + " 円";
            if (!QuietAssignmentCheck)
                MessageDlg(
                    "株主資本等変動計算書の[勘定科目]または[変動事由]の割り当てが正しく行われていません。\r"
                    "（法人税の匠星では、勘定科目ごとに使用できる変動事由は制限されています。）\r\r"
                    "割り当て設定を見直して下さい。\r\r\r[エラー割り当て項目の情報 (財務 → 匠星)]\r" +
                        NotAllowedAssignment,
                    TMsgDlgType::Warning, {TMsgDlgBtn::OK});
            MakeResult = kMakeResultAssignmentRefused;
            return;
        }
    }
}

void THojinZeiDataMake::AddNetAssetsRow(const TStatementRow& row, int counter,
                                        THojinZeiKabunusiSihonHendouKeisansyo& set) {
    // The row's key is its group code plus its ordinal, e.g. "3340" and 2 give "33402", matching
    // the DisplayKey of the second account of that group.
    const std::string displayKey = row.displayCode + std::to_string(counter);
    const THojinZeiWariateItem* entry = nullptr;
    for (const auto& item : set.KamokuItems)
        if (item.DisplayKey == displayKey) {
            entry = &item;
            break;
        }
    const int assigned = entry ? entry->AssignIndex : -1;
    const auto& formAccounts = HojinZeiKamokuList();
    // A row with no item, an unassigned item, "do not assign" or an index outside the form list
    // adds nothing.
    if (assigned < 0 || assigned == kKamokuWariateSinaiIndex ||
        static_cast<size_t>(assigned) >= formAccounts.size())
        return;
    const std::string& formAccount = formAccounts[static_cast<size_t>(assigned)];
    // Source accounts assigned to the same form account share one column and their amounts add up;
    // sourceAccount keeps the name of the last one added.
    auto column = std::find_if(netAssetColumns.begin(), netAssetColumns.end(),
                               [&](const auto& c) { return c.formAccount == formAccount; });
    if (column == netAssetColumns.end()) {
        netAssetColumns.push_back({});
        column = netAssetColumns.end() - 1;
    }
    column->sourceAccount = entry->PrintName;
    column->formAccount = formAccount;
    // A deduction (treasury stock, side codes 2 and 4) enters with the sign it has on the balance sheet,
    // so that the columns add up to the shareholders' equity.
    const bool deduction = row.taishaku == 2 || row.taishaku == 4;
    AddTo(column->opening, deduction ? -row.start : row.start);
    AddChanges(*column, entry->SubRec, row, set, netIncomeColumns_);
    AddTo(column->closing, deduction ? -row.closing : row.closing);
    // With no itemised change (a free account, or no change rows found) the total change is
    // closing minus opening, e.g. 100 and 250 give 150; otherwise AddChanges has already summed
    // it.
    if (column->changes.empty())
        column->totalChange = (AmountOf(column->closing) - AmountOf(column->opening)).ToYenText();
    if (!column->opening.empty() || !column->totalChange.empty() || !column->closing.empty())
        column->hasValues = true;
}

void THojinZeiDataMake::AddChanges(THojinZeiKabunusiSisanItemValue& column, int subrec,
                                   const TStatementRow& row, THojinZeiKabunusiSihonHendouKeisansyo& set,
                                   std::vector<std::string>& netIncomeColumns) {
    // A free account takes no itemised changes; its total comes from closing minus opening in
    // AddNetAssetsRow.
    if (THojinZeiKabunusiSihonHendouKeisansyo::IsFreeAccount(column.formAccount)) return;
    TFbTransaction& tr = DM().IBTransactionDAT;
    {
        TFbQuery q(tr);
        q.SetSQL(
            "SELECT MIN(K.KCODE) AS KCODE FROM EXTERKS K3\nINNER JOIN KAMOKUMST K ON (K3.REC=K.EXT1_KS)\n"
            "WHERE (K3.KGROUP=:KGROUP) AND (K3.SUBREC=:SUBREC)");
        q.ParamByName("KGROUP").SetString(row.displayCode);
        q.ParamByName("SUBREC").SetInteger(subrec);
        q.Open();
        // A group and SUBREC that lead to no account in KAMOKUMST through EXTERKS give no changes
        // at all, net income included.
        if (q.Eof() || q.FieldByName("KCODE").IsNull()) return;
    }
    Currency sum;
    TFbQuery q(tr);
    q.SetSQL("SELECT H1.REC, H2.GROUPM1, H2.KINGAKU FROM KES_HENDOUKEISAN H1\nINNER JOIN KES_HENDOUKAMOKU H2 "
             "ON (H1.REC=H2.REC)\n"
             "WHERE H2.GROUPM1=:GROUPM1 AND H2.SUBREC=:SUBREC\nORDER BY H1.REC");
    q.ParamByName("GROUPM1").SetString(row.displayCode);
    q.ParamByName("SUBREC").SetInteger(subrec);
    // Each change row's REC is matched against the reason items' Key; a row whose reason is not in
    // the list is skipped and not summed.
    for (q.Open(); !q.Eof(); q.Next()) {
        const std::string rec = std::to_string(q.FieldByName("REC").AsInt64());
        const THojinZeiWariateItem* reason = nullptr;
        for (const auto& item : set.JiyuuItems)
            if (item.Key == rec) {
                reason = &item;
                break;
            }
        if (!reason) continue;
        const Currency amount = q.FieldByName("KINGAKU").AsCurrency();
        auto& change = ChangeEntry(column, FormReasonOf(*reason));
        change.sourceReason = reason->PrintName;
        // The change entry takes the amount rounded to whole yen, while the column total adds the
        // amount as read.
        AddTo(change.amount, Currency::FromYen(amount.RoundedYen()));
        sum += amount;
    }
    // Retained earnings brought forward take the net income of the period under the reason kept as
    // key 4 — once per column, however many rows of the group feed it.
    if (row.displayCode == "3340" && std::find(netIncomeColumns.begin(), netIncomeColumns.end(),
                                               column.formAccount) == netIncomeColumns.end()) {
        for (const auto& item : set.JiyuuItems) {
            if (item.Key != "4") continue;
            // The net income is the closing amount of the 8400 total row; an index of 0 or below
            // gives 0.
            const int netIncomeRow = GetTotalRowIndex("8400");
            const Currency netIncome =
                netIncomeRow > 0 ? rows[static_cast<size_t>(netIncomeRow)].closing : Currency();
            AddTo(ChangeEntry(column, FormReasonOf(item)).amount, netIncome);
            sum += netIncome;
            // The column is remembered so that later 3340 rows assigned to it do not add net
            // income again.
            netIncomeColumns.push_back(column.formAccount);
            break;
        }
    }
    // The total change accumulates over every row assigned to the same column.
    AddTo(column.totalChange, sum);
}

void THojinZeiDataMake::MakeAppropriationStatement() {
    CommitOnTheWayOut(DM().IBTransactionDAT, [&] {
        auto text = [](const std::string& name, const char* def) {
            return std::get<std::string>(GetSisetReg("", "施設別決算書", name, "文字", std::string(def)));
        };
        auto money = [](const std::string& name) {
            return std::get<Currency>(GetSisetReg("", "施設別決算書", name, "金額", Currency()));
        };
        // The sign of the unappropriated profit row's closing amount picks the profit texts or the
        // loss texts; zero counts as profit.
        const Currency u = rows[static_cast<size_t>(kMedicalMisyobunRiekiRow)].closing;
        std::string title, heading;
        if (u >= Currency()) {
            title = text(NumberedName("タイトル＋(%d)", 0), "利益処分（案）");
            heading = text(NumberedName("利益金処分＋(%d)", 0), "【利益処分額】");
        } else {
            title = text(NumberedName("タイトル－(%d)", 0), "損失金処理（案）");
            heading = text(NumberedName("利益金処分－(%d)", 0), "【損失金処理額】");
        }
        auto& a = appropriation;
        a = {};
        // The title is reduced to "利益" or "損失" by whether the chosen title text contains 利益.
        a.title = title.find("利益") != std::string::npos ? "利益" : "損失";
        a.approvalDate.clear();
        a.unappropriated = {false, "当期未処分利益", u.ToYenText()};

        Currency reserveTotal;
        // Three reserve reversals fill positions 1 to 3; position 0 holds their total and is
        // flagged when any amount is not zero.
        for (int k = 1; k <= 3; ++k) {
            // Setting names use full-width digits: k = 2 reads the amount "積立金取崩２￥(0)" and the
            // name "積立金取崩２(0)".
            const Currency amount = money(NumberedName(("積立金取崩" +
                                                        std::string(k == 1   ? "１"
                                                                    : k == 2 ? "２"
                                                                             : "３") +
                                                        "￥(%d)")
                                                           .c_str(),
                                                       0));
            const std::string name = text(NumberedName(("積立金取崩" +
                                                        std::string(k == 1   ? "１"
                                                                    : k == 2 ? "２"
                                                                             : "３") +
                                                        "(%d)")
                                                           .c_str(),
                                                       0),
                                          "");
            a.reserveReversal[static_cast<size_t>(k)] = {false, name, amount.ToYenText()};
            reserveTotal += amount;
            if (!amount.IsZero()) a.reserveReversal[0].flag = true;
        }
        a.reserveReversal[0].name = "任意積立金取崩額";
        a.reserveReversal[0].amount = reserveTotal.ToYenText();

        static const char* const digits[] = {"１", "２", "３", "４", "５", "６", "７"};
        // Whether the seven lines fill the appropriation or the loss disposal follows the heading
        // text containing 利益, not the sign of the amount itself.
        const bool profit = heading.find("利益") != std::string::npos;
        auto& lines = profit ? a.appropriation : a.lossDisposal;
        Currency total;
        for (int k = 1; k <= 7; ++k) {
            const std::string base = std::string("利益金処分") + digits[k - 1];
            const Currency amount = money(NumberedName((base + "￥(%d)").c_str(), 0));
            const std::string name = text(NumberedName((base + "(%d)").c_str(), 0), "");
            lines[static_cast<size_t>(k)] = {false, name, amount.ToYenText()};
            total += amount;
            if (!amount.IsZero()) lines[0].flag = true;
        }
        // Both total lines are named, but only the list chosen above takes the amount.
        a.appropriation[0].name = "利益処分額";
        a.lossDisposal[0].name = "損失処理額";
        (profit ? a.appropriation : a.lossDisposal)[0].amount = total.ToYenText();

        a.directorsDate = MeetingDate("総会年", "総会月", "総会日");
        // The first office title goes with 理事１, the second with 理事２ to 理事６, the third with both
        // auditors.
        const auto& titles = AccInfo().yakumei;
        auto officer = [](const char* code) {
            return std::get<std::string>(GetAccReg("決算書", code, "文字", ""));
        };
        a.directors[0] = {titles[0], officer("理事１")};
        const char* const directorCodes[] = {"理事２", "理事３", "理事４", "理事５", "理事６"};
        for (int k = 0; k < 5; ++k)
            a.directors[static_cast<size_t>(k + 1)] = {titles[1], officer(directorCodes[k])};
        a.auditorsDate = MeetingDate("監査年", "監査月", "監査日");
        a.auditors[0] = {titles[2], officer("監査１")};
        a.auditors[1] = {titles[2], officer("監査２")};
    });
    // The result is set only after the whole appropriation has been filled.
    MakeResult = kMakeResultMade;
}

} // namespace shosei
