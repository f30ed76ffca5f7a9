// The whole wizard walked as a user walks it, against installations and data sets made by the rendo
// tool: the equity-change statement page with its default assignments, its selection dialog, Delete and
// its check; the summary on the last page; the finish step with its outcomes; the link settings that
// travel between the data set and the working file; and the file itself, which must be the very file
// the headless "rendo export" writes for the same choices.
#include "app/Form1.h"
#include "app/controls/KikanPanel16.h"
#include "app/controls/Wizard.h"
#include "app/pages/SummaryText.h"
#include "core/Cp932.h"
#include "core/Periods.h"
#include "core/Sha256.h"
#include "corptax/HojinZeiDataExport.h"
#include "corptax/LinkSettings.h"
#include "corptax/ui/JiyuuSentakuDialog.h"
#include "dataselect/DataSentakuList.h"
#include "dataselect/DataSentakuRows.h"
#include "dataselect/Logon.h"
#include "dataselect/ui/DataSentakuBox.h"
#include "dataselect/ui/DataSentakuModel.h"
#include "dataselect/ui/LogonBox.h"
#include "db/AccInfo.h"
#include "db/DM.h"
#include "db/ErrorReport.h"
#include "db/FbDatabase.h"
#include "db/FbQuery.h"
#include "forms/ProgressDialog.h"
#include "platform/AppSettings.h"
#include "platform/AtomicFile.h"
#include "platform/CallerChannel.h"
#include "platform/MessageService.h"
#include "platform/Paths.h"
#include "support/AccountingDbFixture.h"
#include "support/FindWidget.h"
#include "support/ProcessRun.h"
#include "support/RendoRun.h"
#include "support/TempTree.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>
#include <QtTest>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

using namespace shosei;

namespace {

const char* const kWariateSinaiText = "※※　割り当てしない　※※";
const std::string kCreated = "中間ファイルが作成されました。\r";
const std::string kInconsistent =
    "株主資本等変動計算書に項目の不整合がありました。\rウィザード画面の[戻る]ボタンで設定ページに戻り、"
    "不整合項目を見直して下さい。\r\r見直さずに終了するには、ウィザード画面の[キャンセル]"
    "ボタンを押してください。";
const QStringList kRestrictions = {
    QString::fromUtf8(""), QString::fromUtf8("【制限事項】"),
    QString::fromUtf8(" １）法人決算書＞個別注記表タブ＞テンプレートで「匠星連動」選択時に限り、"),
    QString::fromUtf8(" 　　個別注記表の連動をおこないます。")};

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

std::string ReadText(const std::string& path) {
    std::string bytes;
    ReadWholeFile(path, bytes);
    return bytes;
}

// The intermediate file's text (it is Shift_JIS) as UTF-8.
std::string FileText(const std::string& path) {
    return FromCp932(ReadText(path));
}

using TRun = test::TProcessRun;

using test::RunRendo;

// The link settings a data set keeps (SISETUMST.XSTR7 of the whole-company row), as UTF-8.
std::string StoredLinkSettings(const std::string& dataFolder) {
    TFbDatabase db;
    test::OpenAsDbUser(db, JoinPath(dataFolder, TDM::kUserDbFile));
    std::string text;
    {
        TFbTransaction tr(db);
        tr.StartTransaction();
        TFbQuery q(tr);
        q.SetSQL("SELECT XSTR7 FROM SISETUMST WHERE SCODE=' '");
        for (q.Open(); !q.Eof(); q.Next())
            text = q.FieldByName("XSTR7").AsBytes();
        q.Close();
        tr.Commit();
    }
    db.Close();
    return FromCp932(text);
}

QStringList Lines(const QPlainTextEdit* memo) {
    return memo->toPlainText().split(QLatin1Char('\n'));
}

// The summary page: the summary itself, and the block with the key figures and the statements' check
// that follows it (the lines after its heading).
const QString kReviewHeading = QString::fromUtf8("【決算書の確認】");
QStringList SummaryPart(const QStringList& lines) {
    const qsizetype at = lines.indexOf(kReviewHeading);
    return at > 0 ? lines.mid(0, at - 1) : lines;
}
QStringList ReviewPart(const QStringList& lines) {
    const qsizetype at = lines.indexOf(kReviewHeading);
    return at > 0 ? lines.mid(at + 1) : QStringList();
}
// The findings the review lists (indented under its result line).
std::vector<std::string> ReviewFindings(const QStringList& lines) {
    std::vector<std::string> findings;
    for (const QString& line : ReviewPart(lines))
        if (line.startsWith(QStringLiteral("   "))) findings.push_back(line.mid(3).toStdString());
    return findings;
}

// An amount as the review shows it: thousands separated, followed by " 円".
QString YenText(long long yen) {
    QString digits = QString::number(qAbs(yen));
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char(','));
    return (yen < 0 ? QStringLiteral("-") : QString()) + digits + QString::fromUtf8(" 円");
}

// The Amount attribute of the first section element `tag` of the file's text; 0 without one.
long long SectionAmount(const std::string& text, const std::string& tag) {
    const std::string open = "<" + tag + " Label=\"";
    const size_t at = text.find(open);
    if (at == std::string::npos) return 0;
    const size_t end = text.find('>', at);
    const size_t amount = text.find("Amount=\"", at);
    if (amount == std::string::npos || amount > end) return 0;
    return std::stoll(text.substr(amount + 8, text.find('"', amount + 8) - amount - 8));
}

// The rows of an assignment grid as "print name → assigned name".
QStringList GridRows(const QTableWidget* grid) {
    QStringList rows;
    for (int row = 0; row < grid->rowCount(); ++row)
        rows << grid->item(row, 0)->text() + QString::fromUtf8(" → ") + grid->item(row, 1)->text();
    return rows;
}

int RowOf(const QTableWidget* grid, const QString& printName) {
    for (int row = 0; row < grid->rowCount(); ++row)
        if (grid->item(row, 0)->text() == printName) return row;
    return -1;
}

QTreeWidgetItem* EntryOf(const QTreeWidget* list, const QString& caption) {
    const QList<QTreeWidgetItem*> found = list->findItems(caption, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

// What stood on the screen while a message box was shown: the progress window and the cursor.
struct TScreenSeen {
    bool progress = false;
    QString caption, info;
    TScreenCursor cursor = TScreenCursor::Default;
};

// A recorder that also notes what the screen showed behind each box.
class TWatchingRecorder : public TMessageRecorder {
public:
    std::function<TScreenSeen()> look;
    std::vector<TScreenSeen> seen;
    int Show(const TMessageBox& box) override {
        seen.push_back(look ? look() : TScreenSeen{});
        return TMessageRecorder::Show(box);
    }
};

// What the selection dialog looked like when it opened.
struct TDialogSeen {
    bool opened = false;
    QString title, prompt, selected;
    int topIndex = -1;
};

} // namespace

class WizardFinishTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        tree = std::make_unique<test::TempTree>();
        tree->UseAsEnvironment();
        // A fresh installation with the two demo companies, and the wizard pointed at it.
        inst = tree->Sub("inst");
        const TRun demo = RunRendo(tree->Path(), {"demo", inst});
        QVERIFY2(demo.code == 0, demo.err.c_str());
        test::UseInstallationEnvironment(JoinPath(inst, "env.sh"));
        maker = JoinPath(inst, "appdata/Quorvis/data/0001");
        clinic = JoinPath(inst, "appdata/Quorvis/data/0002");
        documents = JoinPath(inst, "documents");
        recorder = new TWatchingRecorder;
        recorder->look = [this] {
            TScreenSeen seen;
            seen.cursor = ScreenCursor();
            if (TxProgressForm* progress =
                    form ? Control<TxAnimeProgressDialog>("xAnimeProgressDialog1")->Handle() : nullptr) {
                seen.progress = progress->isVisible();
                seen.caption = progress->windowTitle();
                seen.info = progress->Label()->text();
            }
            return seen;
        };
        SetMessageService(std::unique_ptr<TMessageService>(recorder));
    }

    void cleanup() {
        ::unsetenv("SHOSEI_SHARED_DRIVES");
        form.reset();
        DestroyDM();
        ResetFbErrorReporterForTest();
        SetMessageService(nullptr);
        AppSettings() = TAppSettings{};
        AccInfo() = TAccInfo{};
        SysDef() = TSysDefRec{};
        EraSettings() = TEraSettings{};
        tree.reset();
    }

    // ---- The finish ---------------------------------------------------------------------------------

    // The wizard's file for a data set and its choices is, byte for byte, the file the headless export
    // writes for the same choices; the summary tells those choices before.
    void fileEqualsTheHeadlessExport_data() {
        QTest::addColumn<QString>("data"); // "maker" or "clinic"
        QTest::addColumn<int>("cell");     // clicked on the period panel; -1 none
        QTest::addColumn<QString>("tax");  // radio button clicked: "3a", "3b"
        QTest::addColumn<QString>("period");
        QTest::addColumn<QStringList>("rendoArgs");
        QTest::newRow("corporation, whole year, tax excluded")
            << "maker" << -1 << "3b" << QString::fromUtf8("2024年 4月 ～ 25年 3月")
            << QStringList{"--from", "0", "--to", "15", "--tax", "1"};
        QTest::newRow("corporation, first half, tax included")
            << "maker" << 4 << "3a" << QString::fromUtf8("2024年 4月 ～ 24年 9月")
            << QStringList{"--from", "0", "--to", "7", "--tax", "0"};
        QTest::newRow("medical corporation, whole year, tax included")
            << "clinic" << 11 << "3a" << QString::fromUtf8("2024年 4月 ～ 25年 3月")
            << QStringList{"--from", "0", "--to", "15", "--tax", "0"};
    }
    void fileEqualsTheHeadlessExport() {
        QFETCH(QString, data);
        QFETCH(int, cell);
        QFETCH(QString, tax);
        QFETCH(QString, period);
        QFETCH(QStringList, rendoArgs);
        const bool medical = data == QStringLiteral("clinic");
        const std::string folder = medical ? clinic : maker;
        const std::string wizardFile = tree->Sub("out/wizard.xml");
        ForceDirectories(tree->Sub("out"));

        Open();
        if (medical) {
            // The manufacturer first: nothing of its assignments may go with the medical data set.
            ToConditionsPage(maker);
            Next();
            QVERIFY(Control<QTableWidget>("KamokuList9a")->rowCount() > 0);
            Back();
            Back();
            QVERIFY(form->UseDataSet(folder));
            Next();
        } else {
            ToConditionsPage(folder);
        }
        if (cell >= 0) ClickCell(cell);
        (tax == QStringLiteral("3a") ? Control<QRadioButton>("RadioButton3a")
                                     : Control<QRadioButton>("RadioButton3b"))
            ->click();
        Next();
        QCOMPARE(Control<TxWizard>("Wizard1")->ActivePage(), QStringLiteral("page9"));
        if (medical) {
            // Only the notice: nothing to assign, nothing to check.
            QVERIFY(Control<QFrame>("pnlHojinIryou")->isVisible());
            QVERIFY(!Control<QCheckBox>("SakuseiCheck9")->isChecked());
            QVERIFY(!Control<QCheckBox>("SakuseiCheck9")->isEnabled());
            QCOMPARE(Control<QTableWidget>("KamokuList9a")->rowCount(), 0);
        } else {
            QVERIFY(!Control<QFrame>("pnlHojinIryou")->isVisible());
            QVERIFY(Control<QCheckBox>("SakuseiCheck9")->isChecked() &&
                    Control<QCheckBox>("SakuseiCheck9")->isEnabled());
        }
        Next();
        Control<QLineEdit>("Edit4a")->setText(Q(wizardFile));
        Next();
        QCOMPARE(Control<TxWizard>("Wizard1")->ActivePage(), QStringLiteral("page5"));
        QVERIFY(recorder->Boxes().empty());
        const QStringList summary = Lines(Control<QPlainTextEdit>("Memo5b"));
        const QStringList review = ReviewPart(summary);
        const bool findings = !ReviewFindings(summary).empty();

        const QString company = QString::fromUtf8(medical ? "医療法人社団翠光会" : "株式会社ミナト精工");
        const QString term = QString::fromUtf8(medical ? " 会計年度      : 20 期" : " 会計年度      : 15 期");
        const QString taxLine = QString::fromUtf8(tax == QStringLiteral("3a") ? " 消費税計算区分: 税込み"
                                                                              : " 消費税計算区分: 税抜き");
        QCOMPARE(SummaryPart(Lines(Control<QPlainTextEdit>("Memo5b"))),
                 QStringList(
                     {QString::fromUtf8("【連動元情報】"), QString::fromUtf8(" 会社名        : ") + company,
                      term, QString::fromUtf8(" 会計期間      : 2024年 4月 1日 ～ 2025年 3月31日"), "",
                      QString::fromUtf8("【計算条件】"), QString::fromUtf8(" 計算対象期間  : ") + period,
                      taxLine, "", QString::fromUtf8("【中間ﾌｧｲﾙ】"), " " + Q(wizardFile)}) +
                     kRestrictions);

        Next(); // 完了
        QCOMPARE(BoxTexts(), std::vector<std::string>{CreatedBox()});
        QCOMPARE(recorder->Boxes()[0].type, findings ? TMsgDlgType::Warning : TMsgDlgType::Information);
        // The outcome is told once the progress window has gone.
        QVERIFY(!recorder->seen[0].progress);
        QCOMPARE(recorder->seen[0].cursor, TScreenCursor::Default);
        QCOMPARE(form->ResultCode(), 0);
        QVERIFY(!form->isVisible());
        QVERIFY(!form->DataConnected() && !form->LoggedOn());
        QCOMPARE(ScreenCursor(), TScreenCursor::Default);
        QVERIFY(!Control<TxAnimeProgressDialog>("xAnimeProgressDialog1")->Handle());
        form.reset();

        const std::string text = FileText(wizardFile);
        QVERIFY(text.starts_with("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>"));
        // The key figures of the summary page are those the file carries.
        QVERIFY(review.size() >= 5);
        QCOMPARE(review[0],
                 QString::fromUtf8(" 総資産        : ") +
                     YenText(SectionAmount(text, "CurrentAssets") + SectionAmount(text, "NoncurrentAssets") +
                             SectionAmount(text, "DeferredAssets")));
        QCOMPARE(review[2],
                 QString::fromUtf8(" 売上高        : ") + YenText(SectionAmount(text, "NetSales")));
        QCOMPARE(review[3],
                 QString::fromUtf8(" 当期純利益    : ") + YenText(SectionAmount(text, "NetIncome")));
        QVERIFY(text.find("<KOMONSAKINAME>" + company.toStdString() + "</KOMONSAKINAME>") !=
                std::string::npos);
        if (medical) {
            QVERIFY(StoredLinkSettings(folder).find("HJ21_") == std::string::npos);
            QVERIFY(text.find("<StatementChangesNetAssets>") == std::string::npos);
            QVERIFY(text.find("<StatementAppropriationRetainedEarnings>") != std::string::npos);
        } else {
            // The default assignments make the statement of changes in equity.
            QVERIFY(text.find("<ChangesNetAssetsItem><AccountList>繰越利益剰余金</AccountList>") !=
                    std::string::npos);
            QVERIFY(text.find("<Reason>剰余金の配当</Reason><Amount>-1000000</Amount>") != std::string::npos);
        }

        // The same choices without the wizard: the stored assignments come from the data set.
        std::vector<std::string> args{"export", folder, "--out", tree->Sub("out/rendo.xml")};
        for (const QString& arg : rendoArgs)
            args.push_back(arg.toStdString());
        const TRun run =
            RunRendo(tree->Path(), args, {}, {{"SHOSEI_PASSWORD", "demo"}, {"SHOSEI_OPERATOR", "10"}});
        QVERIFY2(run.code == 0, run.err.c_str());
        QVERIFY(ReadText(wizardFile) == ReadText(tree->Sub("out/rendo.xml")));

        // rendo check with the same choices tells what the summary page told: figures and findings.
        args[0] = "check";
        const TRun check =
            RunRendo(tree->Path(), args, {}, {{"SHOSEI_PASSWORD", "demo"}, {"SHOSEI_OPERATOR", "10"}});
        QCOMPARE(check.code, findings ? 1 : 0);
        QStringList checked = Q(check.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(1);
        for (QString& line : checked)
            line.prepend(QLatin1Char(' '));
        QCOMPARE(checked, review);
    }

    // An assignment the form does not allow stops the finish with a notice; the wizard stays open on
    // the last page, and after going back and correcting it the finish succeeds.
    void notAllowedAssignmentKeepsTheWizardOpenUntilCorrected() {
        const std::string file = tree->Sub("out/link.xml");
        ForceDirectories(tree->Sub("out"));
        Open();
        ToConditionsPage(maker);
        Next();
        const int row = RowOf(Control<QTableWidget>("KamokuList9b"), QString::fromUtf8("剰余金の配当"));
        QVERIFY(row >= 0);
        ChooseInDialog(Control<QTableWidget>("KamokuList9b"), row, QString::fromUtf8("新株の発行"));
        QCOMPARE(Control<QTableWidget>("KamokuList9b")->item(row, 1)->text(),
                 QString::fromUtf8("新株の発行"));
        Next();
        Control<QLineEdit>("Edit4a")->setText(Q(file));
        Next();
        // The summary page tells it before: as a finding, without the warning box.
        QVERIFY(recorder->Boxes().empty());
        const std::vector<std::string> findings = ReviewFindings(Lines(Control<QPlainTextEdit>("Memo5b")));
        QVERIFY(
            std::find(
                findings.begin(), findings.end(),
                "株主資本等変動計算書の割り当てで使用できない変動事由があります: 勘定科目: 繰越利益剰余金 → "
                "繰越利益剰余金 / 変動事由: 剰余金の配当 → 新株の発行 / 金額: -1000000 円") !=
            findings.end());
        Next(); // 完了

        QCOMPARE(recorder->Boxes().size(), size_t(2));
        const TMessageBox& warning = recorder->Boxes()[0];
        QCOMPARE(warning.type, TMsgDlgType::Warning);
        QVERIFY2(warning.text.ends_with("\r勘定科目: 繰越利益剰余金 → 繰越利益剰余金\r"
                                        "変動事由: 剰余金の配当 → 新株の発行\r"
                                        "金額: -1000000 円"),
                 warning.text.c_str());
        // Both were shown over the progress window, with the hourglass.
        for (const TScreenSeen& seen : recorder->seen) {
            QVERIFY(seen.progress);
            QCOMPARE(seen.caption, QString::fromUtf8("連動データの作成中"));
            QCOMPARE(seen.info, QString::fromUtf8("連動データの作成中です…"));
            QCOMPARE(seen.cursor, TScreenCursor::HourGlass);
        }
        const TMessageBox& notice = recorder->Boxes()[1];
        QCOMPARE(notice.type, TMsgDlgType::Information);
        QCOMPARE(notice.text, kInconsistent + "\r\r");
        QVERIFY(notice.buttons == std::vector<TMsgDlgBtn>{TMsgDlgBtn::OK});
        QCOMPARE(form->ResultCode(), 1);
        QVERIFY(form->isVisible());
        QCOMPARE(Control<TxWizard>("Wizard1")->ActivePage(), QStringLiteral("page5"));
        QCOMPARE(Control<QPushButton>("Button2")->text(), QString::fromUtf8("完了(&F)"));
        QVERIFY(!FileExists(file));
        QVERIFY(!Control<TxAnimeProgressDialog>("xAnimeProgressDialog1")->Handle());
        QCOMPARE(ScreenCursor(), TScreenCursor::Default);
        // The settings went back to the data set also when the file was not made.
        QVERIFY(StoredLinkSettings(maker).find("HJ21_Jiyuu_1=新株の発行") != std::string::npos);

        recorder->Clear();
        recorder->seen.clear();
        Back();
        Back();
        QCOMPARE(Control<TxWizard>("Wizard1")->ActivePage(), QStringLiteral("page9"));
        ChooseInDialog(Control<QTableWidget>("KamokuList9b"), row, QString::fromUtf8("剰余金の配当"));
        Next();
        Next();
        // The summary page shows the check of the corrected assignments, once.
        QCOMPARE(Lines(Control<QPlainTextEdit>("Memo5b")).count(kReviewHeading), 1);
        for (const std::string& finding : ReviewFindings(Lines(Control<QPlainTextEdit>("Memo5b"))))
            QVERIFY2(!finding.starts_with("株主資本等変動計算書の割り当て"), finding.c_str());
        Next(); // 完了
        QCOMPARE(BoxTexts(), std::vector<std::string>{CreatedBox()});
        QCOMPARE(form->ResultCode(), 0);
        QVERIFY(!form->isVisible());
        QVERIFY(FileText(file).find("<Reason>剰余金の配当</Reason>") != std::string::npos);
        QVERIFY(StoredLinkSettings(maker).find("HJ21_Jiyuu_1=剰余金の配当") != std::string::npos);
    }

    // A file that can't be written at the finish (its folder went away after the file page) shows the
    // failure box and leaves the wizard on the file page with every choice; a new try then succeeds.
    // The logon connects on a worker thread, so its キャンセル can be pressed while it connects: the dialog
    // then ends with cancel and a logon that went through meanwhile is taken back. Without キャンセル the
    // same logon is accepted.
    void logonCancelledWhileConnectingIsTakenBack() {
        Open();
        DM().DeleteLogonInfo(); // the operator as before the wizard's own logon
        QCOMPARE(LoggedOnOperators(), 0);

        TLogonBox cancelled(form.get());
        cancelled.edtCode->setText(QStringLiteral("10"));
        cancelled.edtPassword->setText(QStringLiteral("demo"));
        cancelled.show();
        // Runs in the first round of events while the logon connects.
        QTimer::singleShot(0, cancelled.btnCancel, [&] { cancelled.btnCancel->click(); });
        cancelled.btnOK->click();
        QCOMPARE(cancelled.result(), int(QDialog::Rejected));
        QVERIFY(!cancelled.isVisible());
        QCOMPARE(LoggedOnOperators(), 0);
        QVERIFY(recorder->Boxes().empty());

        TLogonBox accepted(form.get());
        accepted.edtCode->setText(QStringLiteral("10"));
        accepted.edtPassword->setText(QStringLiteral("demo"));
        accepted.show();
        accepted.btnOK->click();
        QCOMPARE(accepted.result(), int(QDialog::Accepted));
        QCOMPARE(LoggedOnOperators(), 1);
        QVERIFY(accepted.btnOK->isEnabled()); // the inputs are usable again after the logon
    }

    // The file is made on a worker thread: while it is made (the progress window up, the hourglass on),
    // the GUI thread goes on with its events, a timer of the test among them.
    void theGuiThreadRunsWhileTheFileIsMade() {
        ForceDirectories(tree->Sub("out"));
        Open();
        ToConditionsPage(maker);
        Next();
        auto* progress = form->findChild<TxAnimeProgressDialog*>("xAnimeProgressDialog1");
        QVERIFY(progress != nullptr);
        int ticksDuringWork = 0;
        QTimer timer;
        timer.setInterval(1);
        connect(&timer, &QTimer::timeout, [&] {
            const TxProgressForm* window = progress->Handle();
            if (window != nullptr && window->isVisible() && ScreenCursor() == TScreenCursor::HourGlass)
                ++ticksDuringWork;
        });
        timer.start();
        FinishWithFile(tree->Sub("out/busy.xml"));
        timer.stop();
        QVERIFY2(ticksDuringWork >= 3, QByteArray::number(ticksDuringWork));
        QVERIFY(FileExists(tree->Sub("out/busy.xml")));
    }

    void failedWriteKeepsTheWizardOnTheFilePage() {
        const std::string folder = tree->Sub("gone");
        const std::string file = JoinPath(folder, "link.xml");
        ForceDirectories(folder);
        Open();
        ToConditionsPage(maker);
        Control<QRadioButton>("RadioButton3b")->click();
        const int endCell = Control<TxKikanPanel16>("xKikanPanel3a")->Edno();
        Next();
        Next();
        Control<QLineEdit>("Edit4a")->setText(Q(file));
        Next();
        QCOMPARE(Control<TxWizard>("Wizard1")->ActivePage(), QStringLiteral("page5"));
        std::filesystem::remove(folder);
        Next(); // 完了
        QCOMPARE(recorder->Boxes().size(), size_t(1));
        QCOMPARE(recorder->Boxes()[0].type, TMsgDlgType::Error);
        QVERIFY2(recorder->Boxes()[0].text.starts_with("中間ファイルの作成に失敗しました。\r"),
                 recorder->Boxes()[0].text.c_str());
        QVERIFY(!recorder->seen[0].progress);
        QCOMPARE(recorder->seen[0].cursor, TScreenCursor::Default);
        QVERIFY(!FileExists(file));
        // The assignments were stored all the same.
        QVERIFY(StoredLinkSettings(maker).find("HJ21_Jiyuu_1=剰余金の配当") != std::string::npos);

        QCOMPARE(form->ResultCode(), 2); // a caller would hear a failure if the user gave up now
        QVERIFY(form->isVisible());
        QVERIFY(form->DataConnected() && form->LoggedOn());
        QCOMPARE(Control<TxWizard>("Wizard1")->ActivePage(), QStringLiteral("page4"));
        QCOMPARE(Control<QPushButton>("Button2")->text(), QString::fromUtf8("次へ(&N) >"));
        QCOMPARE(Control<QLineEdit>("Edit4a")->text(), Q(file));
        QVERIFY(Control<QRadioButton>("RadioButton3b")->isChecked());
        QCOMPARE(Control<TxKikanPanel16>("xKikanPanel3a")->Edno(), endCell);

        // The folder is back: the same choices make the file.
        recorder->Clear();
        ForceDirectories(folder);
        Next();
        Next(); // 完了
        QCOMPARE(BoxTexts(), std::vector<std::string>{CreatedBox()});
        QCOMPARE(form->ResultCode(), 0);
        QVERIFY(!form->isVisible());
        QVERIFY(FileExists(file));
    }

    // When the assignments can't be written to the working file SsRendo.ini, the finish stops with that
    // message before anything is built: no file from an older SsRendo.ini, the stored settings as they
    // were, and the wizard open; once the file can be written the finish succeeds.
    void unstorableAssignmentsStopTheFinish() {
        const std::string file = tree->Sub("out/link.xml");
        ForceDirectories(tree->Sub("out"));
        Open();
        ToConditionsPage(maker);
        Next();
        Next();
        Control<QLineEdit>("Edit4a")->setText(Q(file));
        Next();
        const std::string stored = StoredLinkSettings(maker);
        // A folder in the working file's place: it can be neither read nor replaced.
        const std::string ini = SsRendoIniFileName();
        std::filesystem::remove(ini);
        ForceDirectories(ini);

        Next(); // 完了
        QCOMPARE(recorder->Boxes().size(), size_t(1));
        QCOMPARE(recorder->Boxes()[0].type, TMsgDlgType::Error);
        QVERIFY2(recorder->Boxes()[0].text.starts_with("連動設定(SsRendo.ini)を保存できませんでした。\r"),
                 recorder->Boxes()[0].text.c_str());
        QVERIFY2(recorder->Boxes()[0].text.ends_with("\r\r中間ファイルは作成していません。\r"),
                 recorder->Boxes()[0].text.c_str());
        QVERIFY(!recorder->seen[0].progress);
        QVERIFY(!FileExists(file));
        QCOMPARE(StoredLinkSettings(maker), stored);
        QCOMPARE(form->ResultCode(), 1);
        QVERIFY(form->isVisible());
        QCOMPARE(Control<TxWizard>("Wizard1")->ActivePage(), QStringLiteral("page5"));

        recorder->Clear();
        recorder->seen.clear();
        std::filesystem::remove(ini);
        Next(); // 完了 again
        QCOMPARE(BoxTexts(), std::vector<std::string>{kCreated});
        QCOMPARE(form->ResultCode(), 0);
        QVERIFY(FileText(file).find("<Reason>剰余金の配当</Reason>") != std::string::npos);
        QVERIFY(StoredLinkSettings(maker).find("HJ21_Jiyuu_1=剰余金の配当") != std::string::npos);
    }

    // Notes rows that share a key: a further text is a further Line of the element, a further amount
    // can't be written and is named in the finish box, which is then a warning; the file is made.
    void notesThatCantBeCarriedAreToldInTheFinishBox() {
        test::ExecOn(JoinPath(maker, TDM::kUserDbFile),
                     {"INSERT INTO KESSAN_CHUKIHYO_RENDO (FRENDO_ID, FXBRL_KEY, FROW_NO, FTYPE, FVALUE) "
                      "VALUES (1, 'NotesMaterialSubsequentEvents', 13, '文字', '二行目')",
                      "INSERT INTO KESSAN_CHUKIHYO_RENDO (FRENDO_ID, FXBRL_KEY, FROW_NO, FTYPE, FVALUE) "
                      "VALUES (1, 'TransactionAmount', 13, '金額', '43000000')"});
        const std::string file = tree->Sub("out/link.xml");
        ForceDirectories(tree->Sub("out"));
        Open();
        ToConditionsPage(maker);
        Next();
        Next();
        Control<QLineEdit>("Edit4a")->setText(Q(file));
        Next();
        Next(); // 完了
        QCOMPARE(BoxTexts(),
                 std::vector<std::string>{
                     kCreated + "\r個別注記表の項目 TransactionAmount (行番号 13) の値「43000000」は、"
                                "同じ項目の先の行の値「42000000」と一つの要素に書けないため、"
                                "中間ファイルに含まれていません。\r"});
        QCOMPARE(recorder->Boxes()[0].type, TMsgDlgType::Warning);
        QCOMPARE(form->ResultCode(), 0);
        QVERIFY(!form->isVisible());
        const std::string text = FileText(file);
        QVERIFY(
            text.find("<NotesMaterialSubsequentEvents><Line>該当事項はありません。</Line><Line>二行目</Line>"
                      "</NotesMaterialSubsequentEvents>") != std::string::npos);
        QVERIFY(text.find("<TransactionAmount><Line>42000000\r\n</Line></TransactionAmount>") !=
                std::string::npos);
    }

    // Started by another application: no file page, no file block in the summary, no success box, and
    // the caller hears 0 when the file was made.
    void callerStartPostsTheSuccess() {
        TCallerListener caller(77);
        QVERIFY(caller.Ok());
        const std::string file = tree->Sub("caller/renketsu.xml");
        ForceDirectories(tree->Sub("caller"));
        Open({"77,1124,5," + file});
        QCOMPARE(caller.Receive(2000), std::optional<std::string>("disable"));
        ToConditionsPage(maker);
        Next(); // the summary is made here: no file page follows
        Next();
        QCOMPARE(Control<TxWizard>("Wizard1")->ActivePage(), QStringLiteral("page5"));
        // Back to the assignments and forward again: the summary stays, its check is made afresh.
        Back();
        Next();
        QCOMPARE(Control<TxWizard>("Wizard1")->ActivePage(), QStringLiteral("page5"));
        QCOMPARE(Lines(Control<QPlainTextEdit>("Memo5b")).count(kReviewHeading), 1);
        QCOMPARE(ReviewPart(Lines(Control<QPlainTextEdit>("Memo5b"))).size(),
                 5 + qsizetype(ReviewFindings(Lines(Control<QPlainTextEdit>("Memo5b"))).size()));
        const QStringList lines = SummaryPart(Lines(Control<QPlainTextEdit>("Memo5b")));
        QVERIFY(!lines.contains(QString::fromUtf8("【中間ﾌｧｲﾙ】")));
        QCOMPARE(lines.mid(lines.size() - kRestrictions.size()), kRestrictions);
        // The demo manufacturer keeps its books without tax, and so the page proposes.
        QCOMPARE(lines[lines.size() - kRestrictions.size() - 1],
                 QString::fromUtf8(" 消費税計算区分: 税抜き"));

        Next(); // 完了
        // No success box for a caller, unless the check has findings to tell.
        const bool findings = !ReviewFindings(Lines(Control<QPlainTextEdit>("Memo5b"))).empty();
        QCOMPARE(BoxTexts(), findings ? std::vector<std::string>{CreatedBox()} : std::vector<std::string>{});
        QCOMPARE(form->ResultCode(), 0);
        QVERIFY(!form->isVisible());
        form.reset();
        QCOMPARE(caller.Receive(2000), std::optional<std::string>("foreground"));
        QCOMPARE(caller.Receive(2000), std::optional<std::string>("enable"));
        QCOMPARE(caller.Receive(2000), std::optional<std::string>("post 1124 5 0"));
        QVERIFY(FileText(file).find("<FUNCTIONID>5</FUNCTIONID>") != std::string::npos);
    }

    // What the user chose on the equity page is kept with the data set: a second and a third run on
    // the same data set show it again, also the choice not to make the statement.
    void storedAssignmentsSurviveFurtherRuns() {
        const QString account = QString::fromUtf8("新株式申込証拠金"); // not on the form
        ForceDirectories(tree->Sub("out"));

        // First run: the account gets a form account of the user's choice.
        Open();
        ToConditionsPage(maker);
        Next();
        int row = RowOf(Control<QTableWidget>("KamokuList9a"), account);
        QCOMPARE(Control<QTableWidget>("KamokuList9a")->item(row, 1)->text(),
                 QString::fromUtf8(kWariateSinaiText));
        ChooseInDialog(Control<QTableWidget>("KamokuList9a"), row, QString::fromUtf8("新株予約権"));
        FinishWithFile(tree->Sub("out/first.xml"));

        // Second run: the choice is back; the statement is switched off this time.
        Open();
        ToConditionsPage(maker);
        Next();
        row = RowOf(Control<QTableWidget>("KamokuList9a"), account);
        QCOMPARE(Control<QTableWidget>("KamokuList9a")->item(row, 1)->text(),
                 QString::fromUtf8("新株予約権"));
        QVERIFY(Control<QCheckBox>("SakuseiCheck9")->isChecked());
        QTest::mouseClick(Control<QCheckBox>("SakuseiCheck9"), Qt::LeftButton);
        QVERIFY(!Control<QTableWidget>("KamokuList9a")->isEnabled());
        FinishWithFile(tree->Sub("out/second.xml"));
        QVERIFY(FileText(tree->Sub("out/second.xml")).find("StatementChangesNetAssets") == std::string::npos);

        // Third run: switched off, and the assignments still there.
        Open();
        ToConditionsPage(maker);
        Next();
        QVERIFY(!Control<QCheckBox>("SakuseiCheck9")->isChecked());
        QVERIFY(!Control<QTableWidget>("KamokuList9a")->isEnabled() &&
                !Control<QTableWidget>("KamokuList9b")->isEnabled());
        QCOMPARE(Control<QTableWidget>("KamokuList9a")
                     ->item(RowOf(Control<QTableWidget>("KamokuList9a"), account), 1)
                     ->text(),
                 QString::fromUtf8("新株予約権"));
        const std::string stored = StoredLinkSettings(maker);
        QVERIFY2(stored.find("SakuseiKubun=0") != std::string::npos, stored.c_str());
        QVERIFY2(stored.find("HJ21_Kamoku_31501=新株予約権") != std::string::npos, stored.c_str());
    }

    // A data set kept on a shared drive, with the operator's automatic flag on: chosen in the selection
    // dialog, it is acquired before the link (held by this installation while the wizard works on it)
    // and stored back when the wizard closes after the finish, free for the others again. When the
    // shared copy was changed behind its back the store is refused and told; the file stays made and
    // the data set acquired here with its working copy.
    void sharedDataIsAcquiredBeforeTheLinkAndStoredBackAfterIt_data() {
        QTest::addColumn<bool>("changedBehind");
        QTest::newRow("stored back") << false;
        QTest::newRow("shared copy changed meanwhile") << true;
    }
    void sharedDataIsAcquiredBeforeTheLinkAndStoredBackAfterIt() {
        QFETCH(bool, changedBehind);
        ForceDirectories(tree->Sub("drive/QvShare"));
        const std::string drives = "S=" + tree->Sub("drive");
        ::setenv("SHOSEI_SHARED_DRIVES", drives.c_str(), 1);
        const std::string description =
            JoinPath(ExtractFileDir(ExtractFileDir(test::RendoPath())), "data/demo-manufacturing.json");
        const TRun add = RunRendo(tree->Path(), {"add-data", description, "--shared", "S"}, {},
                                  {{"SHOSEI_SHARED_DRIVES", drives}, {"SHOSEI_PASSWORD", "demo"}});
        QVERIFY2(add.code == 0, add.err.c_str());
        const std::string shared = ExcludeTrailingDelimiter(add.out.substr(0, add.out.find('\n')));
        const std::string file = tree->Sub("out/shared.xml");
        ForceDirectories(tree->Sub("out"));

        Open();
        SysDef().kyoyuAuto = 1;
        TDataSentakuListCtl list;
        const int rec = list.GetRecByPasName(shared);
        QVERIFY(rec > 0);
        char name[8];
        std::snprintf(name, sizeof name, "%.4d", rec);
        const std::string work = JoinPath(AppSettings().systemFolder, name);
        Next();
        bool chosen = false;
        QTimer script;
        connect(&script, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<TDataSentakuBox*>(QApplication::activeModalWidget());
            if (!box || chosen || !box->isVisible()) return;
            for (int row = 0; row < box->Model()->rowCount(); ++row)
                if (box->Model()->Rec(row).REC == rec && box->Model()->Rec(row).ROWNO == 0)
                    box->Grid()->setCurrentIndex(box->Model()->index(row, colCode));
            chosen = true;
            QTest::keyClick(box->Grid(), Qt::Key_F12);
        });
        script.start(20);
        QTest::mouseClick(Control<QPushButton>("btnDataSentaku"), Qt::LeftButton);
        script.stop();
        QVERIFY(chosen);
        QCOMPARE(BoxTexts(), std::vector<std::string>{});
        QVERIFY(form->DataConnected());
        QCOMPARE(AppSettings().userDataFolder, work);
        std::string marker;
        QVERIFY(ReadWholeFile(JoinPath(shared, "qvshare.lock"), marker));
        QVERIFY(marker.find("PLACE=" + AppSettings().systemFolder + "\n") != std::string::npos);

        Next();
        QCOMPARE(Control<TxWizard>("Wizard1")->ActivePage(), QStringLiteral("page3"));
        Next();
        Next();
        Control<QLineEdit>("Edit4a")->setText(Q(file));
        Next();
        const std::string behind = "written by another program";
        if (changedBehind) WriteFileAtomic(JoinPath(shared, "qvacc.fdb"), behind);
        const std::string created = CreatedBox();
        Next(); // 完了
        QVERIFY(!form->isVisible());
        QVERIFY(FileExists(file));
        std::string sharedBytes, workBytes;
        if (changedBehind) {
            QCOMPARE(BoxTexts().size(), size_t(2));
            QCOMPARE(BoxTexts()[0], created);
            QVERIFY2(BoxTexts()[1].find("取得した後に変更されています") != std::string::npos &&
                         BoxTexts()[1].ends_with("共有データはこのコンピュータで取得したままです。"
                                                 "後で共有保管を行って下さい。"),
                     BoxTexts()[1].c_str());
            QVERIFY(ReadWholeFile(JoinPath(shared, "qvacc.fdb"), sharedBytes));
            QCOMPARE(sharedBytes, behind);
            QVERIFY(ReadWholeFile(JoinPath(shared, "qvshare.lock"), marker));
            QVERIFY(marker.find("PLACE=" + AppSettings().systemFolder + "\n") != std::string::npos);
            QVERIFY(ReadWholeFile(JoinPath(work, "qvacc.fdb"), workBytes));
            QVERIFY(workBytes.size() > 100000); // the working copy, whole
            return;
        }
        QCOMPARE(BoxTexts(), std::vector<std::string>{created});
        QVERIFY(!FileExists(JoinPath(shared, "qvshare.lock")));
        QVERIFY(ReadWholeFile(JoinPath(shared, "qvacc.fdb"), sharedBytes));
        QVERIFY(ReadWholeFile(JoinPath(work, "qvacc.fdb"), workBytes));
        QVERIFY(Sha256Hex(sharedBytes) == Sha256Hex(workBytes));
    }

    // ---- The equity-change statement page ---------------------------------------------------------

    // Unassigned items get the form name equal to their own (spaces ignored; the net-loss names read
    // as net income), any other "do not assign"; stored assignments win over the defaults.
    void equityPageAssignsTheDefaults() {
        const std::string folder = AddData("spaces.json",
                                           R"({"template": "corporation",
                "company": {"KISHU": "2024-04-01", "SHOUGOU": "有限会社スペース", "NENDO": 3},
                "items": [{"rec": 157, "group": "3320", "subrec": 1, "name": "別途 積立金"},
                          {"rec": 158, "group": "3320", "subrec": 2, "name": "圧縮　積立金"}],
                "changeReasons": [
                  {"rec": 1, "text": "剰余金の 配当"}, {"rec": 2, "text": "当期純損失金額"},
                  {"rec": 3, "text": "当期純損失"}, {"rec": 4, "text": "当期純利益金額"},
                  {"rec": 5, "text": "役員賞与金"}, {"rec": 6, "text": "　当期純利益　"},
                  {"rec": 7, "text": "利益準備金の積立"}]})");
        // A stored choice for the reason 7 and a stored name the form doesn't know for reason 5.
        test::ExecOn(JoinPath(folder, TDM::kUserDbFile),
                     {"UPDATE SISETUMST SET XSTR7 = '[HJ_株主資本等変動計算書]' "
                      "|| ASCII_CHAR(13) || ASCII_CHAR(10) || "
                      "'HJ21_Jiyuu_7=減資' || ASCII_CHAR(13) || ASCII_CHAR(10) "
                      "|| 'HJ21_Jiyuu_5=賞与' WHERE SCODE = ' '"});
        Open();
        ToConditionsPage(folder);
        Next();

        QCOMPARE(Control<QTableWidget>("KamokuList9a")->horizontalHeaderItem(0)->text(),
                 QString::fromUtf8("Quorvis財務　印刷名称"));
        QCOMPARE(Control<QTableWidget>("KamokuList9a")->horizontalHeaderItem(1)->text(),
                 QString::fromUtf8("法人税の匠星　使用できる勘定科目"));
        QCOMPARE(Control<QTableWidget>("KamokuList9b")->horizontalHeaderItem(0)->text(),
                 QString::fromUtf8("Quorvis財務　変動事由"));
        QCOMPARE(Control<QTableWidget>("KamokuList9b")->horizontalHeaderItem(1)->text(),
                 QString::fromUtf8("法人税の匠星　使用できる変動事由"));
        const QString none = QString::fromUtf8(kWariateSinaiText);
        QCOMPARE(GridRows(Control<QTableWidget>("KamokuList9a")),
                 (QStringList{QString::fromUtf8("資本金 → 資本金"),
                              QString::fromUtf8("新株式申込証拠金 → ") + none,
                              QString::fromUtf8("資本準備金 → 資本準備金"),
                              QString::fromUtf8("その他資本剰余金 → その他資本剰余金"),
                              QString::fromUtf8("利益準備金 → 利益準備金"),
                              QString::fromUtf8("別途積立金 → 別途積立金"),
                              QString::fromUtf8("圧縮積立金 → 圧縮積立金"),
                              QString::fromUtf8("繰越利益剰余金 → 繰越利益剰余金"),
                              QString::fromUtf8("自己株式 → 自己株式"),
                              QString::fromUtf8("その他有価証券評価差額金 → その他有価証券評価差額金"),
                              QString::fromUtf8("新株予約権 → 新株予約権")}));
        QCOMPARE(GridRows(Control<QTableWidget>("KamokuList9b")),
                 (QStringList{QString::fromUtf8("剰余金の 配当 → 剰余金の配当"),
                              QString::fromUtf8("当期純損失金額 → 当期純利益"),
                              QString::fromUtf8("当期純損失 → 当期純利益"),
                              QString::fromUtf8("当期純利益金額 → 当期純利益"),
                              QString::fromUtf8("役員賞与金 → ") + none,
                              QString::fromUtf8("　当期純利益　 → 当期純利益"),
                              QString::fromUtf8("利益準備金の積立 → 減資")}));
        // The assignment set holds what the grids show, with the positions in the form lists.
        const auto& reasons = form->Export()->Keisansyo->JiyuuItems;
        QCOMPARE(reasons[1].AssignIndex, 8);
        QCOMPARE(reasons[4].AssignIndex, 109);
        QCOMPARE(reasons[6].AssignIndex, 18);
        QCOMPARE(form->Export()->Keisansyo->KamokuItems[1].AssignIndex, 75);
        QVERIFY(recorder->Boxes().empty());
    }

    // Double click opens the selection dialog for the row with its current assignment selected;
    // Delete removes an assignment, and Next then names the first item without one.
    void equityPageEditsAndChecksTheAssignments() {
        Open();
        ToConditionsPage(maker);
        Next();
        QTableWidget* accounts = Control<QTableWidget>("KamokuList9a");
        QTableWidget* reasons = Control<QTableWidget>("KamokuList9b");

        // The dialog for an account row: its list, its prompt, the current assignment selected.
        const int capital = RowOf(accounts, QString::fromUtf8("資本準備金"));
        TDialogSeen seen = ChooseInDialog(accounts, capital, QString::fromUtf8("その他資本剰余金"));
        QVERIFY(seen.opened);
        QCOMPARE(seen.title, QString::fromUtf8("使用できる勘定科目"));
        QCOMPARE(seen.prompt, QString::fromUtf8("[資本準備金]欄に割り当てる勘定科目を選択してください。"));
        QCOMPARE(seen.selected, QString::fromUtf8("資本準備金"));
        QCOMPARE(seen.topIndex, 1);
        QCOMPARE(accounts->item(capital, 1)->text(), QString::fromUtf8("その他資本剰余金"));
        QCOMPARE(form->Export()->Keisansyo->KamokuItems[static_cast<size_t>(capital)].AssignIndex, 4);

        // Cancelled: nothing changes.
        seen = ChooseInDialog(reasons, 0, QString());
        QCOMPARE(seen.title, QString::fromUtf8("使用できる変動事由"));
        QCOMPARE(seen.selected, QString::fromUtf8("剰余金の配当"));
        QCOMPARE(reasons->item(0, 1)->text(), QString::fromUtf8("剰余金の配当"));

        // Delete with a modifier does nothing; without one it removes the assignment.
        const int lastReason = reasons->rowCount() - 1;
        reasons->setFocus();
        reasons->setCurrentCell(lastReason, 0);
        QTest::keyClick(reasons, Qt::Key_Delete, Qt::ShiftModifier);
        QCOMPARE(reasons->item(lastReason, 1)->text(),
                 QString::fromUtf8("株主資本以外の項目の当期変動額(純額)"));
        QTest::keyClick(reasons, Qt::Key_Delete);
        QCOMPARE(reasons->item(lastReason, 1)->text(), QString());
        QCOMPARE(form->Export()->Keisansyo->JiyuuItems.back().AssignIndex, -1);
        accounts->setFocus();
        accounts->setCurrentCell(0, 1);
        QTest::keyClick(accounts, Qt::Key_Delete);
        QCOMPARE(accounts->item(0, 1)->text(), QString());

        // The accounts are checked first, then the reasons.
        Next();
        QCOMPARE(Control<TxWizard>("Wizard1")->ActivePage(), QStringLiteral("page9"));
        QCOMPARE(BoxTexts(),
                 std::vector<std::string>{"[勘定科目]リストで\"資本金\"の割り当てが行われていません。\r\r"
                                          "全ての項目を割り当ててから[次へ]をｸﾘｯｸしてください。\r"});
        QCOMPARE(recorder->Boxes()[0].type, TMsgDlgType::Warning);
        recorder->Clear();
        ChooseInDialog(accounts, 0, QString::fromUtf8("資本金"));
        Next();
        QCOMPARE(Control<TxWizard>("Wizard1")->ActivePage(), QStringLiteral("page9"));
        QCOMPARE(BoxTexts(),
                 std::vector<std::string>{"[変動事由]リストで\"株主資本以外の項目の当期変動額(純額)\"の"
                                          "割り当てが行われていません。\r\r"
                                          "全ての項目を割り当ててから[次へ]をｸﾘｯｸしてください。\r"});
        recorder->Clear();

        // Without the statement the missing assignment doesn't matter; the page is greyed.
        QTest::mouseClick(Control<QCheckBox>("SakuseiCheck9"), Qt::LeftButton);
        for (QWidget* control : std::initializer_list<QWidget*>{
                 Control<QLabel>("Label1"), Control<QLabel>("Label2"), Control<QLabel>("Label3"),
                 Control<QPlainTextEdit>("Memo1"), accounts, reasons})
            QVERIFY2(!control->isEnabled(), qPrintable(control->objectName()));
        const QColor grey = QApplication::palette().color(QPalette::Disabled, QPalette::Text);
        QVERIFY(grey != QColor(Qt::black));
        for (QTableWidget* grid : {accounts, reasons})
            QCOMPARE(grid->palette().color(QPalette::Active, QPalette::Text), grey);
        Next();
        QCOMPARE(Control<TxWizard>("Wizard1")->ActivePage(), QStringLiteral("page4"));
        QVERIFY(recorder->Boxes().empty());
        QCOMPARE(form->Export()->Keisansyo->SakuseiKubun, 0);

        // Switched on again: enabled, black, and checked again.
        Back();
        QTest::mouseClick(Control<QCheckBox>("SakuseiCheck9"), Qt::LeftButton);
        QVERIFY(accounts->isEnabled() && reasons->isEnabled() &&
                Control<QPlainTextEdit>("Memo1")->isEnabled());
        QCOMPARE(accounts->palette().color(QPalette::Active, QPalette::Text), QColor(Qt::black));
        Next();
        QCOMPARE(Control<TxWizard>("Wizard1")->ActivePage(), QStringLiteral("page9"));
        QCOMPARE(recorder->Boxes().size(), size_t(1));

        // Going back to the data page and on again reloads the saved state: the edits are gone.
        recorder->Clear();
        Back();
        Back();
        Next();
        Next();
        QCOMPARE(Control<TxWizard>("Wizard1")->ActivePage(), QStringLiteral("page9"));
        QCOMPARE(accounts->item(0, 1)->text(), QString::fromUtf8("資本金"));
        QCOMPARE(reasons->item(lastReason, 1)->text(),
                 QString::fromUtf8("株主資本以外の項目の当期変動額(純額)"));
        QCOMPARE(accounts->item(capital, 1)->text(), QString::fromUtf8("資本準備金"));
    }

    // A row whose print name is blank asks first; No leaves the dialog closed.
    void blankPrintNameAsksBeforeTheDialog() {
        const std::string folder = AddData("blank.json", R"({"template": "corporation",
                "company": {"KISHU": "2024-04-01", "SHOUGOU": "空白商事", "NENDO": 1},
                "changeReasons": [{"rec": 1, "text": "　"}]})");
        Open();
        ToConditionsPage(folder);
        Next();
        QCOMPARE(Control<QTableWidget>("KamokuList9b")->rowCount(), 1);
        const std::string question = "決算書の印刷名称は空白ですが使用できる勘定科目を設定しますか？";

        recorder->QueueAnswer(mrNo);
        TDialogSeen seen =
            ChooseInDialog(Control<QTableWidget>("KamokuList9b"), 0, QString::fromUtf8("減資"));
        QVERIFY(!seen.opened);
        QCOMPARE(BoxTexts(), std::vector<std::string>{question});
        QCOMPARE(recorder->Boxes()[0].type, TMsgDlgType::Confirmation);
        QVERIFY((recorder->Boxes()[0].buttons == std::vector<TMsgDlgBtn>{TMsgDlgBtn::Yes, TMsgDlgBtn::No}));
        QCOMPARE(Control<QTableWidget>("KamokuList9b")->item(0, 1)->text(),
                 QString::fromUtf8(kWariateSinaiText));

        recorder->QueueAnswer(mrYes);
        seen = ChooseInDialog(Control<QTableWidget>("KamokuList9b"), 0, QString::fromUtf8("減資"));
        QVERIFY(seen.opened);
        QCOMPARE(seen.prompt, QString::fromUtf8("[　]欄に割り当てる変動事由を選択してください。"));
        QCOMPARE(Control<QTableWidget>("KamokuList9b")->item(0, 1)->text(), QString::fromUtf8("減資"));
    }

    // ---- The summary ------------------------------------------------------------------------------

    void summaryShowsTheDataSetAndTheFile_data() {
        QTest::addColumn<QString>("description"); // a data set added to the installation; "" the maker
        QTest::addColumn<bool>("era");
        QTest::addColumn<QString>("fileText");     // typed into the file page
        QTest::addColumn<QStringList>("expected"); // the lines from the company name to the file name
        QTest::newRow("fiscal-year number 0")
            << R"({"template": "corporation", "company": {"KISHU": "2024-04-01", "SHOUGOU": "零期商会", "NENDO": 0}})"
            << false << "@/out/a.xml"
            << QStringList{" 会社名        : 零期商会",
                           " 会計年度      : - 期",
                           " 会計期間      : 2024年 4月 1日 ～ 2025年 3月31日",
                           "",
                           "【計算条件】",
                           " 計算対象期間  : 2024年 4月 ～ 25年 3月",
                           " 消費税計算区分: 税込み",
                           "",
                           "【中間ﾌｧｲﾙ】",
                           " @/out/a.xml"};
        // A name with a relative folder is taken below the documents folder, and shown resolved.
        QTest::newRow("relative name below the documents folder")
            << R"({"template": "corporation", "company": {"KISHU": "2024-04-01", "SHOUGOU": "零期商会", "NENDO": 0}})"
            << false << "./sub/../a.xml"
            << QStringList{" 会社名        : 零期商会",
                           " 会計年度      : - 期",
                           " 会計期間      : 2024年 4月 1日 ～ 2025年 3月31日",
                           "",
                           "【計算条件】",
                           " 計算対象期間  : 2024年 4月 ～ 25年 3月",
                           " 消費税計算区分: 税込み",
                           "",
                           "【中間ﾌｧｲﾙ】",
                           " &/a.xml"};
        QTest::newRow("five-month year ending with its own year-end cell")
            << R"({"template": "corporation", "company": {"KISHU": "2024-11-01", "KIMATU": "2025-03-31", "SHOUGOU": "短期株式会社", "NENDO": 1}})"
            << false << "@/out/a.xml"
            << QStringList{" 会社名        : 短期株式会社",
                           " 会計年度      : 1 期",
                           " 会計期間      : 2024年11月 1日 ～ 2025年 3月31日",
                           "",
                           "【計算条件】",
                           " 計算対象期間  : 2024年11月 ～ 25年 3月",
                           " 消費税計算区分: 税込み",
                           "",
                           "【中間ﾌｧｲﾙ】",
                           " @/out/a.xml"};
        QTest::newRow("closing day 20, era display, file without folder")
            << R"({"template": "corporation", "company": {"KISHU": "2018-05-21", "SIME": 20, "SHOUGOU": "令和工業", "NENDO": 31}})"
            << true << "renketsu.xml"
            << QStringList{" 会社名        : 令和工業",
                           " 会計年度      : 31 期",
                           " 会計期間      : 平成 30年 5月21日 ～ 令和  1年 5月20日",
                           "",
                           "【計算条件】",
                           " 計算対象期間  : 平成 30年 6月 ～ 令和  1年 5月",
                           " 消費税計算区分: 税込み",
                           "",
                           "【中間ﾌｧｲﾙ】",
                           " &/renketsu.xml"};
    }
    void summaryShowsTheDataSetAndTheFile() {
        QFETCH(QString, description);
        QFETCH(bool, era);
        QFETCH(QString, fileText);
        QFETCH(QStringList, expected);
        const std::string folder = AddData("set.json", description.toStdString());
        ForceDirectories(tree->Sub("out"));
        ForceDirectories(documents);
        if (era) {
            // The operator shows dates in the era calendar (display option 10).
            test::ExecOn(JoinPath(inst, "appdata/Quorvis/data/qvaccdef.fdb"),
                         {"INSERT INTO SYSDEF (OPCODE, Reserve4) VALUES (100000010, 512)"});
        }
        Open();
        ToConditionsPage(folder);
        Control<QRadioButton>("RadioButton3a")->click();
        Next();
        Next();
        fileText.replace(QLatin1Char('@'), Q(tree->Path()));
        Control<QLineEdit>("Edit4a")->setText(fileText);
        Next();
        QCOMPARE(Control<TxWizard>("Wizard1")->ActivePage(), QStringLiteral("page5"));
        for (QString& line : expected)
            line.replace(QLatin1Char('@'), Q(tree->Path())).replace(QLatin1Char('&'), Q(documents));
        const QStringList lines = Lines(Control<QPlainTextEdit>("Memo5b"));
        QCOMPARE(lines.first(), QString::fromUtf8("【連動元情報】"));
        QCOMPARE(lines.mid(1, expected.size()), expected);
        QCOMPARE(SummaryPart(lines).mid(1 + expected.size()), kRestrictions);

        // The file is written where the summary said.
        Next();
        QCOMPARE(BoxTexts(), std::vector<std::string>{CreatedBox()});
        QVERIFY(FileExists(expected.last().mid(1).toStdString()));
    }

    // The period text alone, for ranges and calendars the pages can't reach or the walks don't take.
    void summaryPeriodText_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("last");
        QTest::addColumn<QString>("fiscalStart");
        QTest::addColumn<int>("closingDay");
        QTest::addColumn<bool>("era");
        QTest::addColumn<QString>("text");
        QTest::newRow("one cell") << 5 << 5 << 15 << "2024-04-01" << 99 << false << "2024年 8月";
        QTest::newRow("whole year") << 0 << 15 << 15 << "2024-04-01" << 99 << false
                                    << "2024年 4月 ～ 25年 3月";
        QTest::newRow("first half") << 0 << 7 << 15 << "2024-01-01" << 99 << false
                                    << "2024年 1月 ～ 24年 6月";
        QTest::newRow("year-end cell of a shorter year")
            << 0 << 6 << 6 << "2024-11-01" << 99 << false << "2024年11月 ～ 25年 3月";
        QTest::newRow("year-end cell of a shorter year, cell 5")
            << 0 << 5 << 5 << "2024-12-01" << 99 << false << "2024年12月 ～ 25年 3月";
        QTest::newRow("a shorter year not to its end")
            << 0 << 2 << 6 << "2024-11-01" << 99 << false << "2024年11月 ～ 25年 1月";
        QTest::newRow("closing day 20 from the 21st")
            << 0 << 15 << 15 << "2024-03-21" << 20 << false << "2024年 4月 ～ 25年 3月";
        QTest::newRow("era") << 0 << 15 << 15 << "2019-04-01" << 99 << true
                             << "平成 31年 4月 ～ 令和  2年 3月";
    }
    void summaryPeriodText() {
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(int, last);
        QFETCH(QString, fiscalStart);
        QFETCH(int, closingDay);
        QFETCH(bool, era);
        QFETCH(QString, text);
        EraSettings().showEra = era;
        EraSettings().gengo.insert(EraSettings().gengo.begin(), TGengoRec{"令和", "R", {2019, 5, 1}, 2019});
        const QStringList ymd = fiscalStart.split(QLatin1Char('-'));
        const TDate from{ymd[0].toInt(), ymd[1].toInt(), ymd[2].toInt()};
        QCOMPARE(Q(SummaryPeriodText(start, end, last, from, closingDay)), text);
    }

    // Renders the equity page and the summary of the demo manufacturer to the folder SHOSEI_SCREENS
    // names (the pictures in docs/screens are made this way).
    void screens() {
        const QByteArray folder = qgetenv("SHOSEI_SCREENS");
        if (folder.isEmpty()) QSKIP("set SHOSEI_SCREENS to a folder to render the pages");
        auto grab = [&](const char* name) {
            QCoreApplication::processEvents();
            QVERIFY(form->grab().save(QString::fromUtf8(folder) + "/" + name + ".png"));
        };
        Open();
        ToConditionsPage(maker);
        Next();
        grab("page9");
        Next();
        Control<QLineEdit>("Edit4a")->setText(QString::fromUtf8("連結納税.xml")); // into the documents folder
        Next();
        QCOMPARE(Control<TxWizard>("Wizard1")->ActivePage(), QStringLiteral("page5"));
        grab("page5");
    }

private:
    // The window after the start-up and the logon of the demo operator.
    void Open(const std::vector<std::string>& args = {}) {
        form = std::make_unique<TForm1>(args);
        QVERIFY(!form->Terminated());
        QVERIFY(form->StartupInitialize());
        form->SetLogon([] {
            TLogonInput input;
            input.code = "10";
            input.password = "demo";
            return RunLogon(input) == TLogonOutcome::Accepted;
        });
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QTRY_VERIFY(form->LoggedOn());
        QVERIFY(recorder->Boxes().empty());
    }

    // The operators the system database lists as logged on, read through the wizard's connection.
    static int LoggedOnOperators() { return test::LoggedOnOperators(DM().IBDatabaseDEF); }

    // A data set added to the installation from a description; its folder.
    std::string AddData(const std::string& name, const std::string& description) {
        const std::string file = tree->Write(name, description);
        const TRun run = RunRendo(tree->Path(), {"add-data", file});
        if (run.code != 0) qWarning("%s", run.err.c_str());
        return ExcludeTrailingDelimiter(run.out.substr(0, run.out.find('\n')));
    }

    void ToConditionsPage(const std::string& folder) {
        Next();
        QVERIFY(form->UseDataSet(folder));
        Next();
        QCOMPARE(Control<TxWizard>("Wizard1")->ActivePage(), QStringLiteral("page3"));
    }

    // From the equity page through the file page to the finish, which must succeed.
    void FinishWithFile(const std::string& file) {
        Next();
        Control<QLineEdit>("Edit4a")->setText(Q(file));
        Next();
        Next(); // 完了
        QCOMPARE(BoxTexts(), std::vector<std::string>{CreatedBox()});
        QVERIFY(!form->isVisible());
        recorder->Clear();
        // The next run is a new process.
        form.reset();
        DestroyDM();
        AppSettings() = TAppSettings{};
        AccInfo() = TAccInfo{};
        SysDef() = TSysDefRec{};
    }

    // Double-clicks a grid row and, in the selection dialog, double-clicks the entry `choice`, or
    // cancels when the choice is empty.
    TDialogSeen ChooseInDialog(QTableWidget* grid, int row, const QString& choice) {
        TDialogSeen seen;
        QTimer watcher;
        watcher.setInterval(10);
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<TJiyuuSentakuDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible()) return;
            watcher.stop();
            seen.opened = true;
            seen.title = dialog->windowTitle();
            seen.prompt = dialog->Label1->text();
            const QList<QTreeWidgetItem*> selected = dialog->ListView1->selectedItems();
            seen.selected = selected.isEmpty() ? QString() : selected.first()->text(0);
            QTreeWidgetItem* top = dialog->ListView1->itemAt(QPoint(1, 1));
            seen.topIndex = top ? dialog->ListView1->indexOfTopLevelItem(top) : -1;
            if (choice.isEmpty()) {
                dialog->btnCancel->click();
                return;
            }
            QTreeWidgetItem* entry = EntryOf(dialog->ListView1, choice);
            if (!entry) {
                dialog->btnCancel->click();
                return;
            }
            dialog->ListView1->scrollToItem(entry);
            DoubleClick(dialog->ListView1, dialog->ListView1->visualItemRect(entry).center());
        });
        watcher.start();
        grid->scrollToItem(grid->item(row, 0));
        DoubleClick(grid, grid->visualItemRect(grid->item(row, 0)).center());
        watcher.stop();
        return seen;
    }

    // A double click as the user makes it: a click, then the second press that the system reports as a
    // double click, then its release.
    static void DoubleClick(QAbstractItemView* view, const QPoint& pos) {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, pos);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, pos);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, pos);
    }

    TxKikanPanel16& KikanPanel3a() { return *Control<TxKikanPanel16>("xKikanPanel3a"); }
    void ClickCell(int cell) {
        QTest::mouseClick(Control<TxKikanPanel16>("xKikanPanel3a"), Qt::LeftButton, {},
                          KikanPanel3a().Cell(cell).rect.center());
    }
    void Next() { QTest::mouseClick(Control<QPushButton>("Button2"), Qt::LeftButton); }
    void Back() { QTest::mouseClick(Control<QPushButton>("Button1"), Qt::LeftButton); }

    // The success box of the finish: the findings of the check that the summary page showed follow it.
    std::string CreatedBox() const {
        const std::vector<std::string> findings = ReviewFindings(Lines(Control<QPlainTextEdit>("Memo5b")));
        if (findings.empty()) return kCreated;
        std::string text = kCreated + "\r[決算書の確認] 次の点を確認してください。\r";
        for (const std::string& finding : findings)
            text += finding + "\r";
        return text;
    }

    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> texts;
        for (const TMessageBox& box : recorder->Boxes())
            texts.push_back(box.text);
        return texts;
    }

    std::unique_ptr<test::TempTree> tree;
    std::string inst, maker, clinic, documents;
    // A control of the window, found by its object name.
    template <class T> T* Control(const char* name) const { return test::Child<T>(form.get(), name); }

    std::unique_ptr<TForm1> form;
    TWatchingRecorder* recorder = nullptr;
};

QTEST_MAIN(WizardFinishTest)
#include "WizardFinishTest.moc"
