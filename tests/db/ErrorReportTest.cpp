// The database error reporter: its logs, the explanations of the status codes, the boxes it shows, the
// fatal failures and the reconnection after a lost network connection.
#include "db/ErrorReport.h"
#include "core/Cp932.h"
#include "db/FbDatabase.h"
#include "db/FbQuery.h"
#include "db/StopSignals.h"
#include "platform/AppSettings.h"
#include "platform/AtomicFile.h"
#include "platform/MessageService.h"
#include "platform/Paths.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <set>
#include <stdlib.h>

namespace shosei {
namespace {

// Trailer shared by both fatal boxes. It tells the user that OK starts the application's closing,
// that more messages may follow, and to restart afterwards. kLost and kFatal are built from it, so
// changing it changes both expectations.
const std::string kEnding = "\r\r[OK]ボタンを押すとアプリケーションの終了処理に入ります。（[OK]"
                            "後、何回かメッセージが表示される場合があります）"
                            "\rアプリケーションが終了しましたら再起動して下さい。\r";
// Note added to the fatal and lost-connection boxes only when connectionKind is 0 (the cases at
// 638 and 806): data on the shared server is not saved automatically.
const std::string kLocalNote = "\r※注意 共有サーバーのデータ利用時は自動保管されません。\r";
// Expected text of the box shown when a lost network connection is not brought back and the
// application has to end.
const std::string kLost = "何らかの原因でネットワークが物理的に切断されている か "
                          "Firebirdサービス(RDBMS)との通信が切断されました。" +
                          kEnding;
// The explanation of the consistency-check code followed by kEnding; the fatal box never contains
// the caller's own message (see 647).
const std::string kFatal = "（isc 内部のソフトウェア一貫性チェック）" + kEnding;
// Timestamp as "yyyy/mm/dd hh:mm:ss", exactly 19 characters; that is why the header lines are
// compared from substr(19), leaving the clock out.
const std::string kTimePattern = R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2})";

// Splits file bytes at CR LF; fails the test on a bare CR or LF or a last line without its CR LF.
std::vector<std::string> CrLfLines(const std::string& bytes) {
    // Empty input gives an empty vector. For example, "a\r\nb\r\n" gives {"a","b"}, while "a\r\nb"
    // gives {"a"} and a test failure for the unterminated "b".
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos) {
            ADD_FAILURE() << "last line without CR LF: " << bytes.substr(start);
            break;
        }
        std::string line = bytes.substr(start, end - start);
        // Searching only for "\r\n" would let a lone CR or LF stay inside a line unnoticed; this
        // catches it.
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "bare line break in: " << line;
        lines.push_back(line);
        // Step past the two-byte separator so the next search starts at the following line.
        start = end + 2;
    }
    return lines;
}

// The embedded engine keeps its lock files in one folder for the whole process; the folders of the
// single tests come and go, so the tests share one of their own.
class FirebirdLockFolder : public ::testing::Environment {
public:
    // mkdtemp replaces XXXXXX with a unique name and creates the folder. FIREBIRD_LOCK is set,
    // with overwrite, before any test opens a database, so every test's engine uses this one
    // folder.
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "shosei-fblock-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        folder_ = tmpl;
        ::setenv("FIREBIRD_LOCK", folder_.c_str(), 1);
    }
    // The error_code overload keeps a folder that cannot be fully removed from throwing during
    // global teardown.
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }

private:
    std::string folder_;
};
// Registering during static initialisation makes gtest run this environment before the first test;
// gtest owns and deletes the object.
[[maybe_unused]] const auto* const firebirdLockFolder =
    ::testing::AddGlobalTestEnvironment(new FirebirdLockFolder);

class ErrorReportTest : public ::testing::Test {
protected:
    // Settings are saved first so TearDown can restore them. Resetting the reporter clears a fatal
    // state left by an earlier test, which would otherwise silence every report here.
    void SetUp() override {
        savedSettings = AppSettings();
        ResetFbErrorReporterForTest();
        auto recorderOwned = std::make_unique<TMessageRecorder>();
        // The raw pointer stays valid because the installed service owns the recorder until
        // TearDown puts the saved service back.
        recorder = recorderOwned.get();
        savedService = SetMessageService(std::move(recorderOwned));

        TAppSettings& s = AppSettings();
        s.logFolder = tree.Sub("appdata/log");
        s.programFolder = tree.Sub("install/bin");
        ForceDirectories(s.logFolder);
        ForceDirectories(s.programFolder);
        // These values feed the log header. With connectionKind 1 the header names the computer by
        // computerName (compare the cases at 508).
        s.computerName = "KEIRI-PC01";
        s.userName = "suzuki";
        s.opCode = 12;
        s.hostName = "DBSV01";
        s.connectionKind = 1;
        s.dbUser = "ORVEN";
        // A distinctive password lets the first log test prove that neither the log nor any box
        // carries it.
        s.dbPassword = "Pw-9f3kQz";

        // The hooks supply the header's DBName, DataVer, Serial and AppVer fields.
        // terminateApplication only counts, so fatal paths can be checked for exactly one
        // termination without ending the test process.
        context.userDatabaseName = [] { return "DBSV01:/srv/qvacc/0001/QVACC.FDB"; };
        context.dataVersion = [] { return "8.0.3"; };
        context.serial = [] { return "RC8-000123"; };
        context.programVersion = [] { return "1.2.0"; };
        context.terminateApplication = [this] { ++terminations; };
        // Later reports use this context; a test that edits `context` afterwards must call
        // SetFbErrorContext again (596, 674).
        SetFbErrorContext(context);
    }

    // Undoes SetUp: the reporter state first, then the message service and the settings.
    void TearDown() override {
        ResetFbErrorReporterForTest();
        SetMessageService(std::move(savedService));
        AppSettings() = savedSettings;
    }

    // A log file of the log folder (or another file) decoded, as its CR LF lines.
    std::vector<std::string> LogLines(const std::string& path) const {
        // A file that does not exist yields an empty vector, so a size of 0 means nothing was
        // written.
        std::string bytes;
        if (!ReadWholeFile(path, bytes)) return {};
        // Both log files are stored in CP932 and are decoded before splitting into lines.
        return CrLfLines(FromCp932(bytes));
    }
    // ErrFbAccess.log collects every report; ErrFbAccess.txt is replaced by each report and holds
    // only the latest.
    std::string LogFile(const char* ext) const {
        return JoinPath(AppSettings().logFolder, std::string("ErrFbAccess.") + ext);
    }

    const std::vector<TMessageBox>& Boxes() const { return recorder->Boxes(); }

    test::TempTree tree;
    TFbErrorContext context;
    TMessageRecorder* recorder = nullptr;
    int terminations = 0;

private:
    TAppSettings savedSettings;
    std::unique_ptr<TMessageService> savedService;
};

// --- logs -------------------------------------------------------------------------------------------

TEST_F(ErrorReportTest, LogLinesAreAppendedToTheLogAndTheTextFileHoldsTheLatest) {
    // A line already in the log proves that reports are appended to it, not written over it.
    const std::string earlier = ToCp932("2025/01/01 00:00:00,前の行\r\n");
    ASSERT_NO_THROW(WriteFileAtomic(LogFile("log"), earlier));

    // The last argument false asks for no reconnection attempt. The lost-connection tests pass
    // true, and 711 shows false only logs.
    ReportFbError(EFbError("I/O error during \"open\" operation for file \"QVACC.FDB\"", 335544344, -902),
                  "TDM.fnAccDatConnected", "データに接続できませんでした。", false);
    ReportFbError(EFbError("lock conflict on no wait transaction", 335544345, -901), "TDM.fnGetAccInfo",
                  "会社情報を読み込めませんでした。", false);

    // DBName is the host name, a colon, then the userDatabaseName hook's value; the hook already
    // includes the host, hence the doubled "DBSV01:" here.
    const std::regex first(
        "^" + kTimePattern +
        ",KEIRI-PC01,12,Serial=RC8-000123,AppVer=1.2.0,DBName=DBSV01:DBSV01:/srv/qvacc/0001/QVACC.FDB,"
        "DataVer=8.0.3$");
    auto log = LogLines(LogFile("log"));
    // The earlier line plus two lines per report: a header and an error line.
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[0], "2025/01/01 00:00:00,前の行");
    EXPECT_TRUE(std::regex_match(log[1], first)) << log[1];
    // Error line layout: "Error=", caller, " [code] (sqlcode) ", explanation, ",", engine message.
    EXPECT_EQ(log[2],
              "Error=TDM.fnAccDatConnected [335544344] (-902) （ファイルの入出力エラーが発生しました）,"
              "I/O error during \"open\" operation for file \"QVACC.FDB\"");
    EXPECT_TRUE(std::regex_match(log[3], first)) << log[3];
    EXPECT_EQ(
        log[4],
        "Error=TDM.fnGetAccInfo [335544345] (-901) （NO WAIT トランザクションのロックが衝突しています）,"
        "lock conflict on no wait transaction");

    auto latest = LogLines(LogFile("txt"));
    ASSERT_EQ(latest.size(), 2u);
    // The .txt header must equal the .log's second header apart from the timestamp, which could
    // differ if a second passed between the writes.
    EXPECT_EQ(latest[0].substr(19), log[3].substr(19));
    EXPECT_EQ(latest[1], log[4]);

    // Each error is shown with its caller's message and the error as detail.
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[0].type, TMsgDlgType::Error);
    EXPECT_EQ(Boxes()[0].buttons, std::vector<TMsgDlgBtn>{TMsgDlgBtn::OK});
    // Box layout: caller message, two CRs, the "[詳細情報]" heading, the IBX code line, the engine
    // message, then the explanation.
    EXPECT_EQ(Boxes()[0].text, "データに接続できませんでした。\r\r[詳細情報]\rIBXエラーコード:335544344\r"
                               "I/O error during \"open\" operation for file "
                               "\"QVACC.FDB\"\r（ファイルの入出力エラーが発生しました）");

    // Nothing the reporter writes or shows carries the connection's password.
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(LogFile("log"), bytes));
    EXPECT_EQ(bytes.find(AppSettings().dbPassword), std::string::npos);
    for (const auto& box : Boxes())
        EXPECT_EQ(box.text.find(AppSettings().dbPassword), std::string::npos);
}

// A code with no explanation gets a single space, which leaves two spaces before the comma.
// 335544788 is explained only with SQLCODE -901, so its -902 case falls back to the space.
TEST_F(ErrorReportTest, ErrorLineExplainsTheCodeOrLogsASingleSpace) {
    struct Case {
        int64_t code;
        int sqlCode;
        std::string line;
    } cases[] = {
        {335544999, -901, "Error=TDM.t [335544999] (-901)  ,boom"},
        {335544788, -902, "Error=TDM.t [335544788] (-902)  ,boom"},
        {335544788, -901,
         "Error=TDM.t [335544788] (-901) "
         "（操作を実行することができません。データベースのSYSDBAか所有者のどちらかでなければなりません。）,"
         "boom"},
        {335544450, -902, "Error=TDM.t [335544450] (-902)  ,boom"},
    };
    for (const Case& c : cases) {
        // Each report replaces the .txt file, so it always holds exactly two lines for the current
        // case.
        ReportFbError(EFbError("boom", c.code, c.sqlCode), "TDM.t", "", false);
        auto lines = LogLines(LogFile("txt"));
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[1], c.line);
    }
    // An empty caller message logs the error but shows no box.
    EXPECT_TRUE(Boxes().empty()) << "an empty caller message shows nothing";
}

// Which name the header logs: kind 1 logs computerName; kind 0 with a blank computer name logs
// PCNAME-ERROR; kind 2 logs the login user, or ANONYMOUS when that is blank.
TEST_F(ErrorReportTest, ComputerNameFollowsTheConnectionKind) {
    struct Case {
        int kind;
        std::string computer, user, expected;
    } cases[] = {
        {1, "KEIRI-PC01", "suzuki", "KEIRI-PC01"},
        {0, "", "suzuki", "PCNAME-ERROR"},
        {2, "KEIRI-PC01", "suzuki", "suzuki"},
        {2, "KEIRI-PC01", "", "ANONYMOUS"},
    };
    for (const Case& c : cases) {
        AppSettings().connectionKind = c.kind;
        AppSettings().computerName = c.computer;
        AppSettings().userName = c.user;
        ReportFbError(EFbError("x", 335544344, -902), "TDM.t", "", false);
        auto lines = LogLines(LogFile("txt"));
        ASSERT_EQ(lines.size(), 2u);
        // From index 19 the line starts with the comma after the timestamp. For "ANONYMOUS" this
        // takes 11 characters: the name with both enclosing commas.
        EXPECT_EQ(lines[0].substr(19, c.expected.size() + 2), "," + c.expected + ",") << "kind " << c.kind;
    }
}

TEST_F(ErrorReportTest, LogIsCp932AndKeepsCharactersItCannotHold) {
    // The input has a character CP932 lacks and a stray byte that is not valid UTF-8. The expected
    // line shows them written as [U+…] markers, so the log loses neither.
    ReportFbError(EFbError("㈱髙橋 \xF0\x9F\x98\x80 \xFF end", 335544321, -802), "TDM.t", "", false);
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(LogFile("txt"), bytes));
    // These characters are searched as raw CP932 bytes, so they must be encoded, not replaced by
    // markers.
    EXPECT_NE(bytes.find(ToCp932("㈱髙橋")), std::string::npos);
    auto lines = CrLfLines(FromCp932(bytes));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "Error=TDM.t [335544321] (-802) "
                        "（算術式の例外，数値のオーバーフロー，文字列の切り捨てのいずれかが発生しました）,"
                        "㈱髙橋 [U+1F600] [U+FFFD] end");
}

TEST_F(ErrorReportTest, MultiLineMessagesAreWrittenWithCrLf) {
    // A bare LF and a CR LF inside the message both become separate CR LF lines; the explanation
    // stays on the first line.
    ReportFbError(EFbError("Dynamic SQL Error\nSQL error code = -204\r\nTable unknown", 335544569, -204),
                  "TDM.t", "", false);
    auto lines = LogLines(LogFile("txt"));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], "Error=TDM.t [335544569] (-204) （動的SQLのエラーが発生しました）,Dynamic SQL Error");
    EXPECT_EQ(lines[2], "SQL error code = -204");
    EXPECT_EQ(lines[3], "Table unknown");
}

// A real failure of the embedded engine goes through the reporter like any other.
TEST_F(ErrorReportTest, RealFirebirdFailureIsLoggedWithItsCodes) {
    tree.UseAsEnvironment();
    TFbDatabase db;
    db.CreateDatabase(tree.Sub("user.fdb"), "SYSDBA", "");
    TFbTransaction tr(db);
    tr.StartTransaction();
    TFbQuery q(tr);
    q.ParamCheck = false;
    bool caught = false;
    try {
        q.SetSQL("SELECT * FROM NO_SUCH_TABLE");
        q.Open();
    } catch (const std::exception& e) {
        caught = true;
        ReportFbError(e, "TDM.fnGetAccInfo", "読み込めませんでした。", false);
    }
    ASSERT_TRUE(caught);
    auto lines = LogLines(LogFile("txt"));
    ASSERT_GE(lines.size(), 2u);
    // rfind with position 0 works as a starts-with test, leaving the rest of the engine's first
    // line free.
    EXPECT_EQ(
        lines[1].rfind("Error=TDM.fnGetAccInfo [335544569] (-204) （動的SQLのエラーが発生しました）,", 0), 0u)
        << lines[1];
    // The engine's message spans several lines; the table name has to appear on one of the lines
    // after the error line.
    EXPECT_TRUE(std::any_of(lines.begin() + 2, lines.end(), [](const std::string& line) {
        return line.find("NO_SUCH_TABLE") != std::string::npos;
    })) << "the server's whole message follows the explanation";
    ASSERT_EQ(Boxes().size(), 1u);
}

TEST_F(ErrorReportTest, FailuresThatAreNotDatabaseErrorsAreShownButNotLogged) {
    // A failure that is not a database error shows its what() as the detail but creates neither
    // log file.
    ReportFbError(std::runtime_error("disk full"), "TDM.t", "保存できませんでした。", false);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "保存できませんでした。\r\r[詳細情報]\rdisk full");
    EXPECT_FALSE(FileExists(LogFile("log")));
    EXPECT_FALSE(FileExists(LogFile("txt")));

    // A database error caught as a plain exception is still a database error.
    const std::exception& asPlain = EFbError("deadlock", 335544336, -913);
    ReportFbError(asPlain, "TDM.t", "更新できませんでした。", false);
    EXPECT_EQ(LogLines(LogFile("txt")).size(), 2u);
}

TEST_F(ErrorReportTest, FailingContextHooksDoNotStopTheReport) {
    // Hooks that throw must not end the report. The expected header shows their fields left blank,
    // while DBName keeps its host prefix.
    context.userDatabaseName = []() -> std::string { throw EFbError("no connection", 335544324, -904); };
    context.dataVersion = []() -> std::string { throw std::runtime_error("not read yet"); };
    SetFbErrorContext(context);
    EXPECT_NO_THROW(
        ReportFbError(EFbError("deadlock", 335544336, -913), "TDM.t", "更新できませんでした。", false));
    auto lines = LogLines(LogFile("txt"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].substr(19), ",KEIRI-PC01,12,Serial=RC8-000123,AppVer=1.2.0,DBName=DBSV01:,DataVer=");
    EXPECT_EQ(Boxes().size(), 1u);
}

// --- a log that cannot be written -----------------------------------------------------------------------

TEST_F(ErrorReportTest, UnwritableLogFolderNeitherThrowsNorHidesTheMessage) {
    // Write returns the path of the file it created. Using a file as the log folder makes every
    // log write fail.
    AppSettings().logFolder = tree.Write("not-a-folder", "x"); // a file: nothing can be created below it
    EXPECT_NO_THROW(
        ReportFbError(EFbError("deadlock", 335544336, -913), "TDM.t", "更新できませんでした。", false));
    ASSERT_EQ(Boxes().size(), 1u);
    const std::string expected = "更新できませんでした。\r\r[詳細情報]\rIBXエラーコード:"
                                 "335544336\rdeadlock\r（デッドロックが発生しました）";
    // The box still starts with the usual text. A note that the error log could not be written
    // follows it.
    EXPECT_EQ(Boxes()[0].text.substr(0, expected.size()), expected);
    EXPECT_NE(Boxes()[0].text.find("エラーログを書き込めませんでした。"), std::string::npos);

    // The fatal path still shows its message and ends the application.
    EXPECT_NO_THROW(ReportFbError(EFbError("bugcheck", 335544333, -902), "TDM.t", "", false));
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[1].text, kFatal);
    EXPECT_EQ(terminations, 1);
}

TEST_F(ErrorReportTest, LogIsWrittenEvenWhenTheTextFileCannotBeReplaced) {
    // A folder at the .txt path blocks replacing that file, but the .log still gets its header and
    // error line.
    ASSERT_TRUE(ForceDirectories(LogFile("txt"))); // a folder in the way of the text file
    ReportFbError(EFbError("deadlock", 335544336, -913), "TDM.t", "更新できませんでした。", false);
    EXPECT_EQ(LogLines(LogFile("log")).size(), 2u);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].text.find("エラーログを書き込めませんでした。"), std::string::npos);
}

// --- fatal failures ---------------------------------------------------------------------------------

TEST_F(ErrorReportTest, ConsistencyCheckIsFatalAndSilencesLaterErrors) {
    // The fatal box per connection kind; only kind 0 adds the local note.
    struct Case {
        int kind;
        std::string shown;
    } cases[] = {{1, kFatal}, {2, kFatal}, {0, kFatal + kLocalNote}};
    for (const Case& c : cases) {
        // A fatal report leaves the reporter fatal, so each case starts from a reset, with the
        // context set again and the counters cleared.
        ResetFbErrorReporterForTest();
        SetFbErrorContext(context);
        recorder->Clear();
        terminations = 0;
        // Removing the log makes the count of 2 lines this case's own.
        std::filesystem::remove(LogFile("log"));
        AppSettings().connectionKind = c.kind;

        ReportFbError(EFbError("internal Firebird consistency check", 335544333, -902),
                      "TDM.fnAccDatConnected", "caller's message is replaced", true);
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(Boxes()[0].text, c.shown) << "kind " << c.kind;
        EXPECT_EQ(Boxes()[0].type, TMsgDlgType::Error);
        EXPECT_EQ(terminations, 1);
        EXPECT_TRUE(FbErrorFatal());
        ASSERT_EQ(LogLines(LogFile("log")).size(), 2u);

        // While the application closes down, further failures are ignored entirely.
        ReportFbError(EFbError("deadlock", 335544336, -913), "TDM.t", "更新できませんでした。", false);
        ReportFbError(EFbError("internal Firebird consistency check", 335544333, -902), "TDM.t", "", false);
        ReportFbErrorDetail(EFbError("Dynamic SQL Error", 335544569, -104), "試算表読込");
        EXPECT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(terminations, 1);
        EXPECT_EQ(LogLines(LogFile("log")).size(), 2u);
        EXPECT_FALSE(FileExists(JoinPath(tree.Sub("appdata/log"), "FB_ERROR.TXT")));
    }
}

// A process that takes its stop signals itself gets the same orderly stop a signal starts, and no
// signal: raised into the process it would race the Firebird client's own signal handling.
TEST_F(ErrorReportTest, WithoutATerminateHookTheOrderlyStopIsRequested) {
    // With stop signals installed and no terminate hook, a fatal report must go through the stop
    // listener rather than raise a signal.
    InstallStopSignals();
    std::atomic<int> told{0};
    SetStopListener([&told] { ++told; });
    context.terminateApplication = nullptr;
    SetFbErrorContext(context);
    ReportFbError(EFbError("internal Firebird consistency check", 335544333, -902), "TDM.t", "", false);
    SetStopListener(nullptr);
    EXPECT_TRUE(StopRequested());
    // An empty signal name shows the stop was requested without a signal; 681 also checks that no
    // SIGTERM is pending.
    EXPECT_STREQ(StopSignalName(), "");
    EXPECT_EQ(told.load(), 1);
    sigset_t pending;
    ASSERT_EQ(::sigpending(&pending), 0);
    EXPECT_FALSE(::sigismember(&pending, SIGTERM));
    EXPECT_EQ(Boxes().size(), 1u);
}

// The threadsafe style re-runs the test binary for the child, so the child has not installed stop
// signals and RequestApplicationQuit must exit with code 2.
TEST(RequestApplicationQuitDeathTest, ExitsWhenTheProcessDoesNotTakeItsStopSignals) {
    // A fresh process: the one running the tests may have taken its stop signals already.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RequestApplicationQuit(), ::testing::ExitedWithCode(2), "");
}

// --- lost network connection ----------------------------------------------------------------------

TEST_F(ErrorReportTest, LostConnectionWithoutReconnectOnlyLogs) {
    // Every hook bumps one counter, so any call to any hook would show.
    int hookCalls = 0;
    context.systemDbOpen = [&] {
        ++hookCalls;
        return true;
    };
    context.forceCloseSystemDb = [&] { ++hookCalls; };
    context.reconnectSystemDb = [&] {
        ++hookCalls;
        return true;
    };
    context.userDbOpen = [&] {
        ++hookCalls;
        return true;
    };
    SetFbErrorContext(context);

    // Reconnection not requested: no hook runs, nothing is shown, nothing is fatal; the code has
    // no explanation, so the line holds the single space.
    ReportFbError(EFbError("Unable to complete network request to host \"DBSV01\".", 335544721, -902),
                  "TDM.t", "読み込めませんでした。", false);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(hookCalls, 0);
    EXPECT_EQ(terminations, 0);
    EXPECT_FALSE(FbErrorFatal());
    auto lines = LogLines(LogFile("txt"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1],
              "Error=TDM.t [335544721] (-902)  ,Unable to complete network request to host \"DBSV01\".");
}

// A connection as the reconnect hooks see it: open or not, how force-closing behaves, whether reopening
// works.
struct TFakeConnection {
    // A fake connection's state as the reconnect hooks read and change it.
    bool open = true;
    // closes false makes every force-close throw. The "stays open" cases expect five such attempts
    // and then no reconnect.
    bool closes = true;     // force-closing works (otherwise each attempt throws)
    bool reconnects = true; // reopening works
    bool hasParams = true;
    bool reconnectThrows = false;
    // Counters compared against each case's expectedAttempts.
    int closeAttempts = 0, reconnectAttempts = 0;
};

TEST_F(ErrorReportTest, LostConnectionReconnectsBothDatabasesOrEndsTheApplication) {
    struct Case {
        const char* name;
        TFakeConnection sys, user;
        int kind;
        int boxes;
        // For example, "neither was open" expects {0,1,0,1}: nothing is closed, but both
        // reopenings are tried. "user without parameters" expects nothing tried on the user
        // database and no box.
        std::vector<int> expectedAttempts; // system close, system reconnect, user close, user reconnect
    } cases[] = {
        {"both back", {}, {}, 1, 0, {1, 1, 1, 1}},
        {"system stays open", {.closes = false}, {}, 1, 2, {5, 0, 1, 1}},
        {"system does not come back", {.reconnects = false}, {}, 1, 2, {1, 1, 1, 1}},
        {"system reconnect throws", {.reconnects = false, .reconnectThrows = true}, {}, 1, 2, {1, 1, 1, 1}},
        {"user does not come back", {}, {.reconnects = false}, 0, 1, {1, 1, 1, 1}},
        {"user stays open", {}, {.closes = false}, 2, 1, {1, 1, 5, 0}},
        {"user without parameters",
         {},
         {.open = false, .reconnects = false, .hasParams = false},
         1,
         0,
         {1, 1, 0, 0}},
        {"neither was open", {.open = false}, {.open = false}, 1, 0, {0, 1, 0, 1}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetFbErrorReporterForTest();
        recorder->Clear();
        terminations = 0;
        AppSettings().connectionKind = c.kind;
        std::vector<std::string> order;
        // References into the case, so the lambdas update the records that are checked afterwards.
        TFakeConnection& sys = c.sys;
        TFakeConnection& user = c.user;
        // A copy of the fixture's context keeps the header hooks and the counting terminate hook.
        auto hooks = context;
        hooks.systemDbOpen = [&] { return sys.open; };
        hooks.forceCloseSystemDb = [&] {
            ++sys.closeAttempts;
            order.push_back("sys.close");
            if (!sys.closes) throw EFbError("connection shutdown", 335544856, -902);
            sys.open = false;
        };
        hooks.reconnectSystemDb = [&] {
            ++sys.reconnectAttempts;
            order.push_back("sys.reconnect");
            if (sys.reconnectThrows) throw EFbError("Unable to complete network request", 335544721, -902);
            // The reconnect result also sets the open state, which the later checks and hooks
            // read.
            sys.open = sys.reconnects;
            return sys.reconnects;
        };
        hooks.userDbOpen = [&] { return user.open; };
        hooks.userDbHasParams = [&] { return user.hasParams; };
        hooks.forceCloseUserDb = [&] {
            ++user.closeAttempts;
            order.push_back("user.close");
            if (!user.closes) throw EFbError("connection shutdown", 335544856, -902);
            user.open = false;
        };
        hooks.reconnectUserDb = [&] {
            ++user.reconnectAttempts;
            order.push_back("user.reconnect");
            user.open = user.reconnects;
            return user.reconnects;
        };
        SetFbErrorContext(hooks);

        // The last argument true asks the reporter to try closing and reopening both databases.
        ReportFbError(EFbError("Error writing data to the connection.", 335544721, -902), "TDM.t",
                      "読み込めませんでした。", true);

        EXPECT_EQ((std::vector<int>{sys.closeAttempts, sys.reconnectAttempts, user.closeAttempts,
                                    user.reconnectAttempts}),
                  c.expectedAttempts);
        // The system database is dealt with before the user database.
        auto startsWithUser = [](const std::string& step) { return step.rfind("user.", 0) == 0; };
        auto firstUser = std::find_if(order.begin(), order.end(), startsWithUser);
        // Every step from the first user step on is a user step, so no system step follows any
        // user step.
        EXPECT_TRUE(std::all_of(firstUser, order.end(), startsWithUser));
        const std::string lostText = kLost + (c.kind == 0 ? kLocalNote : "");
        ASSERT_EQ(Boxes().size(), static_cast<size_t>(c.boxes));
        for (const auto& box : Boxes()) {
            EXPECT_EQ(box.text, lostText);
            EXPECT_EQ(box.type, TMsgDlgType::Error);
        }
        // One termination per box, and the reporter is fatal exactly when a box was shown.
        EXPECT_EQ(terminations, c.boxes);
        EXPECT_EQ(FbErrorFatal(), c.boxes > 0);
    }
}

// The reconnection against real databases of the embedded engine: both come back when their files are
// there; a user database whose file went away is lost.
TEST_F(ErrorReportTest, LostConnectionReconnectsRealDatabases) {
    // Real databases replace the fakes; kind 0 puts the local note into the lost box.
    tree.UseAsEnvironment();
    AppSettings().connectionKind = 0;
    TFbDatabase sys, user;
    sys.CreateDatabase(tree.Sub("system.fdb"), "SYSDBA", "");
    ASSERT_TRUE(ForceDirectories(tree.Sub("data")));
    user.CreateDatabase(tree.Sub("data/user.fdb"), "SYSDBA", "");
    for (TFbDatabase* db : {&sys, &user})
        db->Params = {"user_name=SYSDBA", "lc_ctype=SJIS_0208"};

    // A failed reopening reports itself through the reporter, so a report is made while the
    // lost-connection report is still running.
    auto reopen = [](TFbDatabase& db, const char* tag) {
        try {
            db.Open();
            return true;
        } catch (const EFbError& e) {
            ReportFbError(e, tag, "データベースに接続できませんでした。", false);
            return false;
        }
    };
    context.systemDbOpen = [&] { return sys.Connected(); };
    context.forceCloseSystemDb = [&] { sys.ForceClose(); };
    context.reconnectSystemDb = [&] { return reopen(sys, "TDM.fnAccDefConnected"); };
    context.userDbOpen = [&] { return user.Connected(); };
    context.userDbHasParams = [&] { return !user.Params.empty(); };
    context.forceCloseUserDb = [&] { user.ForceClose(); };
    context.reconnectUserDb = [&] { return reopen(user, "TDM.fnAccDatConnected"); };
    SetFbErrorContext(context);

    // Both files are present: both databases come back, nothing is shown and nothing is fatal.
    ReportFbError(EFbError("Error writing data to the connection.", 335544721, -902), "TDM.t", "", true);
    EXPECT_TRUE(sys.Connected());
    EXPECT_TRUE(user.Connected());
    EXPECT_TRUE(Boxes().empty());
    EXPECT_FALSE(FbErrorFatal());

    // The user database is reopened, then its folder is renamed, so the reopening inside the next
    // report fails with a file error.
    user.Close();
    user.Open();
    std::filesystem::rename(tree.Sub("data"), tree.Sub("data-moved"));
    ReportFbError(EFbError("Error writing data to the connection.", 335544721, -902), "TDM.t", "", true);
    EXPECT_TRUE(sys.Connected());
    EXPECT_FALSE(user.Connected());
    // The failed reopening shows its own error first, then the connection counts as lost.
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(
        Boxes()[0].text.rfind("データベースに接続できませんでした。\r\r[詳細情報]\rIBXエラーコード:", 0), 0u)
        << Boxes()[0].text;
    EXPECT_EQ(Boxes()[1].text, kLost + kLocalNote);
    EXPECT_EQ(terminations, 1);
    EXPECT_TRUE(FbErrorFatal());
    // Logged: the two network errors, then the failed reopening of the user database.
    std::vector<std::string> errors;
    // Keeps the part of each error line before " (": caller and code.
    for (const std::string& line : LogLines(LogFile("log")))
        if (line.rfind("Error=", 0) == 0) errors.push_back(line.substr(0, line.find(" (")));
    EXPECT_EQ(errors, (std::vector<std::string>{"Error=TDM.t [335544721]", "Error=TDM.t [335544721]",
                                                "Error=TDM.fnAccDatConnected [335544344]"}));
}

// --- explanations -----------------------------------------------------------------------------------

TEST(FbErrorTextTest, TellingCodes) {
    struct Case {
        int64_t code;
        int sqlCode;
        const char* text;
    } cases[] = {
        {335544321, -802, "（算術式の例外，数値のオーバーフロー，文字列の切り捨てのいずれかが発生しました）"},
        {335544325, -902, "（データベースの接続または作成に関するパラメータが間違っています）"},
        {335544333, -902, "（isc 内部のソフトウェア一貫性チェック）"},
        {335544344, -902, "（ファイルの入出力エラーが発生しました）"},
        {335544345, -901, "（NO WAIT トランザクションのロックが衝突しています）"},
        {335544404, -902, "（データベースが破損しています）"},
        {335544788, -901,
         "（操作を実行することができません。データベースのSYSDBAか所有者のどちらかでなければなりません。）"},
        {335544788, -902, " "},
        {336330766, 0, "（データベースの上書きはできません。）"},
        {336330766, -901, "（データベースの上書きはできません。）"},
        {336330817, -902, "（ディレクトリ名・データーベスに全角文字は使用できません。）"},
        {336330817, -901, " "},
        {335544450, -902, " "},
        {335544721, -902, " "},
        {0, 0, " "},
        {-1, 0, " "},
    };
    // Only 335544788 and 336330817 depend on the SQLCODE here; the 0 and -1 codes show that
    // unknown values fall back to a single space.
    for (const Case& c : cases)
        EXPECT_EQ(GetFbErrorText(c.code, c.sqlCode), c.text) << c.code << " / " << c.sqlCode;
}

// Exactly the codes of the table are explained, each in full-width parentheses.
TEST(FbErrorTextTest, ExplainedCodesAreExactlyTheTable) {
    // Inclusive ranges of explained codes; the gaps between them are codes left unexplained.
    const std::pair<int64_t, int64_t> ranges[] = {
        {335544321, 335544378}, {335544380, 335544384}, {335544386, 335544386}, {335544388, 335544397},
        {335544403, 335544416}, {335544418, 335544421}, {335544424, 335544439}, {335544441, 335544447},
        {335544451, 335544467}, {335544469, 335544504}, {335544506, 335544701},
    };
    std::set<int64_t> expected;
    for (auto [first, last] : ranges)
        for (int64_t code = first; code <= last; ++code)
            expected.insert(code);

    // Scans a window around the ranges with both SQLCODEs. Outside the table, only 335544788 with
    // -901 is explained.
    for (int64_t code = 335544000; code <= 335545200; ++code) {
        for (int sqlCode : {-901, -902}) {
            std::string text = GetFbErrorText(code, sqlCode);
            bool explained = expected.count(code) || (code == 335544788 && sqlCode == -901);
            if (!explained) {
                EXPECT_EQ(text, " ") << code;
                continue;
            }
            // Each full-width parenthesis is 3 UTF-8 bytes, so an explanation needs more than 6
            // bytes. FitsCp932 checks that it can be written to the CP932 logs.
            ASSERT_GT(text.size(), 6u) << code;
            EXPECT_EQ(text.substr(0, 3), "（") << code;
            EXPECT_EQ(text.substr(text.size() - 3), "）") << code;
            EXPECT_TRUE(FitsCp932(text)) << code;
        }
    }
    // The codes on both sides of the two explained 33633… codes must stay unexplained.
    for (int64_t code : {336330765, 336330767, 336330816, 336330818})
        EXPECT_EQ(GetFbErrorText(code, -902), " ");
}

// --- the detailed report ----------------------------------------------------------------------------

TEST_F(ErrorReportTest, DetailReportIsShownAndSavedInTheLogFolder) {
    const std::string folder = tree.Sub("appdata/log");
    ASSERT_NO_THROW(WriteFileAtomic(JoinPath(folder, "FB_ERROR.LOG"), "earlier\r\n"));
    AppSettings().connectionKind = 2;

    ReportFbErrorDetail(EFbError("Dynamic SQL Error\nSQL error code = -104", 335544569, -104), "試算表読込");
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].type, TMsgDlgType::Error);
    // The box joins its parts with CR LF but keeps the engine message's own LF; the explanation
    // follows a CR and a CR LF.
    EXPECT_EQ(Boxes()[0].text,
              "試算表読込\r\nErrCode<335544569>  SQLCODE<-104>\r\nDynamic SQL Error\nSQL error code = -104"
              "\r\r\n（動的SQLのエラーが発生しました）\r\n");

    // FB_ERROR.TXT starts with these lines; a timestamp, the login user and the op code follow.
    const std::vector<std::string> head{"試算表読込",
                                        "ErrCode<335544569>  SQLCODE<-104>",
                                        "Dynamic SQL Error",
                                        "SQL error code = -104",
                                        "",
                                        "（動的SQLのエラーが発生しました）",
                                        "PG_VERSION[1.2.0]",
                                        "DB_VERSION[8.0.3]",
                                        "Serial[RC8-000123]",
                                        "Server[DBSV01]",
                                        "DatabaseName[DBSV01:/srv/qvacc/0001/QVACC.FDB]"};
    auto report = LogLines(JoinPath(folder, "FB_ERROR.TXT"));
    // head plus three: the timestamp, the user and the op code.
    ASSERT_EQ(report.size(), head.size() + 3);
    EXPECT_EQ(std::vector<std::string>(report.begin(), report.begin() + head.size()), head);
    EXPECT_TRUE(std::regex_match(report[head.size()], std::regex(kTimePattern))) << report[head.size()];
    EXPECT_EQ(report[head.size() + 1], "suzuki");
    EXPECT_EQ(report[head.size() + 2], "12");

    ReportFbErrorDetail(EFbError("deadlock", 335544336, -913), "科目読込");
    auto latest = LogLines(JoinPath(folder, "FB_ERROR.TXT"));
    ASSERT_FALSE(latest.empty());
    EXPECT_EQ(latest[0], "科目読込");
    auto log = LogLines(JoinPath(folder, "FB_ERROR.LOG"));
    // FB_ERROR.LOG gets both reports after its earlier line, while FB_ERROR.TXT keeps only the
    // second report.
    ASSERT_EQ(log.size(), 1 + report.size() + latest.size());
    EXPECT_EQ(log[0], "earlier");
    EXPECT_EQ(std::vector<std::string>(log.begin() + 1, log.begin() + 1 + report.size()), report);
    EXPECT_EQ(std::vector<std::string>(log.begin() + 1 + report.size(), log.end()), latest);
    // Nothing lands beside the program folder.
    EXPECT_FALSE(FileExists(JoinPath(tree.Sub("install"), "FB_ERROR.TXT")));
    EXPECT_FALSE(FileExists(JoinPath(tree.Sub("install"), "FB_ERROR.LOG")));
}

TEST_F(ErrorReportTest, DetailReportThatCannotBeSavedStillShowsTheBox) {
    // The log folder lies below a file, so it cannot be created and the report cannot be saved.
    AppSettings().logFolder = JoinPath(tree.Write("blocked", "x"), "log");
    EXPECT_NO_THROW(ReportFbErrorDetail(EFbError("deadlock", 335544336, -913), "試算表読込"));
    ASSERT_EQ(Boxes().size(), 1u);
    // The box is still shown and starts with the title and the codes.
    EXPECT_EQ(Boxes()[0].text.rfind("試算表読込\r\nErrCode<335544336>  SQLCODE<-913>\r\n", 0), 0u);
}

// --- plain messages ---------------------------------------------------------------------------------

TEST_F(ErrorReportTest, ShowErrorDetailAddsTheDetailSection) {
    struct Case {
        std::string message, detail;
        TMsgDlgType type;
        const char* shown; // nullptr: no box
    } cases[] = {
        {"保存できませんでした。", "disk full", TMsgDlgType::Error,
         "保存できませんでした。\r\r[詳細情報]\rdisk full"},
        {"処理を終了しました。", "", TMsgDlgType::Information, "処理を終了しました。"},
        {"", "disk full", TMsgDlgType::Warning, "\r\r[詳細情報]\rdisk full"},
        {"", "", TMsgDlgType::Error, nullptr},
    };
    // Both message and detail empty means no box. An empty detail shows the message alone; an
    // empty message still shows the detail section.
    for (const Case& c : cases) {
        recorder->Clear();
        ShowErrorDetail(c.message, c.detail, c.type);
        if (!c.shown) {
            EXPECT_TRUE(Boxes().empty());
            continue;
        }
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(Boxes()[0].text, c.shown);
        EXPECT_EQ(Boxes()[0].type, c.type);
        EXPECT_EQ(Boxes()[0].buttons, std::vector<TMsgDlgBtn>{TMsgDlgBtn::OK});
    }
}

// In the 60-part case the first 50 parts each end with CR, parts 51 to 59 are joined by commas,
// and part 60 ends the text with CR.
TEST_F(ErrorReportTest, ShowCommaMessagePutsEachPartOnItsOwnLine) {
    std::string many, manyShown;
    for (int i = 1; i <= 60; ++i) {
        many += (i > 1 ? "," : "") + std::to_string(i);
        manyShown += std::to_string(i) + (i < 51 ? "\r" : i < 60 ? "," : "\r");
    }
    struct Case {
        // "a,b//c,d" shows only a and b, so everything from "//" on is dropped. "a,,b," keeps its
        // empty parts as empty lines.
        std::string text, shown;
    } cases[] = {
        {"試算表読込,Dynamic SQL Error", "試算表読込\rDynamic SQL Error\r"},
        {"a,b//c,d", "a\rb\r"},
        {"a,,b,", "a\r\rb\r\r"},
        {"single", "single\r"},
        {many, manyShown},
    };
    for (const Case& c : cases) {
        recorder->Clear();
        ShowCommaMessage(c.text, TMsgDlgType::Warning);
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(Boxes()[0].text, c.shown) << c.text;
        EXPECT_EQ(Boxes()[0].type, TMsgDlgType::Warning);
        EXPECT_EQ(Boxes()[0].buttons, std::vector<TMsgDlgBtn>{TMsgDlgBtn::OK});
    }
}

} // namespace
} // namespace shosei
