/*
 * Derives every folder path of the installation from the program folder, the ProductInfo record
 * and the system's special folders, stores them in the shared AppSettings, then creates the
 * working folders and clears stale temporary files. ProductInfo must be filled and computerName
 * set before this runs, because homeDir, appName, the database login and hostName are copied from
 * them.
 */
#include "platform/AppFolders.h"

#include "platform/AppInfo.h"
#include "platform/AppSettings.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "platform/SpecialFolders.h"

#include <stdexcept>

namespace shosei {

void InitFolderSettings(const std::string& programFolder) {
    TAppSettings& s = AppSettings();
    const TAppInfoRec& info = ProductInfo();
    s.programFolder = ExcludeTrailingDelimiter(programFolder);
    s.installRoot = ExtractFileDir(s.programFolder);
    s.printFolder = JoinPath(s.installRoot, "print");
    s.helpFolder = JoinPath(s.installRoot, "help");
    s.sqlFolder = JoinPath(s.installRoot, "sql");

    const std::string commonAppData = CommonAppDataFolder();
    // Without the common application-data folder no data path can be built, so startup stops with
    // a message for the user.
    if (commonAppData.empty())
        throw EStartupFailure("アプリケーションの初期化に失敗しました。\r" + s.displayName +
                              "を終了します。\rデータフォルダの取得に失敗しました。");
    s.appDataFolder = JoinPath(commonAppData, info.homeDir);
    s.iniFolder = JoinPath(s.appDataFolder, "ini");
    s.logFolder = JoinPath(s.appDataFolder, "log");
    s.appTempFolder = JoinPath(s.appDataFolder, "temp");
    s.temporaryFolder = PrivateTempFolder();
    s.systemDirectory = SystemDirectory();
    const std::string documents = DocumentsFolder();
    // An empty documents folder leaves documentDataFolder empty, and the creation loop below skips
    // it.
    s.documentDataFolder = documents.empty() ? std::string() : JoinPath(documents, info.homeDir);
    s.settingsFile = JoinPath(s.appDataFolder, info.appName + ".ini");
    s.systemFolder = JoinPath(s.appDataFolder, "data");
    s.userDataFolder.clear();
    s.hostName = s.computerName;
    s.dbUser = info.defaultDbUser;
    s.dbPassword = info.defaultDbPassword;

    for (const std::string* folder : {&s.iniFolder, &s.logFolder, &s.appTempFolder, &s.documentDataFolder})
        if (!folder->empty()) ForceDirectories(*folder);
    // Settings files of a run killed while saving them may have left copies (with the database password).
    for (const std::string* folder : {&s.appDataFolder, &s.iniFolder, &s.appTempFolder})
        RemoveStaleTemporaryFiles(*folder);
}

} // namespace shosei
