#include "tools/ExportCommand.h"
#include "core/TextRoutines.h"
#include "tools/CheckCommand.h"
#include "tools/Installation.h"
#include "tools/JsonPlace.h"

#include "core/Version.h"
#include "corptax/FinishStep.h"
#include "corptax/HojinZeiDataExport.h"
#include "corptax/LinkConditions.h"
#include "corptax/LinkSettings.h"
#include "dataselect/DataConnect.h"
#include "dataselect/DataInfomation.h"
#include "dataselect/DataSentakuList.h"
#include "dataselect/DataSentakuRows.h"
#include "dataselect/DataVerify.h"
#include "dataselect/Logon.h"
#include "dataselect/ServerSettings.h"
#include "dataselect/SharedLink.h"
#include "db/AccInfo.h"
#include "db/DM.h"
#include "db/FbDatabase.h"
#include "db/StopSignals.h"
#include "db/TrialBalance.h"
#include "platform/AppFolders.h"
#include "platform/AppInfo.h"
#include "platform/AppSettings.h"
#include "platform/MessageService.h"
#include "platform/Paths.h"
#include "platform/ProtectedFiles.h"
#include "platform/RunningPrograms.h"
#include "platform/SpecialFolders.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <termios.h>
#include <unistd.h>

namespace shosei::rendo {

const char* const kExportUsage =
    "使い方: rendo export データフォルダ --out ファイル [--from セル] [--to セル] [--tax 0|1] [--param N] "
    "[--operator コード] [--strict]\n";

std::optional<TExportOptions> ParseExportOptions(const std::vector<std::string>& args, TExportAction action) {
    TExportOptions o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= args.size()) return std::nullopt;
            return args[++i];
        };
        auto cell = [&](std::optional<int>& target, int max) {
            auto v = value();
            const auto n = v ? ParseDecimalAs<int>(*v) : std::nullopt;
            if (!n || *n < 0 || *n > max) return false;
            target = *n;
            return true;
        };
        if (a == "--out") {
            auto v = value();
            if (!v || v->empty()) return std::nullopt;
            o.out = *v;
        } else if (a == "--from") {
            if (!cell(o.from, 15)) return std::nullopt;
        } else if (a == "--to") {
            if (!cell(o.to, 15)) return std::nullopt;
        } else if (a == "--tax") {
            if (!cell(o.tax, 1)) return std::nullopt;
        } else if (a == "--param") {
            auto v = value();
            const auto param = v ? ParseDecimalAs<int>(*v) : std::nullopt;
            if (!param) return std::nullopt;
            o.param = *param;
        } else if (a == "--strict") {
            o.strict = true;
        } else if (a == "--clear" && action == TExportAction::Status) {
            o.clear = true;
        } else if (a == "--operator") {
            auto v = value();
            if (!v) return std::nullopt;
            o.operatorCode = *v;
        } else if (!a.empty() && a[0] != '-' && o.folder.empty()) {
            o.folder = a;
        } else {
            return std::nullopt;
        }
    }
    if (o.folder.empty() || (o.out.empty() && action == TExportAction::Write)) return std::nullopt;
    // The status takes the data set and the operator only.
    if (action == TExportAction::Status &&
        (!o.out.empty() || o.from || o.to || o.tax || o.param != 0 || o.strict))
        return std::nullopt;
    if (action == TExportAction::Check) o.command = "check";
    if (action == TExportAction::Status) o.command = "status";
    return o;
}

std::optional<std::string> OperatorPassword() {
    if (const char* env = std::getenv("SHOSEI_PASSWORD")) return std::string(env);
    const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (tty < 0) return std::nullopt;
    const std::string prompt = "パスワード: ";
    [[maybe_unused]] ssize_t w = ::write(tty, prompt.data(), prompt.size());
    termios old{};
    const bool isTerminal = ::tcgetattr(tty, &old) == 0;
    if (isTerminal) {
        termios quiet = old;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(tty, TCSANOW, &quiet);
    }
    std::string password;
    char ch;
    while (::read(tty, &ch, 1) == 1 && ch != '\n' && ch != '\r')
        password += ch;
    if (isTerminal) ::tcsetattr(tty, TCSANOW, &old);
    w = ::write(tty, "\n", 1);
    ::close(tty);
    return password;
}

namespace {

std::string FirstLine(const std::string& text) {
    return text.substr(0, text.find('\r'));
}

const char* RangeKind(int endCell, int lastCell) {
    if (endCell == lastCell) return "（通期）";
    if (endCell == kFirstHalfEndCell) return "（上期）";
    return "";
}

// The calculation period by the conditions page's rule. The range used is told when it differs from the
// one asked for; data begun during the year are told with the wizard's notice as well.
void SettlePeriod(THojinZeiDataExport& exp, const TAccInfo& acc, const TExportOptions& options) {
    const int firstCell = FirstPeriodCellOf(acc);
    const int lastCell = LastPeriodCellOf(acc);
    const int askedStart = options.from.value_or(firstCell);
    const int askedEnd = options.to.value_or(lastCell);
    const TKikanRange range = SettleKikanRange(acc.kaisiNo, firstCell, lastCell, askedEnd);
    if (range.midYearWholeYear) MessageDlg(kMidYearWholeYearText, TMsgDlgType::Information, {TMsgDlgBtn::OK});
    exp.startCell = range.startCell;
    exp.endCell = range.endCell;
    exp.lastCell = lastCell;
    if (askedStart == range.startCell && askedEnd == range.endCell) return;
    std::cerr << "rendo " << options.command << ": 計算対象期間はセル " << askedStart << "～" << askedEnd
              << " ではなく、セル " << range.startCell << "～" << range.endCell
              << RangeKind(range.endCell, lastCell) << " で作成します。\n";
}

// The assignments as the assignment page prepares them; the defaults it proposes are told.
bool SettleAssignments(THojinZeiKabunusiSihonHendouKeisansyo& keisansyo, int dataType,
                       const std::string& command) {
    LoadLinkSettings();
    const TAssignmentPreparation prepared = PrepareAssignments(keisansyo, dataType);
    if (prepared.loaded && prepared.defaulted > 0 && keisansyo.SakuseiKubun == 1)
        std::cerr << "rendo " << command << ": 株主資本等変動計算書の割り当てが保存されていない "
                  << prepared.defaulted
                  << " 項目に、割り当て画面と同じ既定の割り当て（同じ名称、なければ「割り当てしない」）を使い"
                     "ます。\n";
    return prepared.loaded;
}

// The exit code and the line on standard error of a command that stopped on a signal or on a failure
// after which it could not go on (that failure was told already).
int StoppedInOrder(const char* command) {
    const std::string signal = StopSignalName();
    if (signal.empty())
        std::cerr << "rendo " << command << ": 続行できないエラーのため、処理を中断しました。\n";
    else
        std::cerr << "rendo " << command << ": " << signal << " を受けたため、処理を中断しました。\n";
    return 2;
}

// The consumption-tax treatment of the export: as asked, else the data set's own default.
int ExportTaxMode(const TExportOptions& options, const TAccInfo& acc) {
    return options.tax.value_or(acc.taxDefUH == 1 ? 1 : 0);
}

// rendo has no progress window: the shared-data copies run as they come.
void RunAsItComes(const char*, const char*, const std::function<void()>& work) {
    work();
}

// The folder a data set is worked in: the working copy of a shared data set named by its shared folder,
// else the folder as named.
std::string WorkFolderOf(const std::string& folder) {
    if (AppSettings().connectionKind != kConnectLocal) return folder;
    TDataSentakuListCtl list;
    list.connectionKind = kConnectLocal;
    list.SetDataPlace(0);
    TDataListRec rec;
    rec.REC = list.GetRecByPasName(folder);
    if (rec.REC == 0 || !list.GetDataListRecord(false, rec, true) || rec.NETDRIVE != 1) return folder;
    return rec.LocalPath;
}

} // namespace

TExportSession::TExportSession() = default;

void TExportSession::CloseDataSet() {
    SetCancellableDatabase(nullptr);
    if (!dataConnected_ || !dmCreated_ || !DMExists()) return;
    TDM& dm = DM();
    if (StopRequested()) AllowClosingWork(dm.IBDatabaseDAT);
    const TAppSettings& s = AppSettings();
    if (!dm.IBDatabaseDAT.Connected()) dm.fnAccDatConnected(s.hostName, folder_, false);
    dm.fnAccDatDisconnect(folder_, true, false);
    dataConnected_ = false;
}

int TExportSession::StoreSharedData() {
    if (sharedWorkFolder_.empty() || !dmCreated_ || !DMExists()) return 0;
    TDataSentakuListCtl list;
    list.connectionKind = AppSettings().connectionKind;
    list.SetDataPlace(0);
    const int stored = StoreSharedAfterLink(list, sharedWorkFolder_, SysDef().kyoyuAuto != 0, RunAsItComes);
    if (stored == 1) sharedWorkFolder_.clear();
    return stored == 1 ? 0 : 2;
}

TExportSession::~TExportSession() {
    CloseDataSet();
    if (dmCreated_ && DMExists()) {
        TDM& dm = DM();
        if (StopRequested()) AllowClosingWork(dm.IBDatabaseDEF);
        if (loggedOn_) dm.DeleteLogonInfo();
        dm.IBDatabaseDEF.Close();
        InstallDataInfomationHooks(dm, nullptr);
        dm.dataDamageCheck = nullptr;
        DestroyDM();
    }
    RemoveSsRendoIniFile();
    if (exp) exp->FreeKeisansyo();
}

int LoadCommandSettings() {
    TAppSettings& s = AppSettings();
    s.userName = LoginUserName();
    s.computerName = ComputerName();
    // The program folder and its product description, found as the other rendo commands find them.
    TProgramPlaces places;
    try {
        places = LoadProgramPlaces();
    } catch (const ERendoError& e) {
        MessageDlg(e.what(), TMsgDlgType::Error, {TMsgDlgBtn::OK});
        return 2;
    }
    ProductInfo() = places.info;
    InitFolderSettings(places.programFolder);
    LoadStartupConnectionSettings();
    return 0;
}

int LogOnOperator(const TExportOptions& options, TExportSession& session) {
    TLogonInput logon;
    // The kind of the last logon, as the logon dialog preselects it: a client of a server installation
    // works through the server.
    logon.clientServer = ReadConnectKind() == kConnectServer;
    logon.code = !options.operatorCode.empty()    ? options.operatorCode
                 : std::getenv("SHOSEI_OPERATOR") ? std::getenv("SHOSEI_OPERATOR")
                                                  : "";
    const auto password = OperatorPassword();
    if (!password) {
        MessageDlg("パスワードを入力できません。SHOSEI_PASSWORD を設定して下さい。", TMsgDlgType::Error,
                   {TMsgDlgBtn::OK});
        return 2;
    }
    logon.password = *password;
    // An installation whose data lie on a server is reached through that server.
    PreselectConnectionKind(logon);

    // From here on SIGINT and SIGTERM stop the work in order, before the first database call.
    InstallStopSignals();
    CreateDM();
    session.dmCreated_ = true;
    // Opening and closing the data set marks it in use and free again in its information file; the
    // damage check is the data verification, as in the wizard. Without a person to answer, a mark left
    // by an ended program is only told about.
    session.info_ = std::make_unique<TDataInfomation>();
    session.info_->connectionKind = AppSettings().connectionKind;
    session.info_->offerClearStaleMark = false;
    InstallDataInfomationHooks(DM(), session.info_.get());
    DM().dataDamageCheck = VerifyData;
    if (RunLogon(logon) != TLogonOutcome::Accepted) return 2;
    session.loggedOn_ = true;
    session.info_->connectionKind = AppSettings().connectionKind;
    if (StopRequested()) return 2;
    if (!DM().LoadOperatorSettings()) return 2;
    return 0;
}

TDataInfomation& SessionDataInfo(TExportSession& session) {
    return *session.info_;
}

int OpenExportSession(const TExportOptions& options, TExportSession& session) {
    if (RefusedByRunningProgram()) return 2;
    if (const int loaded = LoadCommandSettings(); loaded != 0) return loaded;
    TAppSettings& s = AppSettings();
    const TAppInfoRec& info = ProductInfo();
    if (!options.out.empty() && RefuseProtectedTarget(options.out, options.folder)) return 2;

    // The export object: product registration, installed version, and the file named on the command line.
    session.exp = std::make_unique<THojinZeiDataExport>(options.param, options.out);
    THojinZeiDataExport& exp = *session.exp;
    if (const std::string refusal = InstalledProductRefusal(exp, info.appTitle); !refusal.empty()) {
        MessageDlg(refusal, TMsgDlgType::Error, {TMsgDlgBtn::OK});
        return 2;
    }
    exp.CreateKeisansyo();
    if (const int logged = LogOnOperator(options, session); logged != 0) return logged;

    // The data set's status as the data selection checks it: damaged, locked or in use elsewhere is
    // refused with the selection's texts.
    const std::string folder = WorkFolderOf(ExcludeTrailingDelimiter(options.folder));
    session.folder_ = folder;

    // Shared data is acquired first, as the wizard does after the selection, or refused as the selection
    // refuses it when the operator acquires and stores by hand.
    {
        TDataSentakuListCtl list;
        list.connectionKind = s.connectionKind;
        list.SetDataPlace(0);
        switch (ReceiveSharedForLink(list, folder, SysDef().kyoyuAuto != 0, RunAsItComes)) {
        case TShareReceive::Usable:
            break;
        case TShareReceive::NotAcquired:
            MessageDlg(
                "このデータは、共有サーバーに保管されています。\r共有取得を実行してから選択して下さい。",
                TMsgDlgType::Information, {TMsgDlgBtn::OK});
            return 1;
        case TShareReceive::Refused:
            return 1;
        case TShareReceive::Failed:
            return 2;
        }
        session.sharedWorkFolder_ = folder;
    }
    if (StopRequested()) return 2;
    // A data file that can't even be looked at (a link loop) is a failure, never "no data here". A
    // server looks at its own files.
    try {
        if (s.connectionKind == kConnectLocal) CheckLocalDatabasePath(JoinPath(folder, TDM::kUserDbFile));
    } catch (const std::exception& e) {
        MessageDlg(e.what(), TMsgDlgType::Error, {TMsgDlgBtn::OK});
        return 2;
    }
    int checked = scRefused;
    try {
        checked = CheckSentakuFolder(*session.info_, folder, 3);
    } catch (const std::exception&) {
        checked = DM().CheckDataDamage(s.hostName, folder, false, false) == 0 ? scDamaged : scRefused;
    }
    if (checked == scDamaged || session.info_->Rec().status == dsDamaged) {
        MessageDlg(DataOperatorBoxText("選択データの状態", folder, session.info_->Rec(),
                                       StatusForbidsText(dsDamaged)),
                   TMsgDlgType::Warning, {TMsgDlgBtn::OK});
        return 2;
    }
    if (checked != scData) {
        if (session.info_->Rec().status == dsInUse && session.info_->Rec().markOwner == TMarkOwner::Ended)
            std::cerr << "rendo " << options.command
                      << ": 終了したプログラムが残した「使用中」の状態は、rendo status " << folder
                      << " --clear でクリアできます。\n";
        if (session.info_->Rec().status == dsNoData)
            MessageDlg(FirstLine(DataConnectQuestion(TDataConnectResult::ConnectFailed, exp.requiredVersion)),
                       TMsgDlgType::Error, {TMsgDlgBtn::OK});
        return 2;
    }
    if (StopRequested()) return 2;

    // The trial balance (the one long read of the export) is computed on a connection of its own while
    // this one records the data set and reads the rest: that connection is made and its statement
    // prepared once the data set is connected, and it runs once the data set has passed its checks.
    std::string dataVersion;
    TDataConnectSteps steps;
    steps.connected = [] { PrepareTrialBalanceAhead(); };
    steps.usable = [&] { ReadTrialBalanceAhead(ExportTaxMode(options, AccInfo())); };
    const TDataConnectResult connect = ConnectDataSet(folder, exp.requiredVersion, dataVersion, steps);
    session.dataConnected_ = DM().IBDatabaseDAT.Connected();
    if (connect != TDataConnectResult::Usable) {
        MessageDlg(FirstLine(DataConnectQuestion(connect, exp.requiredVersion)), TMsgDlgType::Error,
                   {TMsgDlgBtn::OK});
        return 2;
    }
    SetCancellableDatabase(&DM().IBDatabaseDAT);
    if (StopRequested()) return 2;

    // The data set's description, as leaving the data page hands it to the export object; the period
    // and tax treatment as the conditions page settles them; the assignments as their page proposes them.
    const TAccInfo& acc = AccInfo();
    TakeDataSet(exp, acc, FirstPeriodCellOf(acc), LastPeriodCellOf(acc));
    exp.taxMode = ExportTaxMode(options, acc);
    SettlePeriod(exp, acc, options);
    if (!SettleAssignments(*exp.Keisansyo, acc.dataType, options.command)) return 2;
    return StopRequested() ? 2 : 0;
}

namespace {

// The exit code of an export after the shared data set it worked on was stored back: a store that
// did not go through (told already) turns it into a failure, the file made is kept.
int AfterSharedStore(TExportSession& session, int code) {
    if (StopRequested()) return code; // the data set stays acquired here; it is stored by a later run
    session.CloseDataSet();
    const int stored = session.StoreSharedData();
    return stored != 0 ? std::max(code, stored) : code;
}

} // namespace

int RunExportCommand(const std::vector<std::string>& args, TExportAction action) {
    const auto options = ParseExportOptions(args, action);
    if (!options) {
        std::cerr << (action == TExportAction::Check ? CheckUsage() : kExportUsage);
        return 2;
    }
    TExportSession session;
    const int opened = OpenExportSession(*options, session);
    if (StopRequested()) return StoppedInOrder(action == TExportAction::Check ? "check" : "export");
    if (opened != 0) return AfterSharedStore(session, opened);

    if (action == TExportAction::Check) return AfterSharedStore(session, ReportStatementCheck(*session.exp));
    session.exp->RefuseOnFindings = options->strict;
    const TFinishOutcome outcome = RunFinishStep(*session.exp, false);
    if (StopRequested()) return StoppedInOrder(action == TExportAction::Check ? "check" : "export");
    switch (outcome) {
    case foCreated:
        std::cout << session.exp->ExportFileName << "\n";
        return AfterSharedStore(session, 0);
    case foNotice:
        return AfterSharedStore(session, 1);
    case foFailed:
        return AfterSharedStore(session, 2);
    }
    return AfterSharedStore(session, 2);
}

} // namespace shosei::rendo
