#include "dataselect/DataListRefresh.h"

#include "core/TextRoutines.h"
#include "dataselect/DataInfomation.h"
#include "dataselect/DataSentakuRows.h"
#include "db/DM.h"
#include "platform/AppSettings.h"
#include "platform/IniFile.h"
#include "platform/MessageService.h"
#include "platform/Paths.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace shosei {
namespace {

// Thrown when a data set's state could not be asked: the refresh stops there and the rows keep what
// they held.
std::runtime_error CouldNotAsk(const std::string& folder, const std::string& reason) {
    return std::runtime_error("データ「" + folder + "」の状態を確かめられませんでした。\r" + reason);
}

// Is the data file of the folder there; a failure to ask stops the refresh.
bool HasDataFile(const std::string& folder) {
    const TReply answer = DM().AskFExist(JoinPath(folder, TDM::kUserDbFile));
    if (answer.IsUnknown()) throw CouldNotAsk(folder, answer.Message());
    return answer.IsYes();
}

// The sub-folders of a consolidated parent, in the order the folder lists them (by name).
std::vector<std::string> SubFolders(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) throw CouldNotAsk(folder, ec.message());
    for (const auto& entry : it)
        if (entry.is_directory(ec)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The damage mark a verification leaves in the information file of the folder.
bool CarriesDamageMark(const std::string& folder) {
    const TIniFile ini(TDataInfomation::IniFileName(folder));
    return ini.ReadInteger(TDataInfomation::kSectionStatus, "STATUS", dsFree) == dsDamaged;
}

const TDataListRec* ChildOfFolder(const std::vector<TDataListRec>& children, const std::string& pasName) {
    for (const TDataListRec& child : children)
        if (AsciiUpper(ExcludeTrailingDelimiter(child.PASNAME)) == AsciiUpper(pasName)) return &child;
    return nullptr;
}

// A parent's distributed children read anew from its sub-folders with a data set. A child whose data
// can't be read is listed damaged only when a verification marked it so; otherwise it keeps the row it
// had, or is listed by its folder's name when it is new.
std::vector<TDataListRec> ReadChildren(TDataInfomation& info, const TDataSentakuRec& row) {
    const std::string folder = SentakuFolderOf(row.Rec);
    std::vector<TDataListRec> children;
    int rowNo = 0;
    for (const std::string& name : SubFolders(folder)) {
        ++rowNo;
        const std::string sub = JoinPath(folder, name);
        if (!HasDataFile(sub)) continue;
        TDataListRec child;
        TDataSentakuListCtl::InitDataListRec(child,
                                             JoinPath(ExcludeTrailingDelimiter(row.Rec.PASNAME), name));
        const TDataListRec* before = ChildOfFolder(row.Children, child.PASNAME);
        info.ClearDataInfoRec();
        if (info.GetFolderDataInfoRec(sub) == 1) {
            TDataSentakuListCtl::SetDataListRecFromInfo(info.Rec(), child);
        } else if (CarriesDamageMark(sub)) {
            child.ENTTEXT = child.DispText = "破損データ";
            child.DATA_STATUS = kDataStatusDamaged;
        } else if (before) {
            child = *before;
        } else {
            child.ENTTEXT = child.DispText = name;
        }
        child.REC = row.Rec.REC;
        child.ROWNO = rowNo;
        child.NETDRIVE = row.Rec.NETDRIVE;
        child.GASSAN = 10;
        child.UPDATE_LOCK = row.Rec.UPDATE_LOCK;
        child.LocalPath = TDataSentakuListCtl::MakeLocalPath(child);
        children.push_back(child);
    }
    return children;
}

// Writes a parent row and, when `children` is given, replaces its children with them, all in one
// transaction of the system database: a failure leaves the rows of the list as they were, in the
// database and in `row`, and propagates.
void WriteRow(TDataSentakuListCtl& list, TDataSentakuRec& row, const TDataListRec& rec,
              const std::vector<TDataListRec>* children) {
    InTransaction(DM().IBTransactionDEF, [&] {
        if (!list.UpdateDataListRecord(rec, false))
            throw std::runtime_error("データリストの更新に失敗しました。");
        if (!children) return;
        if (!list.DeleteDataListChildRecord(rec, false))
            throw std::runtime_error("(子)データリストの削除に失敗しました。");
        for (const TDataListRec& child : *children)
            if (!list.UpdateDataListChildRecord(child, false))
                throw std::runtime_error("(子)データリストの更新に失敗しました。");
    });
    row.Rec = rec;
    if (!children) return;
    row.Children = *children;
    row.ChildCount = static_cast<int>(row.Children.size());
}

void EmptyRow(TDataSentakuListCtl& list, TDataSentakuRec& row) {
    TDataListRec emptied;
    TDataSentakuListCtl::InitDataListRec(emptied, row.Rec.PASNAME);
    emptied.REC = row.Rec.REC;
    emptied.NENDO = 0;
    const std::vector<TDataListRec> none;
    WriteRow(list, row, emptied, &none);
}

// The server kinds: the state comes from the data list and the server. Only a read of the data set
// itself (free or in use) has anything new for the row; a lock read from the list, or a data set the
// server could not open, leaves the row as it is.
void RefreshServerRow(TDataSentakuListCtl& list, TDataInfomation& info, TDataSentakuRec& row,
                      const std::string& folder) {
    const int read = info.ReadIniFile(folder);
    if (read == kStatusNotRead) throw CouldNotAsk(folder, "サーバーから情報を読めませんでした。");
    const int status = info.Rec().status;
    if (read != 1 || (status != dsFree && status != dsInUse)) return;
    TDataListRec rec = row.Rec;
    TDataSentakuListCtl::SetDataListRecFromInfo(info.Rec(), rec);
    WriteRow(list, row, rec, nullptr);
}

} // namespace

void RefreshDataListRow(TDataSentakuListCtl& list, TDataInfomation& info, TDataSentakuRec& row) {
    const TDataListRec& current = row.Rec;
    if (current.DATA_STATUS == kDataStatusDamaged) return;
    const std::string folder = SentakuFolderOf(current);
    const bool local = AppSettings().connectionKind == kConnectLocal;
    if (!HasDataFile(folder)) {
        // A shared row whose working copy is not on this computer: its data lives on the shared
        // folder, and the registration stays.
        if (current.NETDRIVE == 1) return;
        if (local) {
            std::error_code ignored;
            std::filesystem::remove(TDataInfomation::IniFileName(folder), ignored);
        }
        if (!IsFreeSlotName(current.ENTTEXT)) EmptyRow(list, row);
        return;
    }
    if (!local) {
        RefreshServerRow(list, info, row, folder);
        return;
    }
    info.ClearDataInfoRec();
    if (info.GetFolderDataInfoRec(folder) != 1) {
        // Unreadable (reported when it was opened): damaged only when the verification that opening
        // ran found damage and marked it so.
        if (!CarriesDamageMark(folder)) return;
        TDataListRec rec = current;
        rec.DATA_STATUS = kDataStatusDamaged;
        WriteRow(list, row, rec, nullptr);
        return;
    }
    const TDataInfomationRec read = info.Rec();
    TDataListRec rec = current;
    TDataSentakuListCtl::SetDataListRecFromInfo(read, rec);
    std::vector<TDataListRec> children;
    const bool withChildren = HasChildrenKind(rec.GASSAN);
    if (withChildren) {
        TDataSentakuRec parent = row;
        parent.Rec = rec;
        children = ReadChildren(info, parent);
    }
    info.Rec() = read;
    info.WriteIniValue(folder, TDataInfomation::kSectionStatus, "UPDATE_LOCK",
                       std::to_string(read.updateLock));
    info.WriteIniFile(folder, TDataInfomation::kSectionInfo);
    WriteRow(list, row, rec, withChildren ? &children : nullptr);
}

} // namespace shosei
