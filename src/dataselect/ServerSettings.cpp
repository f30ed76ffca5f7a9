#include "dataselect/ServerSettings.h"

#include "core/TextRoutines.h"
#include "platform/AppInfo.h"
#include "platform/AppSettings.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"

#include <algorithm>
#include <regex>
#include <stdexcept>

namespace shosei {
namespace {

// The settings file holds the database password: readable by the installation's group (every user of a
// shared installation), never by everyone.
constexpr unsigned kSettingsFileMode = 0640;

std::string YesNo(bool flag) {
    return flag ? "YES" : "NO";
}

void WriteSection(TIniFile& ini, const std::string& section, const std::string& host, bool goGlobal,
                  bool group, const std::string& sysDir, const std::string& user,
                  const std::string& password) {
    ini.WriteString(section, "HOSTNAME", host);
    ini.WriteString(section, "GOGLOBAL", YesNo(goGlobal));
    ini.WriteString(section, "GROUP", YesNo(group));
    ini.WriteString(section, "SYSDIR", sysDir);
    ini.WriteString(section, "USER", user);
    ini.WriteString(section, "PASSWORD", password);
}

} // namespace

const char* SectionOfKind(int kind) {
    switch (kind) {
    case 1:
        return "SERVER";
    case 2:
        return "SBC";
    default:
        return "LOCAL";
    }
}

bool IsValidHostName(const std::string& host) {
    static const std::regex name(
        R"(^([A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?)(\.[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*(/[0-9]{1,5}|/[A-Za-z][A-Za-z0-9_-]{0,31})?$)");
    static const std::regex ipv6(R"(^\[[0-9A-Fa-f:.]{2,45}\](/[0-9]{1,5})?$)");
    return !host.empty() && host.size() <= 255 &&
           (std::regex_match(host, name) || std::regex_match(host, ipv6));
}

void ReadServerSettings(int kind) {
    TAppSettings& s = AppSettings();
    const TIniFile ini(s.settingsFile);
    const char* section = SectionOfKind(kind);
    s.hostName = ini.ReadString(section, "HOSTNAME");
    s.goGlobal = ini.ReadString(section, "GOGLOBAL") == "YES";
    // Paths keep their case: the file system tells "Data" from "DATA".
    s.systemFolder = ini.ReadString(section, "SYSDIR");
    const std::string user = ini.ReadString(section, "USER");
    const std::string password = ini.ReadString(section, "PASSWORD");
    s.dbUser = AsciiUpper(user.empty() ? ProductInfo().defaultDbUser : user);
    s.dbPassword = AsciiLower(password.empty() ? ProductInfo().defaultDbPassword : password);
    s.group = false;
}

bool WriteDefaultSettings() {
    const TAppSettings& s = AppSettings();
    TIniFile ini(s.settingsFile);
    ini.EraseSection("DATABASE");
    ini.EraseSection("MAINFORM");
    ini.WriteString("APPLICATION", "TOP", "0");
    ini.WriteString("APPLICATION", "LEFT", "0");
    ini.WriteString("APPLICATION", "WIDTH", "1024");
    ini.WriteString("APPLICATION", "HEIGHT", "738");
    ini.WriteString("APPLICATION", "CONNECT", "0");
    WriteSection(ini, "LOCAL", "", s.goGlobal, s.group, s.systemFolder, s.dbUser, s.dbPassword);
    WriteSection(ini, "SERVER", "", false, false, "", "", "");
    ForceDirectories(ExtractFileDir(s.settingsFile));
    ini.Save(kSettingsFileMode);
    return true;
}

void WriteServerSettings(int kind) {
    const TAppSettings& s = AppSettings();
    TIniFile ini(s.settingsFile);
    WriteSection(ini, SectionOfKind(kind), s.hostName, s.goGlobal, s.group, s.systemFolder, s.dbUser,
                 s.dbPassword);
    ini.Save(kSettingsFileMode);
}

void SaveConnectKind(int kind) {
    if (kind >= 3) return;
    TIniFile ini(AppSettings().settingsFile);
    ini.WriteInteger("APPLICATION", "CONNECT", kind);
    ini.Save(kSettingsFileMode);
}

int ReadConnectKind() {
    return TIniFile(AppSettings().settingsFile).ReadInteger("APPLICATION", "CONNECT", 0);
}

void LoadStartupConnectionSettings() {
    TAppSettings& s = AppSettings();
    auto writeDefaults = [&] {
        try {
            WriteDefaultSettings();
        } catch (const std::exception&) {
            throw EStartupFailure("アプリケーションの初期設定がおこなわれていないため\r" + s.displayName +
                                  "を終了します。");
        }
    };
    if (!FileExists(s.settingsFile)) writeDefaults();
    auto localIsEmpty = [&] {
        const auto lines = TIniFile(s.settingsFile).ReadSectionValues("LOCAL");
        return std::all_of(lines.begin(), lines.end(), [](const std::string& l) {
            return l.find_first_not_of(" \t=") == std::string::npos;
        });
    };
    if (localIsEmpty()) writeDefaults();

    const TIniFile ini(s.settingsFile);
    s.hostName = ini.ReadString("LOCAL", "HOSTNAME");
    s.goGlobal = AsciiUpper(ini.ReadString("LOCAL", "GOGLOBAL")) == "YES";
    s.group = AsciiUpper(ini.ReadString("LOCAL", "GROUP")) == "YES";
    s.systemFolder = ini.ReadString("LOCAL", "SYSDIR");
    const std::string user = ini.ReadString("LOCAL", "USER");
    const std::string password = ini.ReadString("LOCAL", "PASSWORD");
    // An empty value counts as missing, so a freshly written default file still names a usable login.
    s.dbUser = AsciiUpper(user.empty() ? ProductInfo().defaultDbUser : user);
    s.dbPassword = AsciiLower(password.empty() ? ProductInfo().defaultDbPassword : password);

    // The local kind: no host, no remote desktop, no server groups. A computer set up for the SBC kind
    // (its settings file says CONNECT 2, which the SBC logon also records) starts in that kind: its logon
    // offers no choice of kind and works through the SBC section's server.
    s.connectionKind =
        ini.ReadInteger("APPLICATION", "CONNECT", 0) == kConnectSbc ? kConnectSbc : kConnectLocal;
    s.hostName.clear();
    s.goGlobal = false;
    s.groupId = 10000;
}

} // namespace shosei
