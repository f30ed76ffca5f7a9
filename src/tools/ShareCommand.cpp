/*
 * Runs the share subcommand: ParseShareOptions turns the arguments into a TShareOptions, a
 * TShareSession loads the installation's settings, creates the database module and, for every
 * action but list, logs the operator on, and then one action function does the work. Acquire,
 * store and clear work on this installation's data list. Delete and copy first find the folder's
 * row in a mirror rebuilt from its shared drive, while add-area and list rebuild the drive mirror
 * themselves. Every action ends in one of three exit codes and tells the reason through
 * MessageDlg. When RunShareCommand returns, the session's destructor undoes the logon and removes
 * the module.
 */
#include "tools/ShareCommand.h"

#include "dataselect/DataInfomation.h"
#include "dataselect/DataSentakuList.h"
#include "dataselect/DataVerify.h"
#include "dataselect/Logon.h"
#include "dataselect/ServerSettings.h"
#include "dataselect/SharedAreaEdit.h"
#include "dataselect/SharedStore.h"
#include "db/DM.h"
#include "platform/AppFolders.h"
#include "platform/AppInfo.h"
#include "platform/AppSettings.h"
#include "platform/AtomicFile.h"
#include "platform/MessageService.h"
#include "platform/Paths.h"
#include "platform/SharedDrives.h"
#include "platform/SpecialFolders.h"
#include "tools/ExportCommand.h"
#include "tools/Installation.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>

namespace shosei::rendo {

// Printed to standard error whenever ParseShareOptions rejects the arguments.
const char* const kShareUsage =
    "使い方: rendo share acquire|store|clear|delete 共有フォルダ [--operator コード]\n"
    "        rendo share copy 共有フォルダ 貼付先フォルダ [--agree] [--operator コード]\n"
    "        rendo share add-area ドライブ [フォルダ名] [--operator コード]\n"
    "        rendo share list [ドライブ]\n";

namespace {

// kDone means the action completed. kRefused means the user was told why it was not done. kFailed
// covers bad arguments and every other failure.
constexpr int kDone = 0, kRefused = 1, kFailed = 2;

struct TShareOptions {
    // folder takes the first positional argument; for add-area and list it is moved into drive
    // once parsing ends, so folder is empty for those actions.
    std::string action, folder, operatorCode, drive;
    std::string second; // copy: the target folder; add-area: the folder name
    bool agree = false; // copy: go on past the comparison (the consent of the chooser's box)
};

// Resolves a relative folder against the current directory, folds "." and ".." away and drops the
// trailing delimiter, e.g. "share/../A/" from "/d" gives "/d/A". If std::filesystem::absolute
// reports an error, the folder as typed is kept, with only the delimiter dropped.
std::string Absolute(const std::string& folder) {
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(folder, ec);
    return ExcludeTrailingDelimiter(ec ? folder : absolute.lexically_normal().string());
}

// The first argument is the action and the rest are read left to right. Any token that fits no
// branch (an unknown flag, a third positional argument, --agree outside copy, a trailing
// --operator without a value) makes the whole parse fail, so the usage text is shown.
std::optional<TShareOptions> ParseShareOptions(const std::vector<std::string>& args) {
    if (args.empty()) return std::nullopt;
    TShareOptions o;
    o.action = args[0];
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--operator" && i + 1 < args.size())
            o.operatorCode = args[++i];
        else if (args[i] == "--agree" && o.action == "copy")
            o.agree = true;
        else if (!args[i].empty() && args[i][0] != '-' && o.folder.empty())
            o.folder = args[i];
        else if (!args[i].empty() && args[i][0] != '-' && o.second.empty() &&
                 (o.action == "copy" || o.action == "add-area"))
            o.second = args[i];
        else
            return std::nullopt;
    }
    // add-area needs a single-character drive as its first positional argument. It returns before
    // the SHOSEI_OPERATOR fallback below, so only --operator gives its operator.
    if (o.action == "add-area") {
        if (o.folder.size() != 1) return std::nullopt;
        o.drive = o.folder;
        o.folder.clear();
        return o;
    }
    // copy needs both a source and a target. The target is made absolute here, and the source is
    // made absolute with the other folders below.
    if (o.action == "copy") {
        if (o.folder.empty() || o.second.empty()) return std::nullopt;
        o.second = Absolute(o.second);
    }
    // list takes no operator and an optional drive of at most two characters such as "D" or "D:".
    // Only its first character is used later, by DriveOfLetter.
    if (o.action == "list") {
        if (!o.operatorCode.empty() || o.folder.size() > 2) return std::nullopt;
        o.drive = o.folder;
        o.folder.clear();
        return o;
    }
    // Whatever action is left must be one of these five, and it must name a folder.
    if ((o.action != "acquire" && o.action != "store" && o.action != "clear" && o.action != "delete" &&
         o.action != "copy") ||
        o.folder.empty())
        return std::nullopt;
    o.folder = Absolute(o.folder);
    // When no --operator is given, the operator code falls back to the SHOSEI_OPERATOR environment
    // variable.
    if (o.operatorCode.empty() && std::getenv("SHOSEI_OPERATOR"))
        o.operatorCode = std::getenv("SHOSEI_OPERATOR");
    return o;
}

// The installation's settings, the database module and (for the actions on a data set) the operator's
// logon, undone in order when the command ends.
class TShareSession {
public:
    // Does nothing unless Open created the module and it still exists. The logon row is deleted
    // only after an accepted logon, and this happens before the definition database is closed and
    // the damage-check hook is cleared ahead of DestroyDM.
    ~TShareSession() {
        if (!dmCreated_ || !DMExists()) return;
        if (loggedOn_) DM().DeleteLogonInfo();
        DM().IBDatabaseDEF.Close();
        DM().dataDamageCheck = nullptr;
        DestroyDM();
    }

    // 0 ready, else the exit code after the reason was told.
    int Open(const std::string& operatorCode, bool logon) {
        // Program places, folders and connection settings are loaded before any database work. A
        // missing place is a failure, and a non-local connection is refused before CreateDM, so
        // the destructor then has nothing to undo.
        TAppSettings& s = AppSettings();
        s.userName = LoginUserName();
        s.computerName = ComputerName();
        TProgramPlaces places;
        try {
            places = LoadProgramPlaces();
        } catch (const std::exception& e) {
            MessageDlg(e.what(), TMsgDlgType::Error, {TMsgDlgBtn::OK});
            return kFailed;
        }
        ProductInfo() = places.info;
        InitFolderSettings(places.programFolder);
        LoadStartupConnectionSettings();
        if (s.connectionKind != kConnectLocal) {
            MessageDlg("共有データはローカルのインストールでのみ扱えます。", TMsgDlgType::Error,
                       {TMsgDlgBtn::OK});
            return kRefused;
        }
        // dmCreated_ is set right after CreateDM, so a logon or settings failure further down
        // still gets the module cleaned up.
        CreateDM();
        dmCreated_ = true;
        // A working copy is verified before it is stored back, as in the wizard.
        DM().dataDamageCheck = VerifyData;
        // Without a logon (the list action), only the definition database is connected.
        if (!logon) return DM().fnAccDefConnected("", true) ? 0 : kFailed;
        TLogonInput input;
        input.code = operatorCode;
        const auto password = OperatorPassword();
        if (!password) {
            MessageDlg("パスワードを入力できません。SHOSEI_PASSWORD を設定して下さい。", TMsgDlgType::Error,
                       {TMsgDlgBtn::OK});
            return kFailed;
        }
        input.password = *password;
        // loggedOn_ is set only when RunLogon returns Accepted, so a refused logon leaves no logon
        // row for the destructor to delete.
        if (RunLogon(input) != TLogonOutcome::Accepted) return kFailed;
        loggedOn_ = true;
        // A failure to load the operator settings returns kFailed, but the logon is still undone
        // by the destructor.
        return DM().LoadOperatorSettings() ? 0 : kFailed;
    }

private:
    bool dmCreated_ = false;
    bool loggedOn_ = false;
};

// A result of 1 is done. A result of -1, or a share outcome of Refused, is a refusal. For example,
// result 0 with lastShare.outcome Refused gives kRefused, while result 0 with any other outcome
// gives kFailed.
int ExitOf(int result, const TShareResult& share) {
    if (result == 1) return kDone;
    if (result == -1 || share.outcome == TShareOutcome::Refused) return kRefused;
    return kFailed;
}

// The data list of this installation.
TDataSentakuListCtl DataList() {
    // A fresh list control bound to the local installation; each action builds its own list.
    TDataSentakuListCtl list;
    list.connectionKind = kConnectLocal;
    list.SetDataPlace(0);
    return list;
}

// The row of a shared folder with its children; REC 0 when no row names it.
bool LoadRow(TDataSentakuListCtl& list, const std::string& folder, TDataSentakuRec& row) {
    row = TDataSentakuRec{};
    row.Rec.REC = list.GetRecByPasName(folder);
    if (row.Rec.REC == 0) return true;
    if (!list.GetDataListRecord(false, row.Rec, true)) return false;
    return list.GetDataListChildRecord(row);
}

// A free slot of the list taken for the shared folder, named as the shared data set names itself.
int TakeFreeSlot(TDataSentakuListCtl& list, const std::string& folder, TDataSentakuRec& row) {
    list.nameFilter = TDataSentakuListCtl::kFreeSlots;
    if (!list.Execute(false, 1, false)) return kFailed;
    list.nameFilter = TDataSentakuListCtl::kAllRows;
    for (const TDataSentakuRec& slot : list.DataList()) {
        // Slots that are not a parent kind, or that already point at a shared drive (NETDRIVE 1),
        // are passed over.
        if (!IsParentKind(slot.Rec.GASSAN) || slot.Rec.NETDRIVE == 1) continue;
        // A slot whose folder still holds a data set is not free to take.
        if (FileExists(JoinPath(slot.Rec.PASNAME, TDM::kUserDbFile))) continue;
        // The chosen slot is rewritten in memory: it is marked as a shared-drive row, points at
        // the shared folder and takes its name from that folder's info file, or the free-area text
        // when the file has no name. LocalPath is derived from the updated record.
        row = TDataSentakuRec{};
        row.Rec = slot.Rec;
        row.Rec.NETDRIVE = 1;
        row.Rec.PASNAME = folder;
        TDataInfomation info;
        info.connectionKind = kConnectLocal;
        const bool named = info.ReadIniFile(folder) == 1 && !info.Rec().dataName.empty();
        row.Rec.ENTTEXT = named ? info.Rec().dataName : "空き領域";
        row.Rec.DispText = row.Rec.ENTTEXT;
        row.Rec.LocalPath = TDataSentakuListCtl::MakeLocalPath(row.Rec);
        return kDone;
    }
    MessageDlg("データリストに空き領域がありません。", TMsgDlgType::Error, {TMsgDlgBtn::OK});
    return kRefused;
}

// Accepts a folder only when it lies on one of the shared drives under the product's share
// directory and is not that drive's root itself. Returning kDone (0) lets callers write if (const
// int refused = ...).
int RefuseOutsideDrives(const std::string& folder) {
    const std::vector<TSharedDrive> drives = SharedDrives(ProductInfo().shareDir);
    const TSharedDrive* drive = DriveOfPath(drives, folder);
    if (drive && ExcludeTrailingDelimiter(drive->root) != folder) return kDone;
    MessageDlg("\"" + folder + "\"は共有ドライブの共有データのフォルダではありません。", TMsgDlgType::Error,
               {TMsgDlgBtn::OK});
    return kRefused;
}

// A shared folder this installation does not list yet is first given a free slot, then acquired.
int Acquire(const TShareOptions& o) {
    if (const int refused = RefuseOutsideDrives(o.folder)) return refused;
    TDataSentakuListCtl list = DataList();
    TDataSentakuRec row;
    if (!LoadRow(list, o.folder, row)) return kFailed;
    if (row.Rec.REC == 0)
        if (const int taken = TakeFreeSlot(list, o.folder, row)) return taken;
    const int result = list.AcquireSharedData(row, false);
    // On success the working folder is printed to standard output as the command's last line.
    if (result == 1) std::cout << row.Rec.LocalPath << "\n";
    return ExitOf(result, list.lastShare);
}

int Store(const TShareOptions& o) {
    TDataSentakuListCtl list = DataList();
    TDataSentakuRec row;
    if (!LoadRow(list, o.folder, row)) return kFailed;
    // Storing is refused unless the row exists, points at a shared drive and carries KYOYULOCK 1.
    if (row.Rec.REC == 0 || row.Rec.NETDRIVE != 1 || row.Rec.KYOYULOCK != 1) {
        MessageDlg("この共有データは、このコンピュータで取得されていません。", TMsgDlgType::Warning,
                   {TMsgDlgBtn::OK});
        return kRefused;
    }
    const TSharedStoreResult stored = StoreSharedChecked(list, row, false);
    switch (stored.outcome) {
    case TSharedStoreOutcome::Stored:
        return kDone;
    case TSharedStoreOutcome::Damaged:
        return kRefused;
    case TSharedStoreOutcome::NotVerified:
        return kFailed;
    // NotStored drops through to the share outcome, so it ends as refused or failed depending on
    // what the store step recorded in lastShare.
    case TSharedStoreOutcome::NotStored:
        break;
    }
    return ExitOf(0, list.lastShare);
}

// Works directly on the folder's info file; neither the data list nor the drive check is used.
int Clear(const TShareOptions& o) {
    TDataInfomation info;
    info.connectionKind = kConnectLocal;
    return ExitOf(info.ClearShareHold(o.folder, false), info.lastShare);
}

// Returns one column for list: the stored text when no marker is read, the unknown text when
// reading throws, otherwise the computer and operator that hold the data. Catching here keeps one
// unreadable marker from stopping the whole listing.
std::string HolderColumn(const std::string& folder) {
    TShareMarker marker;
    try {
        if (!ReadShareMarker(folder, marker)) return "保管";
    } catch (const std::exception&) {
        return "不明";
    }
    return "取得中(" + marker.computer + " " + marker.opName + ")";
}

// With no drive given, every shared drive is listed; a drive letter narrows the list to that
// drive, and a letter with no share directory is refused.
int List(const TShareOptions& o) {
    const std::vector<TSharedDrive> drives = SharedDrives(ProductInfo().shareDir);
    if (drives.empty()) {
        MessageDlg("[" + ProductInfo().shareDir + "]が見つかりません", TMsgDlgType::Warning,
                   {TMsgDlgBtn::OK});
        return kRefused;
    }
    std::vector<TSharedDrive> chosen = drives;
    if (!o.drive.empty()) {
        const TSharedDrive* drive = DriveOfLetter(drives, o.drive[0]);
        if (!drive) {
            MessageDlg("ドライブ " + o.drive + " に[" + ProductInfo().shareDir + "]が見つかりません",
                       TMsgDlgType::Warning, {TMsgDlgBtn::OK});
            return kRefused;
        }
        chosen = {*drive};
    }
    TDataSentakuListCtl list = DataList();
    list.sharedDrive = true;
    for (const TSharedDrive& drive : chosen) {
        // A failed rebuild ends with kFailed, even when rows of earlier drives were already
        // printed.
        if (!list.RebuildServerDataList(drive.root, false, 5)) return kFailed;
        const std::string letter(1, drive.letter);
        for (const TDataSentakuRec& row : list.DataList()) {
            const TDataListRec& r = row.Rec;
            // Each row is printed as one tab-separated line: the drive letter, REC, folder,
            // display name, period, version, the damage mark and the holder.
            std::cout << letter << "\t" << r.REC << "\t" << r.PASNAME << "\t" << r.DispText << "\t"
                      << r.KikanText << "\t" << r.VER_TEXT << "\t"
                      << (r.DATA_STATUS == kDataStatusDamaged ? "破損" : "") << "\t"
                      << HolderColumn(r.PASNAME) << "\n";
            // Child rows print REC-ROWNO as their key and end with an empty holder column, so
            // every line has the same number of fields.
            for (const TDataListRec& c : row.Children)
                std::cout << letter << "\t" << c.REC << "-" << c.ROWNO << "\t" << c.PASNAME << "\t"
                          << c.DispText << "\t" << c.KikanText << "\t" << c.VER_TEXT << "\t"
                          << (c.DATA_STATUS == kDataStatusDamaged ? "破損" : "") << "\t\n";
        }
    }
    return kDone;
}

// Shows the result's message, if any, as an error for Failed and as a warning otherwise, then maps
// Done to 0, Refused to 1 and anything else to 2.
int ExitOf(const TAreaResult& result) {
    if (!result.message.empty())
        MessageDlg(result.message,
                   result.outcome == TAreaOutcome::Failed ? TMsgDlgType::Error : TMsgDlgType::Warning,
                   {TMsgDlgBtn::OK});
    return result.outcome == TAreaOutcome::Done      ? kDone
           : result.outcome == TAreaOutcome::Refused ? kRefused
                                                     : kFailed;
}

// The mirror of a drive rebuilt from its folders, as the chooser lists it.
TDataSentakuListCtl Mirror(const std::string& sharedRoot, bool& listed) {
    TDataSentakuListCtl list = DataList();
    list.sharedDrive = true;
    listed = list.RebuildServerDataList(sharedRoot, false, 5);
    return list;
}

// The mirrored row of a shared data folder, the drive's mirror rebuilt first (the chooser hands its rows
// to the steps).
int MirroredRow(const std::string& folder, TDataListRec& row) {
    if (const int refused = RefuseOutsideDrives(folder)) return refused;
    bool listed = false;
    const TDataSentakuListCtl list = Mirror(ExtractFileDir(folder), listed);
    if (!listed) return kFailed;
    for (const TDataSentakuRec& r : list.DataList())
        if (r.Rec.PASNAME == folder) {
            row = r.Rec;
            return kDone;
        }
    MessageDlg("\"" + folder + "\"は共有ドライブの共有データのフォルダではありません。", TMsgDlgType::Error,
               {TMsgDlgBtn::OK});
    return kRefused;
}

// o.drive holds exactly one character here, as ParseShareOptions requires for add-area.
int AddArea(const TShareOptions& o) {
    const std::vector<TSharedDrive> drives = SharedDrives(ProductInfo().shareDir);
    const TSharedDrive* drive = DriveOfLetter(drives, o.drive[0]);
    if (!drive) {
        MessageDlg("ドライブ " + o.drive + " に[" + ProductInfo().shareDir + "]が見つかりません",
                   TMsgDlgType::Warning, {TMsgDlgBtn::OK});
        return kRefused;
    }
    bool listed = false;
    TDataSentakuListCtl list = Mirror(drive->root, listed);
    if (!listed) return kFailed;
    // The count is taken from the freshly rebuilt mirror, so areas added by other computers are
    // included.
    if (list.DataCount() >= kMaxSharedAreas) {
        MessageDlg("これ以上の領域追加は行えません。(最大" + std::to_string(kMaxSharedAreas) + "件)",
                   TMsgDlgType::Warning, {TMsgDlgBtn::OK});
        return kRefused;
    }
    // Without a folder name, GetNewServerFolderName picks one under the drive root. The new folder
    // is printed only when AddSharedArea reports Done.
    const std::string name = o.second.empty() ? list.GetNewServerFolderName(drive->root, 1) : o.second;
    const TAreaResult added = AddSharedArea(list, drive->root, name);
    if (added.outcome == TAreaOutcome::Done) std::cout << added.folder << "\n";
    return ExitOf(added);
}

int Delete(const TShareOptions& o) {
    TDataListRec row;
    if (const int refused = MirroredRow(o.folder, row)) return refused;
    // The row comes from the mirror, but deletion runs on a fresh shared-drive list.
    TDataSentakuListCtl list = DataList();
    list.sharedDrive = true;
    return ExitOf(DeleteSharedData(list, row));
}

// The chooser's paste: the comparison (or the question about damaged data) needs --agree as its consent.
int Copy(const TShareOptions& o) {
    TDataListRec source, target;
    if (const int refused = MirroredRow(o.folder, source)) return refused;
    if (const int refused = MirroredRow(o.second, target)) return refused;
    // Both folders must already be mirrored rows. Any non-Done check in the plan ends the copy
    // through ExitOf(TAreaResult) before consent is considered.
    const TPastePlan plan = PlanSharedPaste(source, target);
    if (plan.check.outcome != TAreaOutcome::Done) return ExitOf(plan.check);
    std::string consent;
    // A damaged source skips the comparison and needs consent on its own. Otherwise each
    // difference line is appended after a carriage return, so a source with no differences needs
    // no --agree.
    if (plan.sourceDamaged) {
        consent = "このデータは破損データのため、データ間の照合チェックは行わずにコピーを行います。";
    } else if (!plan.differences.empty()) {
        consent = "データ照合チェックの結果\r以下の項目に違いが検出されました。";
        for (const std::string& line : DifferenceTextLines(plan.differences))
            consent += "\r" + line;
    }
    if (!consent.empty() && !o.agree) {
        MessageDlg(consent + "\rコピーを続けるには --agree を付けて下さい。", TMsgDlgType::Warning,
                   {TMsgDlgBtn::OK});
        return kRefused;
    }
    TDataSentakuListCtl list = DataList();
    list.sharedDrive = true;
    return ExitOf(PasteSharedData(list, source, target));
}

} // namespace

int RunShareCommand(const std::vector<std::string>& args) {
    const auto options = ParseShareOptions(args);
    if (!options) {
        std::cerr << kShareUsage;
        return kFailed;
    }
    TShareSession session;
    // The session is opened with a logon for every action but list. Because it lives until this
    // function returns, its destructor runs after the action and after the handler below.
    if (const int failed = session.Open(options->operatorCode, options->action != "list")) return failed;
    // Only EFileError is turned into the failure message here; any other exception leaves the
    // function after the session is undone.
    try {
        if (options->action == "acquire") return Acquire(*options);
        if (options->action == "store") return Store(*options);
        if (options->action == "clear") return Clear(*options);
        if (options->action == "delete") return Delete(*options);
        if (options->action == "copy") return Copy(*options);
        if (options->action == "add-area") return AddArea(*options);
        return List(*options);
    } catch (const EFileError& e) {
        // The drives or the shared folder could not be looked at: a failure, never "nothing there".
        MessageDlg(std::string("共有ドライブを確認できませんでした。(") + e.what() + ")", TMsgDlgType::Error,
                   {TMsgDlgBtn::OK});
        return kFailed;
    }
}

} // namespace shosei::rendo
