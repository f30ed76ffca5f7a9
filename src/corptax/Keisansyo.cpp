/*
 * Holds the fixed lists of form accounts and change reasons for the statement of changes in net
 * assets, the rules saying which reason may go with which account, and the loading and storing of
 * the company's assignments. LoadLists reads the company's accounts of groups 3000 to 3999 in use
 * and its reasons from the user database into KamokuItems and JiyuuItems. LoadAssignments then
 * matches the names stored in SsRendo.ini to these items by key, so it finds nothing before the
 * lists are loaded. SaveAssignments writes the creation flag and every assignment back, and
 * IsAllowedJiyuu checks one account and reason pair against the rules.
 */
#include "corptax/Keisansyo.h"

#include "corptax/LinkSettings.h"
#include "db/DM.h"
#include "db/ErrorReport.h"
#include "export/ComDataExport.h"
#include "platform/AppSettings.h"
#include "platform/AtomicFile.h"
#include "platform/IniFile.h"
#include "platform/MessageService.h"

#include <algorithm>
#include <exception>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>

namespace shosei {
namespace {

// The form's accounts; an item's AssignIndex is its position here, and the last entry is the
// choice of no assignment. ReserveAccounts takes a range out of this order, so moving entries into
// or out of the span from 固定資産圧縮積立金 to 別途積立金 changes the reserves.
const std::vector<std::string> kKamokuList = {
    "資本金",
    "資本準備金",
    "国庫等補助金",
    "指定寄付金",
    "その他資本剰余金",
    "資本準備金減少額",
    "保険差益積立金",
    "資本剰余金合計",
    "利益準備金",
    "代替基金",
    "積立金",
    "自由貿易地域投資損失準備金",
    "創業中小企業投資損失準備金",
    "金属鉱業等鉱害防止準備金",
    "特定災害防止準備金",
    "特定都市鉄道整備準備金",
    "ガス熱量変更償却準備金",
    "電子計算機買戻損失準備金",
    "使用済核燃料再処理準備金",
    "原子力発電施設解体準備金",
    "異常危険準備金",
    "特別修繕準備金",
    "探鉱準備金",
    "海外探鉱準備金",
    "農用地利用集積準備金",
    "再評価積立金",
    "退職給付積立金",
    "公害防止準備金",
    "減債積立金",
    "中間配当積立金",
    "配当平均積立金",
    "事業拡張積立金",
    "偶発損失積立金",
    "自家保険積立金",
    "固定資産圧縮積立金",
    "固定資産圧縮特別勘定積立金",
    "特別償却準備金",
    "プログラム等準備金",
    "海外投資等損失準備金",
    "研究開発積立金",
    "配当積立金",
    "配当準備金",
    "配当準備積立金",
    "配当引当積立金",
    "退職給与積立金",
    "退職積立金",
    "退職手当積立金",
    "退職慰労積立金",
    "役員退職積立金",
    "圧縮記帳積立金",
    "圧縮積立金",
    "土地圧縮積立金",
    "建物圧縮積立金",
    "不動産圧縮積立金",
    "資産圧縮積立金",
    "償却資産圧縮積立金",
    "買換資産圧縮積立金",
    "買換資産積立金",
    "特別償却積立金",
    "特別積立金",
    "任意積立金",
    "別途積立金",
    "繰越利益剰余金",
    "利益剰余金合計",
    "自己株式",
    "株主資本合計",
    "その他有価証券評価差額金",
    "繰延ヘッジ損益",
    "土地再評価差額金",
    "為替換算調整勘定",
    "評価・換算差額等合計",
    "新株予約権",
    "少数株主持分",
    "基金",
    "純資産合計",
    "※※　割り当てしない　※※",
};

// The form's reasons, indexed the same way by JiyuuItems; like the accounts it ends with the
// no-assignment entry.
const std::vector<std::string> kJiyuuList = {
    "新株の発行",
    "新株の発行(新株予約権の行使)",
    "剰余金(その他資本剰余金)の配当",
    "剰余金の配当",
    "剰余金の配当(適用初年度)",
    "自己株式の取得",
    "自己株式の処分",
    "自己株式の消却",
    "当期純利益",
    "合併による増加",
    "会社分割による増加",
    "株式交換による増加",
    "株式移転による増加",
    "分割型の会社分割による減少",
    "資本金から準備金への振替",
    "資本金から剰余金への振替",
    "準備金から資本金への振替",
    "準備金から剰余金への振替",
    "減資",
    "欠損填補",
    "資本準備金の取崩",
    "役員賞与",
    "利益処分",
    "利益準備金の積立",
    "利益準備金の取崩",
    "配当平均積立金の積立",
    "配当平均積立金の取崩",
    "固定資産圧縮積立金の積立",
    "固定資産圧縮積立金の取崩",
    "固定資産圧縮積立金の積立(適用初年度)",
    "固定資産圧縮積立金の取崩(適用初年度)",
    "固定資産圧縮特別勘定積立金の積立",
    "固定資産圧縮特別勘定積立金の取崩",
    "特別償却準備金の積立",
    "特別償却準備金の取崩",
    "特別償却準備金の積立(適用初年度)",
    "特別償却準備金の取崩(適用初年度)",
    "プログラム等準備金の取崩",
    "海外投資等損失準備金の積立",
    "海外投資等損失準備金の取崩",
    "研究開発積立金の積立",
    "研究開発積立金の取崩",
    "配当積立金の積立",
    "配当積立金の取崩",
    "配当準備金の積立",
    "配当準備金の取崩",
    "配当準備積立金の積立",
    "配当準備積立金の取崩",
    "配当引当積立金の積立",
    "配当引当積立金の取崩",
    "退職給与積立金の積立",
    "退職給与積立金の取崩",
    "退職積立金の積立",
    "退職積立金の取崩",
    "退職手当積立金の積立",
    "退職手当積立金の取崩",
    "退職慰労積立金の積立",
    "退職慰労積立金の取崩",
    "役員退職積立金の積立",
    "役員退職積立金の取崩",
    "圧縮記帳積立金の積立",
    "圧縮記帳積立金の取崩",
    "圧縮積立金の積立",
    "圧縮積立金の取崩",
    "土地圧縮積立金の積立",
    "土地圧縮積立金の取崩",
    "建物圧縮積立金の積立",
    "建物圧縮積立金の取崩",
    "不動産圧縮積立金の積立",
    "不動産圧縮積立金の取崩",
    "資産圧縮積立金の積立",
    "資産圧縮積立金の取崩",
    "償却資産圧縮積立金の積立",
    "償却資産圧縮積立金の取崩",
    "買換資産圧縮積立金の積立",
    "買換資産圧縮積立金の取崩",
    "買換資産積立金の積立",
    "買換資産積立金の取崩",
    "特別償却積立金の積立",
    "特別償却積立金の取崩",
    "特別積立金の積立",
    "特別積立金の取崩",
    "任意積立金の積立",
    "任意積立金の取崩",
    "別途積立金の積立",
    "別途積立金の取崩",
    "土地再評価差額金の取崩",
    "その他有価証券の売却による増減",
    "その他有価証券の減損処理による増減",
    "純資産の部に直接計上されたその他有価証券評価差額金の増減",
    "連結子会社の増資による持分の増減",
    "ヘッジ対象の損益認識による増減",
    "ヘッジ会計の終了による増減",
    "純資産の部に直接計上された繰延ヘッジ損益の増減",
    "在外連結子会社等の株式の売却による増減",
    "連結範囲の変動に伴う為替換算調整勘定の増減",
    "純資産の部に直接計上された為替換算調整勘定の増減",
    "新株予約権の発行",
    "新株予約権の取得",
    "新株予約権の行使",
    "新株予約権の失効",
    "自己新株予約権の消却",
    "自己新株予約権の処分",
    "連結子会社の増加による少数株主持分の増減",
    "連結子会社の減少による少数株主持分の増減",
    "連結子会社株式の取得による持分の増減",
    "連結子会社株式の売却による持分の増減",
    "少数株主利益",
    "株主資本以外の項目の当期変動額(純額)",
    "※※　割り当てしない　※※",
};

// Accounts that take every reason.
const std::set<std::string> kFreeAccounts = {
    "国庫等補助金",
    "指定寄付金",
    "資本準備金減少額",
    "保険差益積立金",
    "代替基金",
    "積立金",
    "自由貿易地域投資損失準備金",
    "創業中小企業投資損失準備金",
    "金属鉱業等鉱害防止準備金",
    "特定災害防止準備金",
    "特定都市鉄道整備準備金",
    "ガス熱量変更償却準備金",
    "電子計算機買戻損失準備金",
    "使用済核燃料再処理準備金",
    "原子力発電施設解体準備金",
    "異常危険準備金",
    "特別修繕準備金",
    "探鉱準備金",
    "海外探鉱準備金",
    "農用地利用集積準備金",
    "再評価積立金",
    "退職給付積立金",
    "公害防止準備金",
    "減債積立金",
    "中間配当積立金",
    "事業拡張積立金",
    "偶発損失積立金",
    "自家保険積立金",
    "基金",
    "※※　割り当てしない　※※",
};

// The reserves whose build-up and reversal are reasons of their own ("<reserve>の積立", "<reserve>の取崩",
// each also with "(適用初年度)"): 配当平均積立金 and 固定資産圧縮積立金 through 別途積立金 of the account
// list.
const std::set<std::string>& ReserveAccounts() {
    // Built once on first use, as a function-local static. It takes index 34 (固定資産圧縮積立金) through
    // index 61 (別途積立金) inclusive, hence last + 1, which is 28 names. Adding 配当平均積立金 at index 30,
    // outside that range, gives 29 in all.
    static const std::set<std::string> reserves = [] {
        std::set<std::string> names{"配当平均積立金"};
        const auto first = std::find(kKamokuList.begin(), kKamokuList.end(), "固定資産圧縮積立金");
        const auto last = std::find(kKamokuList.begin(), kKamokuList.end(), "別途積立金");
        names.insert(first, last + 1);
        return names;
    }();
    return reserves;
}

// The reserve a reason builds up or reverses; empty when the reason is not of that kind.
std::string ReserveOfReason(const std::string& jiyuu) {
    // Example: 別途積立金の取崩 loses の取崩 and gives 別途積立金, a reserve. 利益準備金の積立 gives 利益準備金, which is not
    // one, so the result is empty and the reason is checked against the rule rows instead. A name
    // ending in (適用初年度) never ends in の積立 or の取崩, so the order of the suffixes doesn't matter.
    static const std::string suffixes[] = {"の積立", "の取崩", "の積立(適用初年度)", "の取崩(適用初年度)"};
    for (const std::string& suffix : suffixes) {
        // A reason no longer than the suffix is skipped, so an empty reserve name is never looked
        // up.
        if (jiyuu.size() <= suffix.size() ||
            jiyuu.compare(jiyuu.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        std::string reserve = jiyuu.substr(0, jiyuu.size() - suffix.size());
        if (ReserveAccounts().count(reserve)) return reserve;
    }
    return {};
}

// One rule row: every reason of it may go with every account of it.
struct TAllowedRow {
    std::vector<std::string> reasons;
    std::vector<std::string> accounts;
};

// The accounts each of the other reasons may go with (besides the free accounts).
const std::vector<TAllowedRow> kAllowedRows = {
    {{"新株の発行"}, {"資本金", "資本準備金", "資本剰余金合計", "株主資本合計", "純資産合計"}},
    {{"新株の発行(新株予約権の行使)"},
     {"資本金", "資本準備金", "資本剰余金合計", "株主資本合計", "新株予約権", "純資産合計"}},
    {{"剰余金(その他資本剰余金)の配当"},
     {"その他資本剰余金", "資本剰余金合計", "株主資本合計", "新株予約権", "純資産合計"}},
    {{"剰余金の配当"},
     {"利益準備金", "繰越利益剰余金", "利益剰余金合計", "株主資本合計", "少数株主持分", "純資産合計"}},
    {{"剰余金の配当(適用初年度)"}, {"繰越利益剰余金", "利益剰余金合計", "株主資本合計", "純資産合計"}},
    {{"自己株式の取得"}, {"自己株式", "株主資本合計", "純資産合計"}},
    {{"自己株式の処分", "自己株式の消却"},
     {"その他資本剰余金", "資本剰余金合計", "繰越利益剰余金", "利益剰余金合計", "自己株式", "株主資本合計",
      "純資産合計"}},
    {{"当期純利益", "役員賞与"}, {"繰越利益剰余金", "利益剰余金合計", "株主資本合計", "純資産合計"}},
    {{"合併による増加", "会社分割による増加", "株式交換による増加", "株式移転による増加",
      "分割型の会社分割による減少"},
     {"資本金", "資本準備金", "その他資本剰余金", "資本剰余金合計", "利益準備金", "繰越利益剰余金",
      "利益剰余金合計", "株主資本合計", "純資産合計"}},
    {{"資本金から準備金への振替", "準備金から資本金への振替"},
     {"資本金", "資本準備金", "資本剰余金合計", "株主資本合計", "純資産合計"}},
    {{"資本金から剰余金への振替"},
     {"資本金", "その他資本剰余金", "資本剰余金合計", "株主資本合計", "純資産合計"}},
    {{"準備金から剰余金への振替", "資本準備金の取崩"},
     {"資本準備金", "その他資本剰余金", "資本剰余金合計", "株主資本合計", "純資産合計"}},
    {{"減資"},
     {"資本金", "その他資本剰余金", "資本剰余金合計", "繰越利益剰余金", "利益剰余金合計", "株主資本合計",
      "純資産合計"}},
    {{"欠損填補"},
     {"資本準備金", "その他資本剰余金", "資本剰余金合計", "繰越利益剰余金", "利益剰余金合計", "株主資本合計",
      "純資産合計"}},
    {{"利益処分"}, {"別途積立金", "繰越利益剰余金", "利益剰余金合計", "株主資本合計", "純資産合計"}},
    {{"利益準備金の積立", "利益準備金の取崩"},
     {"利益準備金", "繰越利益剰余金", "利益剰余金合計", "株主資本合計", "純資産合計"}},
    {{"土地再評価差額金の取崩"},
     {"繰越利益剰余金", "利益剰余金合計", "株主資本合計", "土地再評価差額金", "評価・換算差額等合計",
      "純資産合計"}},
    {{"その他有価証券の売却による増減", "純資産の部に直接計上されたその他有価証券評価差額金の増減",
      "連結子会社の増資による持分の増減"},
     {"その他有価証券評価差額金", "評価・換算差額等合計", "少数株主持分", "純資産合計"}},
    {{"その他有価証券の減損処理による増減"},
     {"その他有価証券評価差額金", "評価・換算差額等合計", "純資産合計"}},
    {{"ヘッジ対象の損益認識による増減", "ヘッジ会計の終了による増減",
      "純資産の部に直接計上された繰延ヘッジ損益の増減"},
     {"繰延ヘッジ損益", "評価・換算差額等合計", "純資産合計"}},
    {{"在外連結子会社等の株式の売却による増減", "連結範囲の変動に伴う為替換算調整勘定の増減",
      "純資産の部に直接計上された為替換算調整勘定の増減"},
     {"為替換算調整勘定", "評価・換算差額等合計", "純資産合計"}},
    {{"新株予約権の発行", "新株予約権の取得", "新株予約権の行使", "新株予約権の失効", "自己新株予約権の消却",
      "自己新株予約権の処分"},
     {"新株予約権", "純資産合計"}},
    {{"連結子会社の増加による少数株主持分の増減", "連結子会社の減少による少数株主持分の増減",
      "連結子会社株式の取得による持分の増減", "連結子会社株式の売却による持分の増減", "少数株主利益"},
     {"少数株主持分", "純資産合計"}},
    {{"株主資本以外の項目の当期変動額(純額)"},
     {"その他有価証券評価差額金", "繰延ヘッジ損益", "土地再評価差額金", "為替換算調整勘定",
      "評価・換算差額等合計", "新株予約権", "少数株主持分", "純資産合計"}},
    {{"※※　割り当てしない　※※"}, {}},
};

const std::map<std::string, std::set<std::string>>& AllowedAccounts() {
    // Built once from kAllowedRows; a reason found in several rows gets the union of their
    // accounts. The no-assignment reason maps to an empty set, so it is allowed only with a free
    // account.
    static const std::map<std::string, std::set<std::string>> allowed = [] {
        std::map<std::string, std::set<std::string>> map;
        for (const TAllowedRow& row : kAllowedRows)
            for (const std::string& reason : row.reasons)
                map[reason].insert(row.accounts.begin(), row.accounts.end());
        return map;
    }();
    return allowed;
}

// Position of the first equal entry, -1 when there is none.
int IndexIn(const std::vector<std::string>& list, const std::string& name) {
    auto it = std::find(list.begin(), list.end(), name);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

// The failure of a list loader: logged when it came from the database, then shown.
void ShowLoadFailure(const std::exception& error, const std::string& operation) {
    // Database errors are passed to ReportFbError with this class's name and the operation, for
    // example THojinZeiKabunusiSihonHendouKeisansyo.LoadKamokuList.
    if (const auto* fbError = dynamic_cast<const EFbError*>(&error)) {
        ReportFbError(*fbError, "THojinZeiKabunusiSihonHendouKeisansyo." + operation, "", false);
        if (FbErrorFatal()) return; // the reporter has told the user and is ending the application
        MessageDlg(std::string("ﾃﾞｰﾀﾍﾞｰｽ ｴﾗｰ\r") + error.what() + "\r\r", TMsgDlgType::Error,
                   {TMsgDlgBtn::OK});
    } else {
        MessageDlg(std::string("例外エラー\r") + error.what() + "\r\r", TMsgDlgType::Error, {TMsgDlgBtn::OK});
    }
}

// Runs a list loader in the user-database transaction. A transaction this call starts is committed at
// the end, also after a failure (the loaders only read).
template <typename Work> bool RunListLoader(const std::string& operation, Work&& work) {
    TFbTransaction& tr = DM().IBTransactionDAT;
    bool started = false;
    try {
        // When a transaction is already open (LoadLists has started one), the loader joins it and
        // neither commits nor ends it; only the call that started it commits.
        if (!tr.InTransaction()) {
            tr.StartTransaction();
            started = true;
        }
        work(tr);
        if (started) tr.Commit();
        return true;
    } catch (const std::exception& e) {
        // The failure is caught here, shown, and turned into false, so an outer RunListLoader sees
        // no exception and still commits its own transaction.
        if (started) tr.CommitQuietly();
        ShowLoadFailure(e, operation);
        return false;
    }
}

// The ini file's value, or empty when the key is missing or its bytes are no CP932 text.
std::string ReadValue(const TIniFile& ini, const std::string& key) {
    try {
        return ini.ReadString(THojinZeiKabunusiSihonHendouKeisansyo::kSection, key);
    } catch (const std::exception&) {
        return {};
    }
}

void LoadItemAssignments(const TIniFile& ini, const std::string& prefix, const std::vector<std::string>& list,
                         std::vector<THojinZeiWariateItem>& items) {
    // Each item is looked up under prefix + Key. A missing key, or a stored name that isn't in the
    // list, leaves the item's assignment as it was; otherwise both the name and its index are set.
    for (THojinZeiWariateItem& item : items) {
        const std::string name = ReadValue(ini, prefix + item.Key);
        if (name.empty()) continue;
        const int index = IndexIn(list, name);
        if (index < 0) continue;
        item.AssignName = name;
        item.AssignIndex = index;
    }
}

void SaveItemAssignments(TIniFile& ini, const std::string& prefix, const std::vector<std::string>& list,
                         const std::vector<THojinZeiWariateItem>& items) {
    for (const THojinZeiWariateItem& item : items) {
        // An item whose index lies outside the list gets no key written.
        if (item.AssignIndex < 0 || item.AssignIndex >= static_cast<int>(list.size())) continue;
        ini.WriteString(THojinZeiKabunusiSihonHendouKeisansyo::kSection, prefix + item.Key,
                        list[static_cast<size_t>(item.AssignIndex)]);
    }
}

} // namespace

const std::vector<std::string>& HojinZeiKamokuList() {
    return kKamokuList;
}
const std::vector<std::string>& HojinZeiJiyuuList() {
    return kJiyuuList;
}
// -1 for a name not in the list; otherwise the value an item's AssignIndex takes for it.
int IndexOfHojinZeiKamoku(const std::string& name) {
    return IndexIn(kKamokuList, name);
}
int IndexOfHojinZeiJiyuu(const std::string& name) {
    return IndexIn(kJiyuuList, name);
}

bool THojinZeiKabunusiSihonHendouKeisansyo::LoadLists() {
    // The loaders join the transaction started here: the database starts and ends one transaction, each
    // of which costs it a synchronous write, instead of two.
    bool loaded = false;
    // The && skips LoadJiyuuList when the account list fails, leaving JiyuuItems with their
    // earlier content; an inner failure has been shown already and only makes loaded false.
    const bool ran = RunListLoader("LoadKamokuList",
                                   [&](TFbTransaction&) { loaded = LoadKamokuList() && LoadJiyuuList(); });
    return ran && loaded;
}

bool THojinZeiKabunusiSihonHendouKeisansyo::LoadKamokuList() {
    // Cleared first, but a failed load keeps the items pushed before the failure: the list is then
    // partial.
    KamokuItems.clear();
    KamokuItems.reserve(kKamokuRoom);
    return RunListLoader("LoadKamokuList", [this](TFbTransaction& tr) {
        TFbQuery list(tr);
        // DISTINCT over group, sub-record and item name; groups are compared as text, from '3000'
        // up to but not including '4000', and only accounts with USE=1 count.
        list.AddSQL("SELECT DISTINCT KS.KGROUP,KS.SUBREC,KS.KNAME1 FROM KAMOKUMST K");
        list.AddSQL("INNER JOIN EXTERKS KS ON (K.EXT1_KS = KS.REC)");
        list.AddSQL("WHERE (KS.KGROUP>='3000' AND KS.KGROUP<'4000') AND (K.USE=1)");
        list.AddSQL("ORDER BY KS.KGROUP,KS.SUBREC");
        // An item without a name of its own is named after its account.
        TFbQuery accountName(tr);
        accountName.AddSQL("SELECT K.KNAME FROM KAMOKUMST K");
        accountName.AddSQL("INNER JOIN EXTERKS KS ON (K.EXT1_KS = KS.REC)");
        accountName.AddSQL("WHERE (KS.KGROUP=:KGROUP AND KS.SUBREC=:SUBREC)");

        std::string previousGroup;
        int ordinal = 1;
        for (list.Open(); !list.Eof(); list.Next()) {
            const std::string group = list.FieldByName("KGROUP").AsString();
            const int subRec = list.FieldByName("SUBREC").AsInteger();
            std::string name = RemoveSpaces(list.FieldByName("KNAME1").AsString());
            if (name.empty()) {
                // Prepared only when the first nameless item appears, then reused with new
                // parameters for every later one.
                if (!accountName.Prepared()) accountName.Prepare();
                accountName.ParamByName("KGROUP").SetString(group);
                accountName.ParamByName("SUBREC").SetInteger(subRec);
                accountName.Open();
                if (!accountName.Eof()) name = RemoveSpaces(accountName.FieldByName("KNAME").AsString());
                accountName.Close();
            }
            // An item still without a name is dropped and takes no ordinal.
            if (name.empty()) continue;
            // Ordinals count per group in SUBREC order: group 3100 with sub-records 5 and 9 gives
            // keys 31005 and 31009 and display keys 31001 and 31002.
            if (group != previousGroup) ordinal = 1;
            previousGroup = group;
            THojinZeiWariateItem item;
            item.Key = group + std::to_string(subRec);
            item.PrintName = name;
            item.DisplayKey = group + std::to_string(ordinal);
            item.KGroup = group;
            item.SubRec = subRec;
            KamokuItems.push_back(std::move(item));
            ++ordinal;
        }
        list.Close();
    });
}

bool THojinZeiKabunusiSihonHendouKeisansyo::LoadJiyuuList() {
    JiyuuItems.clear();
    return RunListLoader("LoadJiyuuList", [this](TFbTransaction& tr) {
        // The count only sizes the list and ends the loader early when there are no reasons;
        // JiyuuItems is already empty then.
        TFbQuery count(tr);
        count.AddSQL("SELECT COUNT(REC) AS RECCNT FROM KES_HENDOUKEISAN");
        count.AddSQL("WHERE (JIYUU<>'')");
        count.Open();
        const int64_t reasons = count.Eof() ? 0 : count.FieldByName("RECCNT").AsInt64();
        count.Close();
        if (reasons <= 0) return;
        JiyuuItems.reserve(static_cast<size_t>(reasons));
        TFbQuery list(tr);
        list.AddSQL("SELECT REC,SORTKEY,JIYUU FROM KES_HENDOUKEISAN");
        list.AddSQL("WHERE (JIYUU<>'')");
        list.AddSQL("ORDER BY SORTKEY");
        for (list.Open(); !list.Eof(); list.Next()) {
            THojinZeiWariateItem item;
            // The key is the REC number as text; the reason name is kept as read, without
            // RemoveSpaces, unlike the account names.
            item.Key = std::to_string(list.FieldByName("REC").AsInt64());
            item.PrintName = list.FieldByName("JIYUU").AsString();
            JiyuuItems.push_back(std::move(item));
        }
        list.Close();
    });
}

void THojinZeiKabunusiSihonHendouKeisansyo::LoadAssignments() {
    // Set before any early return, so the flag is 1 when there is no temporary folder or no
    // readable file; the items keep their assignments in those cases.
    SakuseiKubun = 1;
    if (AppSettings().temporaryFolder.empty()) return;
    std::optional<TIniFile> ini;
    try {
        ini.emplace(SsRendoIniFileName());
    } catch (const std::exception&) {
        return; // an unreadable file counts as an empty one
    }
    try {
        SakuseiKubun = ini->ReadInteger(kSection, kSakuseiKubunKey, 1); // 1 also when not a number
    } catch (const std::exception&) {
        // bytes that are no text: the flag stays 1
    }
    // Matching is by each item's Key, so LoadLists must have filled the items first; with empty
    // lists nothing is read.
    LoadItemAssignments(*ini, kKamokuKeyPrefix, kKamokuList, KamokuItems);
    LoadItemAssignments(*ini, kJiyuuKeyPrefix, kJiyuuList, JiyuuItems);
}

void THojinZeiKabunusiSihonHendouKeisansyo::SaveAssignments() const {
    // Unlike loading, a missing temporary folder is an error here: RunFinishStep catches it and
    // stops the finish before any file is made.
    if (AppSettings().temporaryFolder.empty())
        throw EFileError("SsRendo.ini: 一時フォルダが設定されていません。");
    TIniFile ini(SsRendoIniFileName());
    ini.WriteInteger(kSection, kSakuseiKubunKey, SakuseiKubun);
    SaveItemAssignments(ini, kKamokuKeyPrefix, kKamokuList, KamokuItems);
    SaveItemAssignments(ini, kJiyuuKeyPrefix, kJiyuuList, JiyuuItems);
    ini.Save(0600);
}

bool THojinZeiKabunusiSihonHendouKeisansyo::IsFreeAccount(const std::string& kamoku) {
    return kFreeAccounts.count(kamoku) > 0;
}

bool THojinZeiKabunusiSihonHendouKeisansyo::IsAllowedJiyuu(const std::string& kamoku,
                                                           const std::string& jiyuu) {
    // A free account takes every reason, the no-assignment reason included.
    if (IsFreeAccount(kamoku)) return true;
    const std::string reserve = ReserveOfReason(jiyuu);
    // A reserve's build-up or reversal goes only with that reserve or 繰越利益剰余金: 別途積立金の積立 is allowed
    // with 別途積立金 and with 繰越利益剰余金, but not with 利益準備金.
    if (!reserve.empty()) return kamoku == reserve || kamoku == "繰越利益剰余金";
    const auto& allowed = AllowedAccounts();
    auto row = allowed.find(jiyuu);
    // A reason in no rule row and of no reserve is refused, and so is the no-assignment reason
    // with an account that isn't free.
    return row != allowed.end() && row->second.count(kamoku) > 0;
}

} // namespace shosei
