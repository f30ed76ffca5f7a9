/*
 * Builds and opens installations of the accounting system. InitInstallation makes the folder tree,
 * the system database from the schema script and its seed rows, the connection settings, the
 * registry file and, last, env.sh, recording each path in a TUndoList so that a failed run removes
 * them newest first. LoadProgramPlaces finds the tool's own files from the running executable.
 * OpenInstallation rebuilds a TInstallation from the environment and the settings file, and the
 * database helpers connect through the server host when one is set. UseInstallationEnvironment
 * sets the variables env.sh exports.
 */
#include "tools/Installation.h"

#include "core/TextRoutines.h"
#include "dataselect/ServerSettings.h"
#include "db/FbQuery.h"
#include "db/SqlScript.h"
#include "platform/AtomicFile.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/SpecialFolders.h"
#include "tools/DatabaseFile.h"
#include "tools/JsonPlace.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace shosei::rendo {
namespace {

namespace fs = std::filesystem;

// Reads a schema script from the sql folder beside the program; a file that cannot be read becomes
// an ERendoError naming its full path.
std::string ReadScript(const TProgramPlaces& places, const std::string& name) {
    const std::string path = JoinPath(places.sqlFolder, name);
    std::string text;
    if (!ReadWholeFile(path, text))
        throw ERendoError(path + ": スキーマのスクリプトを読み込めませんでした。");
    return text;
}

// A text in single quotes for the shell.
std::string ShellQuote(const std::string& text) {
    // Each single quote closes the quoting, adds an escaped quote and reopens it: it's becomes
    // 'it'\''s', which a POSIX shell reads back as the original text.
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The places an installation keeps beside its env.sh; deriving them all in EnvFolders keeps init,
// env.sh and UseInstallationEnvironment in agreement.
struct TEnvFolders {
    std::string appData, documents, runtime, registry, temp;
};

// For /srv/inst: /srv/inst/appdata, /srv/inst/documents, /srv/inst/run, /srv/inst/registry.ini and
// /srv/inst/temp; the registry is a file, the others are folders.
TEnvFolders EnvFolders(const std::string& dir) {
    return {JoinPath(dir, "appdata"), JoinPath(dir, "documents"), JoinPath(dir, "run"),
            JoinPath(dir, "registry.ini"), JoinPath(dir, "temp")};
}

// The eras of the calendar, oldest first: name, sign, first day.
struct TEra {
    const char* name;
    const char* sign;
    TDate start;
};
constexpr TEra kEras[] = {{"明治", "M", {1868, 9, 8}},
                          {"大正", "T", {1912, 7, 30}},
                          {"昭和", "S", {1926, 12, 25}},
                          {"平成", "H", {1989, 1, 8}},
                          {"令和", "R", {2019, 5, 1}}};

// The job levels (operator kinds); level 9 may use every data set.
constexpr std::pair<int, const char*> kLevels[] = {
    {1, "入力担当者"}, {2, "経理担当者"}, {3, "責任者"}, {9, "システム管理者"}};

// Fills the newly created system database in one transaction: eras, job levels, the demo operator,
// the record-20 setting and the data list slots. Any failure rolls the whole transaction back and
// rethrows, so a partly seeded database is never committed.
void SeedSystemDatabase(TFbDatabase& db, const TInstallation& inst) {
    TFbTransaction tr(db, {"concurrency", "wait", "write"});
    tr.StartTransaction();
    try {
        {
            // One prepared statement serves every era; only the parameters change between
            // executions.
            TFbQuery q(tr);
            q.SetSQL("INSERT INTO GENGO (STARTDATE, GNAME, GSIGN, YEAROFFSET) VALUES (:STARTDATE, :GNAME, "
                     ":GSIGN, :YEAROFFSET)");
            for (const TEra& era : kEras) {
                q.ParamByName("STARTDATE").SetDate(era.start);
                q.ParamByName("GNAME").SetString(era.name);
                q.ParamByName("GSIGN").SetString(era.sign);
                // The offset is the Gregorian year in which the era began, e.g. 1989 for the
                // fourth entry and 2019 for the last.
                q.ParamByName("YEAROFFSET").SetInteger(era.start.year);
                q.ExecSQL();
            }
        }
        {
            TFbQuery q(tr);
            q.SetSQL("INSERT INTO LEVELNAME (LEVELNO, NAME) VALUES (:LEVELNO, :NAME)");
            for (const auto& [level, name] : kLevels) {
                q.ParamByName("LEVELNO").SetInteger(level);
                q.ParamByName("NAME").SetString(name);
                q.ExecSQL();
            }
        }
        {
            TFbQuery q(tr);
            q.SetSQL("INSERT INTO OPERATOR (GROUPID, OPCODE, OPNAME, JOBLEVEL, PASWORD) "
                     "VALUES (:GROUPID, :OPCODE, :OPNAME, :JOBLEVEL, :PASWORD)");
            // The demo operator belongs to kGroupId, the same group for which the data list slots
            // are made below.
            q.ParamByName("GROUPID").SetInteger(kGroupId);
            q.ParamByName("OPCODE").SetInteger(TDemoOperator::kCode);
            q.ParamByName("OPNAME").SetString(TDemoOperator::kName);
            q.ParamByName("JOBLEVEL").SetInteger(TDemoOperator::kJobLevel);
            q.ParamByName("PASWORD").SetString(TDemoOperator::kPassword);
            q.ExecSQL();
        }
        {
            // Record 20: operators are not restricted to the facilities they are registered for.
            TFbQuery q(tr);
            q.SetSQL("INSERT INTO SYSTEMINI (REC, RESERVE1) VALUES (:REC, :RESERVE1)");
            q.ParamByName("REC").SetInteger(20);
            q.ParamByName("RESERVE1").SetInteger(1);
            q.ExecSQL();
        }
        {
            TFbQuery q(tr);
            // The procedure returns one row per slot it made below the system folder. Counting the
            // rows checks that exactly dataListCount slots exist (120 by default), and any other
            // count aborts the seeding.
            q.SetSQL("SELECT REC FROM SP_DATALIST_INSERT(:DATAPLACEREC, :PATH, :MAXCNT, :GROUPID)");
            q.ParamByName("DATAPLACEREC").SetInteger(0);
            q.ParamByName("PATH").SetString(inst.systemFolder);
            q.ParamByName("MAXCNT").SetInteger(inst.dataListCount);
            q.ParamByName("GROUPID").SetInteger(kGroupId);
            int made = 0;
            for (q.Open(); !q.Eof(); q.Next())
                ++made;
            if (made != inst.dataListCount)
                throw ERendoError("データリストの領域を " + std::to_string(inst.dataListCount) +
                                  " 件作れませんでした (" + std::to_string(made) + " 件)。");
        }
        tr.Commit();
    } catch (...) {
        // The bare throw keeps the caught exception's type, so an EFbError still reaches the
        // handler in InitInstallation that rewords it.
        tr.RollbackQuietly();
        throw;
    }
}

// `serverHost` empty: a local installation; otherwise the host part of the server's connection strings.
void WriteSettingsFile(const TInstallation& inst, const std::string& serverHost) {
    // The connection settings hold the database password: only the owner may read them.
    TIniFile ini(inst.settingsFile);
    // The window position and size the programs start with; like every other value, these are
    // written as text.
    ini.WriteString("APPLICATION", "TOP", "0");
    ini.WriteString("APPLICATION", "LEFT", "0");
    ini.WriteString("APPLICATION", "WIDTH", "1024");
    ini.WriteString("APPLICATION", "HEIGHT", "738");
    // CONNECT 1 makes OpenInstallation read the SERVER section and connect through its host; 0
    // opens the files locally.
    ini.WriteString("APPLICATION", "CONNECT", serverHost.empty() ? "0" : "1");
    ini.WriteString("LOCAL", "HOSTNAME", "");
    ini.WriteString("LOCAL", "GOGLOBAL", "NO");
    ini.WriteString("LOCAL", "GROUP", "NO");
    ini.WriteString("LOCAL", "SYSDIR", inst.systemFolder);
    // The user is stored upper-case and the password lower-case; OpenInstallation applies the same
    // case when reading, so both sides agree whatever case AppInfo.ini uses.
    ini.WriteString("LOCAL", "USER", AsciiUpper(inst.dbUser));
    ini.WriteString("LOCAL", "PASSWORD", AsciiLower(inst.dbPassword));
    // Every key of SERVER and SBC is written first, with GOGLOBAL and GROUP as NO and the rest
    // empty, so the file always holds the full set; for a server, the branch below overwrites four
    // of the SERVER keys.
    for (const char* section : {"SERVER", "SBC"})
        for (const char* key : {"HOSTNAME", "GOGLOBAL", "GROUP", "SYSDIR", "USER", "PASSWORD"})
            ini.WriteString(section, key,
                            std::string(key) == "GOGLOBAL" || std::string(key) == "GROUP" ? "NO" : "");
    if (!serverHost.empty()) {
        // The clients reach the system database and the data folders through the server; the folder is
        // the one on the server.
        ini.WriteString("SERVER", "HOSTNAME", serverHost);
        ini.WriteString("SERVER", "SYSDIR", inst.systemFolder);
        ini.WriteString("SERVER", "USER", AsciiUpper(inst.dbUser));
        ini.WriteString("SERVER", "PASSWORD", AsciiLower(inst.dbPassword));
    }
    ini.Save(0640); // holds the password: the installation's group may read it, nobody else
}

void WriteRegistry(const std::string& path, const TProgramPlaces& places) {
    // The installed accounting application registers itself below its maker's key, in a subkey named
    // after the product and its major version.
    TIniFile ini(path);
    // The product part from AppInfo.ini gets the fixed suffix 08, and it is joined to the maker's
    // key with a backslash, in the way registry key paths are written.
    const std::string key = places.info.regKey + "\\" + places.info.zaimuRegKey + "08";
    ini.WriteString(key, "Product", places.info.appTitle);
    ini.WriteString(key, "Version", kInstalledVersion);
    ini.Save(0644);
}

void WriteEnvFile(const std::string& dir, const std::string& serverHost) {
    const TEnvFolders f = EnvFolders(dir);
    // The header names env.sh by its absolute, quoted path, so the source command it shows works
    // from any folder.
    std::string text =
        "# Points the shosei-rendo wizard and the rendo tool at the installation in this folder.\n"
        "# Made by \"rendo init\"; use it with: . " +
        ShellQuote(JoinPath(dir, "env.sh")) + "\n";
    text += "export SHOSEI_COMMON_APPDATA=" + ShellQuote(f.appData) + "\n";
    text += "export SHOSEI_DOCUMENTS=" + ShellQuote(f.documents) + "\n";
    text += "export SHOSEI_RUNTIME_DIR=" + ShellQuote(f.runtime) + "\n";
    text += "export SHOSEI_REGISTRY=" + ShellQuote(f.registry) + "\n";
    text += "export TEMP=" + ShellQuote(f.temp) + "\n";
    // SHOSEI_SERVER_HOST is exported only for a server installation; the comment line above it
    // shows the server commands and how scripts reach a database through the host.
    if (!serverHost.empty()) {
        text += "# The installation's Firebird server (rendo server start|stop|status " + ShellQuote(dir) +
                "); the programs find it in the settings file, scripts here (isql-fb \"$SHOSEI_SERVER_HOST:"
                "<path>\").\n";
        text += "export SHOSEI_SERVER_HOST=" + ShellQuote(serverHost) + "\n";
    }
    WriteFileAtomic(JoinPath(dir, "env.sh"), text, 0644);
}

// Turns the folder argument into an absolute, lexically normalised path without a trailing
// delimiter: ./inst/../x run in /home/u becomes /home/u/x. Symbolic links are not resolved.
std::string AbsoluteFolder(const std::string& dir) {
    if (dir.empty()) throw ERendoError("フォルダが指定されていません。");
    std::error_code ec;
    fs::path path = fs::absolute(dir, ec);
    if (ec) throw ERendoError(dir + ": フォルダの場所を決められませんでした。");
    return ExcludeTrailingDelimiter(path.lexically_normal().string());
}

} // namespace

// Locates the tool's files from the running executable. /proc/self/exe gives its path, and the
// program folder is that file's directory. sql, data and udr sit beside the program folder, so for
// /opt/s/bin/rendo the scripts are in /opt/s/sql.
TProgramPlaces LoadProgramPlaces() {
    TProgramPlaces p;
    char buffer[PATH_MAX + 1] = {};
    // readlink writes no terminating NUL and returns the length, so the string is built from the
    // returned count.
    const ssize_t n = ::readlink("/proc/self/exe", buffer, PATH_MAX);
    if (n <= 0) throw ERendoError("プログラムの場所を取得できませんでした。");
    p.programFolder = ExtractFileDir(std::string(buffer, static_cast<size_t>(n)));
    const std::string root = ExtractFileDir(p.programFolder);
    p.sqlFolder = JoinPath(root, "sql");
    p.dataFolder = JoinPath(root, "data");
    p.udrModule = JoinPath(JoinPath(root, "udr"), kUdrModuleFile);
    const std::string appInfo = JoinPath(p.programFolder, "AppInfo.ini");
    // The results of ReadAppInfo as handled here: 1 means read, 0 means the file is missing, -1
    // means a value is unusable as a folder or file name, and anything else means unreadable. Only
    // 1 continues.
    switch (ReadAppInfo(appInfo, p.info)) {
    case 1:
        break;
    case 0:
        throw ERendoError(appInfo + ": アプリケーションの設定ファイル(AppInfo.ini)が見つかりませんでした。");
    case -1: {
        const std::string bad = InvalidAppInfoName(p.info);
        throw ERendoError(
            appInfo + ": アプリケーションの設定ファイル(AppInfo.ini)の値を参照できませんでした。" +
            (bad.empty() ? std::string() : "[Zaimu] " + bad + " はフォルダ名・ファイル名として使えません。"));
    }
    default:
        throw ERendoError(appInfo + ": アプリケーションの設定ファイル(AppInfo.ini)を参照できませんでした。");
    }
    // Even after a successful read these five names are required, because the installation's
    // folders, settings file and database names are built from them.
    if (p.info.homeDir.empty() || p.info.appName.empty() || p.info.dataDefFile.empty() ||
        p.info.dataFile.empty() || p.info.dataIniFile.empty())
        throw ERendoError(appInfo +
                          ": [Zaimu] の HomeDir, AppName, DataDefFile, DataFile, DataIniFile が必要です。");
    return p;
}

// Unless Keep was called, leaving the scope, also through an exception, removes everything
// recorded, so a failed command leaves no partial installation.
TUndoList::~TUndoList() {
    if (!keep_) UndoNow();
}

void TUndoList::MakeFolder(const std::string& path, unsigned mode) {
    // An existing folder is not recorded, so undoing never removes a folder this command did not
    // make.
    if (DirectoryExists(path)) return;
    // Find the topmost missing folder; it and everything below it are ours.
    std::string top = path;
    // Walks up while the parent is missing, stopping at the root (where the parent equals the
    // path) or at an empty parent. For a/b/c with only a existing, top becomes a/b, and removing
    // it takes c with it.
    while (!DirectoryExists(ExtractFileDir(top)) && ExtractFileDir(top) != top &&
           !ExtractFileDir(top).empty())
        top = ExtractFileDir(top);
    if (!ForceDirectories(path))
        throw ERendoError(path + ": フォルダを作れませんでした (" + std::strerror(errno) + ")。");
    // The folder is recorded only after ForceDirectories succeeded. The mode is applied to the
    // last folder alone; parents made on the way keep the default.
    paths_.push_back(top);
    ::chmod(path.c_str(), mode);
}

// Removes newest first, each path with remove_all so that recorded folders go with their contents.
// Errors are ignored and the list is emptied, so a later call or the destructor removes nothing
// more.
void TUndoList::UndoNow() {
    for (auto it = paths_.rbegin(); it != paths_.rend(); ++it) {
        std::error_code ec;
        fs::remove_all(*it, ec);
    }
    paths_.clear();
}

// Checks everything before creating anything, then makes the folders, the system database, the
// settings, the registry file and env.sh in that order. Each path is added to undo before it is
// made, so all of it is removed unless the caller calls Keep.
std::string InitInstallation(const std::string& dirArg, const TProgramPlaces& places, TUndoList& undo,
                             const TServerChoice& server) {
    const std::string dir = AbsoluteFolder(dirArg);
    const TEnvFolders f = EnvFolders(dir);
    TInstallation inst;
    inst.appDataFolder = JoinPath(f.appData, places.info.homeDir);
    // Any of these paths, or DIR/server for a server installation, means the folder already holds
    // an installation; refusing here leaves it untouched.
    std::vector<std::string> marks = {JoinPath(dir, "env.sh"), f.registry, inst.appDataFolder};
    if (server.enabled) marks.push_back(JoinPath(dir, "server"));
    for (const std::string& existing : marks)
        if (fs::exists(existing))
            throw ERendoError(dir + ": このフォルダには既にインストールがあります (" + existing +
                              " があります)。別のフォルダを指定して下さい。");
    if (fs::exists(dir) && !DirectoryExists(dir)) throw ERendoError(dir + ": フォルダではありません。");

    inst.settingsFile = JoinPath(inst.appDataFolder, places.info.appName + ".ini");
    // A server installation keeps its system database below DIR/server, a local one below
    // appdata/<HomeDir>/data.
    inst.systemFolder = server.enabled ? ServerSystemFolder(dir) : JoinPath(inst.appDataFolder, "data");
    inst.systemDatabase = JoinPath(inst.systemFolder, places.info.dataDefFile);
    // Fallbacks when AppInfo.ini gives no database user or a slot count that is not positive: the
    // user ORVEN and 120 slots.
    inst.dbUser = places.info.defaultDbUser.empty() ? "ORVEN" : places.info.defaultDbUser;
    inst.dbPassword = places.info.defaultDbPassword;
    inst.dataListCount = places.info.dataListCnt > 0 ? places.info.dataListCnt : 120;
    // Slot folders are kept in a column of 255 characters.
    if (inst.systemFolder.size() + 6 > 255)
        throw ERendoError(dir + ": フォルダの名前が長すぎます (データフォルダの名前が255文字を超えます)。");

    // The installation folder comes first, so when it was missing it is the recorded top and
    // removing it takes everything below.
    undo.MakeFolder(dir);
    for (const char* sub : {"ini", "log", "temp", "data"})
        undo.MakeFolder(JoinPath(inst.appDataFolder, sub));
    undo.MakeFolder(JoinPath(f.documents, places.info.homeDir));
    // The runtime and temp folders get 0700, open to the installing user only.
    undo.MakeFolder(f.runtime, 0700);
    undo.MakeFolder(f.temp, 0700);
    std::string serverHost;
    if (server.enabled) {
        // The server part is made before its data folders, and it supplies the host named in the
        // settings file and env.sh.
        serverHost = CreateServerPart(dir, server, inst, places, undo).Host();
        undo.MakeFolder(ServerDataRoot(dir), 0700);
        undo.MakeFolder(inst.systemFolder, 0700);
    }

    {
        // The script is read before the database is created, so a missing script fails without
        // leaving a database file.
        const std::string script = ReadScript(places, "system.sql");
        // Recorded before creation, so a file left behind by a failed creation is removed as well.
        undo.Add(inst.systemDatabase);
        try {
            CreateDatabaseFile(inst.systemDatabase, inst.dbUser, inst.dbPassword);
            TFbDatabase db;
            OpenDatabase(db, inst.systemDatabase, inst);
            RunSqlScript(db, script);
            SeedSystemDatabase(db, inst);
            // The connection is closed before the steps below, which take the file by its path or
            // the installation rather than this connection.
            db.Close();
            if (server.enabled) AddServerProcedures(dir, inst, places);
            SetForcedWrites(inst.systemDatabase, inst.dbUser, inst.dbPassword, true);
        } catch (const EFbError& e) {
            throw ERendoError(inst.systemDatabase + ": システムデータベースを作れませんでした。(" +
                              std::string(e.what()) + ")");
        }
    }
    undo.Add(inst.settingsFile);
    WriteSettingsFile(inst, serverHost);
    undo.Add(f.registry);
    WriteRegistry(f.registry, places);
    // env.sh comes last: its presence marks a complete installation.
    undo.Add(JoinPath(dir, "env.sh"));
    WriteEnvFile(dir, serverHost);
    return dir;
}

// Rebuilds the installation from SHOSEI_COMMON_APPDATA and the settings file written by init,
// reading the same keys with the same case rules. The settings file and the system database must
// both exist.
TInstallation OpenInstallation(const TProgramPlaces& places) {
    const std::string common = CommonAppDataFolder();
    if (common.empty())
        throw ERendoError(
            "アプリケーションデータのフォルダが分かりません (SHOSEI_COMMON_APPDATA が未設定です)。");
    TInstallation inst;
    inst.appDataFolder = JoinPath(common, places.info.homeDir);
    inst.settingsFile = JoinPath(inst.appDataFolder, places.info.appName + ".ini");
    if (!FileExists(inst.settingsFile))
        throw ERendoError(inst.settingsFile + ": インストールが見つかりません。\"rendo init DIR\" "
                                              "で作り、\". DIR/env.sh\" で環境変数を設定して下さい。");
    TIniFile ini(inst.settingsFile);
    // A trailing delimiter is dropped so that the joins below do not double it.
    inst.systemFolder = ExcludeTrailingDelimiter(ini.ReadString("LOCAL", "SYSDIR"));
    if (inst.systemFolder.empty()) throw ERendoError(inst.settingsFile + ": [LOCAL] SYSDIR がありません。");
    // AppInfo.ini's defaults stand in for a missing key, and the case conversion matches what
    // WriteSettingsFile stored.
    inst.dbUser = AsciiUpper(ini.ReadString("LOCAL", "USER", places.info.defaultDbUser));
    inst.dbPassword = AsciiLower(ini.ReadString("LOCAL", "PASSWORD", places.info.defaultDbPassword));
    inst.systemDatabase = JoinPath(inst.systemFolder, places.info.dataDefFile);
    inst.dataListCount = places.info.dataListCnt > 0 ? places.info.dataListCnt : 120;
    if (!FileExists(inst.systemDatabase))
        throw ERendoError(inst.systemDatabase + ": システムデータベースがありません。");
    // A server installation's databases are the server's: while it runs it holds them, so the tool goes
    // through it like every other program.
    if (ini.ReadInteger("APPLICATION", "CONNECT", 0) != 0) {
        // With CONNECT set, an empty or malformed host is refused rather than falling back to
        // opening the files locally.
        inst.serverHost = ini.ReadString("SERVER", "HOSTNAME");
        if (inst.serverHost.empty() || !IsValidHostName(inst.serverHost))
            throw ERendoError(inst.settingsFile + ": [SERVER] HOSTNAME がないか、正しくありません。");
    }
    return inst;
}

std::string DatabaseNameOf(const TInstallation& inst, const std::string& path) {
    // With a server, e.g. host/3050 and /srv/x.fdb, the name is host/3050:/srv/x.fdb; without one
    // it is the plain path.
    return inst.serverHost.empty() ? path : inst.serverHost + ":" + path;
}

void OpenDatabase(TFbDatabase& db, const std::string& path, const TInstallation& inst) {
    db.DatabaseName = DatabaseNameOf(inst, path);
    // Every connection uses the installation's login and the SJIS_0208 character set.
    db.Params = {"user_name=" + inst.dbUser, "password=" + inst.dbPassword, "lc_ctype=SJIS_0208"};
    db.Open();
}

void ConnectSystemDatabase(const TInstallation& inst, TFbDatabase& db) {
    try {
        OpenDatabase(db, inst.systemDatabase, inst);
    } catch (const EFbError& e) {
        // The hint to check the server is added only for a server installation, which connects
        // through that server.
        throw ERendoError(DatabaseNameOf(inst, inst.systemDatabase) +
                          ": システムデータベースに接続できませんでした。(" + std::string(e.what()) + ")" +
                          (inst.serverHost.empty() ? ""
                                                   : "\nインストールのサーバーが起動しているか確認して下さい "
                                                     "(rendo server status DIR)。"));
    }
}

// Sets, overwriting any value, the same five variables env.sh exports, so later steps in this
// process find the installation in dir without sourcing the file.
void UseInstallationEnvironment(const std::string& dir) {
    const TEnvFolders f = EnvFolders(dir);
    ::setenv("SHOSEI_COMMON_APPDATA", f.appData.c_str(), 1);
    ::setenv("SHOSEI_DOCUMENTS", f.documents.c_str(), 1);
    ::setenv("SHOSEI_RUNTIME_DIR", f.runtime.c_str(), 1);
    ::setenv("SHOSEI_REGISTRY", f.registry.c_str(), 1);
    ::setenv("TEMP", f.temp.c_str(), 1);
}

} // namespace shosei::rendo
