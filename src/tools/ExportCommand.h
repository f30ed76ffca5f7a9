#pragma once
// rendo export: the wizard's finish step without the window, for one data set of the installation the
// environment names. Accountants with many client companies make their files in batch with it. The
// data set is refused, opened, marked in use and prepared by the same rules as in the wizard, so that a
// script gets the file a person gets.
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace shosei {
class TDataInfomation;
class THojinZeiDataExport;
} // namespace shosei

namespace shosei::rendo {

extern const char* const kExportUsage;

enum class TExportAction {
    Write,  // make the file
    Check,  // build and check the statements only (rendo check)
    Status, // show or clear the data set's status (rendo status): only --operator and --clear
};

struct TExportOptions {
    std::string folder, out, operatorCode;
    std::optional<int> from, to, tax;
    int param = 0;
    bool strict = false;            // findings of the self-check: no file, exit code 1
    bool clear = false;             // rendo status: clear a mark left by an ended program
    std::string command = "export"; // the command's name in the lines told on standard error
};

// The operator's password: SHOSEI_PASSWORD, or asked on the terminal without echo; nullopt when there
// is neither.
std::optional<std::string> OperatorPassword();

// The options after the command name; nullopt for a wrong command line.
std::optional<TExportOptions> ParseExportOptions(const std::vector<std::string>& args,
                                                 TExportAction action = TExportAction::Write);

// An export made ready: the operator logged on, the data set open and marked in use, the period and
// the assignments settled in the export object. Going away it closes everything in order, also after a
// stop signal: the data set is marked free again, the logon row removed, the working file deleted.
class TExportSession {
public:
    TExportSession();
    ~TExportSession();
    TExportSession(const TExportSession&) = delete;
    TExportSession& operator=(const TExportSession&) = delete;

    std::unique_ptr<THojinZeiDataExport> exp;

    // Closes the data set, recording it as closed (also done when the session goes away).
    void CloseDataSet();
    // Stores a shared data set back that this session acquired or found acquired here, when the
    // operator's automatic flag is on (the wizard's store after the link): 0, or the exit code (2) after
    // the reason was told; the data set then stays acquired on this computer.
    int StoreSharedData();

private:
    friend int OpenExportSession(const TExportOptions& options, TExportSession& session);
    friend int LogOnOperator(const TExportOptions& options, TExportSession& session);
    friend TDataInfomation& SessionDataInfo(TExportSession& session);
    std::unique_ptr<TDataInfomation> info_;
    std::string folder_;
    bool dmCreated_ = false;
    bool loggedOn_ = false;
    bool dataConnected_ = false;
    std::string sharedWorkFolder_; // the working copy of shared data, once acquired
};

// The program folder and its product description, the folder and connection settings: what every
// command that logs on needs first. 0, or the exit code (2) after the reason was told.
int LoadCommandSettings();

// The operator's logon as the export makes it (the operator from --operator or SHOSEI_OPERATOR, the
// password from SHOSEI_PASSWORD or the terminal), the database module and the data information of the
// session made, the operator's settings read. 0, or the exit code (2) after the reason was told.
int LogOnOperator(const TExportOptions& options, TExportSession& session);

// The session's data information (after LogOnOperator).
TDataInfomation& SessionDataInfo(TExportSession& session);

// The whole preparation of an export, as the wizard's pages do it: program folder and product, logon,
// the data set's status (refused when damaged, locked or in use, with the wizard's texts), its
// connection and rights, the calculation period (the wizard's rule; a range other than the one asked
// for is told on standard error) and the assignments (the assignment page's defaults where none are
// stored, told on standard error). A data set kept on a shared drive (named by its shared folder or its
// working copy) is acquired first when the operator's automatic flag is on, and refused when it is off
// and the data set is not acquired. Returns 0 with the session ready for the finish step, else the exit
// code after the reason was told: 1 refused as the selection refuses (shared data not acquired, or held
// by another computer), 2 otherwise.
int OpenExportSession(const TExportOptions& options, TExportSession& session);

// Runs the export with the command-line arguments after "export"; returns the exit code: 0 the file
// was made, 1 the export stopped with a notice (also findings of the self-check under --strict), 2 it
// failed or was stopped by SIGINT or SIGTERM (messages on standard error). With the action Check the
// same session checks the statements and writes nothing; the exit code is then that of the check.
int RunExportCommand(const std::vector<std::string>& args, TExportAction action = TExportAction::Write);

} // namespace shosei::rendo
