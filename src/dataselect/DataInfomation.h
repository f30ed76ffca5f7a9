#pragma once
// The data information of a data set: the small file "qvacc.ini" beside "qvacc.fdb" in every data folder
// that tells without opening the database who uses the data set, what state it is in and what it is.
// TDataInfomation reads and writes that file, reads the same information from an open user database, and
// answers whether a data set may be chosen. In the server connection kinds the file is not used: the state
// comes from the data list and from the database server.
#include "dataselect/SharedCopy.h"
#include "platform/AppSettings.h"

#include <cstdint>
#include <string>
#include <vector>

namespace shosei {

class TDM;

// Data states.
enum TDataStatus : int {
    dsNoData = 0, // the database could not be opened
    dsFree = 1,   // the normal state
    dsInUse = 2,  // a program has the data set open
    dsLocked = 3, // locked by an operator
    dsSaving = 4,
    dsRestoring = 5,
    dsCopying = 6,
    dsPasting = 7,
    dsDeleting = 8,
    dsCreating = 9,
    dsDamaged = 10,
};

// What the status reads answer when the state could not be read (the server did not answer, the use
// of the database could not be asked): never a state, and never to be taken for "free". The failure has
// been shown.
constexpr int kStatusNotRead = -1;

// The name of a data state as messages show it ("状態不明" for a value outside 0..10).
std::string DataStatusName(int status);

// Who holds an in-use mark, as far as this computer can tell. Only a mark of an ended process of this
// computer is known to be left behind; everything else keeps holding the data set.
enum class TMarkOwner {
    None,          // no in-use mark
    Running,       // a process of this computer that still runs
    Ended,         // a process of this computer that has ended: the mark was left behind
    OtherComputer, // a process of another computer, which can't be looked at from here
    Unknown,       // the mark names no process (an older program's), or its process can't be looked at
};

struct TDataInfomationRec {
    uint8_t status = dsFree;
    int32_t opCode = 0; // group id × 10000 + operator number; 0 none
    std::string opName;
    uint8_t shareStatus = 1; // 1 stored on the shared server, 2 acquired by a computer
    int32_t shareOpCode = 0;
    std::string shareOpName;
    int32_t updateLock = 0; // ACCDEF1.DATALOCK
    std::string dataName;   // ACCDEF1.ENTTEXT
    std::string code;       // ACCDEF1.SCODE1
    int32_t dataKbn = 0;    // ACCDEF1.DATATYPE
    int32_t codeKbn = 0;    // ACCDEF1.CODETYPE
    std::string shougou;
    std::string kana;
    int32_t nendo = 0;
    std::string kishu;  // "yyyy/mm/dd"
    std::string kimatu; // "yyyy/mm/dd"
    int32_t tanto = 0;
    int32_t siten = 0;
    int32_t sitenCnt = 0;
    int32_t bumon = 0;
    int32_t bumonCnt = 0;
    int32_t siwake = 0;
    int32_t totalSiwake = 0;
    int32_t verMajor = 0, verMinor1 = 0, verMinor2 = 0;
    std::string verText;
    uint8_t gassanKbn = 0;
    uint8_t useMyNumber = 0;
    // The owner of an in-use mark (status 2, local data sets): computer and process it names.
    TMarkOwner markOwner = TMarkOwner::None;
    std::string markComputer;
    int32_t markProcess = 0;
};

// True when the logged-on operator may clear a mark that `rec` describes: the operator who set it (the
// same operator number within the group) or an operator who may use every data set.
bool MayClearDataStatus(const TDataInfomationRec& rec);
// The line that tells that an in-use mark was left by a program that has ended.
std::string StaleMarkText(const TDataInfomationRec& rec);

// The text of a box about a data set held by an operator: the title line, the folder, the operator's
// number and name, then `message`.
std::string DataOperatorBoxText(const std::string& title, const std::string& folder,
                                const TDataInfomationRec& rec, const std::string& message);
// The box about a shared data set: the title line, its shared folder, the number (when there is one)
// and name of the operator of its share mark, then `message`.
std::string ShareBoxText(const std::string& folder, const TDataInfomationRec& info,
                         const std::string& message);
// "このデータは、<status name>のため処理が行えません。"
std::string StatusForbidsText(int status);

struct TDataVersionRec {
    int32_t major = 0;
    int32_t minor = 0;
    int32_t revision = 0; // always 0
    std::string name;
};

// The product-version names of database versions: the built-in names of the standard edition and the
// versions the installed products register.
class TSeihinVersionList {
public:
    // Builds the list for the product code (the product setting naming the application in the registry).
    explicit TSeihinVersionList(std::string productCode);

    const std::string& ProductCode() const { return productCode_; }
    const std::vector<TDataVersionRec>& Items() const { return items_; }
    int Count() const { return static_cast<int>(items_.size()); }
    std::vector<std::string> Names() const;
    // Orders the entries by major and minor.
    void Sort(bool ascending);
    // The name of the first entry whose "major.minor" equals the text; empty when none does.
    const TDataVersionRec* Find(const std::string& majorMinor) const;

private:
    void Add(int major, int minor, int revision, const std::string& name);
    std::string productCode_;
    std::vector<TDataVersionRec> items_;
};

class TDataInfomation {
public:
    static constexpr const char* kSectionStatus = "DATASTS";
    static constexpr const char* kSectionInfo = "DATAINFO";
    static constexpr const char* kIniFile = "qvacc.ini";

    TDataInfomation();

    int connectionKind = kConnectLocal; // set by the owner
    // The data place of the folders read in the server kinds (0 the standard place, whose data list is
    // DATALIST; any other place's is DATALIST_EX); set by the owner with the data list's place.
    int dataPlace = 0;

    TDataInfomationRec& Rec() { return rec_; }
    const TDataInfomationRec& Rec() const { return rec_; }
    TSeihinVersionList& VersionList() { return versions_; }

    void ClearDataInfoRec();
    // Reads the open user database into the record: 1, or 0 after a reported failure. A dynamic SQL error
    // (335544569, an old database lacking a table) propagates to the caller.
    int GetDataInfoRec();
    // The same for a data folder: 0 when its data file is missing or its database can't be opened.
    int GetFolderDataInfoRec(const std::string& folder);
    // Reads the information of a data folder into the record (the file, or in the server kinds the data
    // list and the server): 1, 0 when the local folder has neither database nor information file, or
    // kStatusNotRead when the server could not be asked (reported; the record is then no state to go by).
    int ReadIniFile(const std::string& host, const std::string& folder);
    int ReadIniFile(const std::string& folder);
    // Rewrites section "DATASTS" or "DATAINFO" (empty: both) of the folder's file from the record.
    void WriteIniFile(const std::string& folder, const std::string& section);
    // Records in the file that this process (on this computer) holds the in-use mark, so that a mark
    // left by a process that has ended without clearing it (killed) is read as free.
    static void RecordMarkOwner(const std::string& folder);
    // Clears the in-use mark of the folder when it is still the one left by an ended process of this
    // computer (read again from the file): true when it was cleared, false when the mark is another one
    // by now or is not left behind. The record then holds what the file says.
    bool ClearStaleMark(const std::string& folder);
    void WriteIniValue(const std::string& folder, const std::string& section, const std::string& key,
                       const std::string& value);
    void SetDataStatus(const std::string& folder, int status);
    void SetShareStatus(const std::string& folder, int status);
    void RefreshIniFile(const std::string& folder, const std::string& section);
    // Writes the record's data name (from the database when blank, cut to 40 bytes) and update lock into
    // the folder's data set.
    void UpdateDataInfomation(const std::string& host, const std::string& folder,
                              const TDataInfomationRec& rec);
    bool IsUseData(const std::string& folder);
    // The state of a data folder for choosing it (shown unless it allows the work and reportStatus is
    // off); kStatusNotRead (shown) when the data file or the state could not be asked for.
    int CheckDataStatus(const std::string& folder, bool reportMissingData, bool reportStatus);
    // Whether CheckDataStatus asks to clear an in-use mark left by an ended program (and clears it when
    // the answer is yes). Off for commands without a person to answer: they only tell about it.
    bool offerClearStaleMark = true;
    std::string GetVersionText(int major, int minor) const;

    // "<folder>/qvacc.ini".
    static std::string IniFileName(const std::string& folder);

    // Shared data (SharedFiles.cpp). Acquiring copies the shared folder's data files into the working
    // copy and marks the data set held by this computer: 1 acquired, -1 held by another computer (a read
    // copy was taken) or damaged, 0 not done. Storing copies them back and releases the hold: 1 stored,
    // 0 not done. `silent` shows no message. How it ended, with the message, is in lastShare.
    int AcquireSharedFiles(const std::string& sharedFolder, const std::string& localFolder, bool silent);
    int StoreSharedFiles(const std::string& sharedFolder, const std::string& localFolder, bool silent);
    // Writes the folder's SHARE_STATUS (1 stored, 2 acquired with this operator) when it differs; true
    // when it was changed.
    bool ChangeShareStatus(const std::string& folder, int status);
    // Clears the hold of a computer that can't store any more (crashed, gone): allowed to the operator
    // who acquired it and to one who may use all data sets. 1 cleared (or nothing held), 0 refused or
    // failed (lastShare says which).
    int ClearShareHold(const std::string& sharedFolder, bool silent);
    TShareResult lastShare;

private:
    bool LocalKind() const { return connectionKind == kConnectLocal; }
    bool WritesFile() const { return connectionKind == kConnectLocal || connectionKind > kConnectSbc; }
    int ReadLocal(const std::string& folder);
    int ReadServer(const std::string& host, const std::string& folder);
    int AskToClearStaleMark(const std::string& folder, std::string text);
    void WriteOperatorPair(const std::string& folder, const char* statusKey, const char* codeKey,
                           const char* nameKey, int status, bool withOperator);

    TDataInfomationRec rec_;
    TSeihinVersionList versions_;
};

// Connects the module's record hooks to `info`: opening a data set with recording reads its information,
// marks it in use by this operator and (locally) writes it; closing with recording marks it free again.
// Passing nullptr removes the hooks.
void InstallDataInfomationHooks(TDM& dm, TDataInfomation* info);

} // namespace shosei
