#pragma once
// The base of one intermediate-file export: which target product the file is for, which version of the
// source accounting application is installed, the link settings kept in "Shosei.ini" between runs,
// the choices the wizard collects, and the two header nodes SYSTEM and BASIC. The product's own data
// node is written by the derived class.
#include "core/Date.h"
#include "db/AccReg.h"
#include "export/XmlSaveDoc.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace shosei {

// An error of the export that the user is meant to see: a fixed Japanese message, the place where it
// arose and a code (1 aggregation failed, 2 empty print name, 6 inconsistent statement of changes in
// net assets, 256 no BASIC layout for the prefix).
// The codes of EDataExportError.
inline constexpr int kExportErrorAggregation = 1;         // the statements could not be totalled
inline constexpr int kExportErrorEmptyPrintName = 2;      // a statement item with an amount has no name
inline constexpr int kExportErrorNetAssetsAssignment = 6; // an assignment the form does not allow
inline constexpr int kExportErrorSettingsToCorrect = 16;  // any other setting the user can correct
inline constexpr int kExportErrorNoBasicLayout = 256;     // no BASIC layout for the product's prefix

// True for the codes after which the user can correct the settings on the wizard's pages and finish
// again: the finish step tells them as information and the wizard stays open.
inline bool IsCorrectableExportError(int code) {
    return code == kExportErrorNetAssetsAssignment || code == kExportErrorSettingsToCorrect;
}

class EDataExportError : public std::runtime_error {
public:
    EDataExportError(const std::string& message, int code, std::string place = {})
        : std::runtime_error(message), code_(code), place_(std::move(place)) {}
    int Code() const { return code_; }
    const std::string& Place() const { return place_; }

private:
    int code_;
    std::string place_;
};

class TComDataExport {
public:
    TComDataExport(int callerParam, std::string fileName);
    virtual ~TComDataExport();
    TComDataExport(const TComDataExport&) = delete;
    TComDataExport& operator=(const TComDataExport&) = delete;

    void LoadIniSettings();
    // Throws EFileError when Shosei.ini can't be written.
    void SaveIniSettings();

    void SetSystemNode(TXmlSaveDoc& doc) const;
    void SetBasicNode(TXmlSaveDoc& doc) const;
    virtual void SetDataNode(TXmlSaveDoc& doc) = 0;

    // Registration, fixed by the constructor.
    std::string iniFolder;
    std::string ProductCaption, TargetName, KindCode, GyoumuPrefix;
    int formatVersion = 1;
    int CallerParam = 0;
    int FunctionId = 3;
    std::string ConnectedProgramVer, ProgramName, ProgramVer, requiredVersion;
    int dataSelectClass = 1;
    std::string dataVerMajor;

    // Choices collected by the wizard.
    std::string CompanyName;
    int fiscalTerm = 0;
    TDate periodFrom, periodTo;
    int closingDay = 99;
    std::string LastDataName; // DATA of Shosei.ini as read; never written back by this program
    int startCell = 0, endCell = 0, lastCell = 0;
    int taxMode = 0;  // 0 tax included, 1 tax excluded
    int dataType = 0; // 1 corporation, 2 individual, 3 medical corporation
    std::string ExportFileName;

    // Notices to show at the finish: what the user should know about the file just made (a note that
    // could not be carried into it, a finding of a check). Each entry is one Japanese text; the finish
    // step empties the list before it makes the file and shows what was collected with its outcome.
    std::vector<std::string> FinishNotices;

    std::string ShoseiIniFileName() const;

    // The Shosei.ini section of a link kind ("RC" -> "RENKETUNOUZEI"); empty for an unknown kind.
    static std::string SectionOfKind(const std::string& kindCode);

protected:
    // True when the file name came from the command line: it is then neither replaced by nor stored
    // as the file name used last.
    bool fileNameFromCaller_ = false;
};

// The message that refuses the installed source application (`appTitle`), or "" when it may be used.
// Without a registry entry the application is not installed or not registered, and the message names
// the registry file looked at; an entry whose version is older than the required one (or unreadable)
// is not supported.
std::string InstalledProductRefusal(const TComDataExport& exp, const std::string& appTitle);

// A typed setting of a facility ("" for the whole company) from SISETREG of the open data set; a missing
// setting is stored with its default first. Unlike ACCREG, an empty text is converted as it is. The
// failure of the database propagates.
TRegValue GetSisetReg(const std::string& facility, const std::string& group, const std::string& code,
                      const std::string& typeName, const TRegValue& defaultValue);

// The text without half-width and full-width spaces.
std::string RemoveSpaces(const std::string& text);
// True when the text, upper-cased, is "TRUE".
bool IsTrueText(const std::string& text);

} // namespace shosei
