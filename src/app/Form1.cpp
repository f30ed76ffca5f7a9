#include "app/Form1.h"

#include "app/CommandLine.h"
#include "app/Fonts.h"
#include "app/SyoriRegistry.h"
#include "app/controls/KikanPanel16.h"
#include "app/controls/ProgressDialog.h"
#include "app/controls/Wizard.h"
#include "core/Periods.h"
#include "core/TextRoutines.h"
#include "core/Version.h"
#include "corptax/FinishStep.h"
#include "corptax/HojinZeiDataExport.h"
#include "corptax/LinkConditions.h"
#include "corptax/LinkSettings.h"
#include "corptax/StatementReview.h"
#include "corptax/ui/JiyuuSentakuDialog.h"
#include "dataselect/DataConnect.h"
#include "dataselect/DataInfomation.h"
#include "dataselect/DataSentakuList.h"
#include "dataselect/DataVerify.h"
#include "dataselect/ServerSettings.h"
#include "dataselect/ui/DataSentakuBox.h"
#include "dataselect/ui/LogonBox.h"
#include "db/AccInfo.h"
#include "db/DM.h"
#include "db/FbError.h"
#include "platform/AppFolders.h"
#include "platform/AppInfo.h"
#include "platform/AppSettings.h"
#include "platform/CallerChannel.h"
#include "platform/MessageService.h"
#include "platform/Paths.h"
#include "platform/ProtectedFiles.h"
#include "platform/SpecialFolders.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace shosei {
namespace {

constexpr int kClientWidth = 677;
constexpr int kClientHeight = 439;
constexpr int kButtonWidth = 77;
constexpr int kButtonHeight = 25;
const char* const kPageOrder[] = {"page1", "page2", "page3", "page9", "page4", "page5"};

// The parameters of the data selection for the link kind "RC".
constexpr int kDataSentakuSyoriType = 3;
constexpr int kDataSentakuJyokenSet = 1;
constexpr int kDataSentakuDataType = -13;
constexpr int kDataSentakuCodeType = 0;
// Copying data to and from a shared drive is not part of this program: the accounting application does it.
constexpr const char* kSharedReceiveMissing =
    "このデータは共有サーバーに保管されています。\r共有データの受信はこのプログラムでは行えません。\r"
    "Quorvis財務で共有取得を行ってから選択して下さい。";
constexpr const char* kSharedStoreMissing =
    "共有データの自動保管はこのプログラムでは行えません。\rQuorvis財務で共有保管を行って下さい。";

const char* const kNoDataSelected =
    "会計データの選択が行われていません。\r「データ選択を開く」ボタンを押して選択して下さい。";
const char* const kMidYearOnPanel = "期中開始のため、計算対象期間は「通期」を設定します。\r";
const char* const kNoFileName = "中間ﾌｧｲﾙが指定されていません。\r指定してから[次へ]をｸﾘｯｸしてください。\r";
const char* const kSystemRootFormat = "ｼｽﾃﾑﾄﾞﾗｲﾌﾞ(%s)直下にﾌｧｲﾙは指定できません。";
const char* const kSystemRootAdvice = "別のﾄﾞﾗｲﾌﾞまたはﾌｫﾙﾀﾞを指定してから[次へ]をｸﾘｯｸしてください。";
const char* const kNoFolderFormat = "中間ﾌｧｲﾙの保存先ﾌｫﾙﾀﾞ(%s)がありません。";
const char* const kReadOnlyFolderFormat = "中間ﾌｧｲﾙの保存先ﾌｫﾙﾀﾞ(%s)に書き込めません。";
const char* const kFolderAdvice = "書き込めるﾌｫﾙﾀﾞを指定してから[次へ]をｸﾘｯｸしてください。";
const char* const kCancelQuestion =
    "[キャンセル]ボタンが押されました。\r連動データの作成ウィザードを終了してもよろしいですか？\r";

// The equity-change statement page.
const char* const kNoNameQuestion = "決算書の印刷名称は空白ですが使用できる勘定科目を設定しますか？";
const char* const kNotAssigned = "の割り当てが行われていません。";
const char* const kAssignAll = "全ての項目を割り当ててから[次へ]をｸﾘｯｸしてください。";
constexpr int kGridRowHeight = 18;
constexpr int kGridColumnWidth = 200;

// The finish step.
const char* const kFinishCaption = "連動データの作成中";
const char* const kFinishInfo = "連動データの作成中です…";

const char* const kSaveDialogTitle = "中間ﾌｧｲﾙの指定";
const char* const kSaveDialogFilter = "中間ﾌｧｲﾙ (*.xml)|*.XML|すべてのﾌｧｲﾙ(*.*)|*.*";

std::string ReplaceFirst(std::string text, const std::string& what, const std::string& with) {
    size_t pos = text.find(what);
    if (pos != std::string::npos) text.replace(pos, what.size(), with);
    return text;
}

void ShowError(const std::string& text) {
    MessageDlg(text, TMsgDlgType::Error, {TMsgDlgBtn::OK});
}

QString Q(const char* utf8) {
    return QString::fromUtf8(utf8);
}
QString Q(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int left, int top, int width) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(left, top, width, 17);
    return label;
}

// A memo that shows lines of text and is never edited by the user.
QPlainTextEdit* MakeMemo(QWidget* parent, const char* name, const QRect& geometry, bool bordered) {
    auto* memo = new QPlainTextEdit(parent);
    memo->setObjectName(name);
    memo->setGeometry(geometry);
    memo->setReadOnly(true);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (!bordered) {
        memo->setFrameShape(QFrame::NoFrame);
        memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        memo->document()->setDocumentMargin(2);
    }
    return memo;
}

// A memo inside a disabled container keeps the colours of an enabled one: the container only keeps
// the user out, it doesn't grey the text.
void KeepEnabledColours(QWidget* widget) {
    QPalette palette = widget->palette();
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::Base, QPalette::WindowText, QPalette::Window})
        palette.setColor(QPalette::Disabled, role, palette.color(QPalette::Active, role));
    widget->setPalette(palette);
}

void SetLines(QPlainTextEdit* memo, const QStringList& lines) {
    memo->setPlainText(lines.join(QLatin1Char('\n')));
}

// The name filters of the save dialog from a filter text "description|patterns|description|patterns".
// Each pair becomes "description (patterns)"; the dialog hides that last part and shows the description
// as it stands. Matching ignores letter case, as the file names of the intermediate files do; "*.*"
// means every file, also one without an extension.
QStringList NameFiltersOf(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& pattern : patterns)
            if (pattern == QStringLiteral("*.*")) pattern = QStringLiteral("*");
        filters << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return filters;
}

// A grid of the equity-change statement page: two columns, the title row as its header, whole rows
// selected, never edited in place; tall enough for the title row and `rows` item rows.
QTableWidget* MakeKamokuGrid(QWidget* parent, const char* name, int left, int top, int rows) {
    auto* grid = new QTableWidget(0, 2, parent);
    grid->setObjectName(name);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->setDefaultSectionSize(kGridRowHeight);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->horizontalHeader()->setHighlightSections(false);
    grid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grid->horizontalHeader()->setTextElideMode(Qt::ElideNone);
    grid->horizontalHeader()->setFixedHeight(kGridRowHeight);
    // The titles are long for their 200 pixels; a pixel less keeps them whole.
    grid->horizontalHeader()->setFont(JapaneseUiFont(12));
    grid->setColumnWidth(0, kGridColumnWidth);
    grid->setColumnWidth(1, kGridColumnWidth);
    grid->setTextElideMode(Qt::ElideNone);
    grid->setWordWrap(false);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    const int width =
        2 * kGridColumnWidth + 2 * grid->frameWidth() + grid->verticalScrollBar()->sizeHint().width();
    grid->setGeometry(left, top, width, 2 * grid->frameWidth() + (rows + 1) * kGridRowHeight);
    return grid;
}

void SetGridRow(QTableWidget* grid, int row, const std::string& printName, const std::string& assigned) {
    grid->setItem(row, 0, new QTableWidgetItem(Q(printName)));
    grid->setItem(row, 1, new QTableWidgetItem(Q(assigned)));
}

QFileDialog* NewSaveDialog(QWidget* owner) {
    auto* dialog = new QFileDialog(owner);
    dialog->setObjectName("SaveDialog1");
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // The file is replaced without asking, as the intermediate file always is.
    dialog->setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite |
                       QFileDialog::HideNameFilterDetails);
    return dialog;
}

} // namespace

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

    Wizard1 = new TxWizard(this);
    Wizard1->setObjectName("Wizard1");
    Wizard1->setGeometry(0, 0, 673, 385);
    for (const char* name : kPageOrder)
        Wizard1->AddPage(name);
    BuildPage1(Wizard1->Page("page1"));
    BuildPage2(Wizard1->Page("page2"));
    BuildPage3(Wizard1->Page("page3"));
    BuildPage9(Wizard1->Page("page9"));
    BuildPage4(Wizard1->Page("page4"));
    BuildPage5(Wizard1->Page("page5"));

    bevel = new QFrame(this);
    bevel->setObjectName("Bevel1");
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setGeometry(0, 390, kClientWidth, 2);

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
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });

    Wizard1->SetNextButtonCap(Q("次へ(&N) >"));
    Wizard1->SetNextButtonFinCap(Q("完了(&F)"));
    Wizard1->SetBackButtonCap(Q("< 戻る(&B)"));
    Wizard1->SetNextButton(Button2);
    Wizard1->SetBackButton(Button1);
    Wizard1->OnNextClicking = [this](QObject* sender, bool finalState, bool& allow) {
        Wizard1NextClicking(sender, finalState, allow);
    };
    Wizard1->OnNextClick = [this](QObject* sender, bool finalState) { Wizard1NextClick(sender, finalState); };
    Wizard1->OnPageChanged = [this](QObject* sender) { Wizard1PageChanged(sender); };

    SaveDialog1 = NewSaveDialog(this);

    xAnimeProgressDialog1 = new TxAnimeProgressDialog(this);
    xAnimeProgressDialog1->setObjectName("xAnimeProgressDialog1");
}

void TForm1::BuildPage1(QWidget* page) {
    Panel1a = new QFrame(page);
    Panel1a->setObjectName("Panel1a");
    Panel1a->setGeometry(16, 16, 641, 353);
    Memo1a = MakeMemo(Panel1a, "Memo1a", QRect(16, 16, 609, 48), false);
    QPalette face = Memo1a->palette();
    face.setColor(QPalette::Base, face.color(QPalette::Window));
    Memo1a->setPalette(face);
    Memo1b = MakeMemo(Panel1a, "Memo1b", QRect(16, 80, 609, 257), false);
    KeepEnabledColours(Memo1a);
    KeepEnabledColours(Memo1b);
    Panel1a->setEnabled(false);
}

void TForm1::BuildPage2(QWidget* page) {
    Label2a = MakeLabel(page, "Label2a", QString(), 24, 24, 625);

    btnDataSentaku = new QPushButton(Q("データ選択を開く"), page);
    btnDataSentaku->setObjectName("btnDataSentaku");
    btnDataSentaku->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    btnDataSentaku->setGeometry(24, 56, 160, 30);
    connect(btnDataSentaku, &QPushButton::clicked, this, [this] { btnDataSentakuClick(); });

    listDataInfo = new QTableWidget(0, 2, page);
    listDataInfo->setObjectName("listDataInfo");
    listDataInfo->horizontalHeader()->hide();
    listDataInfo->verticalHeader()->hide();
    listDataInfo->verticalHeader()->setDefaultSectionSize(20);
    listDataInfo->setColumnWidth(0, 150);
    listDataInfo->setColumnWidth(1, 261);
    listDataInfo->horizontalHeader()->setStretchLastSection(true);
    listDataInfo->setSelectionBehavior(QAbstractItemView::SelectRows);
    listDataInfo->setSelectionMode(QAbstractItemView::SingleSelection);
    listDataInfo->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listDataInfo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const int frame = listDataInfo->frameWidth();
    listDataInfo->setGeometry(24, 100, 150 + 261 + 2 * frame, 4 * 20 + 2 * frame);

    Label2c = MakeLabel(page, "Label2c",
                        Q("対象のデータが正しく指定されているか確認し、[次へ]をクリックしてください。"), 24,
                        340, 625);
}

void TForm1::BuildPage3(QWidget* page) {
    Label3a = MakeLabel(page, "Label3a", Q("計算条件を指定してください。"), 24, 24, 625);

    GroupBox3a = new QGroupBox(Q("計算対象期間"), page);
    GroupBox3a->setObjectName("GroupBox3a");
    GroupBox3a->setGeometry(24, 56, 625, 100);
    xKikanPanel3a = new TxKikanPanel16(GroupBox3a);
    xKikanPanel3a->setObjectName("xKikanPanel3a");
    xKikanPanel3a->move(16, 28);
    xKikanPanel3a->SetBackColor(QColor(0, 0, 128));
    xKikanPanel3a->SetKBDMOUSE(true);
    xKikanPanel3a->OnMouseUp = [this](QObject* sender) { xKikanPanel3aMouseUp(sender); };
    lblKikanComment = MakeLabel(
        GroupBox3a, "lblKikanComment",
        Q("期首月～６ヶ月目までを選ぶと上期、７ヶ月目以降を選ぶと通期として処理します。"), 16, 66, 593);
    lblKikanComment->hide();

    GroupBox3b = new QGroupBox(Q("消費税計算区分"), page);
    GroupBox3b->setObjectName("GroupBox3b");
    GroupBox3b->setGeometry(24, 172, 625, 60);
    RadioButton3a = new QRadioButton(Q("税込み"), GroupBox3b);
    RadioButton3a->setObjectName("RadioButton3a");
    RadioButton3a->setGeometry(16, 28, 100, 20);
    RadioButton3b = new QRadioButton(Q("税抜き"), GroupBox3b);
    RadioButton3b->setObjectName("RadioButton3b");
    RadioButton3b->setGeometry(136, 28, 100, 20);

    Label3b =
        MakeLabel(page, "Label3b",
                  Q("計算条件が正しく指定されているか確認し、[次へ]をクリックしてください。"), 24, 340, 625);
}

void TForm1::BuildPage9(QWidget* page) {
    SakuseiCheck9 = new QCheckBox(Q("株主資本等変動計算書を作成する"), page);
    SakuseiCheck9->setObjectName("SakuseiCheck9");
    SakuseiCheck9->setFont(JapaneseUiFont(12));
    QPalette black = SakuseiCheck9->palette();
    black.setColor(QPalette::WindowText, Qt::black);
    SakuseiCheck9->setPalette(black);
    SakuseiCheck9->setGeometry(24, 16, 300, 20);
    connect(SakuseiCheck9, &QCheckBox::clicked, this, [this] { SakuseiCheck9Click(); });

    Label1 =
        MakeLabel(page, "Label1",
                  Q("株主資本等変動計算書で使用する勘定科目と変動事由の割り当てを設定します。"), 24, 44, 625);
    Label2 = MakeLabel(page, "Label2", Q("[勘定科目]"), 24, 68, 120);
    KamokuList9a = MakeKamokuGrid(page, "KamokuList9a", 24, 86, 5);
    Label3 = MakeLabel(page, "Label3", Q("[変動事由]"), 24, KamokuList9a->geometry().bottom() + 7, 120);
    KamokuList9b = MakeKamokuGrid(page, "KamokuList9b", 24, Label3->geometry().bottom() + 2, 5);
    for (QTableWidget* grid : {KamokuList9a, KamokuList9b}) {
        connect(grid, &QTableWidget::cellDoubleClicked, this, [this, grid] { KamokuListDblClick(grid); });
        grid->installEventFilter(this);
    }

    const int memoLeft = KamokuList9a->geometry().right() + 9;
    Memo1 = MakeMemo(page, "Memo1", QRect(memoLeft, 86, 649 - memoLeft, 248), false);
    QPalette blue = Memo1->palette();
    blue.setColor(QPalette::Base, blue.color(QPalette::Window));
    blue.setColor(QPalette::Disabled, QPalette::Base, blue.color(QPalette::Window));
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        blue.setColor(group, QPalette::Text, Qt::blue);
    Memo1->setPalette(blue);
    Memo1->setFocusPolicy(Qt::NoFocus);
    SetLines(Memo1, {Q("設定方法について:"), Q("①設定したい項目行でﾏｳｽをﾀﾞﾌﾞ"),
                     Q("ﾙｸﾘｯｸすると「選択ﾀﾞｲｱﾛｸﾞ」が開"), Q("きます。"), Q("②「選択ﾀﾞｲｱﾛｸﾞ」のリストより"),
                     Q("対象項目を選んでください。"), QString(), QString(), Q("設定した項目の削除について:"),
                     Q("①削除したい項目行で[Delete]"), Q("ｷｰを押してください。")});

    Label4 =
        MakeLabel(page, "Label4",
                  Q("勘定科目、変動事由が正しく割り当てられているか確認し、[次へ]をクリックしてください。"),
                  24, 340, 625);

    // The notice for medical-corporation data hides everything else on the page.
    pnlHojinIryou = new QFrame(page);
    pnlHojinIryou->setObjectName("pnlHojinIryou");
    pnlHojinIryou->setGeometry(0, 0, 673, 385);
    pnlHojinIryou->setAutoFillBackground(true);
    auto noticeLabel = [&](const char* name, const char* text, int top, int pixels, const QColor& colour) {
        QLabel* label = MakeLabel(pnlHojinIryou, name, Q(text), 24, top, 625);
        QFont font = JapaneseUiFont(pixels);
        font.setBold(true);
        label->setFont(font);
        label->setFixedHeight(pixels + 8);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, colour);
        label->setPalette(palette);
        return label;
    };
    noticeLabel("lblHojinIryou1", "※ 注意 ※", 96, 19, Qt::red);
    noticeLabel("lblHojinIryou2",
                "損益計算書の 「剰余金増加額」 または 「剰余金減少額」の 科目残高が発生して", 140, 16,
                Qt::black);
    noticeLabel("lblHojinIryou3", "いる場合は該当科目の連動は行われません。", 166, 16, Qt::black);
    noticeLabel("lblHojinIryou4", "データ連動後に、「法人税の匠星」より残高を入力する必要があります。", 192,
                16, Qt::black);
    pnlHojinIryou->hide();
}

void TForm1::BuildPage4(QWidget* page) {
    Label4a = MakeLabel(page, "Label4a", QString(), 24, 24, 625);

    GroupBox4a = new QGroupBox(Q("中間ﾌｧｲﾙ"), page);
    GroupBox4a->setObjectName("GroupBox4a");
    GroupBox4a->setGeometry(24, 56, 625, 68);
    Edit4a = new QLineEdit(GroupBox4a);
    Edit4a->setObjectName("Edit4a");
    Edit4a->setGeometry(16, 28, 513, 24);
    BitBtn4a = new QPushButton(Q("参照"), GroupBox4a);
    BitBtn4a->setObjectName("BitBtn4a");
    BitBtn4a->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    BitBtn4a->setGeometry(537, 27, 72, 26);
    BitBtn4a->setFocusPolicy(Qt::ClickFocus); // not reached with Tab
    connect(BitBtn4a, &QPushButton::clicked, this, [this] { BitBtn4aClick(); });

    Label4b = MakeLabel(page, "Label4b",
                        Q("中間ファイル名が正しく指定されているか確認し、[次へ]をクリックしてください。"), 24,
                        340, 625);
}

void TForm1::BuildPage5(QWidget* page) {
    Memo5a = MakeMemo(page, "Memo5a", QRect(24, 16, 625, 40), false);
    QPalette face = Memo5a->palette();
    face.setColor(QPalette::Base, face.color(QPalette::Window));
    Memo5a->setPalette(face);
    Memo5a->setFocusPolicy(Qt::NoFocus);
    SetLines(Memo5a, {Q("以上で設定が完了しました。"),
                      Q("内容を確認し、よろしければ[完了]をクリックしてください。")});

    Memo5b = MakeMemo(page, "Memo5b", QRect(24, 64, 625, 305), true);
    Memo5b->setFont(JapaneseFixedFont(12));
    Memo5b->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The findings of the statements' check can be wider than the box: they wrap instead of being cut.
    Memo5b->setLineWrapMode(QPlainTextEdit::WidgetWidth);
}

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
    SystemDrive = SystemDriveRoot();
    ResultCode = 2;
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
        CallerWnd = caller->callerWnd;
        CallerMsg = caller->callerMsg;
        CallerParam = caller->callerParam;
        ArgFileName = caller->fileName;
        callerReply_.Begin(CallerWnd, CallerMsg, CallerParam);
        startedByCaller_ = true;
        RemovePage("page4"); // the caller decides the file name
    }

    // The product description.
    const std::string programFolder =
        ExcludeTrailingDelimiter(QCoreApplication::applicationDirPath().toStdString());
    TAppInfoRec info;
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
    SetOemEdition(info.oem == "OrsaData");
    ProductInfo() = info;

    // The export object fixes the product registration and reads the installed version.
    Export = std::make_unique<THojinZeiDataExport>(CallerParam, ArgFileName);
    Export->CreateKeisansyo();
    if (Export->TargetName.empty()) {
        EndAtOnce("起動情報の初期化に失敗しました。アプリケーションを強制終了します。");
        return;
    }
    if (const std::string refusal = InstalledProductRefusal(*Export, info.appTitle); !refusal.empty()) {
        EndAtOnce(refusal);
        return;
    }

    DocumentFolder = DocumentsFolder();
    if (DocumentFolder.empty()) DocumentFolder = programFolder;
    setWindowTitle(Q(Export->ProductCaption));
    PageSetup();
}

void TForm1::PageSetup() {
    const QString source = Q(Export->ProgramName);
    const QString target = Q(Export->TargetName);

    Memo1a->clear();
    if (StartedByCaller())
        SetLines(Memo1a, {Q("『%1』から『%2』へデータの連動をおこないます。").arg(source, target)});
    else
        SetLines(Memo1a, {Q("『%1』から『%2』へデータを連動させるための").arg(source, target),
                          Q("中間ファイルを作成します。")});

    Memo1b->clear();
    SetLines(Memo1b, {Q("『%1』が起動している場合は終了してください。").arg(source), QString(), QString(),
                      QString(), QString(), QString(), Q("作成を始めるには[次へ]をクリックしてください。")});

    Label2a->setText(Q("連動元となる対象データを「データ選択を開く」ボタンを押して指定します。"));
    if (!StartedByCaller() && Label4a)
        Label4a->setText(Q("連動先となる『%1』で使用する中間ファイルを指定します。").arg(target));

    // The range always begins with the data set's first period; only its end is chosen.
    xKikanPanel3a->setEnabled(false);
    xKikanPanel3a->setEnabled(true);
    xKikanPanel3a->SetKikanMove(false);

    SakuseiCheck9->setChecked(true);
    SakuseiCheck9Click();

    if (Edit4a) Edit4a->setText(Q(Export->ExportFileName));
}

bool TForm1::StartupInitialize() {
    ErrorText = ReplaceFirst("アプリケーションの初期化に失敗しました。\r%sを終了します。", "%s",
                             AppSettings().displayName);
    try {
        LoadSettings();
        QCoreApplication::instance()->setApplicationName(Q(Export->ProductCaption));
        setWindowTitle(Q(Export->ProductCaption));
        CreateDM(); // all connections closed until the logon
        // Opening and closing a data set records it in its information file; the damage check of the
        // database module is the wizard's data verification.
        InstallDataInfomationHooks(DM(), &DataInfo());
        DM().dataDamageCheck = [](const std::string& host, const std::string& folder, bool silent) {
            return DataVerifyHook ? DataVerifyHook(host, folder, silent) : 1;
        };
    } catch (const EStartupFailure& e) {
        ErrorText = e.what();
        MessageDlg(ErrorText, TMsgDlgType::Error, {TMsgDlgBtn::Yes});
        return false;
    } catch (const std::exception& e) {
        // Any other failure (an unreadable settings file, the database engine) keeps the Japanese
        // message first; the technical text only follows it.
        ErrorText += std::string("\r\r[詳細情報]\r") + e.what();
        MessageDlg(ErrorText, TMsgDlgType::Error, {TMsgDlgBtn::Yes});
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
    if (QScreen* display = screen()) move(display->availableGeometry().center() - rect().center());
    AppSettings().displayName = "匠星連動コンポーネント";
    QWidget::showEvent(event);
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
    if (!code || !password) return false;
    TLogonInput input;
    input.code = code;
    input.password = password;
    return RunLogon(input) == TLogonOutcome::Accepted;
}

void TForm1::FirstShow() {
    repaint();
    const char* unattended = std::getenv("SHOSEI_UNATTENDED");
    const bool loggedOn = runLogon                    ? runLogon()
                          : unattended && *unattended ? UnattendedLogon()
                                                      : [this] {
                                                            TLogonBox logon(this);
                                                            return logon.exec() == QDialog::Accepted;
                                                        }();
    if (!loggedOn) {
        DM().IBDatabaseDEF.Close();
        EndApplication();
        return;
    }
    LoggedOn = true;
    if (!DM().LoadOperatorSettings()) {
        DM().DeleteLogonInfo();
        EndApplication();
        return;
    }
}

void TForm1::EndApplication() {
    endRequested_ = true;
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
}

// ---------------------------------------------------------------------------------------------------
// Navigation
// ---------------------------------------------------------------------------------------------------

int TForm1::FirstPeriodCell() const {
    return FirstPeriodCellOf(AccInfo());
}

int TForm1::LastPeriodCell() const {
    return xKikanPanel3a->LastNo();
}

void TForm1::Wizard1NextClicking(QObject*, bool, bool& allowChange) {
    const QString page = Wizard1->ActivePage();
    if (page == QLatin1String("page2"))
        allowChange = CheckDataPage();
    else if (page == QLatin1String("page3"))
        allowChange = CheckConditionsPage();
    else if (page == QLatin1String("page9"))
        allowChange = CheckKabunushiPage();
    else if (page == QLatin1String("page4"))
        allowChange = CheckFilePage();
    else
        allowChange = true;
}

void TForm1::Wizard1NextClick(QObject*, bool finalState) {
    if (finalState) RunFinishStep();
}

void TForm1::Wizard1PageChanged(QObject*) {
    if (Wizard1->ActivePage() == QLatin1String("page2") && listDataInfo->rowCount() <= 1)
        btnDataSentaku->setFocus();
    if (Wizard1->ActivePage() == QLatin1String("page5")) ShowStatementReview();
}

bool TForm1::CheckDataPage() {
    if (TrimWide(AppSettings().userDataFolder).empty() || listDataInfo->rowCount() <= 1) {
        MessageDlg(kNoDataSelected, TMsgDlgType::Warning, {TMsgDlgBtn::OK});
        btnDataSentaku->setFocus();
        return false;
    }

    // The conditions page starts from the data set's whole year and its tax mode.
    const TAccInfo& info = AccInfo();
    xKikanPanel3a->SetKikan(info.sime, info.kaisi, info.kimatu, info.kishu);
    const int firstCell = FirstPeriodCell();
    const int lastCell = LastPeriodCell();
    xKikanPanel3a->SetStno(firstCell);
    xKikanPanel3a->SetEdno(lastCell);
    if (info.taxDefUH == 0)
        RadioButton3a->setChecked(true);
    else if (info.taxDefUH == 1)
        RadioButton3b->setChecked(true);

    // The data set's description goes to the export object.
    TakeDataSet(*Export, info, firstCell, lastCell);

    lblKikanComment->show();
    return PrepareKabunushiPage();
}

bool TForm1::CheckConditionsPage() {
    // A range chosen with the arrow keys counts even when Next was pressed by its shortcut.
    xKikanPanel3a->TakePendingSelection();
    const int firstCell = FirstPeriodCell();
    if (xKikanPanel3a->Stno() != firstCell) xKikanPanel3a->SetStno(firstCell);

    // The end snaps to the first half or the whole year; data begun during the year take the whole year.
    const TKikanRange range =
        SettleKikanRange(AccInfo().kaisiNo, firstCell, LastPeriodCell(), xKikanPanel3a->Edno());
    xKikanPanel3a->SetEdno(range.endCell);
    xKikanPanel3a->SetStno(range.startCell);
    if (range.midYearWholeYear) MessageDlg(kMidYearWholeYearText, TMsgDlgType::Information, {TMsgDlgBtn::OK});

    if (StartedByCaller()) MakeSummary(); // no file page follows
    return true;
}

bool TForm1::CheckFilePage() {
    const std::string text = Edit4a->text().toStdString();
    const std::string path = IntermediateFilePath(text, DocumentFolder);
    std::error_code error;
    // A name that leads to a folder ("~", "sub/..") names no file either.
    if (text.empty() || ExtractFileName(text).empty() || std::filesystem::is_directory(path, error)) {
        MessageDlg(kNoFileName, TMsgDlgType::Warning, {TMsgDlgBtn::OK});
        return false;
    }
    // Ordinary users can't write into the root of the system drive.
    auto withDelimiter = [](std::string name) { return name.ends_with('/') ? name : name + "/"; };
    const std::string folder = ExtractFileDir(path);
    if (withDelimiter(folder) == withDelimiter(SystemDrive)) {
        MessageDlg(ReplaceFirst(kSystemRootFormat, "%s", SystemDrive) + "\r" + kSystemRootAdvice + "\r",
                   TMsgDlgType::Warning, {TMsgDlgBtn::OK});
        return false;
    }
    // The file is made only at the finish; a folder that is missing or can't be written is told now,
    // while the name can still be changed here.
    const char* folderProblem = nullptr;
    if (!std::filesystem::is_directory(folder, error))
        folderProblem = kNoFolderFormat;
    else if (::access(folder.c_str(), W_OK | X_OK) != 0)
        folderProblem = kReadOnlyFolderFormat;
    if (folderProblem) {
        MessageDlg(ReplaceFirst(folderProblem, "%s", folder) + "\r" + kFolderAdvice + "\r",
                   TMsgDlgType::Warning, {TMsgDlgBtn::OK});
        return false;
    }
    if (RefuseProtectedTarget(path, AppSettings().userDataFolder)) return false;
    MakeSummary();
    return true;
}

std::string TForm1::IntermediateFilePath(const std::string& text, const std::string& documentFolder) {
    namespace fs = std::filesystem;
    // "~" stands for the home folder, as in a shell; any other name without a leading "/" is taken
    // below the documents folder, the folder a bare file name goes to.
    fs::path path;
    if (text == "~" || text.starts_with("~/"))
        path = fs::path(HomeFolder() + "/" + text.substr(1));
    else if (fs::path(text).is_absolute())
        path = fs::path(text);
    else
        path = fs::path(documentFolder) / text;
    if (path.is_relative()) {
        std::error_code error;
        path = fs::current_path(error) / path;
    }
    // ".." above the root stays at the root, as the system resolves it.
    return path.lexically_normal().string();
}

void TForm1::xKikanPanel3aMouseUp(QObject*) {
    const int firstCell = FirstPeriodCell();
    xKikanPanel3a->SetStno(firstCell); // the start is fixed

    // Up to the sixth month: the first half; from the seventh month on: the whole year. Data begun
    // during the year take the whole year, with the notice first.
    const TKikanRange range =
        SettleKikanRange(AccInfo().kaisiNo, firstCell, LastPeriodCell(), xKikanPanel3a->Edno());
    if (range.midYearWholeYear) MessageDlg(kMidYearOnPanel, TMsgDlgType::Information, {TMsgDlgBtn::OK});
    xKikanPanel3a->SetEdno(range.endCell);
    xKikanPanel3a->SetStno(range.startCell);
}

void TForm1::SakuseiCheck9Click() {
    const bool on = SakuseiCheck9->isChecked();
    for (QWidget* control :
         std::initializer_list<QWidget*>{Label1, Label2, Label3, Memo1, KamokuList9a, KamokuList9b})
        control->setEnabled(on);
    // The grids' text: black while the statement is made, the system's grey text otherwise.
    const QColor text =
        on ? QColor(Qt::black) : QApplication::palette().color(QPalette::Disabled, QPalette::Text);
    for (QTableWidget* grid : {KamokuList9a, KamokuList9b}) {
        QPalette palette = grid->palette();
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            palette.setColor(group, QPalette::Text, text);
        grid->setPalette(palette);
    }
}

void TForm1::FillKamokuGrids() {
    THojinZeiKabunusiSihonHendouKeisansyo& keisansyo = *Export->Keisansyo;
    const QString source = Q(Export->ProgramName);
    struct TGridFill {
        QTableWidget* grid;
        std::vector<THojinZeiWariateItem>& items;
        QString sourceTitle, targetTitle;
    };
    for (const TGridFill& fill : {TGridFill{KamokuList9a, keisansyo.KamokuItems, source + Q("　印刷名称"),
                                            Q("法人税の匠星　使用できる勘定科目")},
                                  TGridFill{KamokuList9b, keisansyo.JiyuuItems, source + Q("　変動事由"),
                                            Q("法人税の匠星　使用できる変動事由")}}) {
        fill.grid->clearContents();
        fill.grid->setHorizontalHeaderLabels({fill.sourceTitle, fill.targetTitle});
        fill.grid->setRowCount(static_cast<int>(fill.items.size()));
        for (size_t i = 0; i < fill.items.size(); ++i)
            SetGridRow(fill.grid, static_cast<int>(i), fill.items[i].PrintName, fill.items[i].AssignName);
        if (!fill.items.empty()) fill.grid->setCurrentCell(0, 0);
    }
}

void TForm1::KamokuListDblClick(QTableWidget* grid) {
    const bool accounts = grid == KamokuList9a;
    std::vector<THojinZeiWariateItem>& items =
        accounts ? Export->Keisansyo->KamokuItems : Export->Keisansyo->JiyuuItems;
    const int row = grid->currentRow();
    if (row < 0 || row >= static_cast<int>(items.size()) || row >= grid->rowCount()) return;

    const std::string printName = grid->item(row, 0)->text().toStdString();
    if (TrimWide(printName).empty() &&
        MessageDlg(kNoNameQuestion, TMsgDlgType::Confirmation, {TMsgDlgBtn::Yes, TMsgDlgBtn::No}) != mrYes)
        return;

    TJiyuuSentakuDialog dialog(this, printName,
                               accounts ? TJiyuuSentakuDialog::kKindKamoku : TJiyuuSentakuDialog::kKindJiyuu);
    dialog.SelectItem(grid->item(row, 1)->text().toStdString());
    if (dialog.exec() != QDialog::Accepted) return;
    items[static_cast<size_t>(row)].AssignName = dialog.SelectedText;
    items[static_cast<size_t>(row)].AssignIndex = dialog.SelectedIndex;
    grid->item(row, 1)->setText(Q(dialog.SelectedText));
}

void TForm1::KamokuListKeyUp(QTableWidget* grid, int key, Qt::KeyboardModifiers modifiers) {
    if (key != Qt::Key_Delete || (modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)))
        return;
    std::vector<THojinZeiWariateItem>& items =
        grid == KamokuList9a ? Export->Keisansyo->KamokuItems : Export->Keisansyo->JiyuuItems;
    const int row = grid->currentRow();
    if (row < 0 || row >= static_cast<int>(items.size()) || row >= grid->rowCount()) return;
    items[static_cast<size_t>(row)].AssignName.clear();
    items[static_cast<size_t>(row)].AssignIndex = -1;
    grid->item(row, 1)->setText(QString());
}

void TForm1::BitBtn4aClick() {
    // A fresh dialog each time: nothing of an earlier choice is offered again unless the file exists.
    delete SaveDialog1;
    SaveDialog1 = NewSaveDialog(this);
    SaveDialog1->setWindowTitle(Q(kSaveDialogTitle));
    SaveDialog1->setDirectory(Q(DocumentFolder));
    SaveDialog1->setNameFilters(NameFiltersOf(Q(kSaveDialogFilter)));
    SaveDialog1->setDefaultSuffix(QStringLiteral("xml"));
    const QString current = Edit4a->text();
    if (!current.isEmpty() && QFileInfo(current).isFile()) SaveDialog1->selectFile(current);
    if (SaveDialog1->exec() != QDialog::Accepted) return;
    const QStringList chosen = SaveDialog1->selectedFiles();
    if (!chosen.isEmpty()) Edit4a->setText(chosen.first());
}

void TForm1::btnCancelClick() {
    if (MessageDlg(kCancelQuestion, TMsgDlgType::Information, {TMsgDlgBtn::Yes, TMsgDlgBtn::No}) != mrYes)
        return;
    ResultCode = 1;
    CloseWizard();
}

void TForm1::CloseWizard() {
    closingByProgram_ = true;
    close();
    closingByProgram_ = false;
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit) applicationQuitting_ = true;
    if ((watched == KamokuList9a || watched == KamokuList9b) && event->type() == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!key->isAutoRepeat())
            KamokuListKeyUp(static_cast<QTableWidget*>(watched), key->key(), key->modifiers());
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::closeEvent(QCloseEvent* event) {
    // The close box, the system menu or Alt+F4: the user ends the wizard without being asked.
    if (!closingByProgram_ && !applicationQuitting_ && !endRequested_) ResultCode = 1;
    event->accept();
    ClosingCleanUp();
}

void TForm1::ClosingCleanUp() {
    if (!DMExists()) return;
    TDM& dm = DM();
    const TAppSettings& s = AppSettings();
    if (DataConnected) {
        if (!dm.IBDatabaseDAT.Connected()) dm.fnAccDatConnected(s.hostName, s.userDataFolder, false);
        dm.fnAccDatDisconnect(s.userDataFolder, true, false);
        DataConnected = false;
    }
    if (LoggedOn) {
        if (!dm.IBDatabaseDEF.Connected()) dm.fnAccDefConnected(s.hostName, true);
        dm.DeleteLogonInfo();
        StoreSharedData();
        dm.IBDatabaseDEF.Close();
        LoggedOn = false;
    }
}

// ---------------------------------------------------------------------------------------------------
// The data set
// ---------------------------------------------------------------------------------------------------

std::string TForm1::DataSentakuParams(int syoriType) const {
    return "SyoriType=" + std::to_string(syoriType) + "\r" +
           "JyokenSet=" + std::to_string(kDataSentakuJyokenSet) + "\r" +
           "DataType=" + std::to_string(kDataSentakuDataType) + "\r" +
           "CodeType=" + std::to_string(kDataSentakuCodeType) + "\r" + "DataVerMajor=" + Export->dataVerMajor;
}

void TForm1::btnDataSentakuClick() {
    ReleaseDataSet();
    if (DataSentaku(kDataSentakuSyoriType, true)) {
        ShowDataInfo();
        LoadRendoSettings();
    }
    if (TrimWide(AppSettings().userDataFolder).empty()) ClearDataInfo();
}

bool TForm1::UseDataSet(const std::string& folder) {
    ReleaseDataSet();
    AppSettings().userDataFolder = folder;
    const TDataConnectResult result =
        TrimWide(folder).empty() ? TDataConnectResult::ConnectFailed : ConnectChosenDataSet();
    if (result != TDataConnectResult::Usable) {
        if (DM().IBDatabaseDAT.Connected()) DM().fnAccDatDisconnect(folder, true, false);
        AppSettings().userDataFolder.clear();
        ClearDataInfo();
        return false;
    }
    ShowDataInfo();
    LoadRendoSettings();
    return true;
}

bool TForm1::DataSentaku(int syoriType, bool openDialog) {
    TAppSettings& s = AppSettings();
    DataVersionText.clear();
    PrevDataFolder = s.userDataFolder;
    const std::string params = DataSentakuParams(syoriType);
    bool success = false;
    bool firstPass = true;
    for (;;) {
        if (openDialog) {
            success = StartSyori("QmDataSenkaku", 1, params) == mrOk;
            if (!success && !firstPass) s.userDataFolder = PrevDataFolder;
        }
        firstPass = false;
        if (TrimWide(s.userDataFolder).empty()) break;

        // Data kept on a shared drive is worked on in a local copy that must be fetched first.
        std::string sharePath;
        int netDrive = 0, kyoyuLock = 0;
        if (!DataList().ConvLocalPathToSharePath(s.userDataFolder, sharePath, netDrive, kyoyuLock)) {
            if (MessageDlg(
                    "共有データパスの変換に失敗しました。\rデータ選択画面を開き、選択しなおしますか？\r",
                    TMsgDlgType::Confirmation, {TMsgDlgBtn::OK, TMsgDlgBtn::Cancel}) == mrOk) {
                s.userDataFolder = PrevDataFolder;
                continue;
            }
            success = false;
            s.userDataFolder.clear();
            break;
        }
        if (ReceiveSharedData(SysDef().kyoyuAuto != 0, netDrive, kyoyuLock) != 1) {
            s.userDataFolder = PrevDataFolder;
            continue;
        }

        const TDataConnectResult result = ConnectChosenDataSet();
        if (result == TDataConnectResult::Usable) break;
        const bool chooseAgain =
            MessageDlg(DataConnectQuestion(result, Export->requiredVersion), TMsgDlgType::Confirmation,
                       {TMsgDlgBtn::OK, TMsgDlgBtn::Cancel}) == mrOk;
        // Whatever the answer, a refused data set is closed again, so that it isn't left marked as in use.
        if (DM().IBDatabaseDAT.Connected()) DM().fnAccDatDisconnect(s.userDataFolder, true, false);
        DataConnected = false;
        if (!chooseAgain) {
            success = false;
            s.userDataFolder.clear();
            break;
        }
        StoreSharedData();
    }
    return success;
}

TDataConnectResult TForm1::ConnectChosenDataSet() {
    const TAppSettings& s = AppSettings();
    TxAnimeProgressDialog& progress = *xAnimeProgressDialog1;
    progress.SetCaption(Q("接続中"));
    progress.SetInfoLabel(Q("会計データに接続中です…"));
    progress.SetAviFile(Q(JoinPath(s.programFolder, "progress.avi")));
    progress.SetCancelBtnShow(false);
    progress.Show(this);
    TDataConnectResult result = TDataConnectResult::ConnectFailed;
    try {
        result = ConnectDataSet(s.userDataFolder, Export->requiredVersion, DataVersionText);
    } catch (...) {
        progress.Close();
        throw;
    }
    DataConnected = result == TDataConnectResult::Usable;
    progress.Close();
    // The wizard becomes the active window again once the progress window is gone.
    if (isVisible()) activateWindow();
    return result;
}

void TForm1::ReleaseDataSet() {
    if (!DataConnected) return;
    DM().fnAccDatDisconnect(AppSettings().userDataFolder, true, false);
    DataConnected = false;
    StoreSharedData();
}

TDataSentakuListCtl& TForm1::DataList() {
    if (!dataList_) dataList_ = std::make_unique<TDataSentakuListCtl>();
    dataList_->connectionKind = AppSettings().connectionKind;
    return *dataList_;
}

TDataInfomation& TForm1::DataInfo() {
    if (!dataInfo_) dataInfo_ = std::make_unique<TDataInfomation>();
    dataInfo_->connectionKind = AppSettings().connectionKind;
    return *dataInfo_;
}

void TForm1::ShowDataInfo() {
    const TAccInfo& info = AccInfo();
    std::vector<std::pair<std::string, std::string>> rows;
    rows.emplace_back("データ区分", info.codeTypeName.empty() ? info.dataTypeName
                                                              : info.dataTypeName + "／" + info.codeTypeName);
    if (info.dataType == kDataTypeHoujin) rows.emplace_back("会社名", info.shougou);
    if (info.dataType == kDataTypeKojin) rows.emplace_back("データ名", info.shougou);
    rows.emplace_back("会計年度", std::to_string(info.nendo) + "期");
    rows.emplace_back("会計期間", FormatPeriodText(info.kishu, info.kimatu));

    ClearDataInfo();
    listDataInfo->setRowCount(static_cast<int>(rows.size()));
    const QColor face = palette().color(QPalette::Button);
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        auto* key = new QTableWidgetItem(Q(rows[static_cast<size_t>(row)].first));
        key->setBackground(face); // the key column is the fixed column
        listDataInfo->setItem(row, 0, key);
        listDataInfo->setItem(row, 1, new QTableWidgetItem(Q(rows[static_cast<size_t>(row)].second)));
    }
}

void TForm1::ClearDataInfo() {
    listDataInfo->setRowCount(0);
}

std::vector<std::string> TForm1::DataInfoLines() const {
    std::vector<std::string> lines;
    for (int row = 0; row < listDataInfo->rowCount(); ++row) {
        const QTableWidgetItem* key = listDataInfo->item(row, 0);
        const QTableWidgetItem* value = listDataInfo->item(row, 1);
        lines.push_back((key ? key->text() : QString()).toStdString() + "=" +
                        (value ? value->text() : QString()).toStdString());
    }
    return lines;
}

// ---------------------------------------------------------------------------------------------------
// Steps that belong to the other parts of the wizard
// ---------------------------------------------------------------------------------------------------

int TForm1::ReceiveSharedData(bool automatic, int netDrive, int kyoyuLock) {
    if (AppSettings().connectionKind != 0) return 1;
    if (netDrive != 1 || kyoyuLock != 0) return 1; // not shared data, or fetched already
    if (!automatic) {
        MessageDlg("このデータは共有取得が行われていません。データ選択画面を開きます。", TMsgDlgType::Warning,
                   {TMsgDlgBtn::OK});
        return 0;
    }
    MessageDlg(kSharedReceiveMissing, TMsgDlgType::Warning, {TMsgDlgBtn::OK});
    return 0;
}

int TForm1::StoreSharedData() {
    const TAppSettings& s = AppSettings();
    if (s.connectionKind != 0 || TrimWide(s.userDataFolder).empty()) return 1;
    if (LastVerifyFoundDamage()) return 0; // damaged data is never stored back
    if (SysDef().kyoyuAuto == 0) return 1;
    std::string sharePath;
    int netDrive = 0, kyoyuLock = 0;
    if (!DataList().ConvLocalPathToSharePath(s.userDataFolder, sharePath, netDrive, kyoyuLock)) {
        MessageDlg("共有データパスの変換に失敗しました。共有データの自動保管は行えませんでした。",
                   TMsgDlgType::Warning, {TMsgDlgBtn::OK});
        return 0;
    }
    if (netDrive != 1 || kyoyuLock != 1) return 1; // nothing was fetched from a shared drive
    MessageDlg(kSharedStoreMissing, TMsgDlgType::Warning, {TMsgDlgBtn::OK});
    return 0;
}

void TForm1::LoadRendoSettings() {
    try {
        LoadLinkSettings();
        return;
    } catch (const EFbError&) {
        // The database error has been shown.
    } catch (const std::exception& e) {
        ShowError(e.what());
    }
    // Without the data set's own settings the working file must not keep another data set's: the
    // assignments start from their defaults.
    std::error_code ignored;
    std::filesystem::remove(SsRendoIniFileName(), ignored);
}

bool TForm1::PrepareKabunushiPage() {
    THojinZeiKabunusiSihonHendouKeisansyo& keisansyo = *Export->Keisansyo;
    if (AccInfo().dataType == kDataTypeIryouHoujin) {
        // Medical-corporation data has no statement of changes in equity: only the notice is shown.
        SakuseiCheck9->setEnabled(false);
        SakuseiCheck9->setChecked(false);
        SakuseiCheck9Click();
        PrepareAssignments(keisansyo, kDataTypeIryouHoujin);
        FillKamokuGrids();
        pnlHojinIryou->show();
        pnlHojinIryou->raise();
        return true;
    }
    SakuseiCheck9->setEnabled(true);
    pnlHojinIryou->hide();
    if (!DataConnected) {
        const TAppSettings& s = AppSettings();
        DataConnected = DM().fnAccDatConnected(s.hostName, s.userDataFolder, true);
    }
    if (!PrepareAssignments(keisansyo, AccInfo().dataType).loaded) return false;
    SakuseiCheck9->setChecked(keisansyo.SakuseiKubun == 1);
    SakuseiCheck9Click();
    FillKamokuGrids();
    return true;
}

bool TForm1::CheckKabunushiPage() {
    THojinZeiKabunusiSihonHendouKeisansyo& keisansyo = *Export->Keisansyo;
    keisansyo.SakuseiKubun = 0;
    if (!SakuseiCheck9->isChecked()) return true;
    keisansyo.SakuseiKubun = 1;
    // Every item needs an assignment; "do not assign" is one, only a deleted one is missing.
    auto allAssigned = [](const std::vector<THojinZeiWariateItem>& items, const std::string& listName) {
        for (const THojinZeiWariateItem& item : items) {
            if (!item.AssignName.empty()) continue;
            MessageDlg(listName + "リストで" + "\"" + RemoveAllSpaces(item.PrintName) + "\"" + kNotAssigned +
                           "\r" + "\r" + kAssignAll + "\r",
                       TMsgDlgType::Warning, {TMsgDlgBtn::OK});
            return false;
        }
        return true;
    };
    return allAssigned(keisansyo.KamokuItems, "[勘定科目]") &&
           allAssigned(keisansyo.JiyuuItems, "[変動事由]");
}

std::string TForm1::SummaryPeriodText(int startCell, int endCell, int lastCell, const TDate& fiscalStart,
                                      int closingDay) {
    auto monthOf = [&](int cell) {
        const int month = kKikanCellMonth[static_cast<size_t>(std::clamp(cell, 0, kKikanCellCount - 1))];
        return ClosingDate(month - 1, closingDay, fiscalStart);
    };
    const std::string start = FormatKanjiDateText("yyyy年m月", 1, monthOf(startCell));
    if (startCell == endCell) return start;
    if (lastCell != 15 && lastCell == endCell) --endCell;
    return start + " ～ " + FormatKanjiDateText("yy年m月", 1, monthOf(endCell));
}

void TForm1::MakeSummary() {
    THojinZeiDataExport& exp = *Export;
    Memo5b->clear();
    QStringList lines;
    lines << Q("【連動元情報】");
    lines << Q(" 会社名        : " + exp.CompanyName);
    lines << Q(" 会計年度      : " +
               (exp.fiscalTerm > 0 ? std::to_string(exp.fiscalTerm) : std::string("-")) + " 期");
    lines << Q(" 会計期間      : " + FormatKanjiDateText("yyyy年m月d日", 1, exp.periodFrom) + " ～ " +
               FormatKanjiDateText("yyyy年m月d日", 1, exp.periodTo));

    exp.startCell = xKikanPanel3a->Stno();
    exp.endCell = xKikanPanel3a->Edno();
    exp.lastCell = xKikanPanel3a->LastNo();
    exp.taxMode = RadioButton3a->isChecked() ? 0 : 1;

    lines << QString() << Q("【計算条件】");
    lines << Q(" 計算対象期間  : " +
               SummaryPeriodText(exp.startCell, exp.endCell, exp.lastCell, exp.periodFrom, exp.closingDay));
    lines << Q(exp.taxMode == 1 ? " 消費税計算区分: 税抜き" : " 消費税計算区分: 税込み");

    if (!StartedByCaller()) {
        // The file is written where the name leads, and the summary shows that place in full.
        exp.ExportFileName = IntermediateFilePath(Edit4a->text().toStdString(), DocumentFolder);
        lines << QString() << Q("【中間ﾌｧｲﾙ】") << Q(" " + exp.ExportFileName);
    }

    lines << QString() << Q("【制限事項】");
    lines << Q(" １）法人決算書＞個別注記表タブ＞テンプレートで「匠星連動」選択時に限り、");
    lines << Q(" 　　個別注記表の連動をおこないます。");
    SetLines(Memo5b, lines);
}

void TForm1::ShowStatementReview() {
    const QString heading = Q("【決算書の確認】");
    QStringList lines = Memo5b->toPlainText().split(QLatin1Char('\n'));
    // Shown again (back and forth between the pages): the block of the last time is replaced.
    if (const qsizetype at = lines.indexOf(heading); at > 0) lines = lines.mid(0, at - 1);
    lines << QString() << heading;
    std::vector<std::string> review;
    SetScreenCursor(TScreenCursor::HourGlass);
    try {
        review = ReviewLines(ReviewExport(*Export), "  ");
    } catch (const std::exception& e) {
        const std::string message = e.what();
        review = {"集計できませんでした: " + message.substr(0, message.find('\r'))};
    }
    SetScreenCursor(TScreenCursor::Default);
    for (const std::string& line : review)
        lines << Q(" " + line);
    SetLines(Memo5b, lines);
}

void TForm1::RunFinishStep() {
    TxAnimeProgressDialog& progress = *xAnimeProgressDialog1;
    TFinishHooks hooks;
    hooks.begin = [this, &progress] {
        progress.SetCaption(Q(kFinishCaption));
        progress.SetInfoLabel(Q(kFinishInfo));
        progress.SetAviFile(Q(JoinPath(AppSettings().programFolder, "progress.avi")));
        progress.SetCancelBtnShow(false);
        progress.Show(this);
        SetScreenCursor(TScreenCursor::HourGlass);
    };
    hooks.stopAnimation = [&progress] { progress.Pause(false); };
    hooks.end = [this, &progress] {
        progress.Close();
        SetScreenCursor(TScreenCursor::Default);
        if (isVisible()) activateWindow();
    };

    switch (shosei::RunFinishStep(*Export, StartedByCaller(), hooks)) {
    case foCreated:
        ResultCode = 0;
        CloseWizard();
        break;
    case foNotice:
        // The user may go back, correct the settings and finish again.
        ResultCode = 1;
        break;
    case foFailed:
        ResultCode = 2;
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

TForm1::~TForm1() {
    // A window that was never closed (the message loop ended otherwise) still releases the databases.
    ClosingCleanUp();
    if (Export) Export->FreeKeisansyo();
    Export.reset(); // stores the link settings in Shosei.ini
    RemoveSsRendoIniFile();
    ClearSyoriHooks();
    if (DMExists()) {
        InstallDataInfomationHooks(DM(), nullptr);
        DM().dataDamageCheck = nullptr;
    }
    callerReply_.Finish(ResultCode);
}

} // namespace shosei
