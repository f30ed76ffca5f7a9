/*
 * Turns the data list into the selection grid's rows and cell texts, and checks a folder before it
 * is taken. BuildDisplayRows keeps parents that pass PassesKensaku, which combines the kind, name,
 * person, version and code tests, and lists them as index pairs into the caller's list.
 * DataSentakuCellText renders one record per column. CheckSentakuFolder tests the path, the
 * connection kind, the data status and the user database file, in that order.
 */
#include "dataselect/DataSentakuRows.h"

#include "core/TextRoutines.h"
#include "core/Version.h"
#include "dataselect/DataInfomation.h"
#include "db/AccInfo.h"
#include "db/DM.h"
#include "platform/AppSettings.h"
#include "platform/MessageService.h"
#include "platform/Paths.h"

#include <array>
#include <cstdio>
#include <stdexcept>
#include <tuple>

namespace shosei {
namespace {

// One caption per TDataSentakuCol value in enum order, so DataSentakuHeader can index it by column
// number.
constexpr std::array<const char*, kDataSentakuColCount> kHeaders = {"No",
                                                                    "コード",
                                                                    "データ名  ",
                                                                    "会計年度",
                                                                    "会計期間",
                                                                    "データフォルダ",
                                                                    "バージョン",
                                                                    "鍵",
                                                                    "共有",
                                                                    "",
                                                                    "",
                                                                    "バージョン",
                                                                    "データ更新",
                                                                    "合算区分",
                                                                    "",
                                                                    "",
                                                                    "データステータス"};

constexpr const char* kNoDataFile = "このフォルダには財務データがありません。\r";

// rfind from position 0 can only match at 0, so this is a prefix test. Only ASCII letters are
// folded, and an empty prefix always matches, so callers reject empty text first.
bool StartsWithIgnoringCase(const std::string& text, const std::string& prefix) {
    return AsciiUpper(text).rfind(AsciiUpper(prefix), 0) == 0;
}

// "major.minor" as numbers; false when the text is not of that form.
bool ParseMajorMinor(const std::string& text, int& major, int& minor) {
    // Without a dot the whole text is the major part and the minor is 0. For example "8" gives 8.0
    // and "10.2" gives 10 and 2. A part that does not parse fails the call.
    const size_t dot = text.find('.');
    const auto a = ParseDecimalAs<int>(text.substr(0, dot));
    const auto b =
        dot == std::string::npos ? std::optional<int>(0) : ParseDecimalAs<int>(text.substr(dot + 1));
    if (!a || !b) return false;
    major = *a;
    minor = *b;
    return true;
}

// An empty DATAVER sets no condition. The default mode compares the text "major.minor1", so record
// 8.1 matches "8.1" but not "8.10". kVerMajorEqual compares the major number only.
bool PassesVersion(const TDataListRec& rec, const TDataKensakuRec& cond) {
    if (cond.DATAVER.empty()) return true;
    switch (cond.VerMode) {
    case kVerMajorEqual:
        return std::to_string(rec.VER_MAJOR) == cond.DATAVER;
    case kVerAtLeast: {
        // Compared as numbers: as text "10.0" would sort below "8.0".
        int major = 0, minor = 0;
        // An unparsable condition rejects every record. Otherwise the pairs compare
        // lexicographically: record 10.0 passes "8.5" and record 8.4 does not.
        if (!ParseMajorMinor(cond.DATAVER, major, minor)) return false;
        return std::tie(rec.VER_MAJOR, rec.VER_MINOR1) >= std::tie(major, minor);
    }
    default:
        return std::to_string(rec.VER_MAJOR) + "." + std::to_string(rec.VER_MINOR1) == cond.DATAVER;
    }
}

bool PassesDataKind(const TDataListRec& rec, const TDataKensakuRec& cond) {
    // Tested before the <= 0 check, because kKensakuCorporateKinds is negative and would otherwise
    // mean no condition.
    if (cond.DATATYPE == kKensakuCorporateKinds)
        return rec.DATATYPE == kDataTypeHoujin || rec.DATATYPE == kDataTypeIryouHoujin;
    if (cond.DATATYPE <= 0) return true;
    // With a code kind, the pair is compared as concatenated digits: record (2, 3) gives "23".
    // Without a code kind, the data type alone decides.
    if (cond.CODETYPE != 0)
        return std::to_string(rec.DATATYPE) + std::to_string(rec.CODETYPE) ==
               std::to_string(cond.DATATYPE) + std::to_string(cond.CODETYPE);
    return rec.DATATYPE == cond.DATATYPE;
}

} // namespace

std::string DataSentakuHeader(int column) {
    if (column < 0 || column >= kDataSentakuColCount) return {};
    return kHeaders[static_cast<size_t>(column)];
}

int SortKindOfColumn(int column) {
    if (column == colCode) return 7;
    if (column >= colName && column <= colVersion) return column;
    return 1;
}

// Stops at the first failing test. The name is a case-sensitive substring match on ENTTEXT. The
// code is trimmed and matched as a prefix, ignoring case.
bool PassesKensaku(const TDataListRec& rec, const TDataKensakuRec& cond) {
    if (!PassesDataKind(rec, cond)) return false;
    if (!cond.DATANAME.empty() && rec.ENTTEXT.find(cond.DATANAME) == std::string::npos) return false;
    if (cond.TANTO != 0 && rec.TANTOU != cond.TANTO) return false;
    if (!PassesVersion(rec, cond)) return false;
    const std::string code = TrimWide(cond.DATACODE);
    if (!code.empty() && !StartsWithIgnoringCase(rec.DATACODE, code)) return false;
    return true;
}

std::vector<TDataSentakuRow> BuildDisplayRows(const std::vector<TDataSentakuRec>& list,
                                              const TDataKensakuRec& cond) {
    std::vector<TDataSentakuRow> rows;
    rows.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        const TDataSentakuRec& parent = list[i];
        // Children are never filtered. A parent that is not a parent kind, or that fails the
        // conditions, drops out with all its children. A kept parent brings every child: a parent
        // at 4 with two children gives {4,-1}, {4,0}, {4,1}.
        if (!IsParentKind(parent.Rec.GASSAN) || !PassesKensaku(parent.Rec, cond)) continue;
        rows.push_back({static_cast<int>(i), -1});
        for (size_t c = 0; c < parent.Children.size(); ++c)
            rows.push_back({static_cast<int>(i), static_cast<int>(c)});
    }
    return rows;
}

std::string DataSentakuCellText(const TDataListRec& rec, int column, bool child, int parentIndex,
                                int childIndex, const std::string& appDataFolder) {
    const bool freeSlot = IsFreeSlotName(rec.ENTTEXT);
    char buf[64];
    switch (column) {
    case colNo:
        return child ? std::string() : std::to_string(rec.REC);
    case colCode:
        return rec.DATACODE;
    case colName:
        return rec.DispText;
    case colNendo:
        if (freeSlot) return {};
        std::snprintf(buf, sizeof buf, "%d 期", rec.NENDO);
        return buf;
    case colKikan:
        return freeSlot ? std::string("～") : rec.KikanText;
    case colFolder:
        // With appDataFolder "D:/Data", the path "d:/data/A" shows as "~/A".
        return ReplaceAllIgnoringCase(rec.PASNAME, appDataFolder, "~");
    case colVersion:
        return rec.VER_TEXT;
    case colDataLock:
        return std::to_string(rec.DATALOCK);
    case colSharedState:
        return rec.KYOYULOCK == 1 ? "1" : "0";
    case colVersionNumbers:
        if (rec.VER_MAJOR == 0) return {};
        return VersionText(rec.VER_MAJOR, rec.VER_MINOR1, rec.VER_MINOR2);
    case colUpdateLock:
        return std::to_string(rec.UPDATE_LOCK);
    case colGassan:
        return std::to_string(rec.GASSAN);
    case colParentIndex:
        return std::to_string(parentIndex);
    case colChildIndex:
        return child ? std::to_string(childIndex) : std::string();
    case colDataStatus:
        return std::to_string(rec.DATA_STATUS);
    default:
        return {}; // the icon columns
    }
}

std::string SentakuFolderOf(const TDataListRec& rec) {
    if (rec.NETDRIVE == 1) return rec.LocalPath;
    return ExcludeTrailingDelimiter(rec.PASNAME);
}

int FindRowByCodePrefix(const std::vector<std::string>& codes, int current, const std::string& text) {
    const int n = static_cast<int>(codes.size());
    if (text.empty() || n == 0) return -1;
    // The search starts after the current row and wraps around, so the current row is checked
    // last. With 5 codes and current 3, the order is 4, 0, 1, 2, 3. An out-of-range current starts
    // at row 0.
    const int start = current < 0 || current >= n ? 0 : current + 1;
    for (int step = 0; step < n; ++step) {
        const int row = (start + step) % n;
        if (StartsWithIgnoringCase(codes[static_cast<size_t>(row)], text)) return row;
    }
    return -1;
}

int CheckSentakuFolder(TDataInfomation& info, const std::string& folder, int syoriType) {
    // A blank folder is a result only for the link wizard. Any other processing type throws here.
    if (TrimWide(folder).empty()) {
        if (syoriType == kSyoriTypeLink) return scEmptyFolder;
        throw std::runtime_error("データフォルダパスが不正です。\r処理を中止します。");
    }
    const int kind = AppSettings().connectionKind;
    // Connection kinds other than local and server are refused with a message before the folder is
    // read.
    if (kind != kConnectLocal && !IsServerConnection(kind)) {
        MessageDlg("製品タイプ不整合のためデータを起動できませんでした。\r", TMsgDlgType::Error,
                   {TMsgDlgBtn::OK});
        return scRefused;
    }
    info.connectionKind = kind;
    const int status = info.CheckDataStatus(folder, true, true);
    // A local folder must be free; a server folder may also be in use. Damage returns scDamaged
    // and other statuses return scRefused, neither with a message here.
    const bool allowed = status == dsFree || (IsServerConnection(kind) && status == dsInUse);
    if (!allowed) return status == dsDamaged ? scDamaged : scRefused;
    const TReply hasData = DM().AskFExist(JoinPath(folder, TDM::kUserDbFile));
    if (hasData.IsYes()) return scData;
    if (hasData.IsUnknown()) {
        MessageDlg(hasData.Message(), TMsgDlgType::Error, {TMsgDlgBtn::OK});
        return scRefused;
    }
    // A missing data file gives scNoData only locally. In the server kinds it is a refusal with a
    // warning.
    if (kind == kConnectLocal) return scNoData;
    MessageDlg(kNoDataFile, TMsgDlgType::Warning, {TMsgDlgBtn::OK});
    return scRefused;
}

} // namespace shosei
