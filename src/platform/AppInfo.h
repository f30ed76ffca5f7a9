#pragma once
// The product description "AppInfo.ini" that lies in the program folder. Its values become the
// process-wide product constants: folder and file names, titles, registry names.
#include <string>
#include <vector>

namespace shosei {

struct TAppInfoRec {
    // [Application]
    std::string oem, since, regKey, subAppName, subRegKey;
    int verMajorDiff = 0, verMinorDiff = 0, verRevDiff = 0;
    std::string verTest;
    int vuvadareBlind = 0;
    std::string otherApp;
    // [Company]
    std::string companyName, companyZipCode, companyAddr, companyTel, companyFax, companyMail, companyUrl;
    // [Zaimu]
    std::string appName, appTitle, appTitleCl, zaimuRegKey, homeDir, shareDir, serverDir, serverTempDir;
    std::string dataDefFile, dataFile, dataBackupFile, dataInitFile, dataIniFile;
    int dataListCnt = 120;
    std::vector<std::string> initFileNames; // DataInitFile expanded with 11, 21, 22, 23 and 31
    // [REruvu]
    std::string reruvuAppTitle, reruvuDataDir, reruvuWriteDirFmt;
    // [Kyuuyo], another product of the maker
    std::string kyuuyoAppTitle, kyuuyoRegKey, kyuuyoHomeDir;
    // [Vuvadare]
    std::string vuvadareAppTitle, vuvadareRegKey, vuvadareDataDir, vuvadareDataBackupFile;
    // [Menu]
    std::string menuDataCon, menuDataCon01, menuDataCon02, menuDataCon03, menuSubDataCon, menuSubDataCon01;
    // [Database]: the database login used until the settings file names another one
    std::string defaultDbUser, defaultDbPassword;
};

// The key ([Zaimu]) of the first value that would not make one plain folder or file name (a separator,
// "..", a control character), or empty when all are usable.
std::string InvalidAppInfoName(const TAppInfoRec& rec);

// Reads the file: 1 success, 0 file missing, -1 OEM empty or a name value unusable (see above), -10 any
// failure while reading.
int ReadAppInfo(const std::string& fileName, TAppInfoRec& rec);

// Replaces the one integer placeholder ("%d", or a width form such as "%.2d" or "%02d") of a file name
// pattern with the number; "%%" gives "%", any other "%" form stays as it is. The pattern is never
// handed to printf.
std::string ExpandNumberPlaceholder(const std::string& pattern, int number);

// The product constants of this process (the record read at start-up).
TAppInfoRec& ProductInfo();
// The OEM flag ("OrsaData") and the colours it switches.
bool IsOemEdition();
void SetOemEdition(bool oem);

// Product name and version of the installed source application's registry entry (read from one
// entry, the later of several); both empty when it is not registered or the registry file is unreadable.
struct TInstalledProduct {
    std::string product, version;
};
TInstalledProduct ReadInstalledProduct();

} // namespace shosei
