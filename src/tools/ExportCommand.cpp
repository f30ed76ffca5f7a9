#include "tools/ExportCommand.h"
#include "core/TextRoutines.h"
#include "tools/Installation.h"
#include "tools/JsonPlace.h"

#include "core/Periods.h"
#include "core/Version.h"
#include "corptax/FinishStep.h"
#include "corptax/HojinZeiDataExport.h"
#include "corptax/LinkSettings.h"
#include "dataselect/DataConnect.h"
#include "dataselect/Logon.h"
#include "dataselect/ServerSettings.h"
#include "db/AccInfo.h"
#include "db/DM.h"
#include "platform/AppFolders.h"
#include "platform/AppInfo.h"
#include "platform/AppSettings.h"
#include "platform/MessageService.h"
#include "platform/Paths.h"
#include "platform/ProtectedFiles.h"
#include "platform/RunningPrograms.h"
#include "platform/SpecialFolders.h"

#include <cstdlib>
#include <fcntl.h>
#include <iostream>
#include <memory>
#include <optional>
#include <termios.h>
#include <unistd.h>

namespace shosei::rendo {
namespace {

const char* const kUsage =
    "使い方: rendo export データフォルダ --out ファイル [--from セル] [--to セル] [--tax 0|1] [--param N] "
    "[--operator コード]\n";

struct TExportOptions {
    std::string folder, out, operatorCode;
    std::optional<int> from, to, tax;
    int param = 0;
};

std::optional<TExportOptions> ParseOptions(const std::vector<std::string>& args) {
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
    if (o.folder.empty() || o.out.empty()) return std::nullopt;
    return o;
}

// The operator's password: SHOSEI_PASSWORD, or asked on the terminal without echo.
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

std::string FirstLine(const std::string& text) {
    return text.substr(0, text.find('\r'));
}

// Closes what the run opened: the data set, the logon row, the system database.
struct TSessionCloser {
    bool dataConnected = false;
    bool loggedOn = false;
    std::string folder;
    ~TSessionCloser() {
        if (!DMExists()) return;
        if (dataConnected) DM().fnAccDatDisconnect(folder, true, false);
        if (loggedOn) DM().DeleteLogonInfo();
        DM().IBDatabaseDEF.Close();
        DestroyDM();
    }
};

} // namespace

int RunExportCommand(const std::vector<std::string>& args) {
    const auto options = ParseOptions(args);
    if (!options) {
        std::cerr << kUsage;
        return 2;
    }
    if (RefusedByRunningProgram()) return 2;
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
    const TAppInfoRec& info = ProductInfo() = places.info;
    InitFolderSettings(places.programFolder);
    LoadStartupConnectionSettings();
    if (RefuseProtectedTarget(options->out, options->folder)) return 2;

    // The export object: product registration, installed version, and the file named on the command line.
    auto exp = std::make_unique<THojinZeiDataExport>(options->param, options->out);
    if (!VersionAccepted(exp->ProgramVer, exp->requiredVersion)) {
        MessageDlg("このアプリケーションはインストールされている「" + info.appTitle +
                       "」のバージョンに対応していません。\r"
                       "バージョン:" +
                       exp->requiredVersion +
                       "以降をインストールしてください。\r\rアプリケーションを強制終了します。",
                   TMsgDlgType::Error, {TMsgDlgBtn::OK});
        return 2;
    }
    exp->CreateKeisansyo();

    CreateDM();
    TSessionCloser closer;
    TLogonInput logon;
    logon.code = !options->operatorCode.empty()   ? options->operatorCode
                 : std::getenv("SHOSEI_OPERATOR") ? std::getenv("SHOSEI_OPERATOR")
                                                  : "";
    const auto password = OperatorPassword();
    if (!password) {
        MessageDlg("パスワードを入力できません。SHOSEI_PASSWORD を設定して下さい。", TMsgDlgType::Error,
                   {TMsgDlgBtn::OK});
        return 2;
    }
    logon.password = *password;
    if (RunLogon(logon) != TLogonOutcome::Accepted) return 2;
    closer.loggedOn = true;
    if (!DM().fnGetSysDef()) return 2;
    DM().LoadGengo();

    const std::string folder = ExcludeTrailingDelimiter(options->folder);
    std::string dataVersion;
    const TDataConnectResult connect = ConnectDataSet(folder, exp->requiredVersion, dataVersion);
    closer.dataConnected = DM().IBDatabaseDAT.Connected();
    closer.folder = folder;
    if (connect != TDataConnectResult::Usable) {
        MessageDlg(FirstLine(DataConnectQuestion(connect, exp->requiredVersion)), TMsgDlgType::Error,
                   {TMsgDlgBtn::OK});
        return 2;
    }

    // The data set's description, as leaving the data page hands it to the export object.
    const TAccInfo& acc = AccInfo();
    exp->CompanyName = acc.shougou;
    exp->fiscalTerm = acc.nendo;
    exp->periodFrom = acc.kishu;
    exp->periodTo = acc.kimatu;
    exp->closingDay = acc.sime;
    exp->dataType = acc.dataType;
    // The period selector's cells: the first is the cell of the start month, the last the cell after the
    // fiscal year's last month (15 for a twelve-month year).
    const int firstCell = MonthNoToPeriodIndex(acc.kaisiNo);
    const int lastCell = acc.lastPeriodNo > 0 ? std::min(acc.lastPeriodNo - 1, 14) + 1 : 15;
    exp->startCell = options->from.value_or(firstCell);
    exp->endCell = options->to.value_or(lastCell);
    exp->lastCell = lastCell;
    exp->taxMode = options->tax.value_or(acc.taxDefUH == 1 ? 1 : 0);
    if (exp->startCell > exp->endCell || exp->endCell > lastCell) {
        MessageDlg("計算対象期間が正しくありません。", TMsgDlgType::Error, {TMsgDlgBtn::OK});
        return 2;
    }

    // The stored link settings become the assignments, as when the data set is chosen in the wizard.
    LoadLinkSettings();
    exp->Keisansyo->LoadKamokuList();
    exp->Keisansyo->LoadJiyuuList();
    exp->Keisansyo->LoadAssignments();

    const TFinishOutcome outcome = RunFinishStep(*exp, false);
    exp->FreeKeisansyo();
    switch (outcome) {
    case foCreated:
        std::cout << exp->ExportFileName << "\n";
        return 0;
    case foNotice:
        return 1;
    case foFailed:
        return 2;
    }
    return 2;
}

} // namespace shosei::rendo
