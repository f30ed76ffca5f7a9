#include "app/Form1.h"

#include "app/CommandLine.h"
#include "app/Fonts.h"
#include "dataselect/ServerSettings.h"
#include "dataselect/ui/LogonBox.h"
#include "db/DM.h"
#include "core/Version.h"
#include "corptax/HojinZeiDataExport.h"
#include "platform/AppInfo.h"
#include "platform/AppSettings.h"
#include "platform/CallerChannel.h"
#include "platform/MessageService.h"
#include "platform/Paths.h"
#include "platform/SpecialFolders.h"

#include <QCoreApplication>
#include <QFrame>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <algorithm>
#include <stdexcept>

namespace shosei {
namespace {

constexpr int kClientWidth = 677;
constexpr int kClientHeight = 439;
constexpr int kButtonWidth = 77;
constexpr int kButtonHeight = 25;
const char* const kPageOrder[] = {"page1", "page2", "page3", "page9", "page4", "page5"};

std::string ReplaceFirst(std::string text, const std::string& what, const std::string& with) {
    size_t pos = text.find(what);
    if (pos != std::string::npos) text.replace(pos, what.size(), with);
    return text;
}

void ShowError(const std::string& text) { MessageDlg(text, TMsgDlgType::Error, {TMsgDlgBtn::OK}); }

} // namespace

TForm1::TForm1(const std::vector<std::string>& args, QWidget* parent) : QWidget(parent) {
    BuildWindow();
    FormCreate(args);
}

void TForm1::BuildWindow() {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(kClientWidth, kClientHeight);
    setFont(JapaneseUiFont(13));

    pageArea = new QStackedWidget(this);
    pageArea->setObjectName("Wizard1");
    pageArea->setGeometry(0, 0, 673, 385);
    for (const char* name : kPageOrder) {
        auto* page = new QWidget(pageArea);
        page->setObjectName(name);
        pageArea->addWidget(page);
    }

    bevel = new QFrame(this);
    bevel->setObjectName("Bevel1");
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setGeometry(0, 390, kClientWidth, 2);

    const int top = kClientHeight - 10 - kButtonHeight;
    const int cancelLeft = kClientWidth - 8 - kButtonWidth;
    const int nextLeft = cancelLeft - 8 - kButtonWidth;
    Button1 = new QPushButton(QString::fromUtf8("< 戻る(&B)"), this);
    Button1->setObjectName("Button1");
    Button1->setGeometry(nextLeft - kButtonWidth, top, kButtonWidth, kButtonHeight);
    Button2 = new QPushButton(QString::fromUtf8("次へ(&N) >"), this);
    Button2->setObjectName("Button2");
    Button2->setGeometry(nextLeft, top, kButtonWidth, kButtonHeight);
    btnCancel = new QPushButton(QString::fromUtf8("ｷｬﾝｾﾙ"), this);
    btnCancel->setObjectName("btnCancel");
    btnCancel->setGeometry(cancelLeft, top, kButtonWidth, kButtonHeight);
}

void TForm1::EndAtOnce(const std::string& message) {
    ShowError(message);
    terminated_ = true;
}

void TForm1::RemovePage(const std::string& name) {
    for (int i = 0; i < pageArea->count(); ++i) {
        QWidget* page = pageArea->widget(i);
        if (page->objectName().toStdString() == name) {
            pageArea->removeWidget(page);
            delete page;
            return;
        }
    }
}

std::vector<std::string> TForm1::PageNames() const {
    std::vector<std::string> names;
    for (int i = 0; i < pageArea->count(); ++i) names.push_back(pageArea->widget(i)->objectName().toStdString());
    return names;
}

void TForm1::FormCreate(const std::vector<std::string>& args) {
    SystemDrive = SystemDriveRoot();
    ResultCode = 2;
    pageArea->setCurrentIndex(0);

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
        CallerWnd = caller->callerWnd;
        CallerMsg = caller->callerMsg;
        CallerParam = caller->callerParam;
        ArgFileName = caller->fileName;
        DisableCallerWindow(CallerWnd);
        callerDisabled_ = true;
        RemovePage("page4"); // the caller decides the file name
    }

    // The product description.
    const std::string programFolder = ExcludeTrailingDelimiter(QCoreApplication::applicationDirPath().toStdString());
    TAppInfoRec info;
    switch (ReadAppInfo(JoinPath(programFolder, "AppInfo.ini"), info)) {
    case 0:
        EndAtOnce("アプリケーションの設定ファイル(AppInfo.ini)が見つかりませんでした。\rアプリケーションを強制終了します。");
        return;
    case -1:
        EndAtOnce("アプリケーションの設定ファイル(AppInfo.ini)の値を参照できませんでした。\rアプリケーションを強制終了します。");
        return;
    case -10:
        EndAtOnce("アプリケーションの設定ファイル(AppInfo.ini)を参照できませんでした。\rアプリケーションを強制終了します。");
        return;
    default: break;
    }
    SetOemEdition(info.oem == "OrsaData");
    ProductInfo() = info;

    // The export object fixes the product registration and reads the installed version.
    Export = std::make_unique<THojinZeiDataExport>(CallerParam, ArgFileName);
    if (Export->TargetName.empty()) {
        EndAtOnce("起動情報の初期化に失敗しました。アプリケーションを強制終了します。");
        return;
    }
    if (!VersionAccepted(Export->ProgramVer, Export->requiredVersion)) {
        EndAtOnce("このアプリケーションはインストールされている「" + info.appTitle + "」のバージョンに対応していません。" +
                  "\r" + "バージョン:" + Export->requiredVersion + "以降をインストールしてください。" + "\r" + "\r" +
                  "アプリケーションを強制終了します。");
        return;
    }

    DocumentFolder = DocumentsFolder();
    if (DocumentFolder.empty()) DocumentFolder = programFolder;
    setWindowTitle(QString::fromStdString(Export->ProductCaption));
}

bool TForm1::StartupInitialize() {
    ErrorText = ReplaceFirst("アプリケーションの初期化に失敗しました。\r%sを終了します。", "%s", AppSettings().displayName);
    try {
        LoadSettings();
        QCoreApplication::instance()->setApplicationName(QString::fromStdString(Export->ProductCaption));
        setWindowTitle(QString::fromStdString(Export->ProductCaption));
        CreateDM(); // all connections closed until the logon
    } catch (const std::exception& e) {
        ErrorText = e.what();
        MessageDlg(ErrorText, TMsgDlgType::Error, {TMsgDlgBtn::Yes});
        return false;
    }
    return true;
}

void InitFolderSettings(const std::string& programFolder) {
    TAppSettings& s = AppSettings();
    const TAppInfoRec& info = ProductInfo();
    s.programFolder = ExcludeTrailingDelimiter(programFolder);
    s.installRoot = ExtractFileDir(s.programFolder);
    s.printFolder = JoinPath(s.installRoot, "print");
    s.helpFolder = JoinPath(s.installRoot, "help");
    s.sqlFolder = JoinPath(s.installRoot, "sql");

    const std::string commonAppData = CommonAppDataFolder();
    if (commonAppData.empty())
        throw std::runtime_error(ReplaceFirst("アプリケーションの初期化に失敗しました。\r%sを終了します。\rデータフォルダの取得に失敗しました。",
                                              "%s", s.displayName));
    s.appDataFolder = JoinPath(commonAppData, info.homeDir);
    s.iniFolder = JoinPath(s.appDataFolder, "ini");
    s.logFolder = JoinPath(s.appDataFolder, "log");
    s.appTempFolder = JoinPath(s.appDataFolder, "temp");
    s.temporaryFolder = PrivateTempFolder();
    s.systemDirectory = SystemDirectory();
    const std::string documents = DocumentsFolder();
    s.documentDataFolder = documents.empty() ? std::string() : JoinPath(documents, info.homeDir);
    s.settingsFile = JoinPath(s.appDataFolder, info.appName + ".ini");
    s.systemFolder = JoinPath(s.appDataFolder, "data");
    s.userDataFolder.clear();
    s.hostName = s.computerName;
    s.dbUser = info.defaultDbUser;
    s.dbPassword = info.defaultDbPassword;

    for (const std::string* folder : {&s.iniFolder, &s.logFolder, &s.appTempFolder, &s.documentDataFolder})
        if (!folder->empty()) ForceDirectories(*folder);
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
    if (QScreen* display = screen()) move(display->availableGeometry().center() - rect().center());
    AppSettings().displayName = "匠星連動コンポーネント";
    QWidget::showEvent(event);
    if (!shownOnce_) {
        shownOnce_ = true;
        // The logon runs once the window is on the screen, from the message loop.
        QTimer::singleShot(0, this, &TForm1::FirstShow);
    }
}

void TForm1::FirstShow() {
    repaint();
    const bool loggedOn = runLogon ? runLogon() : [this] {
        TLogonBox logon(this);
        return logon.exec() == QDialog::Accepted;
    }();
    if (!loggedOn) {
        DM().IBDatabaseDEF.Close();
        EndApplication();
        return;
    }
    LoggedOn = true;
    if (!DM().fnGetSysDef()) {
        DM().DeleteLogonInfo();
        EndApplication();
        return;
    }
    DM().LoadGengo();
}

void TForm1::EndApplication() {
    endRequested_ = true;
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
}

TForm1::~TForm1() {
    Export.reset(); // stores the link settings in Shosei.ini
    if (callerDisabled_ || CallerWnd != 0) {
        BringCallerToFront(CallerWnd);
        EnableCallerWindow(CallerWnd);
        if (CallerWnd != 0) PostCallerMessage(CallerWnd, CallerMsg, CallerParam, ResultCode);
    }
}

} // namespace shosei
