#pragma once
// The data list: the register of data folders kept in the system database (DATALIST for the standard
// data place, DATALIST_EX for an additional one, CHILD_DATALIST for the distributed data sets of a
// consolidated parent). One row per slot carries what the data set says about itself, so the list can be
// shown without opening every database. TDataSentakuListCtl is the one class that reads and writes it.
//
// Every statement names the group of the process settings, so one group's work never touches another
// group's rows. Table names and orders come from fixed lists; values are always bound as parameters.
#include "core/Date.h"
#include "dataselect/SharedCopy.h"
#include "platform/AppSettings.h"

#include <cstdint>
#include <string>
#include <vector>

namespace shosei {

struct TDataInfomationRec;

// DATA_STATUS of a data-list row: a damaged data set is shown in red and cannot be chosen.
inline constexpr uint8_t kDataStatusSound = 0;
inline constexpr uint8_t kDataStatusDamaged = 1;

// One row of the data list.
struct TDataListRec {
    int32_t REC = 0;     // slot number; 0 = no row
    int32_t ROWNO = 0;   // 0 for a parent row, 1.. for a child row
    int32_t GROUPID = 0; // always the group of the process settings
    std::string DATACODE;
    std::string ENTTEXT; // data name; empty = free slot
    std::string SHOUGOU;
    int32_t NENDO = 0;
    std::string KikanText; // period text made from KISHU and KIMATU
    TDate KISHU;
    TDate KIMATU;
    int32_t NETDRIVE = 0;  // 1 = home is a shared folder (PASNAME), work happens on a local copy
    std::string PASNAME;   // registered folder
    std::string LocalPath; // folder the program works in
    int32_t DATATYPE = 0;
    int32_t CODETYPE = 0;
    int32_t DATALOCK = 0;
    int32_t KYOYULOCK = 0;
    int32_t TANTOU = 0;
    int32_t VER_MAJOR = 0;
    int32_t VER_MINOR1 = 0;
    int32_t VER_MINOR2 = 0;
    std::string VER_TEXT;
    int32_t UPDATE_LOCK = 0;
    uint8_t GASSAN = 0; // 0 normal, 1 consolidated, 2 consolidated head/branch, 10 distributed child
    std::string DispText;
    uint8_t DATA_STATUS = 0; // kDataStatusSound or kDataStatusDamaged
    std::string YOBI1, YOBI2, YOBI3;
    // Working fields of the callers: cleared on every load, never written.
    int32_t WorkInteger = 0;
    std::string WorkText;
};

// A parent row with the distributed data sets of a consolidated parent ("ORDER BY REC,PASNAME").
struct TDataSentakuRec {
    TDataListRec Rec;
    int32_t ChildCount = 0;
    std::vector<TDataListRec> Children;
};

// GASSAN 0, 1, 2: a parent row; 1, 2: a parent that may have children; 10: a child.
bool IsParentKind(int gassan);
bool HasChildrenKind(int gassan);
// ENTTEXT empty, "空き領域" or "新しい領域".
bool IsFreeSlotName(const std::string& entText);

class TDataSentakuListCtl {
public:
    // Filter modes of the listing.
    enum { kAllRows = 0, kNamedRows = 1, kFreeSlots = 2 };

    int connectionKind = kConnectLocal; // set by the owner
    int nameFilter = kAllRows;
    int nendoFilter = 0;       // 0: any fiscal year
    std::string shougouFilter; // empty: any company
    // Set only by the shared-data chooser: every data-list operation then succeeds at once.
    bool sharedDrive = false;

    // Result of the last listing.
    int DataCount() const { return static_cast<int>(list_.size()); }
    const std::vector<TDataSentakuRec>& DataList() const { return list_; }
    // The rows as loaded, for callers that bring a row up to date after writing it.
    std::vector<TDataSentakuRec>& DataList() { return list_; }
    int ChildCount() const { return static_cast<int>(children_.size()); }
    const std::vector<TDataListRec>& ChildList() const { return children_; }
    void ClearList();

    // The data place: 0 the standard place (DATALIST), above 0 an additional one (DATALIST_EX). Only the
    // server kinds have data places; locally it is always 0.
    void SetDataPlace(int dataPlace);
    int DataPlace() const { return dataPlace_; }
    const char* TableName() const;

    // Lists parents and children. Sort kinds: 1 REC, 2 data name, 3 fiscal year, 4 start of year,
    // 5 folder, 6 version, 7 data code; any other kind is refused (std::invalid_argument). With sort kinds
    // 2..7 the free slots follow the named rows. False after a reported failure.
    bool Execute(bool kyoyuLockOnly, int sortKind, bool descending);

    // Fills `rec` by its REC (byFolder false; a child by REC and ROWNO) or by the folder in rec.LocalPath
    // (byFolder true). Nothing found empties the row. Failures: reported (false) or thrown.
    bool GetDataListRecord(bool byFolder, TDataListRec& rec, bool report);
    // Loads the children of a consolidated parent (local installations only).
    bool GetDataListChildRecord(TDataSentakuRec& rec);
    bool InsertDataListRecord(TDataListRec& rec, bool report);
    bool UpdateDataListRecord(const TDataListRec& rec, bool report);
    bool DeleteDataListRecord(const TDataListRec& rec, bool report);
    bool UpdateDataListChildRecord(const TDataListRec& rec, bool report);
    // Deletes one child (ROWNO > 0) or every child of REC (ROWNO 0).
    bool DeleteDataListChildRecord(const TDataListRec& rec, bool report);
    // The highest REC of the group (and data place) plus `increment`; -1 after a reported failure.
    int GetDataFolderName(int increment);
    bool IsDataPathToroku(const std::string& folder);
    // The shared path of a local folder with its NETDRIVE and KYOYULOCK.
    bool ConvLocalPathToSharePath(const std::string& folder, std::string& sharePath, int& netDrive,
                                  int& kyoyuLock);
    bool GetLocalPathToData(const std::string& folder, TDataListRec& rec);
    // The row of a chosen folder with its children: 1, or 0 (emptied record) when no row names it.
    int GetSentakuRecFromPath(const std::string& folder, TDataSentakuRec& rec);
    static void InitDataListRec(TDataListRec& rec, const std::string& folder);
    static void SetDataListRecFromInfo(const TDataInfomationRec& info, TDataListRec& rec);
    // Closes the gaps in the added areas (REC above the capacity) of the server kinds; the children of a
    // renumbered row move with it. One transaction: a failure leaves the numbers as they were.
    void RenumberDataList();
    int GetRecByPasName(const std::string& folder);

    // The folder the program works in for a row.
    static std::string MakeLocalPath(const TDataListRec& rec);

    // The lock column's write: DATALOCK of the row goes from the value `shown` holds to `lock`, only while
    // the row still holds what was shown (the same folder and lock); nothing else of the row is written.
    // Another operator who got there first leaves the row untouched (Changed). Failures: reported
    // (Failed) or thrown.
    enum class TLockWrite { Written, Changed, Failed };
    TLockWrite WriteDataLock(const TDataListRec& shown, int lock, bool report);
    // ---- The mirror of a shared drive (SERVERDATALIST, CHILD_SERVERDATALIST; SharedMirror.cpp)
    // Mode 0 lists the mirror of the drive that holds `sharedRoot` into the listing result (sort kinds 2
    // name, 3 fiscal year, 4 start of year, 5 folder, 6 version, 7 code, others by folder; placeholders
    // after the named rows); mode 1 rebuilds it from the folders below the root, every one a placeholder.
    // Only with the shared-drive switch on. False after a reported failure (the mirror unchanged).
    bool ServerExecute(int mode, const std::string& sharedRoot, bool descending, int sortKind);
    // Mode 1, then every row and child filled from its folder's information and written back, then mode 0.
    bool RebuildServerDataList(const std::string& sharedRoot, bool descending, int sortKind);
    // Mirrors a shared row (NETDRIVE 1; a child goes to the child variant) and gives every data-list row
    // of its shared folder the row's DATALOCK.
    bool UpdateServerDataListRecord(const TDataListRec& rec, bool writeNames, bool report);
    bool UpdateServerDataListChildRecord(const TDataListRec& rec, bool report);
    // Deletes mirrored children: one (REC, ROWNO of the mirror), all of a mirror REC, or all below the
    // folder rec.PASNAME.
    enum { kMirrorChildByKey = 0, kMirrorChildrenOfRec = 1, kMirrorChildrenBelowFolder = 2 };
    bool DeleteServerDataListChildRecord(const TDataListRec& rec, int by, bool report);
    // The next free "sv%.4d" folder name of the drive: the largest mirrored one plus `increment`,
    // "sv0001" when there is none.
    std::string GetNewServerFolderName(const std::string& sharedRoot, int increment);
    // The mirror row of a shared folder before its data is read: shown as `name`, a child of a
    // consolidated set from rowNo 1 on.
    static TDataListRec SharedAreaRow(const std::string& folder, const std::string& name, int rowNo);

    // ---- Shared data (SharedData.cpp). The row's PASNAME is the shared folder, LocalPath the working
    // copy. Acquire: 1 acquired, -1 damaged or held by another computer (a read copy was taken), 0 not
    // done. Store: 1 stored, 0 not done. How it ended, with the message, is in lastShare.
    int AcquireSharedData(TDataSentakuRec& row, bool automatic);
    int StoreSharedData(TDataSentakuRec& row, bool automatic);
    TShareResult lastShare;

private:
    bool ServerKind() const { return IsServerConnection(connectionKind); }
    int GetDataFolderNameRaw(int increment);

    int dataPlace_ = 0;
    std::vector<TDataSentakuRec> list_;
    std::vector<TDataListRec> children_;
};

} // namespace shosei
