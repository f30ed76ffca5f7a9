/*
 * Main window of a six-page wizard that builds link data from an accounting data set and writes it
 * to an intermediate file through the export object. Construction builds the window and pages,
 * reads the optional caller argument, AppInfo.ini and the installed product, and any failure there
 * shows a message and sets terminated_. After the first show, a zero-delay timer runs the logon
 * from the message loop. Each "next" click runs that page's check, and these checks pass the data
 * set, the range and the file name into the export object. The finish sets resultCode_, and the
 * destructor releases the database session and reports that code to the caller through
 * callerReply_.
 */
#include "app/Form1.h"

#include "app/CommandLine.h"
#include "app/controls/Wizard.h"
#include "app/pages/ConditionsPage.h"
#include "app/pages/DataPage.h"
#include "app/pages/DataSetChoice.h"
#include "app/pages/FilePage.h"
#include "app/pages/KabunushiPage.h"
#include "app/pages/PageWidgets.h"
#include "app/pages/SummaryPage.h"
#include "app/pages/SummaryText.h"
#include "app/pages/WelcomePage.h"
#include "core/TextRoutines.h"
#include "core/Version.h"
#include "corptax/HojinZeiDataExport.h"
#include "corptax/LinkConditions.h"
#include "corptax/LinkSettings.h"
#include "dataselect/DataInfomation.h"
#include "dataselect/DataVerify.h"
#include "dataselect/ServerSettings.h"
#include "dataselect/ui/DataSentakuBox.h"
#include "dataselect/ui/LogonBox.h"
#include "db/AccInfo.h"
#include "db/DM.h"
#include "forms/Fonts.h"
#include "forms/ProgressDialog.h"
#include "forms/SyoriRegistry.h"
#include "platform/AppFolders.h"
#include "platform/AppInfo.h"
#include "platform/AppSettings.h"
#include "platform/CallerChannel.h"
#include "platform/MessageService.h"
#include "platform/Paths.h"
#include "platform/SpecialFolders.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <cstdlib>
#include <stdexcept>

namespace shosei {
namespace {

// The window has a fixed size, and BuildWindow places the button row from this client area's
// bottom-right corner.
constexpr int kClientWidth = 677;
constexpr int kClientHeight = 439;
constexpr int kButtonWidth = 77;
constexpr int kButtonHeight = 25;

const char* const kNoDataSelected =
    "会計データの選択が行われていません。\r「データ選択を開く」ボタンを押して選択して下さい。";
const char* const kCancelQuestion =
    "[キャンセル]ボタンが押されました。\r連動データの作成ウィザードを終了してもよろしいですか？\r";

// EndAtOnce uses this to show its message in a dialog with one OK button.
void ShowError(const std::string& text) {
    MessageDlg(text, TMsgDlgType::Error, {TMsgDlgBtn::OK});
}

} // namespace

// FormCreate must run last because it uses Wizard1, the pages, dataSet_ and filePage_, which
// BuildWindow creates.
TForm1::TForm1(const std::vector<std::string>& args, QWidget* parent) : QWidget(parent) {
    // The library's dialogs reach back into the wizard through these hooks.
    InstallSyoriHooks(VerifyData);
    RegisterDataSentakuBox();
    BuildWindow();
    // The application's own end (a quit of the message loop) closes the window too; that is no close
    // by the user.
    QCoreApplication::instance()->installEventFilter(this);
    FormCreate(args);
}

// ---------------------------------------------------------------------------------------------------
// The window and its pages
// ---------------------------------------------------------------------------------------------------

void TForm1::BuildWindow() {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(kClientWidth, kClientHeight);
    setFont(JapaneseUiFont(13));

    // The progress dialog must exist before dataSet_, which keeps a reference to it, and dataSet_
    // must exist before dataPage_, which is built from *dataSet_.
    xAnimeProgressDialog1 = new TxAnimeProgressDialog(this);
    xAnimeProgressDialog1->setObjectName("xAnimeProgressDialog1");
    dataSet_ = std::make_unique<TDataSetChoice>(*xAnimeProgressDialog1, *this);

    Wizard1 = new TxWizard(this);
    Wizard1->setObjectName("Wizard1");
    // The wizard fills the area above the separator line at y=390 and the button row at y=404.
    Wizard1->setGeometry(0, 0, 673, 385);
    welcomePage_ = new TWelcomePage(Wizard1);
    dataPage_ = new TDataPage(*dataSet_, Wizard1);
    conditionsPage_ = new TConditionsPage(Wizard1);
    kabunushiPage_ = new TKabunushiPage(Wizard1);
    filePage_ = new TFilePage(Wizard1);
    summaryPage_ = new TSummaryPage(Wizard1);
    // The order of AddPage is the order of the pages. The navigation code finds pages by name
    // strings such as "page2", not through these pointers.
    for (QWidget* page : std::initializer_list<QWidget*>{welcomePage_, dataPage_, conditionsPage_,
                                                         kabunushiPage_, filePage_, summaryPage_})
        Wizard1->AddPage(page);

    bevel = new QFrame(this);
    bevel->setObjectName("Bevel1");
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setGeometry(0, 390, kClientWidth, 2);

    // With the constants, top = 439-10-25 = 404, cancelLeft = 677-8-77 = 592 and nextLeft =
    // 592-8-77 = 507, so Back starts at 430. Back and Next touch, and an 8-pixel gap separates
    // Next from Cancel.
    const int top = kClientHeight - 10 - kButtonHeight;
    const int cancelLeft = kClientWidth - 8 - kButtonWidth;
    const int nextLeft = cancelLeft - 8 - kButtonWidth;
    Button1 = new QPushButton(Q("< 戻る(&B)"), this);
    Button1->setObjectName("Button1");
    Button1->setGeometry(nextLeft - kButtonWidth, top, kButtonWidth, kButtonHeight);
    Button2 = new QPushButton(Q("次へ(&N) >"), this);
    Button2->setObjectName("Button2");
    Button2->setGeometry(nextLeft, top, kButtonWidth, kButtonHeight);
    btnCancel = new QPushButton(Q("ｷｬﾝｾﾙ"), this);
    btnCancel->setObjectName("btnCancel");
    btnCancel->setGeometry(cancelLeft, top, kButtonWidth, kButtonHeight);
    // Only Cancel is connected here. Back and Next are handed to Wizard1, which handles their
    // clicks and switches Next's caption to the finish caption.
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });

    Wizard1->SetNextButtonCap(Q("次へ(&N) >"));
    Wizard1->SetNextButtonFinCap(Q("完了(&F)"));
    Wizard1->SetBackButtonCap(Q("< 戻る(&B)"));
    Wizard1->SetNextButton(Button2);
    Wizard1->SetBackButton(Button1);
    // OnNextClicking can refuse the page change by setting allow to false. OnNextClick with
    // finalState true starts the finish step.
    Wizard1->OnNextClicking = [this](QObject* sender, bool finalState, bool& allow) {
        Wizard1NextClicking(sender, finalState, allow);
    };
    Wizard1->OnNextClick = [this](QObject* sender, bool finalState) { Wizard1NextClick(sender, finalState); };
    Wizard1->OnPageChanged = [this](QObject* sender) { Wizard1PageChanged(sender); };
}

// Only terminated_ is set after the message; the window is not closed and the caller is not
// stopped, so every caller returns right after this call.
void TForm1::EndAtOnce(const std::string& message) {
    ShowError(message);
    terminated_ = true;
}

void TForm1::RemovePage(const std::string& name) {
    Wizard1->RemovePage(Q(name));
}

std::vector<std::string> TForm1::PageNames() const {
    std::vector<std::string> names;
    for (const QString& name : Wizard1->PageNames())
        names.push_back(name.toStdString());
    return names;
}

// ---------------------------------------------------------------------------------------------------
// Start-up
// ---------------------------------------------------------------------------------------------------

void TForm1::FormCreate(const std::vector<std::string>& args) {
    systemDrive_ = SystemDriveRoot();
    // The result starts as failure (2). Only a successful finish (0), a notice or cancel (1), or a
    // close by the user changes it.
    resultCode_ = 2;
    Wizard1->SetPageIndex(0);

    // The caller's argument.
    if (args.size() > 1) {
        EndAtOnce("不正な引数が渡されました。\r\rアプリケーションを強制終了します。");
        return;
    }
    if (args.size() == 1) {
        auto caller = ParseCallerArgument(args.front());
        if (!caller) {
            EndAtOnce("不正な引数が渡されました。\r\rアプリケーションを強制終了します。");
            return;
        }
        callerWnd_ = caller->callerWnd;
        callerMsg_ = caller->callerMsg;
        callerParam_ = caller->callerParam;
        argFileName_ = caller->fileName;
        // Begin happens as soon as the argument parses, and the destructor's callerReply_.Finish
        // sends the result to this caller.
        callerReply_.Begin(callerWnd_, callerMsg_, callerParam_);
        startedByCaller_ = true;
        // Without the file page, the caller's argFileName_ becomes the export file. Later code
        // therefore checks StartedByCaller() or filePage_ before it uses that page.
        RemovePage("page4"); // the caller decides the file name
    }

    // The product description.
    const std::string programFolder =
        ExcludeTrailingDelimiter(QCoreApplication::applicationDirPath().toStdString());
    TAppInfoRec info;
    // Each of the three listed codes ends the start with its own message, and any other return
    // value counts as success.
    switch (ReadAppInfo(JoinPath(programFolder, "AppInfo.ini"), info)) {
    case 0:
        EndAtOnce("アプリケーションの設定ファイル(AppInfo.ini)"
                  "が見つかりませんでした。\rアプリケーションを強制終了します。");
        return;
    case -1:
        EndAtOnce("アプリケーションの設定ファイル(AppInfo.ini)"
                  "の値を参照できませんでした。\rアプリケーションを強制終了します。");
        return;
    case -10:
        EndAtOnce("アプリケーションの設定ファイル(AppInfo.ini)"
                  "を参照できませんでした。\rアプリケーションを強制終了します。");
        return;
    default:
        break;
    }
    // The OEM edition is set only when the oem entry equals this exact string.
    SetOemEdition(info.oem == "OrsaData");
    ProductInfo() = info;

    // The export object fixes the product registration and reads the installed version.
    export_ = std::make_unique<THojinZeiDataExport>(callerParam_, argFileName_);
    // CreateKeisansyo runs before the TargetName check. The destructor calls FreeKeisansyo
    // whenever export_ exists, even after a failed start.
    export_->CreateKeisansyo();
    dataSet_->SetExport(export_.get());
    // An empty target name means the export object could not initialize.
    if (export_->TargetName.empty()) {
        EndAtOnce("起動情報の初期化に失敗しました。アプリケーションを強制終了します。");
        return;
    }
    // A non-empty refusal text from InstalledProductRefusal is itself the message shown to the
    // user.
    if (const std::string refusal = InstalledProductRefusal(*export_, info.appTitle); !refusal.empty()) {
        EndAtOnce(refusal);
        return;
    }

    documentFolder_ = DocumentsFolder();
    // When no documents folder is found, the program folder is the default place for the file.
    if (documentFolder_.empty()) documentFolder_ = programFolder;
    if (filePage_) filePage_->SetDocumentFolder(documentFolder_);
    setWindowTitle(Q(export_->ProductCaption));
    PageSetup();
}

// Fills the page texts from the export object's names. The file page introduction is set only when
// a person started the wizard.
void TForm1::PageSetup() {
    const QString source = Q(export_->ProgramName);
    const QString target = Q(export_->TargetName);
    welcomePage_->SetPrograms(source, target, StartedByCaller());
    dataPage_->SetIntroduction(Q("連動元となる対象データを「データ選択を開く」ボタンを押して指定します。"));
    if (!StartedByCaller() && filePage_)
        filePage_->SetIntroduction(Q("連動先となる『%1』で使用する中間ファイルを指定します。").arg(target));
    conditionsPage_->FixRangeStart();
    kabunushiPage_->Reset();
    if (filePage_) filePage_->SetFileText(export_->ExportFileName);
}

bool TForm1::StartupInitialize() {
    // The message is built before the try block, so an unexpected exception can append its detail
    // to it. LoadSettings clears displayName afterwards, and showEvent sets it again.
    errorText_ = ReplaceFirst("アプリケーションの初期化に失敗しました。\r%sを終了します。", "%s",
                              AppSettings().displayName);
    try {
        LoadSettings();
        QCoreApplication::instance()->setApplicationName(Q(export_->ProductCaption));
        setWindowTitle(Q(export_->ProductCaption));
        CreateDM(); // all connections closed until the logon
        // Opening and closing a data set records it in its information file; the damage check of the
        // database module is the wizard's data verification.
        InstallDataInfomationHooks(DM(), &dataSet_->DataInfo());
        // When DataVerifyHook is not installed, the damage check returns 1 without checking
        // anything.
        DM().dataDamageCheck = [](const std::string& host, const std::string& folder, bool silent) {
            return DataVerifyHook ? DataVerifyHook(host, folder, silent) : 1;
        };
    } catch (const EStartupFailure& e) {
        errorText_ = e.what();
        MessageDlg(errorText_, TMsgDlgType::Error, {TMsgDlgBtn::Yes});
        return false;
    } catch (const std::exception& e) {
        // Any other failure (an unreadable settings file, the database engine) keeps the Japanese
        // message first; the technical text only follows it.
        errorText_ += std::string("\r\r[詳細情報]\r") + e.what();
        MessageDlg(errorText_, TMsgDlgType::Error, {TMsgDlgBtn::Yes});
        return false;
    }
    return true;
}

void TForm1::LoadSettings() {
    TAppSettings& s = AppSettings();
    s.displayName.clear();
    s.userName = LoginUserName();
    s.computerName = ComputerName();
    InitFolderSettings(QCoreApplication::applicationDirPath().toStdString());
    LoadStartupConnectionSettings();
}

void TForm1::showEvent(QShowEvent* event) {
    // The window is centred on the available area of its screen at every show.
    if (QScreen* display = screen()) move(display->availableGeometry().center() - rect().center());
    AppSettings().displayName = "匠星連動コンポーネント";
    QWidget::showEvent(event);
    // shownOnce_ limits the logon to the first show. The zero-delay timer lets showEvent return
    // and the window paint before the logon dialog blocks.
    if (!shownOnce_) {
        shownOnce_ = true;
        // The logon runs once the window is on the screen, from the message loop.
        QTimer::singleShot(0, this, &TForm1::FirstShow);
    }
}

// Without a person at the screen (SHOSEI_UNATTENDED) the logon takes the operator and password from
// SHOSEI_OPERATOR and SHOSEI_PASSWORD; without them it is cancelled, as a dialog nobody answers would be.
static bool UnattendedLogon() {
    const char* code = std::getenv("SHOSEI_OPERATOR");
    const char* password = std::getenv("SHOSEI_PASSWORD");
    // Both variables must be set; empty values are passed on to RunLogon as they are.
    if (!code || !password) return false;
    TLogonInput input;
    PreselectConnectionKind(input);
    input.code = code;
    input.password = password;
    return RunLogon(input) == TLogonOutcome::Accepted;
}

void TForm1::FirstShow() {
    repaint();
    const char* unattended = std::getenv("SHOSEI_UNATTENDED");
    // An injected runLogon_ comes first, then a non-empty SHOSEI_UNATTENDED, then the logon
    // dialog. For example, SHOSEI_UNATTENDED set to "" counts as unset because its first character
    // is tested.
    const bool loggedOn = runLogon_                   ? runLogon_()
                          : unattended && *unattended ? UnattendedLogon()
                                                      : [this] {
                                                            TLogonBox logon(this);
                                                            return logon.exec() == QDialog::Accepted;
                                                        }();
    // loggedOn_ stays false, so ClosingCleanUp does not delete logon info or store shared data for
    // a logon that never happened.
    if (!loggedOn) {
        DM().IBDatabaseDEF.Close();
        EndApplication();
        return;
    }
    loggedOn_ = true;
    // loggedOn_ is already true here, so ClosingCleanUp will also reconnect, delete the logon info
    // again and store shared data.
    if (!DM().LoadOperatorSettings()) {
        DM().DeleteLogonInfo();
        EndApplication();
        return;
    }
}

void TForm1::EndApplication() {
    // endRequested_ is set before the deferred quit, so the close that the quit causes is not
    // counted as a close by the user.
    endRequested_ = true;
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
}

// ---------------------------------------------------------------------------------------------------
// The data set
// ---------------------------------------------------------------------------------------------------

bool TForm1::DataConnected() const {
    return dataSet_->DataConnected();
}

const std::string& TForm1::PrevDataFolder() const {
    return dataSet_->PrevDataFolder();
}

const std::string& TForm1::DataVersionText() const {
    return dataSet_->DataVersionText();
}

std::vector<std::string> TForm1::DataInfoLines() const {
    return dataPage_->DataInfoLines();
}

bool TForm1::UseDataSet(const std::string& folder) {
    return dataPage_->UseDataSet(folder);
}

int TForm1::FirstPeriodCell() const {
    // Both period bounds come from the accounting information of the data set that is open at the
    // time.
    return FirstPeriodCellOf(AccInfo());
}

int TForm1::LastPeriodCell() const {
    return LastPeriodCellOf(AccInfo());
}

// ---------------------------------------------------------------------------------------------------
// Navigation
// ---------------------------------------------------------------------------------------------------

void TForm1::Wizard1NextClicking(QObject*, bool, bool& allowChange) {
    // Pages without a check listed here, such as the welcome and summary pages, always allow
    // moving on.
    const QString page = Wizard1->ActivePage();
    if (page == QLatin1String("page2"))
        allowChange = CheckDataPage();
    else if (page == QLatin1String("page3"))
        allowChange = CheckConditionsPage();
    else if (page == QLatin1String("page9"))
        allowChange = kabunushiPage_->Check();
    else if (page == QLatin1String("page4"))
        allowChange = CheckFilePage();
    else
        allowChange = true;
}

void TForm1::Wizard1NextClick(QObject*, bool finalState) {
    // finalState is true only on the last page, where Next shows the finish caption.
    if (finalState) RunFinishStep();
}

void TForm1::Wizard1PageChanged(QObject*) {
    if (Wizard1->ActivePage() == QLatin1String("page2")) dataPage_->FocusChoiceWhenEmpty();
    // The summary page refreshes its statement review from the export object every time it is
    // entered.
    if (Wizard1->ActivePage() == QLatin1String("page5")) summaryPage_->ShowStatementReview(*export_);
}

bool TForm1::CheckDataPage() {
    // Two things are required: a user data folder that is not blank after trimming, and a data set
    // already taken by the data page.
    if (TrimWide(AppSettings().userDataFolder).empty() || !dataPage_->HasDataSet()) {
        MessageDlg(kNoDataSelected, TMsgDlgType::Warning, {TMsgDlgBtn::OK});
        dataPage_->FocusChoice();
        return false;
    }

    // The conditions page starts from the data set's whole year and its tax mode, and the data set's
    // description goes to the export object.
    const TAccInfo& info = AccInfo();
    conditionsPage_->Prepare(info);
    TakeDataSet(*export_, info, FirstPeriodCell(), LastPeriodCell());

    // The equity-change statement page reads the data set's accounts and reasons.
    if (info.dataType != kDataTypeIryouHoujin) dataSet_->ConnectAgainIfClosed();
    return kabunushiPage_->Prepare(*export_);
}

bool TForm1::CheckConditionsPage() {
    conditionsPage_->SettleRange();
    // When a caller starts the wizard, the file page is removed, so the summary must be built
    // here. Otherwise CheckFilePage builds it.
    if (StartedByCaller()) MakeSummary(); // no file page follows
    return true;
}

bool TForm1::CheckFilePage() {
    if (!filePage_->Check(systemDrive_, AppSettings().userDataFolder)) return false;
    // The summary is built only after the file page accepts the name, so the summary shows the
    // path that will be written.
    MakeSummary();
    return true;
}

void TForm1::MakeSummary() {
    THojinZeiDataExport& exp = *export_;
    exp.startCell = conditionsPage_->StartCell();
    exp.endCell = conditionsPage_->EndCell();
    exp.lastCell = LastPeriodCell();
    exp.taxMode = conditionsPage_->TaxMode();
    // The file is written where the name leads, and the summary shows that place in full.
    if (!StartedByCaller()) exp.ExportFileName = filePage_->FilePath();
    summaryPage_->ShowSummary(SummaryLines(exp, !StartedByCaller()));
}

void TForm1::RunFinishStep() {
    // A created file ends the wizard, and a notice leaves it open on the summary.
    switch (summaryPage_->RunFinish(*export_, StartedByCaller(), *xAnimeProgressDialog1)) {
    case foCreated:
        resultCode_ = 0;
        CloseWizard();
        break;
    case foNotice:
        // The user may go back, correct the settings and finish again.
        resultCode_ = 1;
        break;
    case foFailed:
        resultCode_ = 2;
        // The user chose the file on the file page: the wizard stays open there with every choice,
        // so another name can be given and the finish tried again. A caller's file name can't be
        // changed here, so that wizard ends.
        if (StartedByCaller() || Wizard1->PageIndexOf(QStringLiteral("page4")) < 0)
            CloseWizard();
        else
            Wizard1->BackClick(this);
        break;
    }
}

// ---------------------------------------------------------------------------------------------------
// The end
// ---------------------------------------------------------------------------------------------------

void TForm1::btnCancelClick() {
    // Any answer other than Yes keeps the wizard open with its current result code.
    if (MessageDlg(kCancelQuestion, TMsgDlgType::Information, {TMsgDlgBtn::Yes, TMsgDlgBtn::No}) != mrYes)
        return;
    resultCode_ = 1;
    CloseWizard();
}

void TForm1::CloseWizard() {
    // close() delivers closeEvent synchronously, so the flag holds exactly for that event and is
    // cleared afterwards.
    closingByProgram_ = true;
    close();
    closingByProgram_ = false;
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    // The Quit event is only noted; the base filter's return value lets it continue to the
    // application.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit) applicationQuitting_ = true;
    return QWidget::eventFilter(watched, event);
}

void TForm1::closeEvent(QCloseEvent* event) {
    // The close box, the system menu or Alt+F4: the user ends the wizard without being asked.
    if (!closingByProgram_ && !applicationQuitting_ && !endRequested_) resultCode_ = 1;
    event->accept();
    ClosingCleanUp();
}

void TForm1::ClosingCleanUp() {
    // When the start failed before CreateDM, there is no database module to release.
    if (!DMExists()) return;
    TDM& dm = DM();
    const TAppSettings& s = AppSettings();
    dataSet_->CloseAtEnd();
    if (loggedOn_) {
        // The default database is reconnected to hostName if it was closed, because deleting the
        // logon info and storing shared data follow.
        if (!dm.IBDatabaseDEF.Connected()) dm.fnAccDefConnected(s.hostName, true);
        dm.DeleteLogonInfo();
        dataSet_->StoreSharedData();
        dm.IBDatabaseDEF.Close();
        // Clearing loggedOn_ makes the destructor's second call skip the logon part, so the logon
        // info is deleted only once.
        loggedOn_ = false;
    }
}

// The result goes to the caller last, after the databases, the export object and the hooks are
// released.
TForm1::~TForm1() {
    // A window that was never closed (the message loop ended otherwise) still releases the databases.
    ClosingCleanUp();
    if (export_) export_->FreeKeisansyo();
    export_.reset(); // stores the link settings in Shosei.ini
    RemoveSsRendoIniFile();
    ClearSyoriHooks();
    if (DMExists()) {
        // These hooks point into dataSet_->DataInfo(), which is destroyed with this form, so they
        // are detached while it still exists.
        InstallDataInfomationHooks(DM(), nullptr);
        DM().dataDamageCheck = nullptr;
    }
    // Finish sends whatever resultCode_ holds at this point, which is 2 when the wizard ended
    // before a finish or cancel.
    callerReply_.Finish(resultCode_);
}

} // namespace shosei
