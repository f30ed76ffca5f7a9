/*
 * Reads and writes the status and information record of a data set. The sources are its local ini
 * file, its user database, or, for a server connection, the server's data list and connection
 * state. TDataInfomation keeps one record, rec_: each read clears it and fills it again, and each
 * write puts it out, so callers read, adjust and then write. A local in-use mark names the
 * computer, process and process start time, so a mark left by an ended process can be recognised
 * and, with consent, cleared. TSeihinVersionList maps version numbers to product names, and
 * InstallDataInfomationHooks ties the record to the data module's events.
 */
#include "dataselect/DataInfomation.h"
#include "dataselect/DataSentakuList.h"

#include "core/TextRoutines.h"
#include "core/Version.h"
#include "db/AccInfo.h"
#include "db/AccReg.h"
#include "db/DM.h"
#include "db/ErrorReport.h"
#include "db/FbError.h"
#include "platform/AppInfo.h"
#include "platform/AppSettings.h"
#include "platform/AtomicFile.h"
#include "platform/FileRoutines.h"
#include "platform/IniFile.h"
#include "platform/MessageService.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/SpecialFolders.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <functional>
#include <unistd.h>

namespace shosei {
namespace {

// The start time of a process (clock ticks after boot, field 22 of /proc/<pid>/stat); empty when it
// can't be read. With the process number it names one process: a number used again by a later
// process has another start time.
std::string ProcessStartTime(int pid) {
    std::string stat;
    try {
        // Any exception while reading counts as unreadable, the same as a missing file.
        if (!ReadWholeFile("/proc/" + std::to_string(pid) + "/stat", stat)) return {};
    } catch (const std::exception&) {
        return {};
    }
    // The command name in parentheses may hold spaces; the fields are counted after its end.
    const size_t end = stat.rfind(')');
    // rfind takes the last ')', so a command name that itself holds ')' still ends in the right
    // place. end + 2 skips the parenthesis and the space after it.
    if (end == std::string::npos) return {};
    const std::vector<std::string> fields = SplitText(stat.substr(end + 2), " ");
    // Field 3 (the state) is the first after the name, so field 22 is the 20th.
    return fields.size() > 19 ? fields[19] : std::string();
}

// Who holds the in-use mark of the file. A process that exists but can't be looked at, or whose start
// time can't be read, counts as running: only an ended process makes a mark left behind.
TMarkOwner MarkOwnerOf(const TIniFile& ini, TDataInfomationRec& rec) {
    rec.markComputer = ini.ReadString(TDataInfomation::kSectionStatus, "COMPUTER");
    rec.markProcess = ini.ReadInteger(TDataInfomation::kSectionStatus, "PROCESS", 0);
    // A missing or non-positive process number, or an empty computer name, leaves the mark
    // unjudgeable.
    if (rec.markProcess <= 0 || rec.markComputer.empty()) return TMarkOwner::Unknown;
    // Process numbers only mean something on their own computer, so a mark from another computer
    // is never checked here.
    if (rec.markComputer != ComputerName()) return TMarkOwner::OtherComputer;
    // Signal 0 sends nothing and only tests whether the process exists. ESRCH means there is no
    // such process; EPERM means it exists under another user and goes on to the start-time check;
    // any other error gives Unknown.
    if (::kill(static_cast<pid_t>(rec.markProcess), 0) != 0) {
        if (errno == ESRCH) return TMarkOwner::Ended;
        if (errno != EPERM) return TMarkOwner::Unknown;
    }
    const std::string recorded = ini.ReadString(TDataInfomation::kSectionStatus, "PROCESSSTART");
    const std::string now = ProcessStartTime(rec.markProcess);
    // A reused number is recognised only when both start times could be read. A recorded "5000"
    // against a current "9100" means the number now belongs to a later process; if either value is
    // empty, the process counts as running.
    if (!recorded.empty() && !now.empty() && recorded != now) return TMarkOwner::Ended;
    return TMarkOwner::Running;
}

// Failures with this error code are passed on by GetDataInfoRec instead of being reported there.
constexpr int64_t kDynamicSqlError = 335544569;
// The data name is padded or cut to this many bytes before it is stored in ACCDEF1.ENTTEXT.
constexpr int kDataNameBytes = 40;

// The "major.minor" text that is the lookup key of the version list; 3 and 0 give "3.0".
std::string MajorMinor(int major, int minor) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d.%d", major, minor);
    return buf;
}

// A decimal number; 0 for anything else.
int ToInt(const std::string& text) {
    const std::string t = TrimWide(text);
    // The 10-character cap keeps the number within the range of stoll. A value outside int, such
    // as "9999999999", still gives 0, as do "-", "1a" and an empty text.
    if (t.empty() || t.size() > 10) return 0;
    size_t i = t[0] == '-' ? 1 : 0;
    if (i == t.size()) return 0;
    for (size_t k = i; k < t.size(); ++k)
        if (t[k] < '0' || t[k] > '9') return 0;
    const long long v = std::stoll(t);
    return v > INT32_MAX || v < INT32_MIN ? 0 : static_cast<int>(v);
}

std::string DataFile(const std::string& folder) {
    return JoinPath(folder, TDM::kUserDbFile);
}

// Runs in the caller's transaction and reads the RECCNT column; a query without a row counts as 0.
int CountOf(TFbTransaction& tr, const char* sql, const char* where) {
    TFbQuery q(tr);
    q.SetSQL(sql);
    q.AddSQL(where);
    q.Open();
    return q.Eof() ? 0 : q.FieldByName("RECCNT").AsInteger();
}

// A journal count read in the caller's transaction. A failure is logged and the count taken as none, as
// when the count runs in a transaction of its own.
int CountOrNone(const char* tag, const std::function<int()>& count) {
    try {
        // A negative count is clamped to 0.
        return std::max(0, count());
    } catch (const std::exception& e) {
        ReportFbError(e, tag, "", true);
        return 0;
    }
}

// Reads an integer from the basic settings with "0" as the default. A value that isn't stored as
// an integer makes std::get throw, and the catch turns that into 0, as it does any other failure.
int IntegerSetting(const std::string& code) {
    try {
        return static_cast<int>(std::get<int64_t>(GetAccReg("基本設定", code, "整数", "0")));
    } catch (const std::exception&) {
        return 0;
    }
}

} // namespace

std::string DataStatusName(int status) {
    static const char* const kNames[] = {"－",     "－",         "使用中",   "データロック中",
                                         "保存中", "復元中",     "コピー中", "貼り付け中",
                                         "削除中", "新規作成中", "破損"};
    // Only statuses 0 to 10 have a name; 0 and 1 both show "－".
    if (status < 0 || status > 10) return "状態不明";
    return kNames[status];
}

std::string DataOperatorBoxText(const std::string& title, const std::string& folder,
                                const TDataInfomationRec& rec, const std::string& message) {
    const int group = AppSettings().groupId * 10000;
    // The operator number is shown without its group part. With group 3 the divisor is 30000, so
    // the code 30012 shows as 12; with group 0 the code is shown unchanged.
    const int opNumber = group != 0 ? rec.opCode % group : rec.opCode;
    return title + "\r【データフォルダ】\r　" + folder + "\r\r【オペレータ】\r　" + std::to_string(opNumber) +
           "\r\r【オペレータ名】\r　" + rec.opName + "\r\r" + message;
}

std::string StatusForbidsText(int status) {
    return "このデータは、" + DataStatusName(status) + "のため処理が行えません。";
}

bool MayClearDataStatus(const TDataInfomationRec& rec) {
    if (AllSisetuOpen()) return true;
    const int group = AppSettings().groupId * 10000;
    const auto number = [group](int code) { return group != 0 ? code % group : code; };
    // An operator who may open every facility may always clear. Otherwise the mark's code must be
    // non-zero and equal the own code once the group part is removed. In group 2, 20005 and 5 both
    // reduce to 5.
    return rec.opCode != 0 && number(rec.opCode) == number(AppSettings().opCode);
}

std::string StaleMarkText(const TDataInfomationRec& rec) {
    return "この「使用中」は、終了したプログラム（コンピュータ " + rec.markComputer + "、プロセス " +
           std::to_string(rec.markProcess) + "）が残したものです。";
}

// ---------------------------------------------------------------------------------------------------

TSeihinVersionList::TSeihinVersionList(std::string productCode) : productCode_(std::move(productCode)) {
    // The three built-in names are added only outside the OEM edition. A registry version whose
    // major.minor is already listed is skipped, so a built-in name wins over a registry entry for
    // the same version.
    if (!IsOemEdition()) {
        Add(1, 0, 0, "09版");
        Add(2, 0, 0, "10版");
        Add(3, 0, 0, "11版");
    }
    const std::string key = ProductInfo().regKey;
    if (key.empty()) return;
    const TRegistry registry;
    const std::string code = AsciiUpper(productCode_);
    for (const std::string& sub : registry.SubKeyNames(key)) {
        // A subkey matches when its upper-cased name occurs anywhere in the upper-cased product
        // code: the subkey "ab" matches the code "XABY".
        if (code.find(AsciiUpper(sub)) == std::string::npos) continue;
        const std::string path = key + "\\" + sub;
        // "3.1.2" gives 3, 1 and 2. Missing parts stay 0, and a part that is not a number also
        // becomes 0 through ToInt.
        const std::vector<std::string> parts = SplitText(registry.ReadString(path, "Version"), ".");
        const int major = parts.size() > 0 ? ToInt(parts[0]) : 0;
        const int minor = parts.size() > 1 ? ToInt(parts[1]) : 0;
        const int revision = parts.size() > 2 ? ToInt(parts[2]) : 0;
        if (Find(MajorMinor(major, minor))) continue;
        Add(major, minor, revision, registry.ReadString(path, "Type"));
    }
}

void TSeihinVersionList::Add(int major, int minor, int revision, const std::string& name) {
    items_.push_back(TDataVersionRec{major, minor, revision, name});
}

std::vector<std::string> TSeihinVersionList::Names() const {
    std::vector<std::string> names;
    for (const auto& item : items_)
        names.push_back(item.name);
    return names;
}

void TSeihinVersionList::Sort(bool ascending) {
    // The sort is stable and uses major and minor only, so entries with the same pair keep their
    // order whatever their revision.
    std::stable_sort(items_.begin(), items_.end(),
                     [ascending](const TDataVersionRec& a, const TDataVersionRec& b) {
                         const auto ka = std::make_pair(a.major, a.minor);
                         const auto kb = std::make_pair(b.major, b.minor);
                         return ascending ? ka < kb : kb < ka;
                     });
}

// Returns a pointer into items_, which a later Add can invalidate and Sort can point at another
// entry.
const TDataVersionRec* TSeihinVersionList::Find(const std::string& majorMinor) const {
    for (const auto& item : items_)
        if (MajorMinor(item.major, item.minor) == majorMinor) return &item;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------------

TDataInfomation::TDataInfomation() : versions_(ProductInfo().zaimuRegKey) {}

std::string TDataInfomation::IniFileName(const std::string& folder) {
    return JoinPath(folder, kIniFile);
}

void TDataInfomation::ClearDataInfoRec() {
    rec_ = TDataInfomationRec{};
}

std::string TDataInfomation::GetVersionText(int major, int minor) const {
    const std::string text = MajorMinor(major, minor);
    // Major 0 with a minor above 0 is always the evaluation edition, whatever the list holds.
    // Otherwise the text is the listed name, or the plain "major.minor", such as "4.2", when none
    // is listed.
    if (major == 0 && minor > 0) return "評価版";
    if (const TDataVersionRec* item = versions_.Find(text)) return item->name;
    return text;
}

int TDataInfomation::GetDataInfoRec() {
    TDM& dm = DM();
    // Uses the user database if it is already open; otherwise it connects with empty host and
    // folder. The disconnect at the end is only on the failure path.
    const bool connectedHere = !dm.IBDatabaseDAT.Connected();
    if (connectedHere && !dm.fnAccDatConnected("", "", false)) return 0;
    TFbTransaction& tr = dm.IBTransactionDAT;
    try {
        // rec_ is not cleared here: a missing ACCDEF1 or ACCVERSION row leaves those fields as
        // they were, which is why the callers clear the record first.
        InTransaction(tr, [&] {
            {
                TFbQuery q(tr);
                q.SetSQL(
                    "SELECT "
                    "ENTTEXT,DATATYPE,CODETYPE,SCODE1,SKANA,SHOUGOU,TANTOU,NENDO,KISHU,KIMATU,SITEN,BUMON,"
                    "DATALOCK FROM ACCDEF1");
                q.AddSQL("WHERE REC=1");
                q.Open();
                if (!q.Eof()) {
                    rec_.dataName = q.FieldByName("ENTTEXT").AsString();
                    rec_.dataKbn = q.FieldByName("DATATYPE").AsInteger();
                    rec_.codeKbn = q.FieldByName("CODETYPE").AsInteger();
                    rec_.code = q.FieldByName("SCODE1").AsString();
                    rec_.kana = q.FieldByName("SKANA").AsString();
                    rec_.shougou = q.FieldByName("SHOUGOU").AsString();
                    rec_.tanto = q.FieldByName("TANTOU").AsInteger();
                    rec_.nendo = q.FieldByName("NENDO").AsInteger();
                    rec_.kishu = q.FieldByName("KISHU").AsString();
                    rec_.kimatu = q.FieldByName("KIMATU").AsString();
                    rec_.siten = q.FieldByName("SITEN").AsInteger();
                    rec_.bumon = q.FieldByName("BUMON").AsInteger();
                    rec_.updateLock = q.FieldByName("DATALOCK").AsInteger();
                }
            }
            rec_.gassanKbn = static_cast<uint8_t>(IntegerSetting("合算データ区分"));
            {
                TFbQuery q(tr);
                q.SetSQL("SELECT MAJOR,MINOR1,MINOR2 FROM ACCVERSION");
                q.AddSQL("WHERE REC=1");
                q.AddSQL("ORDER BY MAJOR,MINOR1,MINOR2");
                q.Open();
                if (!q.Eof()) {
                    rec_.verMajor = q.FieldByName("MAJOR").AsInteger();
                    rec_.verMinor1 = q.FieldByName("MINOR1").AsInteger();
                    rec_.verMinor2 = q.FieldByName("MINOR2").AsInteger();
                }
            }
            rec_.verText = GetVersionText(rec_.verMajor, rec_.verMinor1);
            // The branch and department counts are queried only when their flags are set, and rows
            // with an empty code are not counted.
            rec_.sitenCnt = rec_.siten != 0 ? CountOf(tr, "SELECT COUNT(SCODE) AS RECCNT FROM SISETUMST",
                                                      "WHERE SCODE <> ''")
                                            : 0;
            rec_.bumonCnt = rec_.bumon != 0 ? CountOf(tr, "SELECT COUNT(BCODE) AS RECCNT FROM BUMONMST",
                                                      "WHERE BCODE <> ''")
                                            : 0;
            // The counts and the last setting share the transaction: every transaction the database
            // starts and ends costs it a synchronous write of its header page.
            rec_.siwake = CountOrNone("TDM.GetYukouSiwakeCount", [&] { return dm.GetYukouSiwakeCount(""); });
            rec_.totalSiwake = CountOrNone("TDM.GetSiwakeCount", [&] { return dm.GetSiwakeCount(""); });
            rec_.useMyNumber = static_cast<uint8_t>(IntegerSetting("＃USE"));
        });
        return 1;
    } catch (const EFbError& e) {
        // This one error code reaches the caller. Every other failure is reported and ends in 0.
        if (e.ErrorCode() == kDynamicSqlError) throw;
        ReportFbError(e, "TDataInfomation.GetDataInfoRec", "基本情報の取得に失敗しました。\r(iniファイル)",
                      true);
    } catch (const std::exception& e) {
        ReportFbError(e, "TDataInfomation.GetDataInfoRec", "基本情報の取得に失敗しました。\r(iniファイル)",
                      true);
    }
    if (connectedHere) dm.fnAccDatDisconnect("", false, false);
    return 0;
}

// Requires the data file, opens the folder's database for reading and disconnects on every path.
// Exceptions pass on after the disconnect.
int TDataInfomation::GetFolderDataInfoRec(const std::string& folder) {
    TDM& dm = DM();
    if (!dm.FExist(DataFile(folder))) return 0;
    if (!dm.fnAccDatConnectedToRead("", folder)) return 0;
    int result = 0;
    try {
        result = GetDataInfoRec();
    } catch (...) {
        dm.fnAccDatDisconnect(folder, false, false);
        throw;
    }
    dm.fnAccDatDisconnect(folder, false, false);
    return result;
}

int TDataInfomation::ReadIniFile(const std::string& folder) {
    return ReadIniFile(AppSettings().hostName, folder);
}

// The record is cleared first. A blank folder or an unknown connection kind returns 1 with that
// empty record; a local read returns 0 when neither file exists; a server read returns
// kStatusNotRead when the state could not be learned.
int TDataInfomation::ReadIniFile(const std::string& host, const std::string& folder) {
    ClearDataInfoRec();
    if (TrimWide(folder).empty()) return 1;
    if (connectionKind == kConnectLocal) return ReadLocal(folder);
    if (IsServerConnection(connectionKind)) return ReadServer(host, folder);
    return 1;
}

int TDataInfomation::ReadLocal(const std::string& folder) {
    const std::string dataFile = DataFile(folder);
    const std::string iniFile = IniFileName(folder);
    const bool hasData = FileExists(dataFile);
    if (!hasData && !FileExists(iniFile)) return 0;
    // The file is made only when UncPath leaves the folder unchanged. A folder where it changes
    // and that has no file keeps the defaults of the ini read below.
    if (hasData && !FileExists(iniFile) && FileRoutines::UncPath(folder) == folder) {
        // The first read of a data set without its file: the file is made from the database, which
        // is left free. A database that can't be opened is no usable data, not a free data set.
        TDM& dm = DM();
        if (!dm.fnAccDatConnected("", folder, false)) {
            rec_.status = dsNoData;
            return 1;
        }
        int read = 0;
        try {
            read = GetDataInfoRec();
        } catch (const std::exception& e) {
            ReportFbError(e, "TDataInfomation.ReadIniFile", "基本情報の取得に失敗しました。\r(iniファイル)",
                          true);
        }
        dm.fnAccDatDisconnect(folder, false, false);
        if (read != 1) {
            ClearDataInfoRec();
            rec_.status = dsNoData;
            return 1;
        }
        // The file is written with the database's information and a free status. The record is
        // then cleared so that the ini read below fills it from the file just written.
        rec_.status = dsFree;
        WriteIniFile(folder, "");
        ClearDataInfoRec();
    }
    const TIniFile ini(iniFile);
    // Missing keys read as defaults: no STATUS means free, no SHARE_STATUS means 1.
    rec_.status = static_cast<uint8_t>(ini.ReadInteger(kSectionStatus, "STATUS", dsFree));
    rec_.opCode = ini.ReadInteger(kSectionStatus, "OPCODE", 0);
    rec_.opName = ini.ReadString(kSectionStatus, "OPERATOR");
    // The mark owner is judged only for an in-use status; any other status leaves it at its
    // cleared value.
    if (rec_.status == dsInUse) rec_.markOwner = MarkOwnerOf(ini, rec_);
    rec_.shareStatus = static_cast<uint8_t>(ini.ReadInteger(kSectionStatus, "SHARE_STATUS", 1));
    rec_.shareOpCode = ini.ReadInteger(kSectionStatus, "SHARE_OPCODE", 0);
    rec_.shareOpName = ini.ReadString(kSectionStatus, "SHARE_OPERATOR");
    rec_.updateLock = ini.ReadInteger(kSectionStatus, "UPDATE_LOCK", 0);

    rec_.dataName = ini.ReadString(kSectionInfo, "DATALISTNAME");
    rec_.code = ini.ReadString(kSectionInfo, "CODE");
    rec_.dataKbn = ini.ReadInteger(kSectionInfo, "DATAKBN", 0);
    rec_.codeKbn = ini.ReadInteger(kSectionInfo, "CODEKBN", 0);
    rec_.shougou = ini.ReadString(kSectionInfo, "SHOUGOU");
    rec_.kana = ini.ReadString(kSectionInfo, "KANA");
    rec_.nendo = ini.ReadInteger(kSectionInfo, "NENDO", 0);
    rec_.kishu = ini.ReadString(kSectionInfo, "KISHU");
    rec_.kimatu = ini.ReadString(kSectionInfo, "KIMATU");
    rec_.tanto = ini.ReadInteger(kSectionInfo, "TANTO", 0);
    rec_.siten = ini.ReadInteger(kSectionInfo, "SITEN", 0);
    rec_.sitenCnt = ini.ReadInteger(kSectionInfo, "SITENCNT", 0);
    rec_.bumon = ini.ReadInteger(kSectionInfo, "BUMON", 0);
    rec_.bumonCnt = ini.ReadInteger(kSectionInfo, "BUMONCNT", 0);
    rec_.siwake = ini.ReadInteger(kSectionInfo, "SIWAKE", 0);
    rec_.totalSiwake = ini.ReadInteger(kSectionInfo, "TOTALSIWAKE", 0);
    // "a.b.c" fills the three version numbers; missing parts keep their cleared values.
    const std::vector<std::string> version = SplitText(ini.ReadString(kSectionInfo, "VERSION1"), ".");
    if (version.size() > 0) rec_.verMajor = ToInt(version[0]);
    if (version.size() > 1) rec_.verMinor1 = ToInt(version[1]);
    if (version.size() > 2) rec_.verMinor2 = ToInt(version[2]);
    rec_.verText = ini.ReadString(kSectionInfo, "VERSION2");
    rec_.gassanKbn = static_cast<uint8_t>(ini.ReadInteger(kSectionInfo, "GASSANKBN", 0));
    rec_.useMyNumber = static_cast<uint8_t>(ini.ReadInteger(kSectionInfo, "USEMYNUMBER", 0));
    // A blank list name falls back to the trade name.
    if (rec_.dataName.empty()) rec_.dataName = rec_.shougou;
    return 1;
}

int TDataInfomation::ReadServer(const std::string& host, const std::string& folder) {
    TDM& dm = DM();
    // Connects to the definitions database only when it is not open, and closes it at the end only
    // in that case.
    const bool connectedHere = !dm.IBDatabaseDEF.Connected();
    if (connectedHere && !dm.fnAccDefConnected(host, true)) return kStatusNotRead;
    bool locked = false;
    int result = 1;
    try {
        // The data list of the folder's data place.
        const bool extraPlace = dataPlace > 0;
        InTransaction(dm.IBTransactionDEF, [&] {
            TFbQuery q(dm.IBTransactionDEF);
            q.SetSQL("SELECT D.DATALOCK,O.OPCODE,O.OPNAME,");
            q.AddSQL("D.ENTTEXT,D.DATACODE,D.DATATYPE,D.CODETYPE,D.SHOUGOU,D.NENDO,D.KISHU,D.KIMATU,D.TANTOU,"
                     "D.UPDATE_LOCK,D.VER_TEXT");
            // A positive data place selects the extended list and adds its DATAPLACEREC filter.
            q.AddSQL(extraPlace ? "FROM DATALIST_EX D" : "FROM DATALIST D");
            q.AddSQL("LEFT JOIN OPERATOR O ON(D.GROUPID=O.GROUPID AND D.DATALOCK=O.OPCODE)");
            // The folder is compared upper-cased on both sides, and only rows with a non-zero lock
            // of the current group are found.
            q.AddSQL("WHERE (D.DATALOCK<>0)AND(UPPER(D.PASNAME)=:PASNAME)AND(D.GROUPID=:GROUPID)");
            if (extraPlace) q.AddSQL("AND (D.DATAPLACEREC=:DATAPLACEREC)");
            q.ParamByName("PASNAME").SetString(AsciiUpper(folder));
            q.ParamByName("GROUPID").SetInteger(AppSettings().groupId);
            if (extraPlace) q.ParamByName("DATAPLACEREC").SetInteger(dataPlace);
            q.Open();
            // No locked row returns from the transaction with locked still false; the connection
            // checks below then decide the status.
            if (q.Eof()) return;
            locked = true;
            rec_.status = dsLocked;
            // The stored code gets the group offset, so in group 3 OPCODE 12 becomes 30012, which
            // DataOperatorBoxText reduces back to 12.
            rec_.opCode = q.FieldByName("OPCODE").AsInteger() + AppSettings().groupId * 10000;
            rec_.opName = q.FieldByName("OPNAME").AsString();
            rec_.dataName = q.FieldByName("ENTTEXT").AsString();
            rec_.code = q.FieldByName("DATACODE").AsString();
            rec_.dataKbn = q.FieldByName("DATATYPE").AsInteger();
            rec_.codeKbn = q.FieldByName("CODETYPE").AsInteger();
            rec_.shougou = q.FieldByName("SHOUGOU").AsString();
            rec_.nendo = q.FieldByName("NENDO").AsInteger();
            rec_.kishu = q.FieldByName("KISHU").AsString();
            rec_.kimatu = q.FieldByName("KIMATU").AsString();
            rec_.tanto = q.FieldByName("TANTOU").AsInteger();
            rec_.updateLock = q.FieldByName("UPDATE_LOCK").AsInteger();
            rec_.verText = q.FieldByName("VER_TEXT").AsString();
        });
        if (!locked) {
            // A use that can't be asked, or a record that can't be read, is no "free" (both reported).
            const TReply attached = dm.AccDatInConnection(1, host, true, folder);
            if (attached.IsUnknown()) {
                result = kStatusNotRead;
            } else if (dm.fnAccDatConnectedToRead(host, folder)) {
                int read = 0;
                TReply worked = TReply::No();
                try {
                    read = GetDataInfoRec();
                    // Attached may mean only that other programs read the information just now, as
                    // this read does: only an attachment that works on the data set makes it in use.
                    if (read == 1 && attached.IsYes()) worked = dm.AccDatWorkedOnElsewhere();
                } catch (...) {
                    dm.fnAccDatDisconnect(folder, false, false);
                    throw;
                }
                dm.fnAccDatDisconnect(folder, false, false);
                // In use requires both an attachment and work on the data set elsewhere. A failed
                // read, or an unanswered question about that work, still sets a status but returns
                // kStatusNotRead.
                rec_.status = worked.IsYes() ? dsInUse : dsFree;
                if (read != 1 || worked.IsUnknown()) result = kStatusNotRead;
            } else {
                rec_.status = dsNoData;
            }
        }
    } catch (const std::exception& e) {
        ReportFbError(e, "TDataInfomation.ReadIniFile", "ロック情報の取得に失敗しました。", true);
        result = kStatusNotRead;
    }
    if (connectedHere) dm.IBDatabaseDEF.Close();
    return result;
}

// When /proc can't be read, the start time is written empty. MarkOwnerOf then judges the mark by
// the process's existence alone.
void TDataInfomation::RecordMarkOwner(const std::string& folder) {
    TIniFile ini(IniFileName(folder));
    ini.WriteString(kSectionStatus, "COMPUTER", ComputerName());
    ini.WriteInteger(kSectionStatus, "PROCESS", static_cast<int>(::getpid()));
    ini.WriteString(kSectionStatus, "PROCESSSTART", ProcessStartTime(static_cast<int>(::getpid())));
    ini.Save();
}

bool TDataInfomation::ClearStaleMark(const std::string& folder) {
    // Only local data sets carry a mark; ReadIniFile below replaces rec_, so the copy keeps the
    // judged mark for comparison.
    if (!LocalKind()) return false;
    const TDataInfomationRec before = rec_;
    ReadIniFile(folder);
    // The mark must still be the one that was judged: the same ended process of this computer.
    if (rec_.status != dsInUse || rec_.markOwner != TMarkOwner::Ended ||
        rec_.markComputer != before.markComputer || rec_.markProcess != before.markProcess)
        return false;
    TIniFile ini(IniFileName(folder));
    ini.WriteInteger(kSectionStatus, "STATUS", dsFree);
    // The operator keys are written empty rather than deleted, as SetDataStatus does for a free
    // status; only the three mark keys are removed.
    ini.WriteString(kSectionStatus, "OPCODE", "");
    ini.WriteString(kSectionStatus, "OPERATOR", "");
    for (const char* key : {"COMPUTER", "PROCESS", "PROCESSSTART"})
        ini.DeleteKey(kSectionStatus, key);
    ini.Save();
    rec_.status = dsFree;
    rec_.opCode = 0;
    rec_.opName.clear();
    rec_.markOwner = TMarkOwner::None;
    rec_.markComputer.clear();
    rec_.markProcess = 0;
    return true;
}

void TDataInfomation::WriteIniFile(const std::string& folder, const std::string& section) {
    // An empty section writes both sections. The name is upper-cased before it is compared with
    // the constants, and any other name writes nothing but still saves.
    if (!WritesFile()) return;
    TIniFile ini(IniFileName(folder));
    const bool status = section.empty() || AsciiUpper(section) == kSectionStatus;
    const bool info = section.empty() || AsciiUpper(section) == kSectionInfo;
    if (status) {
        // Each chosen section is erased and written whole, so keys that are not in the record,
        // such as the mark keys, are lost on a status write.
        ini.EraseSection(kSectionStatus);
        ini.WriteInteger(kSectionStatus, "STATUS", rec_.status);
        // A zero operator code writes no operator keys, so the file of a free record has none.
        if (rec_.opCode != 0) {
            ini.WriteInteger(kSectionStatus, "OPCODE", rec_.opCode);
            ini.WriteString(kSectionStatus, "OPERATOR", rec_.opName);
        }
        ini.WriteInteger(kSectionStatus, "SHARE_STATUS", rec_.shareStatus);
        if (rec_.shareOpCode != 0) {
            ini.WriteInteger(kSectionStatus, "SHARE_OPCODE", rec_.shareOpCode);
            ini.WriteString(kSectionStatus, "SHARE_OPERATOR", rec_.shareOpName);
        }
        ini.WriteInteger(kSectionStatus, "UPDATE_LOCK", rec_.updateLock);
    }
    if (info) {
        ini.EraseSection(kSectionInfo);
        ini.WriteString(kSectionInfo, "DATALISTNAME", rec_.dataName);
        ini.WriteString(kSectionInfo, "CODE", rec_.code);
        ini.WriteInteger(kSectionInfo, "DATAKBN", rec_.dataKbn);
        ini.WriteInteger(kSectionInfo, "CODEKBN", rec_.codeKbn);
        ini.WriteString(kSectionInfo, "SHOUGOU", rec_.shougou);
        ini.WriteString(kSectionInfo, "KANA", rec_.kana);
        ini.WriteInteger(kSectionInfo, "NENDO", rec_.nendo);
        ini.WriteString(kSectionInfo, "KISHU", rec_.kishu);
        ini.WriteString(kSectionInfo, "KIMATU", rec_.kimatu);
        ini.WriteInteger(kSectionInfo, "TANTO", rec_.tanto);
        ini.WriteInteger(kSectionInfo, "SITEN", rec_.siten);
        ini.WriteInteger(kSectionInfo, "SITENCNT", rec_.sitenCnt);
        ini.WriteInteger(kSectionInfo, "BUMON", rec_.bumon);
        ini.WriteInteger(kSectionInfo, "BUMONCNT", rec_.bumonCnt);
        ini.WriteInteger(kSectionInfo, "SIWAKE", rec_.siwake);
        ini.WriteInteger(kSectionInfo, "TOTALSIWAKE", rec_.totalSiwake);
        ini.WriteString(kSectionInfo, "VERSION1", VersionText(rec_.verMajor, rec_.verMinor1, rec_.verMinor2));
        ini.WriteString(kSectionInfo, "VERSION2", rec_.verText);
        ini.WriteInteger(kSectionInfo, "GASSANKBN", rec_.gassanKbn);
        ini.WriteInteger(kSectionInfo, "USEMYNUMBER", rec_.useMyNumber);
    }
    ini.Save();
}

void TDataInfomation::WriteIniValue(const std::string& folder, const std::string& section,
                                    const std::string& key, const std::string& value) {
    // Local data only; one key is written and saved at once.
    if (!LocalKind()) return;
    TIniFile ini(IniFileName(folder));
    ini.WriteString(section, key, value);
    ini.Save();
}

void TDataInfomation::WriteOperatorPair(const std::string& folder, const char* statusKey, const char* codeKey,
                                        const char* nameKey, int status, bool withOperator) {
    // Callers check the connection kind; without an operator, both the code and the name are
    // written as empty texts.
    TIniFile ini(IniFileName(folder));
    ini.WriteInteger(kSectionStatus, statusKey, status);
    if (withOperator) {
        ini.WriteInteger(kSectionStatus, codeKey, AppSettings().opCode);
        ini.WriteString(kSectionStatus, nameKey, AppSettings().opName);
    } else {
        ini.WriteString(kSectionStatus, codeKey, "");
        ini.WriteString(kSectionStatus, nameKey, "");
    }
    ini.Save();
}

void TDataInfomation::SetDataStatus(const std::string& folder, int status) {
    if (!LocalKind()) return;
    // Any status other than free records the current operator.
    WriteOperatorPair(folder, "STATUS", "OPCODE", "OPERATOR", status, status != dsFree);
}

void TDataInfomation::SetShareStatus(const std::string& folder, int status) {
    if (!LocalKind()) return;
    // Only the share status 2 records the current operator; any other value empties the pair.
    WriteOperatorPair(folder, "SHARE_STATUS", "SHARE_OPCODE", "SHARE_OPERATOR", status, status == 2);
}

void TDataInfomation::RefreshIniFile(const std::string& folder, const std::string& section) {
    if (!LocalKind()) return;
    TDM& dm = DM();
    // The info section is rewritten from the database only when that read succeeds. An empty
    // section connects and disconnects the database of a local folder; any other section does
    // nothing.
    if (AsciiUpper(section) == kSectionInfo) {
        if (GetFolderDataInfoRec(folder) == 1) WriteIniFile(folder, kSectionInfo);
        return;
    }
    if (!section.empty()) return;
    if (FileRoutines::UncPath(folder) != folder) return; // only data on a local drive
    if (dm.fnAccDatConnected("", folder, true)) dm.fnAccDatDisconnect(folder, true, false);
}

void TDataInfomation::UpdateDataInfomation(const std::string& host, const std::string& folder,
                                           const TDataInfomationRec& rec) {
    TDM& dm = DM();
    if (!dm.fnAccDatConnected(host, folder, false)) return;
    TFbTransaction& tr = dm.IBTransactionDAT;
    // A transaction is started, and committed, only when none is active, so an outer transaction
    // stays the caller's.
    const bool started = !tr.InTransaction();
    try {
        if (started) tr.StartTransaction();
        std::string name = rec.dataName;
        // A blank name keeps the name already stored in the database.
        if (TrimWide(name).empty()) {
            TFbQuery q(tr);
            q.SetSQL("SELECT ENTTEXT FROM ACCDEF1");
            q.AddSQL("WHERE REC=1");
            q.Open();
            if (!q.Eof()) name = q.FieldByName("ENTTEXT").AsString();
        }
        // The name is padded or cut to 40 bytes and then trimmed, so the stored text is never
        // longer than that.
        name = TrimWide(PadCutBytes(name, kDataNameBytes));
        TFbQuery u(tr);
        u.SetSQL("UPDATE ACCDEF1 SET ENTTEXT=:ENTTEXT,DATALOCK=:DATALOCK");
        u.AddSQL("WHERE REC=1");
        u.ParamByName("ENTTEXT").SetString(name);
        u.ParamByName("DATALOCK").SetInteger(rec.updateLock);
        u.ExecSQL();
        if (started) tr.Commit();
    } catch (const std::exception& e) {
        if (started) tr.CommitQuietly();
        ReportFbError(e, "TDM.UpdateDataInfomation", "データ情報の更新に失敗しました。", true);
    }
    // The database is disconnected on every path after a successful connect, including after a
    // reported failure.
    dm.fnAccDatDisconnect(folder, false, false);
}

bool TDataInfomation::IsUseData(const std::string& folder) {
    TDM& dm = DM();
    // Without a data file, or for an operator who may open every facility, use is allowed without
    // a query.
    if (!dm.FExist(DataFile(folder)) || AllSisetuOpen()) return true;
    bool allowed = false;
    bool failed = false;
    if (!dm.fnAccDatConnected("", folder, false)) return false;
    try {
        allowed = InTransaction(dm.IBTransactionDAT, [&] {
            TFbTransaction& tr = dm.IBTransactionDAT;
            const int op = AppSettings().opCode;
            TFbQuery right(tr);
            right.SetSQL("SELECT OD.OPCODE,OD.SCODE FROM OPDEFSISETU OD");
            right.AddSQL("INNER JOIN OPLICENSE OL ON (OD.OPCODE=OL.OPCODE)");
            right.AddSQL("WHERE OD.OPCODE=:OPCODE");
            right.ParamByName("OPCODE").SetInteger(op);
            right.Open();
            // The operator needs a facility row with a matching license row; without one, use is
            // refused.
            if (right.Eof()) return false;
            right.Close();
            const int all = CountOf(tr, "SELECT COUNT(SCODE) AS RECCNT FROM SISETUMST", "WHERE SCODE <> ''");
            TFbQuery mine(tr);
            mine.SetSQL("SELECT COUNT(S.SCODE) AS RECCNT FROM SISETUMST S");
            mine.AddSQL("INNER JOIN OPDEFSISETU OD ON (OD.SCODE=S.SCODE)");
            mine.AddSQL("WHERE (S.SCODE <> '') AND (OD.OPCODE=:OPCODE)");
            mine.ParamByName("OPCODE").SetInteger(op);
            mine.Open();
            // Allowed only when the operator holds every facility: with 5 facilities and 4
            // assigned, use is refused.
            return mine.FieldByName("RECCNT").AsInteger() == all;
        });
    } catch (const std::exception& e) {
        failed = true;
        ReportFbError(e, "TDataInfomation.IsUseData", "データ使用権限の問い合わせに失敗しました。", true);
    }
    dm.fnAccDatDisconnect(folder, false, false);
    // The refusal message appears only for a real refusal; a failed query was already reported and
    // also returns false.
    if (!allowed && !failed)
        MessageDlg("このデータを扱う権限がありません。\r\r権限を付与するには、管理者でログインし「オペレータ"
                   "登録」より"
                   "[選択中のデータを処理します]にチェックを入れて下さい。",
                   TMsgDlgType::Warning, {TMsgDlgBtn::OK});
    return allowed;
}

int TDataInfomation::CheckDataStatus(const std::string& folder, bool reportMissingData, bool reportStatus) {
    // Local data is asked of the file system, server data of the data module; both answers have
    // three values.
    const TReply hasData = LocalKind() ? AskFileExists(DataFile(folder)) : DM().AskFExist(DataFile(folder));
    if (hasData.IsUnknown()) {
        // Whether the data is there could not be asked: a refusal with the reason, never "no data".
        MessageDlg(hasData.Message(), TMsgDlgType::Error, {TMsgDlgBtn::OK});
        return kStatusNotRead;
    }
    if (hasData.IsNo()) {
        // A missing data set returns 1 when it is not to be reported, and 0 once it has been
        // reported.
        if (!reportMissingData) return 1;
        MessageDlg("このフォルダには財務データがありません。\r", TMsgDlgType::Warning, {TMsgDlgBtn::OK});
        return 0;
    }
    if (ReadIniFile(folder) == kStatusNotRead) return kStatusNotRead;
    const int status = rec_.status;
    bool allowedStatus = false;
    // A local data set passes only when it is free; a server data set also when it is in use.
    if (connectionKind == kConnectLocal)
        allowedStatus = status == dsFree;
    else if (IsServerConnection(connectionKind))
        allowedStatus = status == dsFree || status == dsInUse;
    // No data and damaged data come back without a message, as does any status when reportStatus
    // is false.
    if (status == dsNoData || status == dsDamaged || allowedStatus || !reportStatus) return status;

    std::string text = DataOperatorBoxText("選択データの状態", folder, rec_, StatusForbidsText(status));
    // Only a local read sets the mark owner, so the offer to clear a left-behind mark can come
    // only for local data.
    if (status == dsInUse && rec_.markOwner == TMarkOwner::Ended) return AskToClearStaleMark(folder, text);
    if (status == dsInUse)
        text += "\r前回、異常終了した場合は情報ボタンを押してデータの状態をクリアして下さい。";
    MessageDlg(text, TMsgDlgType::Warning, {TMsgDlgBtn::OK});
    return status;
}

int TDataInfomation::AskToClearStaleMark(const std::string& folder, std::string text) {
    text += "\r" + StaleMarkText(rec_);
    // Without the right to clear, or when offering is switched off, the reason is shown and the
    // data set stays in use.
    if (!MayClearDataStatus(rec_)) {
        text += "\rデータの状態をクリアできるのは、同じオペレータか、全てのデータを扱えるオペレータです。";
        MessageDlg(text, TMsgDlgType::Warning, {TMsgDlgBtn::OK});
        return dsInUse;
    }
    if (!offerClearStaleMark) {
        MessageDlg(text, TMsgDlgType::Warning, {TMsgDlgBtn::OK});
        return dsInUse;
    }
    text += "\r\rデータの状態をクリアして、このデータを使用しますか？";
    // No is the default button, so a plain Enter keeps the mark.
    if (MessageDlg(text, TMsgDlgType::Confirmation, {TMsgDlgBtn::Yes, TMsgDlgBtn::No}, TMsgDlgBtn::No) !=
        mrYes)
        return dsInUse;
    if (ClearStaleMark(folder)) return dsFree;
    // Another program took the data set meanwhile, or cleared the mark: its status now decides.
    return CheckDataStatus(folder, true, true);
}

// ---------------------------------------------------------------------------------------------------

void InstallDataInfomationHooks(TDM& dm, TDataInfomation* info) {
    // A null info removes all three hooks.
    if (!info) {
        dm.onRecordOpened = nullptr;
        dm.onRecordClosed = nullptr;
        dm.onUpdateDataList = nullptr;
        return;
    }
    // The data list row of the folder takes what the data set now says about itself.
    dm.onUpdateDataList = [info](const std::string& folder) {
        info->ClearDataInfoRec();
        // Reads from the open database. The list row is looked up by local path, and REC 0 means
        // no row, so nothing is updated.
        if (info->GetDataInfoRec() != 1) return;
        TDataSentakuListCtl list;
        list.connectionKind = AppSettings().connectionKind;
        list.SetDataPlace(info->dataPlace);
        TDataListRec rec;
        rec.LocalPath = folder;
        if (!list.GetDataListRecord(true, rec, false) || rec.REC == 0) return;
        TDataSentakuListCtl::SetDataListRecFromInfo(info->Rec(), rec);
        list.UpdateDataListRecord(rec, false);
    };
    // The share marks belong to the shared-data handling: opening and closing keep what the file says.
    auto keepShare = [](TDataInfomationRec& rec, const std::string& folder) {
        // The share keys are read again from the file because WriteIniFile rewrites the whole
        // status section and would otherwise reset them to the record's values.
        const TIniFile ini(TDataInfomation::IniFileName(folder));
        rec.shareStatus =
            static_cast<uint8_t>(ini.ReadInteger(TDataInfomation::kSectionStatus, "SHARE_STATUS", 1));
        rec.shareOpCode = ini.ReadInteger(TDataInfomation::kSectionStatus, "SHARE_OPCODE", 0);
        rec.shareOpName = ini.ReadString(TDataInfomation::kSectionStatus, "SHARE_OPERATOR");
    };
    dm.onRecordOpened = [info, keepShare](const std::string& folder) {
        info->ClearDataInfoRec();
        if (info->GetDataInfoRec() != 1) return;
        // For a local connection the file is written and marked; for other connections only the
        // in-memory record changes.
        if (AppSettings().connectionKind == kConnectLocal) keepShare(info->Rec(), folder);
        info->Rec().status = dsInUse;
        info->Rec().opCode = AppSettings().opCode;
        info->Rec().opName = AppSettings().opName;
        if (AppSettings().connectionKind == kConnectLocal) {
            info->WriteIniFile(folder, "");
            // The mark must follow WriteIniFile, because that call erases the status section and
            // would drop mark keys written before it.
            TDataInfomation::RecordMarkOwner(folder);
        }
    };
    dm.onRecordClosed = [info, keepShare](const std::string& folder, bool writeBack) {
        info->ClearDataInfoRec();
        if (info->GetDataInfoRec() != 1) return;
        // When writeBack is false, only the in-memory record changes. When it is true, the status
        // section is rewritten without the mark keys, so a data set closed this way carries no
        // mark.
        if (writeBack) keepShare(info->Rec(), folder);
        info->Rec().status = dsFree;
        info->Rec().opCode = 0;
        info->Rec().opName.clear();
        if (writeBack) info->WriteIniFile(folder, "");
    };
}

} // namespace shosei
