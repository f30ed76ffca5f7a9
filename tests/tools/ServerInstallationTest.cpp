// Server installations made by the rendo tool, their Firebird server run by "rendo server", the file
// procedures of the server confined to the data root, the demo reached through the server, and the
// messages for a wrong host, a closed port and a server without the procedures' module.
#include "core/TextRoutines.h"
#include "dataselect/Logon.h"
#include "dataselect/ServerSettings.h"
#include "db/DM.h"
#include "db/FbDatabase.h"
#include "db/FbError.h"
#include "db/FbQuery.h"
#include "db/FbServerProcess.h"
#include "platform/AppInfo.h"
#include "platform/AppSettings.h"
#include "platform/AtomicFile.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "support/AccountingDbFixture.h"
#include "support/ProcessRun.h"
#include "support/RendoRun.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace shosei {
namespace {

namespace fs = std::filesystem;

// Each test gets its own "inst" folder in the test tree and runs the tool against it. It reaches
// the resulting server in one of two ways: through the fixture's own TFbDatabase, or through the
// application's DM and logon, which read the installation's settings file.
class ServerInstallationTest : public test::AccountingDbTest {
protected:
    void SetUp() override {
        AccountingDbTest::SetUp();
        UseEmbeddedEngine();
        // Sub only yields the path. The refused-option test expects the folder to be absent
        // afterwards, so nothing creates it before the tool does.
        dir = tree.Sub("inst");
    }
    void TearDown() override {
        // A server left by a failed test is stopped all the same.
        if (FileExists(JoinPath(dir, "server/server.ini"))) Rendo({"server", "stop", dir});
        // The base teardown runs before the product info is put back. restoreInfo is set only by
        // the code that changes ProductInfo, so other tests leave it untouched.
        AccountingDbTest::TearDown();
        if (restoreInfo) ProductInfo() = savedInfo;
    }

    test::TProcessRun Rendo(const std::vector<std::string>& args) {
        return test::RunRendo(tree.Path(), args);
    }

    // command is "init" or "demo", and both get --server. The init's standard output is kept in
    // made, whose lines after the first the demo tests read as data folders.
    void InitAndStart(const std::string& command = "init") {
        const auto init = Rendo({command, dir, "--server"});
        ASSERT_EQ(init.code, 0) << init.err;
        made = init.out;
        const auto start = Rendo({"server", "start", dir});
        ASSERT_EQ(start.code, 0) << start.err;
    }

    // The clients' settings file of the installation.
    std::string SettingsPath() const {
        // Walks appdata recursively and takes the first .ini it meets. With none, the failure is
        // recorded and a path under dir that was never made is returned, so reads of it fail later
        // instead of here.
        for (const auto& entry : fs::recursive_directory_iterator(JoinPath(dir, "appdata")))
            if (entry.path().extension() == ".ini") return entry.path().string();
        ADD_FAILURE() << "no settings file";
        return JoinPath(dir, "missing.ini");
    }
    TIniFile Settings() const { return TIniFile(SettingsPath()); }

    std::string DataRoot() const { return JoinPath(dir, "server/data"); }
    // The system folder lies inside the data root, so that the data places beside it do too.
    std::string SystemFolder() const { return JoinPath(dir, "server/data/sys"); }
    // root is the installation's Firebird folder. Address and port come from the SERVER section of
    // server.ini, and the port falls to 0 when the key is missing.
    TFbServerPlace Place() const {
        const TIniFile ini(JoinPath(dir, "server/server.ini"));
        return {JoinPath(dir, "server/firebird"), ini.ReadString("SERVER", "ADDRESS"),
                ini.ReadInteger("SERVER", "PORT", 0)};
    }

    // The settings of a client of the installation, as the logon reads them for the SERVER kind.
    void UseServerKind() {
        // Every value comes from the SERVER section the init wrote, so the DM connects as a client
        // of this installation would. connectionKind 1 matches the CONNECT value "1" that the
        // first test expects.
        const TIniFile ini = Settings();
        TAppSettings& s = AppSettings();
        s.connectionKind = 1;
        s.hostName = ini.ReadString("SERVER", "HOSTNAME");
        s.systemFolder = ini.ReadString("SERVER", "SYSDIR");
        s.dbUser = ini.ReadString("SERVER", "USER");
        s.dbPassword = ini.ReadString("SERVER", "PASSWORD");
    }

    // Logs the demo operator on in the SERVER kind, as the logon dialog does with its settings file.
    TLogonOutcome LogonThroughServer() {
        // The product info is saved before it is changed, and restoreInfo makes TearDown put it
        // back. This keeps the demo database user and password from reaching later tests.
        savedInfo = ProductInfo();
        restoreInfo = true;
        ProductInfo().appTitle = "Quorvis財務";
        ProductInfo().defaultDbUser = "ORVEN";
        ProductInfo().defaultDbPassword = "tulvim";
        // The settings path, computer name and group are set before CreateDM, so the new DM and
        // the logon both read them.
        TAppSettings& s = AppSettings();
        s.settingsFile = SettingsPath();
        s.computerName = "PC-A";
        s.groupId = 10000;
        CreateDM();
        TLogonInput input;
        // clientServer selects the server path of the logon; the code and password are the demo
        // operator's.
        input.clientServer = true;
        input.code = "10";
        input.password = "demo";
        return RunLogon(input);
    }

    void OpenSystemDatabase() {
        const TIniFile ini = Settings();
        // The name uses Firebird's remote "host:path" form, so the open goes through the server at
        // HOSTNAME rather than to the file. lc_ctype sets the connection character set.
        db.DatabaseName =
            ini.ReadString("SERVER", "HOSTNAME") + ":" + JoinPath(SystemFolder(), "qvaccdef.fdb");
        db.Params = {"user_name=" + ini.ReadString("SERVER", "USER"),
                     "password=" + ini.ReadString("SERVER", "PASSWORD"), "lc_ctype=SJIS_0208"};
        db.Open();
    }

    // WBOOL of FILEOPERATION (file modes) or DIRECTORYTEST (folder modes).
    int Answer(const std::string& mode, const std::string& path1, const std::string& path2 = {}) {
        // The mode is compared in upper case, so a lower-case file mode still goes to
        // FILEOPERATION. Every other mode, unknown ones like FORMAT included, goes to
        // DIRECTORYTEST.
        const std::string upper = AsciiUpper(mode);
        const bool fileMode = upper == "FEXIST" || upper == "FCOPY" || upper == "FDEL";
        TFbTransaction tr(db, {"read_committed", "rec_version", "nowait"});
        tr.StartTransaction();
        TFbQuery q(tr);
        if (fileMode) {
            q.SetSQL("SELECT WBOOL FROM FILEOPERATION(:MODE,:FILEPATH1,:FILEPATH2)");
            // Only FILEOPERATION takes a second path; for folder modes path2 is ignored.
            q.ParamByName("FILEPATH2").SetString(path2);
        } else {
            q.SetSQL("SELECT WBOOL FROM DIRECTORYTEST(:MODE,:FILEPATH1)");
        }
        q.ParamByName("MODE").SetString(mode);
        q.ParamByName("FILEPATH1").SetString(path1);
        q.Open();
        // A procedure that returns no row gives -1. No test expects -1, so an empty result fails
        // the comparison instead of passing as 0.
        const int answer = q.Eof() ? -1 : q.FieldByName("WBOOL").AsInteger();
        q.Close();
        tr.Commit();
        return answer;
    }

    std::string dir, made;
    TFbDatabase db;
    TAppInfoRec savedInfo;
    bool restoreInfo = false;
};

std::string ReadText(const std::string& path) {
    std::string text;
    ReadWholeFile(path, text);
    return text;
}

// Takes one installation through its states. status exits 3 while stopped and 0 while running. A
// repeated start and a repeated stop each exit 0 with a message that the server already is, or is
// not, running.
TEST_F(ServerInstallationTest, ServerCommandsStartReportAndStopTheInstallationsServer) {
    const auto init = Rendo({"init", dir, "--server"});
    ASSERT_EQ(init.code, 0) << init.err;
    const TIniFile settings = Settings();
    EXPECT_EQ(settings.ReadString("APPLICATION", "CONNECT"), "1");
    const TFbServerPlace place = Place();
    // The server binds a loopback address other than 127.0.0.1. Clients learn the same host from
    // the settings file and from env.sh.
    EXPECT_EQ(place.bindAddress, "127.0.0.2");
    EXPECT_EQ(settings.ReadString("SERVER", "HOSTNAME"), place.Host());
    EXPECT_EQ(settings.ReadString("SERVER", "SYSDIR"), SystemFolder());
    EXPECT_TRUE(FileExists(JoinPath(SystemFolder(), "qvaccdef.fdb")));
    EXPECT_NE(ReadText(JoinPath(dir, "env.sh")).find("SHOSEI_SERVER_HOST='" + place.Host() + "'"),
              std::string::npos);

    auto status = Rendo({"server", "status", dir});
    EXPECT_EQ(status.code, 3) << status.out;
    EXPECT_NE(status.out.find("停止しています"), std::string::npos);

    auto start = Rendo({"server", "start", dir});
    ASSERT_EQ(start.code, 0) << start.err;
    EXPECT_NE(start.out.find("サーバーを起動しました"), std::string::npos);
    status = Rendo({"server", "status", dir});
    EXPECT_EQ(status.code, 0) << status.out;
    EXPECT_NE(status.out.find("起動しています"), std::string::npos);
    // A second start on a running server is no error; it exits 0 and says so.
    start = Rendo({"server", "start", dir});
    EXPECT_EQ(start.code, 0);
    EXPECT_NE(start.out.find("既に起動しています"), std::string::npos);
    // The installation's database user reaches its system database through the server's address.
    ASSERT_NO_THROW(OpenSystemDatabase());
    db.Close();

    auto stop = Rendo({"server", "stop", dir});
    EXPECT_EQ(stop.code, 0) << stop.err;
    EXPECT_NE(stop.out.find("停止しました"), std::string::npos);
    status = Rendo({"server", "status", dir});
    EXPECT_EQ(status.code, 3);
    stop = Rendo({"server", "stop", dir});
    EXPECT_EQ(stop.code, 0);
    EXPECT_NE(stop.out.find("起動していません"), std::string::npos);
}

// A listener owned by the test holds the server's address and port before any start. The tool
// cannot tell it from its own server, so status exits 4 and start exits 1 rather than claiming
// either state.
TEST_F(ServerInstallationTest, AnotherProgramAtTheAddressIsNeitherRunningNorStopped) {
    const auto init = Rendo({"init", dir, "--server"});
    ASSERT_EQ(init.code, 0) << init.err;
    const TFbServerPlace place = Place();
    // Something else listens at the server's address and port.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // The port read from server.ini is cast to 16 bits and put in network byte order.
    addr.sin_port = htons(static_cast<uint16_t>(place.port));
    ::inet_pton(AF_INET, place.bindAddress.c_str(), &addr.sin_addr);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(fd, 16), 0);

    const auto status = Rendo({"server", "status", dir});
    EXPECT_EQ(status.code, 4) << status.out;
    EXPECT_NE(status.out.find("状態を確認できません"), std::string::npos);
    const auto start = Rendo({"server", "start", dir});
    EXPECT_EQ(start.code, 1);
    EXPECT_NE(start.err.find("状態が分からないため起動しません"), std::string::npos) << start.err;
    ::close(fd);
}

// Each option error exits 2 with its reason on stderr and leaves no installation folder behind.
TEST_F(ServerInstallationTest, WrongOptionsAreRefusedWithTheirReason) {
    struct TCase {
        std::vector<std::string> options;
        const char* says;
    };
    // A host containing a space, port 70000 above the 65535 limit, and --host given without
    // --server.
    const TCase cases[] = {
        {{"--server", "--host", "no host"}, "ホスト名またはIPアドレスとして使えません"},
        {{"--server", "--port", "70000"}, "ポート番号は 1 から 65535"},
        {{"--host", "127.0.0.2"}, "--server と一緒に"},
    };
    // dir is reused across cases. That works only because each refused run creates nothing there,
    // which the last check in the loop asserts.
    for (const TCase& c : cases) {
        std::vector<std::string> args{"init", dir};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const auto run = Rendo(args);
        EXPECT_EQ(run.code, 2) << c.says;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(dir)) << c.says;
    }
    // An address this computer does not have is refused when the server is prepared; nothing stays.
    const auto foreign = Rendo({"init", dir, "--server", "--host", "192.0.2.1"});
    EXPECT_EQ(foreign.code, 1);
    EXPECT_NE(foreign.err.find("192.0.2.1"), std::string::npos) << foreign.err;
    EXPECT_FALSE(fs::exists(dir));
    // The test tree itself has no server.ini, so status refuses it with exit 1.
    const auto notServer = Rendo({"server", "status", tree.Path()});
    EXPECT_EQ(notServer.code, 1);
    EXPECT_NE(notServer.err.find("サーバーのインストールではありません"), std::string::npos);
}

// Each mode answers 1 or 0 through WBOOL. FEXIST is true only for files and DEXIST only for
// folders, so each check is paired with the opposite kind.
TEST_F(ServerInstallationTest, FileProceduresAnswerEveryModeInsideTheDataRoot) {
    InitAndStart();
    ASSERT_NO_THROW(OpenSystemDatabase());
    const std::string root = DataRoot();
    WriteFileAtomic(JoinPath(root, "a.txt"), "会社データ");
    ForceDirectories(JoinPath(root, "empty"));

    EXPECT_EQ(Answer("FEXIST", JoinPath(root, "a.txt")), 1);
    EXPECT_EQ(Answer("FEXIST", JoinPath(root, "empty")), 0);
    EXPECT_EQ(Answer("FEXIST", JoinPath(root, "none.txt")), 0);
    EXPECT_EQ(Answer("DEXIST", root), 1);
    EXPECT_EQ(Answer("DEXIST", JoinPath(root, "empty")), 1);
    EXPECT_EQ(Answer("DEXIST", JoinPath(root, "a.txt")), 0);

    // Copying into empty/ also makes that folder non-empty. The first RMDIR below depends on this:
    // it answers 0 until FDEL removes the copy.
    EXPECT_EQ(Answer("FCOPY", JoinPath(root, "a.txt"), JoinPath(root, "empty/b.txt")), 1);
    EXPECT_EQ(ReadText(JoinPath(root, "empty/b.txt")), "会社データ");
    // A missing source answers 0 and creates no destination file.
    EXPECT_EQ(Answer("FCOPY", JoinPath(root, "none.txt"), JoinPath(root, "c.txt")), 0);
    EXPECT_FALSE(fs::exists(JoinPath(root, "c.txt")));
    EXPECT_EQ(Answer("RMDIR", JoinPath(root, "empty")), 0); // not empty
    EXPECT_EQ(Answer("FDEL", JoinPath(root, "empty/b.txt")), 1);
    EXPECT_FALSE(fs::exists(JoinPath(root, "empty/b.txt")));
    // Deleting a file that is already gone answers 0 rather than raising an error.
    EXPECT_EQ(Answer("FDEL", JoinPath(root, "empty/b.txt")), 0);
    EXPECT_EQ(Answer("RMDIR", JoinPath(root, "empty")), 1);
    EXPECT_FALSE(fs::exists(JoinPath(root, "empty")));

    // Folders with Japanese names, made with their missing parents.
    const std::string nested = JoinPath(root, "新しい会社/2024年度");
    // MKDIR creates the missing parent and answers 1 again when the folder already exists.
    EXPECT_EQ(Answer("MKDIR", nested), 1);
    EXPECT_TRUE(DirectoryExists(nested));
    EXPECT_EQ(Answer("MKDIR", nested), 1);
    EXPECT_EQ(Answer("DEXIST", nested), 1);
    EXPECT_EQ(Answer("fexist", JoinPath(root, "a.txt")), 1); // the mode in any case
    // FORMAT is not a file mode, so Answer sends it to DIRECTORYTEST, which must answer 0.
    EXPECT_EQ(Answer("FORMAT", JoinPath(root, "a.txt")), 0);

    TFbTransaction tr(db, {"read_committed", "rec_version", "nowait"});
    tr.StartTransaction();
    TFbQuery q(tr);
    // The long name must come back unchanged, Japanese folder names included.
    q.SetSQL("SELECT SHORTNAME FROM LONGTOSHORTFILENAME(:LONGNAME)");
    q.ParamByName("LONGNAME").SetString(nested + "/qvacc.fdb");
    q.Open();
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.FieldByName("SHORTNAME").AsString(), nested + "/qvacc.fdb");
    q.Close();
    tr.Commit();

    // Without its data-root file the module can't tell: the statement fails, it never answers "no".
    fs::remove(JoinPath(dir, "server/firebird/plugins/udr/shosei_udr.conf"));
    // Any EFbError is accepted; the check only asks that its message name the removed
    // configuration file.
    try {
        Answer("FEXIST", JoinPath(root, "a.txt"));
        ADD_FAILURE() << "answered without its data root";
    } catch (const EFbError& e) {
        EXPECT_NE(std::string(e.what()).find("shosei_udr.conf"), std::string::npos) << e.what();
    }
}

// Two links inside the root point out of it, one to a folder and one to a file. Both, along with
// "..", a relative path and the root itself, must answer 0. Afterwards the files on both sides are
// checked to be unchanged.
TEST_F(ServerInstallationTest, FileProceduresRefusePathsLeavingTheDataRootAndTouchNothing) {
    InitAndStart();
    ASSERT_NO_THROW(OpenSystemDatabase());
    const std::string root = DataRoot();
    const std::string outside = tree.Sub("outside");
    ForceDirectories(JoinPath(outside, "folder"));
    WriteFileAtomic(JoinPath(outside, "secret.txt"), "外のファイル");
    WriteFileAtomic(JoinPath(root, "inside.txt"), "中のファイル");
    ForceDirectories(JoinPath(root, "sub"));
    // The written paths of both links lie under root, so judging by the path text alone would
    // treat them as inside.
    fs::create_symlink(outside, JoinPath(root, "link"));
    fs::create_symlink(JoinPath(outside, "secret.txt"), JoinPath(root, "filelink.txt"));

    struct TCase {
        const char* mode;
        std::string path1, path2;
    };
    const TCase refused[] = {
        {"FEXIST", JoinPath(outside, "secret.txt"), ""},
        {"FDEL", JoinPath(outside, "secret.txt"), ""},
        {"FCOPY", JoinPath(outside, "secret.txt"), JoinPath(root, "copied.txt")},
        {"FCOPY", JoinPath(root, "inside.txt"), JoinPath(outside, "copied.txt")},
        {"DEXIST", JoinPath(outside, "folder"), ""},
        {"RMDIR", JoinPath(outside, "folder"), ""},
        {"MKDIR", JoinPath(outside, "made"), ""},
        // ".." is refused even where it would stay inside.
        {"FEXIST", JoinPath(root, "sub/../inside.txt"), ""},
        {"FDEL", JoinPath(root, "sub/../inside.txt"), ""},
        {"MKDIR", JoinPath(root, "sub/../made"), ""},
        {"FEXIST", root + "/../outside/secret.txt", ""},
        // A link inside the root that leads out of it.
        {"FEXIST", JoinPath(root, "link/secret.txt"), ""},
        {"FDEL", JoinPath(root, "link/secret.txt"), ""},
        {"FCOPY", JoinPath(root, "link/secret.txt"), JoinPath(root, "copied.txt")},
        {"FCOPY", JoinPath(root, "inside.txt"), JoinPath(root, "link/copied.txt")},
        {"MKDIR", JoinPath(root, "link/made/deeper"), ""},
        {"RMDIR", JoinPath(root, "link/folder"), ""},
        {"DEXIST", JoinPath(root, "link"), ""},
        {"FEXIST", JoinPath(root, "filelink.txt"), ""},
        {"FDEL", JoinPath(root, "filelink.txt"), ""},
        {"FCOPY", JoinPath(root, "filelink.txt"), JoinPath(root, "copied.txt")},
        // Not a path at all, and the root itself, which is never removed.
        {"FEXIST", "inside.txt", ""},
        {"RMDIR", root, ""},
    };
    // The failure message names the mode and both paths so a failing case can be found.
    for (const TCase& c : refused)
        EXPECT_EQ(Answer(c.mode, c.path1, c.path2), 0) << c.mode << " " << c.path1 << " " << c.path2;

    EXPECT_EQ(ReadText(JoinPath(outside, "secret.txt")), "外のファイル");
    EXPECT_EQ(ReadText(JoinPath(root, "inside.txt")), "中のファイル");
    EXPECT_TRUE(DirectoryExists(JoinPath(outside, "folder")));
    // The refused FDEL of filelink.txt must have removed neither the link nor its target.
    EXPECT_TRUE(fs::is_symlink(JoinPath(root, "filelink.txt")));
    // The places the refused MKDIR and FCOPY cases would have written to, on both sides of the
    // root.
    for (const std::string& path : {JoinPath(outside, "made"), JoinPath(outside, "copied.txt"),
                                    JoinPath(root, "made"), JoinPath(root, "copied.txt")})
        EXPECT_FALSE(fs::exists(path)) << path;
    EXPECT_TRUE(DirectoryExists(root));
}

// After its first line, the demo command prints one data folder per line. The test logs on in the
// server kind and connects to each folder through the server.
TEST_F(ServerInstallationTest, DemoIsReachedThroughTheServer) {
    InitAndStart("demo");
    std::vector<std::string> folders;
    // Starting after the first newline, each line up to its newline is taken as one folder.
    for (size_t start = made.find('\n') + 1; start < made.size();) {
        const size_t end = made.find('\n', start);
        folders.push_back(made.substr(start, end - start));
        start = end + 1;
    }
    // The two companies of the standard place and the one of the second data place.
    ASSERT_EQ(folders.size(), 3u) << made;
    // The third folder's parent is the system folder's path with "01" appended, e.g.
    // server/data/sys01. It sits beside sys and so inside the data root.
    EXPECT_EQ(ExtractFileDir(folders[2]), SystemFolder() + "01");
    ASSERT_EQ(LogonThroughServer(), TLogonOutcome::Accepted) << ::testing::PrintToString(BoxTexts());
    EXPECT_EQ(AppSettings().connectionKind, 1);
    EXPECT_EQ(DM().IBDatabaseDEF.DatabaseName,
              AppSettings().hostName + ":" + JoinPath(SystemFolder(), "qvaccdef.fdb"));
    // DExist and FExist go through the server's procedures. The DAT connection must use the same
    // host:path form as the system database.
    for (const std::string& folder : folders) {
        EXPECT_TRUE(DM().DExist(folder)) << folder;
        EXPECT_TRUE(DM().FExist(JoinPath(folder, "qvacc.fdb"))) << folder;
        ASSERT_TRUE(DM().fnAccDatConnected("", folder, false)) << ::testing::PrintToString(BoxTexts());
        EXPECT_EQ(DM().IBDatabaseDAT.DatabaseName,
                  AppSettings().hostName + ":" + JoinPath(folder, "qvacc.fdb"));
    }
    // Every message box raised during logon or the connections is collected, so none may remain.
    EXPECT_TRUE(BoxTexts().empty()) << ::testing::PrintToString(BoxTexts());
}

TEST_F(ServerInstallationTest, ServerWithoutTheModuleSaysTheProceduresAreMissing) {
    InitAndStart();
    // The tool's stop comes first, so the library is removed while no server runs.
    ASSERT_EQ(Rendo({"server", "stop", dir}).code, 0);
    // The server is started without the module, as a server set up by hand might be.
    fs::remove(JoinPath(dir, "server/firebird/plugins/udr/libshosei_udr.so"));
    // StartFbServer starts Firebird at the same place the tool uses, without going through the
    // tool.
    StartFbServer(Place());
    UseServerKind();
    CreateDM();
    // The system database still opens, because only the procedures need the removed module.
    ASSERT_TRUE(DM().fnAccDefConnected("", true));
    // With the procedure missing, FExist answers false and shows exactly one box naming both the
    // procedure and the library.
    EXPECT_FALSE(DM().FExist(JoinPath(SystemFolder(), "qvaccdef.fdb")));
    const auto boxes = BoxTexts();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("サーバーのプロシージャ(FILEOPERATION)がありません"), std::string::npos)
        << boxes[0];
    EXPECT_NE(boxes[0].find("libshosei_udr.so"), std::string::npos) << boxes[0];
}

// The file-manager database is looked for by the server: there, it is connected through the server;
// missing, the answer is "no"; with the server gone, the question could not be asked, which is no "no".
TEST_F(ServerInstallationTest, FileManagerDatabaseIsAskedOfTheServer) {
    // fnFileManConnected gives a reply with three states. It is IsNo before the file exists, IsYes
    // once the file is there, and IsUnknown once the server is stopped.
    InitAndStart();
    UseServerKind();
    CreateDM();
    ASSERT_TRUE(DM().fnAccDefConnected("", true));
    EXPECT_TRUE(DM().fnFileManConnected("").IsNo());
    EXPECT_FALSE(DM().IBFileMan.Connected());

    // A copy of the system database stands in for the file-manager database the server keeps.
    const std::string fileMan = JoinPath(SystemFolder(), "qvfileman.fdb");
    // copy_file throws if the target exists, so no file-manager database may be present before
    // this line.
    fs::copy_file(JoinPath(SystemFolder(), "qvaccdef.fdb"), fileMan);
    EXPECT_TRUE(DM().fnFileManConnected("").IsYes()) << ::testing::PrintToString(BoxTexts());
    EXPECT_TRUE(DM().IBFileMan.Connected());
    EXPECT_EQ(DM().IBFileMan.DatabaseName, AppSettings().hostName + ":" + fileMan);
    // Closed here, so the IsUnknown check below starts with no attachment. The not-connected check
    // after it then shows that the failed question opened none.
    DM().IBFileMan.Close();

    ASSERT_EQ(Rendo({"server", "stop", dir}).code, 0);
    const TReply gone = DM().fnFileManConnected("");
    EXPECT_TRUE(gone.IsUnknown());
    EXPECT_NE(gone.Message().find("サーバーへのファイル操作(FEXIST)に失敗しました。"), std::string::npos)
        << gone.Message();
    EXPECT_FALSE(DM().IBFileMan.Connected());
    // The unknown answer must not have been treated as "missing": the file is still there.
    EXPECT_TRUE(fs::exists(fileMan));
}

// A port with nothing listening and a name that never resolves each leave the logon open. Each
// ends with a box asking the user to check that Firebird runs on the server.
TEST_F(ServerInstallationTest, WrongHostAndClosedPortGiveTheLogonsReasons) {
    InitAndStart();
    const TFbServerPlace place = Place();
    // "address/port" is Firebird's form for a host on a non-default port. The port comes from
    // FreeTcpPort at the server's own address.
    const std::string closedPort = place.bindAddress + "/" + std::to_string(FreeTcpPort(place.bindAddress));
    // Names under .invalid are reserved never to resolve.
    for (const std::string& host : {closedPort, std::string("no-such-host.invalid")}) {
        TIniFile ini = Settings();
        ini.WriteString("SERVER", "HOSTNAME", host);
        // Saved before each logon, since LogonThroughServer points the logon at this same settings
        // file.
        ini.Save(0640);
        EXPECT_EQ(LogonThroughServer(), TLogonOutcome::StayOpen) << host;
        const auto boxes = BoxTexts();
        ASSERT_FALSE(boxes.empty()) << host;
        EXPECT_NE(boxes.back().find("サーバー上でFireBirdサービスが起動しているか確認して下さい。"),
                  std::string::npos)
            << boxes.back();
        // Each round's DM is destroyed so the next logon creates its own.
        DestroyDM();
    }
}

std::string DemoDescription(const std::string& name) {
    // Description files sit in a "data" folder beside the SQL folder. With SHOSEI_SQL_DIR at
    // /src/sql, demo-medical.json is looked for at /src/data/demo-medical.json.
    return JoinPath(JoinPath(ExtractFileDir(SHOSEI_SQL_DIR), "data"), name);
}

TEST_F(ServerInstallationTest, AddDataAndExportGoThroughTheRunningServer) {
    // A client holds the system database through the server all along, as the wizard of another
    // computer would; the tool must not open the files beside the server.
    InitAndStart();
    // This attachment stays open through add-data and export, so both must work while the test
    // holds the system database.
    OpenSystemDatabase();
    const std::string env = JoinPath(dir, "env.sh");
    // env.sh is the file whose SHOSEI_SERVER_HOST line the first test checks, and runs given it
    // reach the installation's server.
    const auto added =
        test::RunRendo(tree.Path(), {"add-data", DemoDescription("demo-manufacturing.json")}, env);
    ASSERT_EQ(added.code, 0) << added.err;
    // The first line of add-data's output is the new folder. It must sit directly in the system
    // folder and have a DATALIST row with non-empty ENTTEXT.
    const std::string folder = added.out.substr(0, added.out.find('\n'));
    EXPECT_EQ(ExtractFileDir(folder), SystemFolder());
    {
        TFbTransaction tr(db, {"read_committed", "rec_version", "nowait"});
        tr.StartTransaction();
        TFbQuery q(tr);
        q.SetSQL("SELECT ENTTEXT FROM DATALIST WHERE PASNAME=:PASNAME");
        q.ParamByName("PASNAME").SetString(folder);
        q.Open();
        ASSERT_FALSE(q.Eof());
        EXPECT_FALSE(q.FieldByName("ENTTEXT").AsString().empty());
        tr.Commit();
    }

    // From the operator's logon to the file, in the SERVER kind the settings file names.
    const std::string out = tree.Sub("out/rendo.xml");
    ForceDirectories(ExtractFileDir(out));
    // The operator code and password go in through the environment, since there is no dialog.
    const auto exported = test::RunRendo(tree.Path(), {"export", folder, "--out", out}, env,
                                         {{"SHOSEI_OPERATOR", "10"}, {"SHOSEI_PASSWORD", "demo"}});
    EXPECT_EQ(exported.code, 0) << exported.err;
    EXPECT_TRUE(FileExists(out)) << exported.err;
    // Counted through the test's own connection, so a logon row left behind by the export would
    // show up here.
    EXPECT_EQ(test::LoggedOnOperators(db), 0) << "the export logs off again";

    // With the server stopped the tool says where to look and makes nothing.
    db.Close();
    ASSERT_EQ(Rendo({"server", "stop", dir}).code, 0);
    // With the server stopped, add-data must fail and point at the server.
    const auto refused = test::RunRendo(tree.Path(), {"add-data", DemoDescription("demo-medical.json")}, env);
    EXPECT_NE(refused.code, 0);
    EXPECT_NE(refused.err.find("サーバーが起動しているか確認して下さい"), std::string::npos) << refused.err;
}

TEST_F(ServerInstallationTest, SbcGroupLogonNamesEachUserOfTheSharedComputer) {
    InitAndStart();
    OpenSystemDatabase();
    // Group 7 gets an operator with code 21, used by every logon below.
    test::Exec(db, {"INSERT INTO OPERATOR (GROUPID, OPCODE, OPNAME, JOBLEVEL, PASWORD) VALUES (7, 21, "
                    "'グループ七', 3, 'pw7')"});
    // A computer set up for SBC with group operation: the SBC section names the server.
    {
        TIniFile ini = Settings();
        for (const char* key : {"HOSTNAME", "SYSDIR", "USER", "PASSWORD"})
            ini.WriteString("SBC", key, ini.ReadString("SERVER", key));
        ini.WriteString("SBC", "GOGLOBAL", "YES");
        ini.WriteString("LOCAL", "GROUP", "YES");
        // CONNECT "2" together with the SBC and group keys must load as kConnectSbc with group on,
        // as checked after LoadStartupConnectionSettings.
        ini.WriteString("APPLICATION", "CONNECT", "2");
        ini.Save(0640);
    }
    savedInfo = ProductInfo();
    restoreInfo = true;
    ProductInfo().defaultDbUser = "ORVEN";
    ProductInfo().defaultDbPassword = "tulvim";
    TAppSettings& s = AppSettings();
    s.settingsFile = SettingsPath();
    LoadStartupConnectionSettings();
    EXPECT_EQ(s.connectionKind, kConnectSbc);
    EXPECT_TRUE(s.group);

    // Two users of one remote-desktop computer: the same operator can't be logged on by both.
    s.computerName = "RDS-01";
    // Each attempt resets user, kind and group and makes a new DM. The computer name stays RDS-01
    // throughout, so only the user name tells the users apart.
    auto logon = [&](const std::string& user, const std::string& group) {
        s.userName = user;
        s.connectionKind = kConnectSbc;
        s.group = true;
        CreateDM();
        TLogonInput input;
        input.sbc = true;
        input.group = group;
        input.code = "21";
        input.password = "pw7";
        return RunLogon(input);
    };
    ASSERT_EQ(logon("taro", "7"), TLogonOutcome::Accepted) << ::testing::PrintToString(BoxTexts());
    EXPECT_EQ(s.connectionKind, kConnectSbc);
    EXPECT_EQ(s.groupId, 7);
    // 70021 joins group 7 with operator code 21, and it is the key the logon list is queried with
    // below.
    EXPECT_EQ(s.opCode, 70021);
    EXPECT_EQ(s.opName, "グループ七");
    EXPECT_EQ(DM().IBDatabaseDEF.DatabaseName, s.hostName + ":" + JoinPath(SystemFolder(), "qvaccdef.fdb"));
    DestroyDM();
    {
        TFbTransaction tr(db, {"read_committed", "rec_version", "nowait"});
        tr.StartTransaction();
        TFbQuery q(tr);
        // PCNAME holds the user name, not the shared computer name RDS-01.
        q.SetSQL("SELECT PCNAME FROM LOGONUSERLIST WHERE OPCODE=70021");
        q.Open();
        ASSERT_FALSE(q.Eof());
        EXPECT_EQ(q.FieldByName("PCNAME").AsString(), "taro");
        tr.Commit();
    }
    // A second user of the same computer is refused the same operator while the first user's logon
    // row stands.
    EXPECT_EQ(logon("hanako", "7"), TLogonOutcome::StayOpen);
    ASSERT_FALSE(BoxTexts().empty());
    EXPECT_EQ(BoxTexts().back(),
              "指定したユーザーは既にシステムへログインしているため、ログインできませんでした。");
    DestroyDM();
    // The operator's own user logs on again; another group's code is not this operator.
    EXPECT_EQ(logon("taro", "7"), TLogonOutcome::Accepted) << ::testing::PrintToString(BoxTexts());
    DestroyDM();
    // Group 8 has no operator 21, so the logon returns the focus to the code field.
    EXPECT_EQ(logon("jiro", "8"), TLogonOutcome::FocusCode);
    DestroyDM();
}

// Exports repeatedly, freezing and killing the server each round, until one round lands between
// the export's logon and its file. That round must exit 2 and leave the output folder empty.
// Afterwards DATALIST must show no lock or damage mark, and a new export must work.
TEST_F(ServerInstallationTest, ServerGoneDuringAnExportLeavesNoFileAndNoMark) {
    const std::string env = JoinPath(dir, "env.sh");
    InitAndStart("demo");
    const size_t first = made.find('\n') + 1;
    // The first data folder, taken from the line after the demo's first output line.
    const std::string folder = made.substr(first, made.find('\n', first) - first);
    const std::string out = tree.Sub("out/gone.xml");
    ForceDirectories(ExtractFileDir(out));
    const std::vector<std::pair<std::string, std::string>> logon = {{"SHOSEI_OPERATOR", "10"},
                                                                    {"SHOSEI_PASSWORD", "demo"}};
    const TFbServerPlace place = Place();
    bool caught = false;
    // The export is caught after its logon and before its file: the server is frozen there, then
    // killed, as a server that goes away. A run that got past that point is simply tried again.
    for (int round = 0; round < 20 && !caught; ++round) {
        // Opened anew each round, since the previous round's server was killed and restarted.
        OpenSystemDatabase();
        const test::TStartedProcess exporter = test::StartProcess(
            tree.Path(), "export-" + std::to_string(round),
            test::ThroughEnvFile(env, {test::RendoPath(), "export", folder, "--out", out}), logon);
        // Still running: not ended yet (the ended one is left for Wait to collect).
        auto running = [&] {
            // WNOWAIT leaves an ended child unreaped for Wait. With WNOHANG, waitid returns 0 and
            // si_pid 0 while the child still runs.
            siginfo_t info{};
            return ::waitid(P_PID, static_cast<id_t>(exporter.pid), &info, WEXITED | WNOHANG | WNOWAIT) ==
                       0 &&
                   info.si_pid == 0;
        };
        // Polls every 2 ms until the export has logged an operator on or has ended.
        while (test::LoggedOnOperators(db) == 0 && running())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        std::string pidText;
        // The pid of the running server is read from firebird.pid in the place's root.
        ASSERT_TRUE(ReadWholeFile(JoinPath(place.root, "firebird.pid"), pidText));
        const pid_t server = static_cast<pid_t>(std::stoi(pidText));
        ::kill(server, SIGSTOP);
        // Judged while the server is frozen: midWay holds only if the export is still running and
        // has not yet made its file.
        const bool midWay = running() && !FileExists(out);
        ::kill(server, SIGKILL);
        ::kill(server, SIGCONT);
        db.ForceClose(); // only once the server is gone: a frozen one would keep it waiting
        const test::TProcessRun run = exporter.Wait();
        // Stopped through the tool after each kill and started again at the round's end, so every
        // round begins with a server the tool started.
        ASSERT_EQ(Rendo({"server", "stop", dir}).code, 0);
        if (midWay) {
            caught = true;
            EXPECT_EQ(run.code, 2) << run.err;
            EXPECT_NE(run.err.find("失敗しました"), std::string::npos) << run.err;
            EXPECT_FALSE(FileExists(out));
            for (const auto& entry : fs::directory_iterator(ExtractFileDir(out)))
                ADD_FAILURE() << "left behind: " << entry.path();
        } else {
            ::unlink(out.c_str());
        }
        ASSERT_EQ(Rendo({"server", "start", dir}).code, 0);
    }
    // Twenty rounds without a hit fail the test instead of letting it pass unproven.
    ASSERT_TRUE(caught) << "the export never stood between its logon and its file";

    // Nothing holds the data set: not locked, not marked damaged, and the next export works.
    OpenSystemDatabase();
    {
        TFbTransaction tr(db, {"read_committed", "rec_version", "nowait"});
        tr.StartTransaction();
        TFbQuery q(tr);
        q.SetSQL("SELECT DATALOCK,DATA_STATUS FROM DATALIST WHERE PASNAME=:PASNAME");
        q.ParamByName("PASNAME").SetString(folder);
        q.Open();
        ASSERT_FALSE(q.Eof());
        // Both must be 0, so the killed export left neither a lock nor a damage mark on the data
        // set.
        EXPECT_EQ(q.FieldByName("DATALOCK").AsInteger(), 0);
        EXPECT_EQ(q.FieldByName("DATA_STATUS").AsInteger(), 0);
        tr.Commit();
    }
    // Closed before the final export, which then runs without the test's attachment.
    db.Close();
    const auto again = test::RunRendo(tree.Path(), {"export", folder, "--out", out}, env, logon);
    EXPECT_EQ(again.code, 0) << again.err;
    EXPECT_TRUE(FileExists(out));
}

} // namespace
} // namespace shosei
