#pragma once
// The main window of the link wizard: fixed size, the page control above a bevel line, and the Back,
// Next and Cancel buttons at the bottom right. It lives from start to end, owns the export object,
// leads the user through the pages (welcome, data set, calculation conditions, equity-change
// statement, intermediate file, summary), checks every page before the user moves on, and tells the
// calling application the outcome when it goes away.
#include "core/Date.h"
#include "platform/CallerChannel.h"

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QFileDialog;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace shosei {

class TDataInfomation;
class TDataSentakuListCtl;
class THojinZeiDataExport;
enum class TDataConnectResult;
class TxAnimeProgressDialog;
class TxKikanPanel16;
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

    int64_t CallerWnd = 0;
    uint32_t CallerMsg = 0;
    int32_t CallerParam = 0;
    std::string ArgFileName;
    std::string SystemDrive;
    int32_t ResultCode = 2;
    std::string DocumentFolder;
    std::unique_ptr<THojinZeiDataExport> Export;
    bool LoggedOn = false;
    bool DataConnected = false;
    std::string PrevDataFolder;
    std::string ErrorText;

    // ---- The window's controls ----
    TxWizard* Wizard1 = nullptr;
    QFrame* bevel = nullptr;
    QPushButton* Button1 = nullptr;   // Back
    QPushButton* Button2 = nullptr;   // Next
    QPushButton* btnCancel = nullptr; // Cancel

    // "page1": welcome.
    QFrame* Panel1a = nullptr;
    QPlainTextEdit* Memo1a = nullptr;
    QPlainTextEdit* Memo1b = nullptr;
    // "page2": data set.
    QLabel* Label2a = nullptr;
    QPushButton* btnDataSentaku = nullptr;
    QTableWidget* listDataInfo = nullptr; // name/value rows of the data set's description
    QLabel* Label2c = nullptr;
    // "page3": calculation conditions.
    QLabel* Label3a = nullptr;
    QGroupBox* GroupBox3a = nullptr;
    TxKikanPanel16* xKikanPanel3a = nullptr;
    QLabel* lblKikanComment = nullptr;
    QGroupBox* GroupBox3b = nullptr;
    QRadioButton* RadioButton3a = nullptr; // tax included
    QRadioButton* RadioButton3b = nullptr; // tax excluded
    QLabel* Label3b = nullptr;
    // "page9": equity-change statement assignments.
    QCheckBox* SakuseiCheck9 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QTableWidget* KamokuList9a = nullptr; // the data set's net-assets accounts; the title row is the header
    QLabel* Label3 = nullptr;
    QTableWidget* KamokuList9b = nullptr; // the data set's change reasons
    QPlainTextEdit* Memo1 = nullptr;
    QLabel* Label4 = nullptr;
    QFrame* pnlHojinIryou = nullptr; // notice for medical-corporation data, covering the page
    // "page4": intermediate file; gone (null) when a caller started the wizard.
    QPointer<QLabel> Label4a;
    QPointer<QGroupBox> GroupBox4a;
    QPointer<QLineEdit> Edit4a;
    QPointer<QPushButton> BitBtn4a;
    QPointer<QLabel> Label4b;
    // "page5": summary.
    QPlainTextEdit* Memo5a = nullptr;
    QPlainTextEdit* Memo5b = nullptr;

    QFileDialog* SaveDialog1 = nullptr;
    TxAnimeProgressDialog* xAnimeProgressDialog1 = nullptr;

    // The rows of listDataInfo as "name=value" lines.
    std::vector<std::string> DataInfoLines() const;

    // Takes the data set in `folder` as the data page does after a selection: closes the data set used
    // so far, connects the user database of the folder, reads its company information, lists its
    // description on the data page and makes the folder the user data folder. False when the data set
    // can't be used (the database module has told the user why); no data set is selected then.
    bool UseDataSet(const std::string& folder);

    // The parameter lines handed to the data selection dialog, joined with "\r".
    std::string DataSentakuParams(int syoriType = 3) const;
    // The data version of the data set chosen last ("" until one was read).
    std::string DataVersionText;

    // The period cells of the open data set: the cell of the month in which its data begins, and its
    // year-end settlement cell (15 for a twelve-month year).
    int FirstPeriodCell() const;
    int LastPeriodCell() const;

    // The full path the intermediate file named `text` is written to: a name without a folder lies in
    // the documents folder, a relative folder counts from the current folder; "." and ".." are resolved.
    static std::string IntermediateFilePath(const std::string& text, const std::string& documentFolder);

    // The calculation period as the summary shows it: the month of the start cell, and " ～ " with the
    // month of the end cell when the range has more than one cell. A cell's month is dated from the
    // fiscal-year start by the closing day; the year-end cell of a year shorter than twelve months
    // (lastCell below 15) closes the month of the cell before it.
    static std::string SummaryPeriodText(int startCell, int endCell, int lastCell, const TDate& fiscalStart,
                                         int closingDay);

    // Shows the logon dialog; true when the operator logged on. Replaceable so that tests can log on
    // without a person at the dialog.
    std::function<bool()> runLogon;
    // Ends the application from within the message loop (the window is destroyed and the caller told).
    void EndApplication();
    bool EndRequested() const { return endRequested_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildWindow();
    void BuildPage1(QWidget* page);
    void BuildPage2(QWidget* page);
    void BuildPage3(QWidget* page);
    void BuildPage9(QWidget* page);
    void BuildPage4(QWidget* page);
    void BuildPage5(QWidget* page);
    void FormCreate(const std::vector<std::string>& args);
    void EndAtOnce(const std::string& message);
    void RemovePage(const std::string& name);
    void LoadSettings();
    void FirstShow();

    // ---- Pages and navigation ----
    void PageSetup();
    void Wizard1NextClicking(QObject* sender, bool finalState, bool& allowChange);
    void Wizard1NextClick(QObject* sender, bool finalState);
    void Wizard1PageChanged(QObject* sender);
    bool CheckDataPage();
    bool CheckConditionsPage();
    bool CheckFilePage();
    void xKikanPanel3aMouseUp(QObject* sender);
    void btnDataSentakuClick();
    void SakuseiCheck9Click();
    // The assignment grids: a double click opens the selection dialog for the row, Delete clears the
    // row's assignment.
    void KamokuListDblClick(QTableWidget* grid);
    void KamokuListKeyUp(QTableWidget* grid, int key, Qt::KeyboardModifiers modifiers);
    void FillKamokuGrids();
    void BitBtn4aClick();
    void btnCancelClick();
    // Closes the window for a reason of the program's own (Cancel answered, finish step done): the
    // result code stays as the program set it.
    void CloseWizard();
    void ClosingCleanUp();

    // ---- The data set ----
    // The selection: opens the data selection dialog until a usable data set was chosen and connected
    // (true) or the user gave up. A cancelled dialog keeps the data set chosen before.
    bool DataSentaku(int syoriType, bool openDialog);
    // Connects the user database of the user data folder behind the progress dialog, reads its company
    // information and checks the operator's right and the data version; sets DataConnected.
    TDataConnectResult ConnectChosenDataSet();
    TDataSentakuListCtl& DataList();
    TDataInfomation& DataInfo();
    void ShowDataInfo();
    void ClearDataInfo();
    // Closes the data set in use, recording it as closed.
    void ReleaseDataSet();

    // ---- Shared data on a network drive ----
    // Fetching a shared data set before it is opened, given the shared state of the user data folder
    // (as its share-path conversion told it): 1 when the data set may be used as it is, 0 when the user
    // must choose again.
    int ReceiveSharedData(bool automatic, int netDrive, int kyoyuLock);
    // Storing back what was fetched: 1 when nothing needed storing or the store succeeded, 0 otherwise.
    int StoreSharedData();
    // The link settings of the data set: brought from its database into the working file after a
    // selection.
    void LoadRendoSettings();
    // The equity-change statement page: prepared when the user leaves the data page (false refuses the
    // move), checked when the user leaves it.
    bool PrepareKabunushiPage();
    bool CheckKabunushiPage();
    // The summary on the last page, and the finish step started from it.
    void MakeSummary();
    // The key figures of the file about to be made and its self-check, put under the summary whenever
    // the summary page is shown (after the last assignments were made).
    void ShowStatementReview();
    void RunFinishStep();

    bool terminated_ = false;
    bool shownOnce_ = false;
    bool endRequested_ = false;
    bool startedByCaller_ = false;
    bool closingByProgram_ = false;
    bool applicationQuitting_ = false;
    std::unique_ptr<TDataSentakuListCtl> dataList_;
    std::unique_ptr<TDataInfomation> dataInfo_;
};

} // namespace shosei
