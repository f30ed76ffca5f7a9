#include "dataselect/DataListRefresh.h"

#include "dataselect/DataInfomation.h"
#include "dataselect/DataSentakuRows.h"
#include "dataselect/DataVerify.h"
#include "db/DM.h"
#include "platform/AppSettings.h"
#include "platform/MessageService.h"
#include "platform/Paths.h"

#include <algorithm>
#include <filesystem>

namespace shosei {
namespace {

bool HasDataFile(const std::string& folder) {
    return DM().FExist(JoinPath(folder, TDM::kUserDbFile));
}

// The sub-folders of a consolidated parent, in the order the folder lists them (by name).
std::vector<std::string> SubFolders(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.is_directory(ec)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A parent's distributed children made anew from its sub-folders with a data set.
void RebuildChildren(TDataSentakuListCtl& list, TDataInfomation& info, TDataSentakuRec& row) {
    const std::string folder = SentakuFolderOf(row.Rec);
    list.DeleteDataListChildRecord(row.Rec, false);
    row.Children.clear();
    int rowNo = 0;
    for (const std::string& name : SubFolders(folder)) {
        ++rowNo;
        const std::string sub = JoinPath(folder, name);
        if (!HasDataFile(sub)) continue;
        TDataListRec child;
        TDataSentakuListCtl::InitDataListRec(child,
                                             JoinPath(ExcludeTrailingDelimiter(row.Rec.PASNAME), name));
        child.REC = row.Rec.REC;
        child.ROWNO = rowNo;
        child.NETDRIVE = row.Rec.NETDRIVE;
        info.ClearDataInfoRec();
        if (info.GetFolderDataInfoRec(sub) == 1) {
            TDataSentakuListCtl::SetDataListRecFromInfo(info.Rec(), child);
        } else {
            child.ENTTEXT = child.DispText = "破損データ";
            child.DATA_STATUS = kDataStatusDamaged;
        }
        child.GASSAN = 10;
        child.UPDATE_LOCK = row.Rec.UPDATE_LOCK;
        child.LocalPath = TDataSentakuListCtl::MakeLocalPath(child);
        list.UpdateDataListChildRecord(child, false);
        row.Children.push_back(child);
    }
    row.ChildCount = static_cast<int>(row.Children.size());
}

void EmptyRow(TDataSentakuListCtl& list, TDataSentakuRec& row) {
    TDataListRec emptied;
    TDataSentakuListCtl::InitDataListRec(emptied, row.Rec.PASNAME);
    emptied.REC = row.Rec.REC;
    emptied.NENDO = 0;
    list.DeleteDataListChildRecord(emptied, false);
    list.UpdateDataListRecord(emptied, false);
    row.Rec = emptied;
    row.Children.clear();
    row.ChildCount = 0;
}

} // namespace

void RefreshDataListRow(TDataSentakuListCtl& list, TDataInfomation& info, TDataSentakuRec& row) {
    TDataListRec& rec = row.Rec;
    if (rec.DATA_STATUS == kDataStatusDamaged) return;
    const std::string folder = SentakuFolderOf(rec);
    const bool local = AppSettings().connectionKind == kConnectLocal;
    if (!HasDataFile(folder)) {
        if (local && rec.NETDRIVE == 0) {
            std::error_code ignored;
            std::filesystem::remove(TDataInfomation::IniFileName(folder), ignored);
        }
        if (!IsFreeSlotName(rec.ENTTEXT)) EmptyRow(list, row);
        return;
    }
    if (!local) {
        // The server kinds: the data list and the server tell the state.
        if (info.ReadIniFile(folder) != 1) return;
        TDataSentakuListCtl::SetDataListRecFromInfo(info.Rec(), rec);
        list.UpdateDataListRecord(rec, false);
        return;
    }
    info.ClearDataInfoRec();
    if (info.GetFolderDataInfoRec(folder) != 1) {
        if (LastVerifyFoundDamage()) {
            rec.DATA_STATUS = kDataStatusDamaged;
            list.UpdateDataListRecord(rec, false);
        }
        return;
    }
    info.WriteIniValue(folder, TDataInfomation::kSectionStatus, "UPDATE_LOCK",
                       std::to_string(info.Rec().updateLock));
    info.WriteIniFile(folder, TDataInfomation::kSectionInfo);
    TDataSentakuListCtl::SetDataListRecFromInfo(info.Rec(), rec);
    list.UpdateDataListRecord(rec, false);
    if (HasChildrenKind(rec.GASSAN)) RebuildChildren(list, info, row);
}

} // namespace shosei
