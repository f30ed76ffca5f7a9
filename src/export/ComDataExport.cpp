/*
 * Sets up the export for the consolidated-tax target product and keeps its link settings between
 * runs in the Shosei.ini of the installation's ini folder. The constructor fixes the registration
 * fields, reads the installed source product and then loads the settings of the kind's section.
 * The destructor writes them back. SetSystemNode has to run before SetBasicNode, because BASIC is
 * added under the root element that SetSystemNode creates. The free helpers read typed facility
 * settings from SISETREG and tidy texts.
 */
#include "export/ComDataExport.h"

#include "core/TextRoutines.h"
#include "core/Version.h"
#include "db/DM.h"
#include "platform/AppInfo.h"
#include "platform/AppSettings.h"
#include "platform/IniFile.h"
#include "platform/MessageService.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/SpecialFolders.h"

#include <utility>

namespace shosei {
namespace {

// Link kind codes paired with their Shosei.ini sections. SectionOfKind searches them in order, so
// each kind code must appear only once.
constexpr std::pair<const char*, const char*> kKindSections[] = {
    {"HJ", "HOJINZEI"},       {"HJ_G", "HOJINZEI_G"},  {"SY", "SYOUHIZEI"},
    {"UG", "UTIWAKESYO"},     {"UG_G", "GAIKYOUSYO"},  {"ST", "SYOTOKUZEI"},
    {"ST_G", "SYOTOKUZEI_G"}, {"RC", "RENKETUNOUZEI"}, {"RC_G", "RENKETUNOUZEI_G"},
};

// The ini folder of the installation: the one start-up fixed, or else the one below the all-users
// application data folder.
std::string IniFolder() {
    // When start-up fixed no folder and the all-users folder is unknown, the result is empty, and
    // SaveIniSettings then writes nothing.
    if (!AppSettings().iniFolder.empty()) return AppSettings().iniFolder;
    std::string appData = CommonAppDataFolder();
    if (appData.empty()) return {};
    return JoinPath(JoinPath(appData, ProductInfo().homeDir), "ini");
}

} // namespace

TComDataExport::TComDataExport(int callerParam, std::string fileName) {
    iniFolder = IniFolder();
    ForceDirectories(iniFolder);
    const TInstalledProduct installed = ReadInstalledProduct();
    ProgramName = installed.product;
    ProgramVer = installed.version;

    TargetName = "連結納税の匠星";
    ProductCaption = "連結納税の匠星（平成25年度版 以降） from " + ProgramName;
    KindCode = "RC";
    GyoumuPrefix = "RI25";
    formatVersion = 1;
    CallerParam = callerParam;
    // A caller parameter of 0 falls back to function id 3, which is the class's default too.
    FunctionId = callerParam != 0 ? callerParam : 3;
    ConnectedProgramVer = "8.0.0";
    requiredVersion = "8.0.0";
    dataSelectClass = 1;
    dataVerMajor = "8";

    ExportFileName = std::move(fileName);
    // A non-empty name counts as given on the command line, which keeps LoadIniSettings and
    // SaveIniSettings away from EXPORTFILE.
    fileNameFromCaller_ = !ExportFileName.empty();
    // This runs last because the section comes from KindCode and the file-name rule reads
    // CallerParam and fileNameFromCaller_, all set above.
    LoadIniSettings();
}

TComDataExport::~TComDataExport() {
    // A failure to save is shown as a warning instead of leaving the destructor as an exception.
    try {
        SaveIniSettings();
    } catch (const std::exception& e) {
        MessageDlg(std::string("連動設定(Shosei.ini)を保存できませんでした。\r") + e.what(),
                   TMsgDlgType::Warning, {TMsgDlgBtn::OK});
    }
}

// For a kind not in kKindSections the result is empty, and the ini file is then read and written
// under an empty section name.
std::string TComDataExport::SectionOfKind(const std::string& kindCode) {
    for (auto& [kind, section] : kKindSections)
        if (kindCode == kind) return section;
    return {};
}

std::string TComDataExport::ShoseiIniFileName() const {
    return JoinPath(iniFolder, "Shosei.ini");
}

void TComDataExport::LoadIniSettings() {
    const std::string section = SectionOfKind(KindCode);
    TIniFile ini(ShoseiIniFileName());
    LastDataName = ini.ReadString(section, "DATA");
    CompanyName = ini.ReadString(section, "KOMONSAKI");
    // A caller that passes a parameter also decides the file name; a file name given on the command
    // line is never replaced by the one used last.
    if (CallerParam == 0 && !fileNameFromCaller_) ExportFileName = ini.ReadString(section, "EXPORTFILE");
}

void TComDataExport::SaveIniSettings() {
    // Without an ini folder nothing is saved, so the settings of this run are lost.
    if (iniFolder.empty()) return;
    const std::string section = SectionOfKind(KindCode);
    TIniFile ini(ShoseiIniFileName());
    // DATA belongs to the sibling programs that share the file: it is only read here, so its line
    // stays exactly as it stands in the file, also when another program changed it meanwhile.
    ini.WriteString(section, "KOMONSAKI", CompanyName);
    // This is the same condition as in LoadIniSettings, so EXPORTFILE is written only in the runs
    // that read it.
    if (CallerParam == 0 && !fileNameFromCaller_) ini.WriteString(section, "EXPORTFILE", ExportFileName);
    ini.Save();
}

std::string InstalledProductRefusal(const TComDataExport& exp, const std::string& appTitle) {
    // No product name and no version means no registry entry was found. A name with an empty
    // version goes on to the version check instead.
    if (exp.ProgramName.empty() && exp.ProgramVer.empty())
        return "「" + appTitle + "」がインストールされていないか、登録されていません。\r" +
               "登録情報のファイル:" + RegistryFile() + "\r" + "\r" + "アプリケーションを強制終了します。";
    // An empty string tells the caller that the installed version may be used.
    if (VersionAccepted(exp.ProgramVer, exp.requiredVersion)) return {};
    return "このアプリケーションはインストールされている「" + appTitle +
           "」のバージョンに対応していません。" + "\r" + "バージョン:" + exp.requiredVersion +
           "以降をインストールしてください。" + "\r" + "\r" + "アプリケーションを強制終了します。";
}

void TComDataExport::SetSystemNode(TXmlSaveDoc& doc) const {
    TXmlNode root = doc.CreateRoot("REPORT");
    TXmlNode system = doc.AddNode(root, "SYSTEM");
    doc.AddTextNode(system, "GYOUMUPREFIX", GyoumuPrefix);
    doc.AddTextNode(system, "VERSION", std::to_string(formatVersion));
    doc.AddTextNode(system, "FUNCTIONID", std::to_string(FunctionId));
    doc.AddTextNode(system, "CONNECTEDPROGRAMVER", ConnectedProgramVer);
    doc.AddTextNode(system, "PROGRAMNAME", ProgramName);
    doc.AddTextNode(system, "PROGRAMVER", ProgramVer);
}

void TComDataExport::SetBasicNode(TXmlSaveDoc& doc) const {
    TXmlNode basic = doc.AddNode(doc.Root(), "BASIC");
    doc.AddTextNode(basic, "KOMONSAKINAME", CompanyName);
    // Only the prefix "RI25" has a layout; any other stops right after the company name.
    if (GyoumuPrefix != "RI25")
        throw EDataExportError("業務Prefixが条件に加えられていません。", kExportErrorNoBasicLayout,
                               "SetBasicNode(BASICﾉｰﾄﾞを作成)");
    // The period dates must be set by the wizard before this runs. The defaults of TDate are
    // written otherwise.
    doc.AddTextNode(basic, "JIGYOUNENDOFROM", periodFrom.ToYmd());
    doc.AddTextNode(basic, "JIGYOUNENDOTO", periodTo.ToYmd());

    TXmlNode pattern = doc.AddNode(basic, "PATTERN");
    TXmlNode bs = doc.AddNode(pattern, "BS");
    TXmlNode ca = doc.AddNode(bs, "CA");
    doc.AddTextNode(ca, "Doubtful", "A2");
    TXmlNode ppe = doc.AddNode(bs, "PPE");
    doc.AddTextNode(ppe, "DepImp", "B6");
    TXmlNode ioa = doc.AddNode(bs, "IOA");
    doc.AddTextNode(ioa, "Doubtful", "C2");
    doc.AddTextNode(ioa, "DepImp", "D6");
    TXmlNode pl = doc.AddNode(pattern, "PL");
    doc.AddTextNode(pl, "Sales", "E3");
    doc.AddTextNode(pl, "Cos", "F1");
    doc.AddTextNode(pl, "Sga", "G1");
}

TRegValue GetSisetReg(const std::string& facility, const std::string& group, const std::string& code,
                      const std::string& typeName, const TRegValue& defaultValue) {
    static constexpr TRegTable kSisetReg{
        "SELECT RTEXT FROM SISETREG\nWHERE SCODE=:SCODE AND RGROUP=:RGROUP AND RCODE=:RCODE",
        "INSERT INTO SISETREG(SCODE,RGROUP,RCODE,RTYPE,RTEXT)\nVALUES(:SCODE,:RGROUP,:RCODE,:RTYPE,:RTEXT)",
        "RTYPE", "RTEXT"};
    // A default the type name can't encode is stored as it is when it is a text.
    std::string defaultText;
    // When the type can't encode the default and the default is not a string, the stored default
    // text stays empty.
    if (!EncodeRegValue(typeName, defaultValue, defaultText))
        if (auto* s = std::get_if<std::string>(&defaultValue)) defaultText = *s;
    TFbTransaction& tr = DM().IBTransactionDAT;
    // The read, and the insert of a missing setting, run inside one transaction on the data set's
    // transaction.
    const std::string text = InTransaction(tr, [&] {
        return ReadOrAddRegText(
            tr, kSisetReg,
            [&](TFbQuery& q) {
                q.ParamByName("SCODE").SetString(facility);
                q.ParamByName("RGROUP").SetString(group);
                q.ParamByName("RCODE").SetString(code);
            },
            typeName, defaultText);
    });
    // The stored text is decoded by the same type name, so an existing row's text is read as this
    // caller's type, whatever RTYPE says.
    return DecodeRegValue(typeName, text);
}

std::string RemoveSpaces(const std::string& text) {
    static const std::string fullWidthSpace = "\u3000";
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        if (text[i] == ' ') {
            ++i;
        } else if (text.compare(i, fullWidthSpace.size(), fullWidthSpace) == 0) {
            i += fullWidthSpace.size();
        } else {
            out += text[i++];
        }
    }
    return out;
}

bool IsTrueText(const std::string& text) {
    // Only ASCII letters are lowered, so "TRUE" and "True" match, while " true" with a space does
    // not.
    return AsciiLower(text) == "true";
}

} // namespace shosei
