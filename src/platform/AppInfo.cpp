/*
 * Reads the product-definition ini file into a TAppInfoRec, checks that the values used as folder
 * and file names are single plain names, and expands the numbered init-file pattern. ProductInfo
 * holds the process-wide record. ReadInstalledProduct takes regKey and zaimuRegKey from that
 * record to find a registered product, so the record must be filled before it is called. A
 * separate process-wide flag records the OEM edition.
 */
#include "platform/AppInfo.h"

#include "core/TextRoutines.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/Registry.h"

#include <cctype>
#include <cstdio>
#include <exception>
#include <utility>

namespace shosei {

// Expands the first integer placeholder, which takes an optional '.' or '0' for zero padding and a
// decimal width: "data%.3d.dat" with 11 gives "data011.dat", and "%4d" with 21 gives "  21". Only
// one placeholder is replaced, so "%d%d" with 7 gives "7%d".
std::string ExpandNumberPlaceholder(const std::string& pattern, int number) {
    // "%%" stands for "%", as in the file names the accounting programs make from the same pattern.
    // Anything else after "%" that is not the integer placeholder is copied as it stands.
    std::string out;
    bool replaced = false;
    size_t pos = 0;
    while (pos < pattern.size()) {
        if (pattern[pos] != '%') {
            out += pattern[pos++];
            continue;
        }
        size_t i = pos + 1;
        if (i < pattern.size() && pattern[i] == '%') {
            out += '%';
            pos = i + 1;
            continue;
        }
        bool zeroPad = false;
        if (i < pattern.size() && (pattern[i] == '.' || pattern[i] == '0')) {
            zeroPad = true;
            ++i;
        }
        size_t width = 0;
        while (i < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[i])))
            width = width * 10 + static_cast<size_t>(pattern[i++] - '0');
        if (!replaced && i < pattern.size() && pattern[i] == 'd') {
            std::string digits = std::to_string(number);
            // A width smaller than the number's digit count pads nothing; the number is never cut.
            if (digits.size() < width) digits.insert(0, width - digits.size(), zeroPad ? '0' : ' ');
            out += digits;
            replaced = true;
            pos = i + 1;
            continue;
        }
        // An unrecognised '%' is emitted alone and scanning resumes right after it, so the "x" of
        // "%x" is copied as text.
        out += '%';
        ++pos;
    }
    return out;
}

namespace {

// One name of a folder or file: not "." or "..", no separator, no control character.
bool IsPlainName(const std::string& name) {
    // An empty name passes, since no character rejects it; only the two dot names and the listed
    // characters fail.
    if (name == "." || name == "..") return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') return false;
    return true;
}

} // namespace

std::string InvalidAppInfoName(const TAppInfoRec& rec) {
    const std::pair<const char*, const std::string*> names[] = {
        {"HomeDir", &rec.homeDir},         {"AppName", &rec.appName},
        {"DataDefFile", &rec.dataDefFile}, {"DataFile", &rec.dataFile},
        {"DataIniFile", &rec.dataIniFile}, {"DataBackupFile", &rec.dataBackupFile}};
    // Checked in the listed order; the key of the first failing value is returned, and an empty
    // string when all pass.
    for (const auto& [key, value] : names)
        if (!IsPlainName(*value)) return key;
    return {};
}

int ReadAppInfo(const std::string& fileName, TAppInfoRec& rec) {
    // Return codes: 0 file missing, -1 no OEM value or an invalid name, -10 any std::exception
    // while reading, 1 success.
    if (!FileExists(fileName)) return 0;
    try {
        TIniFile ini(fileName);
        rec.oem = ini.ReadString("Application", "OEM");
        // With no OEM value nothing else is read, and the other fields keep their earlier values.
        if (rec.oem.empty()) return -1;
        auto text = [&](const char* section, const char* key) { return ini.ReadString(section, key); };
        auto number = [&](const char* section, const char* key, int def) {
            return ini.ReadInteger(section, key, def);
        };

        rec.since = text("Application", "Since");
        rec.regKey = text("Application", "RegKey");
        rec.subAppName = text("Application", "SubAppName");
        rec.subRegKey = text("Application", "SubRegKey");
        rec.verMajorDiff = number("Application", "VerMajorDiff", 0);
        rec.verMinorDiff = number("Application", "VerMinorDiff", 0);
        rec.verRevDiff = number("Application", "VerRevDiff", 0);
        rec.verTest = text("Application", "VerTest");
        rec.vuvadareBlind = number("Application", "VuvadareBlind", 0);
        rec.otherApp = text("Application", "OtherApp");

        rec.companyName = text("Company", "Name");
        rec.companyZipCode = text("Company", "ZipCode");
        rec.companyAddr = text("Company", "Addr");
        rec.companyTel = text("Company", "TEL");
        rec.companyFax = text("Company", "FAX");
        rec.companyMail = text("Company", "Mail");
        rec.companyUrl = text("Company", "URL");

        rec.appName = text("Zaimu", "AppName");
        rec.appTitle = text("Zaimu", "AppTitle");
        rec.appTitleCl = text("Zaimu", "AppTitle_CL");
        rec.zaimuRegKey = text("Zaimu", "RegKey");
        rec.homeDir = text("Zaimu", "HomeDir");
        rec.shareDir = text("Zaimu", "ShareDir");
        rec.serverDir = text("Zaimu", "ServerDir");
        rec.serverTempDir = text("Zaimu", "ServerTempDir");
        rec.dataDefFile = text("Zaimu", "DataDefFile");
        rec.dataFile = text("Zaimu", "DataFile");
        rec.dataBackupFile = text("Zaimu", "DataBackupFile");
        rec.dataInitFile = text("Zaimu", "DataInitFile");
        rec.dataIniFile = text("Zaimu", "DataIniFile");
        rec.dataListCnt = number("Zaimu", "DataListCnt", 120);
        rec.initFileNames.clear();
        // One name per listed number, built from the DataInitFile pattern; an empty pattern gives
        // five empty names.
        for (int n : {11, 21, 22, 23, 31})
            rec.initFileNames.push_back(ExpandNumberPlaceholder(rec.dataInitFile, n));

        rec.reruvuAppTitle = text("REruvu", "AppTitle");
        rec.reruvuDataDir = text("REruvu", "DataDir");
        rec.reruvuWriteDirFmt = text("REruvu", "WriteDirFmt");

        rec.kyuuyoAppTitle = text("Kyuuyo", "AppTitle");
        rec.kyuuyoRegKey = text("Kyuuyo", "RegKey");
        rec.kyuuyoHomeDir = text("Kyuuyo", "HomeDir");

        rec.vuvadareAppTitle = text("Vuvadare", "AppTitle");
        rec.vuvadareRegKey = text("Vuvadare", "RegKey");
        rec.vuvadareDataDir = text("Vuvadare", "DataDir");
        rec.vuvadareDataBackupFile = text("Vuvadare", "DataBackupFile");

        rec.menuDataCon = text("Menu", "DataCon");
        rec.menuDataCon01 = text("Menu", "DataCon01");
        rec.menuDataCon02 = text("Menu", "DataCon02");
        rec.menuDataCon03 = text("Menu", "DataCon03");
        rec.menuSubDataCon = text("Menu", "SubDataCon");
        rec.menuSubDataCon01 = text("Menu", "SubDataCon01");

        rec.defaultDbUser = text("Database", "DefaultUser");
        rec.defaultDbPassword = text("Database", "DefaultPassword");
        // These values become folder and file names before anything else is checked.
        if (!InvalidAppInfoName(rec).empty()) return -1;
        return 1;
    } catch (const std::exception&) {
        return -10;
    }
}

TAppInfoRec& ProductInfo() {
    static TAppInfoRec rec;
    return rec;
}

namespace {
bool oemEdition = false;
}

bool IsOemEdition() {
    return oemEdition;
}
void SetOemEdition(bool oem) {
    oemEdition = oem;
}

// A function-try-block: an exception from any registry access, including constructing TRegistry,
// gives an empty result.
TInstalledProduct ReadInstalledProduct() try {
    const TAppInfoRec& info = ProductInfo();
    TRegistry registry;
    if (info.regKey.empty() || !registry.KeyExists(info.regKey)) return {};
    char major[8];
    // "%.2d" pads to two digits, so 8 becomes "08" and the text searched for is the lowercased
    // zaimuRegKey followed by "08".
    std::snprintf(major, sizeof major, "%.2d", 8);
    const std::string wanted = AsciiLower(info.zaimuRegKey) + major;
    const auto names = registry.SubKeyNames(info.regKey);
    // The later entry wins when several versions are registered.
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        // ASCII-only case folding and a substring match: a subkey name that contains the text
        // anywhere matches.
        if (AsciiLower(*it).find(wanted) == std::string::npos) continue;
        const std::string key = info.regKey + "\\" + *it;
        return {registry.ReadString(key, "Product"), registry.ReadString(key, "Version")};
    }
    return {};
} catch (const std::exception&) {
    return {}; // an unreadable registry file counts as no registration
}

} // namespace shosei
