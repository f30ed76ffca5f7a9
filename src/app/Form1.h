#pragma once
// The main window of the link wizard: fixed size, the page control above a bevel line, and the Back,
// Next and Cancel buttons at the bottom right. It lives from start to end, owns the export object,
// assembles the pages (welcome, data set, calculation conditions, equity-change statement,
// intermediate file, summary), checks every page before the user moves on, hands what one page settled
// to the next, and tells the calling application the outcome when it goes away.
#include "platform/CallerChannel.h"

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QFrame;
class QPushButton;

namespace shosei {

class TConditionsPage;
class TDataPage;
class TDataSetChoice;
class TFilePage;
class THojinZeiDataExport;
class TKabunushiPage;
class TSummaryPage;
class TWelcomePage;
class TxAnimeProgressDialog;
class TxWizard;

class TForm1 : public QWidget {
    Q_OBJECT
    // The reply owed to a calling application. Declared first so that it is released last: even when
    // the window creation fails with an exception, everything else is released before the caller is
    // enabled and told the result.
    TCallerReply callerReply_;

public:
    // Runs the window creation with the program's arguments (without the program name). When it ends
    // the program at once, Terminated() tells so and the caller must destroy the window and exit.
    explicit TForm1(const std::vector<std::string>& args, QWidget* parent = nullptr);
    ~TForm1() override;

    bool Terminated() const { return terminated_; }
    // The start-up initialisation: the settings and folders. False after its failure was shown.
    bool StartupInitialize();

    // Names of the wizard's pages in their order.
    std::vector<std::string> PageNames() const;
    // True when another application started the wizard with its argument (there is no file page then).
    bool StartedByCaller() const { return startedByCaller_; }

    // ---- The window's state ----
    // The calling application's window, message and parameter (0 when the wizard runs by itself), and
    // the file name it asked for.
    int64_t CallerWnd() const { return callerWnd_; }
    uint32_t CallerMsg() const { return callerMsg_; }
    int32_t CallerParam() const { return callerParam_; }
    const std::string& ArgFileName() const { return argFileName_; }
    const std::string& SystemDrive() const { return systemDrive_; }
    // The outcome told to a caller: 0 file created, 1 cancelled or closed by the user, 2 failed or not
    // finished.
    int32_t ResultCode() const { return resultCode_; }
    const std::string& DocumentFolder() const { return documentFolder_; }
    THojinZeiDataExport* Export() const { return export_.get(); }
    bool LoggedOn() const { return loggedOn_; }
    bool DataConnected() const;
    const std::string& PrevDataFolder() const;
    const std::string& ErrorText() const { return errorText_; }
    // The data version of the data set chosen last ("" until one was read).
    const std::string& DataVersionText() const;

    // The rows of the data page's description as "name=value" lines.
    std::vector<std::string> DataInfoLines() const;

    // Takes the data set in `folder` as the data page does after a selection: closes the data set used
    // so far, connects the user database of the folder, reads its company information, lists its
    // description on the data page and makes the folder the user data folder. False when the data set
    // can't be used (the database module has told the user why); no data set is selected then.
    bool UseDataSet(const std::string& folder);

    // Replaces the logon dialog, so that tests can log on without a person at the dialog; the function
    // returns true when the operator logged on.
    void SetLogon(std::function<bool()> logon) { runLogon_ = std::move(logon); }
    // Ends the application from within the message loop (the window is destroyed and the caller told).
    void EndApplication();
    bool EndRequested() const { return endRequested_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildWindow();
    void FormCreate(const std::vector<std::string>& args);
    void EndAtOnce(const std::string& message);
    void RemovePage(const std::string& name);
    void LoadSettings();
    void FirstShow();

    // ---- Pages and navigation ----
    void PageSetup();
    // The period cells of the open data set, by the rule `rendo export` uses too: the cell of the month
    // in which its data begins, and its year-end settlement cell (15 for a twelve-month year).
    int FirstPeriodCell() const;
    int LastPeriodCell() const;
    void Wizard1NextClicking(QObject* sender, bool finalState, bool& allowChange);
    void Wizard1NextClick(QObject* sender, bool finalState);
    void Wizard1PageChanged(QObject* sender);
    bool CheckDataPage();
    bool CheckConditionsPage();
    bool CheckFilePage();
    void btnCancelClick();
    // Closes the window for a reason of the program's own (Cancel answered, finish step done): the
    // result code stays as the program set it.
    void CloseWizard();
    void ClosingCleanUp();
    // The summary on the last page from what the pages settled, and the finish step started from it.
    void MakeSummary();
    void RunFinishStep();

    int64_t callerWnd_ = 0;
    uint32_t callerMsg_ = 0;
    int32_t callerParam_ = 0;
    std::string argFileName_;
    std::string systemDrive_;
    int32_t resultCode_ = kCallerResultFailed;
    std::string documentFolder_;
    std::unique_ptr<THojinZeiDataExport> export_;
    bool loggedOn_ = false;
    std::string errorText_;
    std::function<bool()> runLogon_;

    // ---- The window's controls ----
    TxWizard* Wizard1 = nullptr;
    QFrame* bevel = nullptr;
    QPushButton* Button1 = nullptr;   // Back
    QPushButton* Button2 = nullptr;   // Next
    QPushButton* btnCancel = nullptr; // Cancel
    TxAnimeProgressDialog* xAnimeProgressDialog1 = nullptr;
    std::unique_ptr<TDataSetChoice> dataSet_;
    TWelcomePage* welcomePage_ = nullptr;
    TDataPage* dataPage_ = nullptr;
    TConditionsPage* conditionsPage_ = nullptr;
    TKabunushiPage* kabunushiPage_ = nullptr;
    QPointer<TFilePage> filePage_; // gone when a caller started the wizard
    TSummaryPage* summaryPage_ = nullptr;

    bool terminated_ = false;
    bool shownOnce_ = false;
    bool endRequested_ = false;
    bool startedByCaller_ = false;
    bool closingByProgram_ = false;
    bool applicationQuitting_ = false;
};

} // namespace shosei
