/*
 * Runs the operator's logon from the dialog's input. It reads the settings section of the chosen
 * connection kind, then checks the group, the operator code and, for server kinds, the host and
 * folder. It then reconnects the system database and asks LOGONUSERTEST whether the operator may
 * log on. After that it loads the operator's name and flags and records the kind used. All results
 * go into the process-wide AppSettings and through DM(), and each refusal is reported here with
 * its own message and outcome.
 */
#include "dataselect/Logon.h"
#include "core/TextRoutines.h"

#include "dataselect/ServerSettings.h"
#include "db/DM.h"
#include "db/ErrorReport.h"
#include "platform/AppInfo.h"
#include "platform/AppSettings.h"
#include "platform/MessageService.h"
#include "platform/Paths.h"

#include <cstdlib>

namespace shosei {
namespace {

const char* const kWrongCode =
    "コードまたはパスワードが違います。\r正しいコードまたはパスワードを入力して下さい。";

// After ReadServerSettings this reflects the GOGLOBAL value of the section just read.
std::string RemoteDesktopName() {
    return AppSettings().goGlobal ? "GO-Global" : "RDS";
}

// The reasons shown when the system database can't be reached at all.
std::string UnreachableReasons(int kind) {
    // Numbering depends on the kind: stand-alone gets its own two reasons. Server gets 1)–3). SBC
    // puts the remote-desktop reason first, so it runs 1)–4), which uses all four entries of
    // numbers.
    std::string text = "ログイン処理に失敗しました。以下の理由が考えられます。\r";
    const std::string serverReasons[] = {
        "サーバー上でFireBirdサービスが起動しているか確認して下さい。",
        "ログイン画面の[サーバー設定]ボタンを押して正しい情報が設定されているか確認して下さい。",
        "Windowsファイヤーウォール(市販のセキュリティソフト含む)"
        "が有効の場合は、このアプリケーションがサーバーと通信できる状態か確認して下さい。",
    };
    const char* numbers[] = {"１）", "２）", "３）", "４）"};
    if (kind == kConnectLocal)
        return text + "１）データファイルが見つからない。\r２）別のプロセスがデータファイルを使用中。";
    int n = 0;
    if (kind == kConnectSbc)
        text += std::string(numbers[n++]) + RemoteDesktopName() +
                "ソリューションが正常に動作しているか確認して下さい。\r";
    for (const std::string& reason : serverReasons)
        text += std::string(numbers[n++]) + reason + "\r";
    return text;
}

// Only the two listed Firebird codes give the list of likely causes. Other Firebird errors show
// their code and text, and any other exception shows its text alone.
void ShowConnectFailure(const std::exception& error, int kind) {
    if (auto* fb = dynamic_cast<const EFbError*>(&error)) {
        if (fb->ErrorCode() == 335544344 || fb->ErrorCode() == 335544721) {
            MessageDlg(UnreachableReasons(kind), TMsgDlgType::Error, {TMsgDlgBtn::OK});
            return;
        }
        ShowErrorDetail("財務システムデータベースの接続処理に失敗しました。",
                        "[例外内容]\r(IBXエラーコード:" + std::to_string(fb->ErrorCode()) + ") " + fb->what(),
                        TMsgDlgType::Error);
        return;
    }
    ShowErrorDetail("財務システムデータベースの接続処理に失敗しました。",
                    std::string("[例外内容]\r") + error.what(), TMsgDlgType::Error);
}

} // namespace

// SBC wins over the client/server check; with neither set the kind is stand-alone.
int ConnectionKindOf(const TLogonInput& input) {
    return input.sbc ? kConnectSbc : (input.clientServer ? kConnectServer : kConnectLocal);
}

// The client/server box is ticked for any stored CONNECT other than stand-alone, unless SBC was
// chosen at start-up.
void PreselectConnectionKind(TLogonInput& input) {
    input.sbc = AppSettings().connectionKind == kConnectSbc;
    try {
        input.clientServer = !input.sbc && ReadConnectKind() != kConnectLocal;
    } catch (const std::exception&) {
        // An unreadable settings file: the logon's own reading of it tells the user.
        input.clientServer = false;
    }
    // The group is only overwritten when the variable is set, so an input group already filled in
    // stays otherwise.
    if (const char* group = std::getenv("SHOSEI_GROUP")) input.group = group;
}

TLogonOutcome RunLogon(const TLogonInput& input) {
    TAppSettings& s = AppSettings();
    const int kind = ConnectionKindOf(input);
    // The kind is stored before anything can refuse, so it changes even when this logon fails.
    s.connectionKind = kind;
    // The group field is offered in the SBC kind with group operation; reading the section clears the
    // flag, so the form's choice is taken first.
    const bool groupLogon = kind == kConnectSbc && s.group;
    try {
        ReadServerSettings(kind);
    } catch (const std::exception&) {
        MessageDlg("iniファイルよりデータベース情報の取得に失敗しました。", TMsgDlgType::Error,
                   {TMsgDlgBtn::OK});
        return TLogonOutcome::StayOpen;
    }
    if (groupLogon) {
        // An unparsable or out-of-range group becomes 0: "123456" and "-1" both give group 0,
        // while "42" gives 42.
        const int64_t group = ParseDecimal(input.group).value_or(0);
        s.groupId = group > 99999 || group < 0 ? 0 : static_cast<int>(group);
    }

    // Unparsable text reads as 0, so "abc", "7" and "1000000000" all fall outside 10..999999999
    // and get the wrong-code message.
    const int64_t code = ParseDecimal(input.code).value_or(0);
    if (code <= 9 || code > 999999999) {
        MessageDlg(kWrongCode, TMsgDlgType::Error, {TMsgDlgBtn::OK});
        return TLogonOutcome::FocusCode;
    }

    // A stand-alone logon needs no host or server folder, so these checks are skipped for it.
    if (kind != kConnectLocal) {
        const std::string hint = kind == kConnectServer
                                     ? "[サーバー設定]ボタンを押して正しい情報を入力して下さい。"
                                     : "[データサーバーの設定]を起動し正しい情報を入力して下さい。";
        if (s.hostName.empty()) {
            MessageDlg("データサーバーのコンピュータ名が設定されていません。\r" + hint, TMsgDlgType::Error,
                       {TMsgDlgBtn::OK});
            return TLogonOutcome::StayOpen;
        }
        if (!IsValidHostName(s.hostName)) {
            MessageDlg("データサーバーのコンピュータ名が正しくありません。\r" + hint, TMsgDlgType::Error,
                       {TMsgDlgBtn::OK});
            return TLogonOutcome::StayOpen;
        }
        if (s.systemFolder.empty()) {
            MessageDlg("データサーバー上のデータパスが設定されていません。\r" + hint, TMsgDlgType::Error,
                       {TMsgDlgBtn::OK});
            return TLogonOutcome::StayOpen;
        }
    }

    TDM& dm = DM();
    // Any earlier connection is closed before connecting with the settings just read.
    dm.IBDatabaseDEF.Close();
    try {
        dm.fnAccDefConnected("", false);
    } catch (const std::exception& e) {
        // Reported against the kind so the cause list matches the connection tried.
        ShowConnectFailure(e, kind);
        return TLogonOutcome::StayOpen;
    }

    TFbTransaction& tr = dm.IBTransactionDEF;
    try {
        // Reuses an open transaction rather than starting a second one on it.
        if (!tr.InTransaction()) tr.StartTransaction();
        int num = 0, loginCode = 0, jobLevel = 0;
        {
            TFbQuery q(tr);
            q.SetSQL("SELECT NUM,LOGINCODE,JOBLEVEL FROM "
                     "LOGONUSERTEST(:PCNAME,:GROUPID,:OPCODE,:APPVERSION,:PASWORD)");
            q.ParamByName("PCNAME").SetString(WorkplaceName());
            q.ParamByName("GROUPID").SetInteger(s.groupId);
            q.ParamByName("OPCODE").SetInteger(code);
            q.ParamByName("APPVERSION").SetInteger(2);
            q.ParamByName("PASWORD").SetString(input.password);
            q.Open();
            if (!q.Eof()) {
                num = q.FieldByName("NUM").AsInteger();
                loginCode = q.FieldByName("LOGINCODE").AsInteger();
                jobLevel = q.FieldByName("JOBLEVEL").AsInteger();
            } else {
                num = -99;
            }
        }
        tr.Commit();
        if (num == -3) {
            MessageDlg("指定したユーザーは既にシステムへログインしているため、ログインできませんでした。",
                       TMsgDlgType::Error, {TMsgDlgBtn::OK});
            return TLogonOutcome::StayOpen;
        }
        if (num == -1) {
            MessageDlg(kWrongCode, TMsgDlgType::Error, {TMsgDlgBtn::OK});
            return TLogonOutcome::FocusCode;
        }
        // Only 0 and 1 go on to load the operator; any other value keeps the dialog open silently.
        if (num != 0 && num != 1) return TLogonOutcome::StayOpen;

        // The code combines group and login: group 3 with login code 25 gives 30025.
        s.opCode = s.groupId * 10000 + loginCode;
        s.opNumber = loginCode;
        s.jobLevel = jobLevel;
        try {
            // A new transaction is needed because the check above was committed.
            tr.StartTransaction();
            TFbQuery op(tr);
            op.SetSQL(
                "SELECT OPNAME,JIMUSHO,OKINIIRI FROM OPERATOR\nWHERE GROUPID=:GROUPID\nAND OPCODE=:OPCODE");
            op.ParamByName("GROUPID").SetInteger(s.groupId);
            op.ParamByName("OPCODE").SetInteger(loginCode);
            op.Open();
            // Without an operator row, the name and office flag keep whatever they held before.
            if (!op.Eof()) {
                s.opName = op.FieldByName("OPNAME").AsString();
                s.officeFlag = op.FieldByName("JIMUSHO").AsInteger() == 1;
            }
            op.Close();
            s.myNumberAdmin = false;
            // Run under its own catch: a Firebird error from this query alone leaves the flag
            // false and the logon goes on.
            try {
                TFbQuery adm(tr);
                adm.SetSQL(
                    "SELECT MYNUMBER_ADM FROM OPERATOR\nWHERE (GROUPID=:GROUPID) AND (OPCODE=:OPCODE)");
                adm.ParamByName("GROUPID").SetInteger(s.groupId);
                adm.ParamByName("OPCODE").SetInteger(loginCode);
                adm.Open();
                s.myNumberAdmin = !adm.Eof() && adm.FieldByName("MYNUMBER_ADM").AsInteger() == 1;
            } catch (const EFbError&) {
                s.myNumberAdmin = false;
            }
            tr.Commit();
        } catch (...) {
            // The server has recorded the logon; take it back so the next attempt isn't refused as
            // already logged on.
            tr.RollbackQuietly();
            dm.DeleteLogonInfo();
            // Rethrown to the outer catch, which reports the error and ends the dialog with
            // Cancelled.
            throw;
        }
        // The work folder lies on the drive of the system folder; here every path starts at the one root.
        if (kind != kConnectLocal) s.serverWorkFolder = JoinPath("/", ProductInfo().serverTempDir);
        try {
            SaveConnectKind(kind);
        } catch (const std::exception&) {
            // The kind used last is only a preselection for the next logon.
        }
        return TLogonOutcome::Accepted;
    } catch (const std::exception& e) {
        tr.RollbackQuietly();
        ReportFbError(e, "TLogonBox.OKBtnClick", "", false);
        MessageDlg("ログイン処理に失敗しました。\r" + ProductInfo().appTitle + "を終了します。",
                   TMsgDlgType::Error, {TMsgDlgBtn::OK});
        return TLogonOutcome::Cancelled;
    }
}

} // namespace shosei
