// The shared-data chooser's boxes for F4, F5 and F2 as real widgets: what they say, OK only with the
// consent ticked, and the refusals the steps tell before any box opens.
#include "dataselect/ui/SharedAreaEditUi.h"
#include "platform/MessageService.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

using namespace shosei;

namespace {

QString Q8(const char* text) {
    return QString::fromUtf8(text);
}

} // namespace

// Each test gets a fresh recorder. The message service owns it through the unique_ptr, and the raw
// pointer is kept only to read the boxes it recorded.
class SharedAreaEditUiTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        recorder = new TMessageRecorder;
        SetMessageService(std::unique_ptr<TMessageService>(recorder));
    }
    // Passing nullptr releases the recorder, so the raw pointer must not be read after cleanup
    // until the next init sets it again.
    void cleanup() { SetMessageService(nullptr); }

    // Both boxes are built without a parent and are owned by the unique_ptrs. The loop checks one
    // rule for each: OK starts disabled, turns on when the box is ticked, and goes off again when
    // the tick is cleared in code.
    void consentBoxesGoOnOnlyWhenTicked() {
        TDataListRec row;
        row.ENTTEXT = "第15期";
        row.DispText = "第15期";
        row.KikanText = "R06/04/01～R07/03/31";
        row.PASNAME = "/mnt/office/QvShare/sv0001";
        std::unique_ptr<TConsentBox> remove(MakeDeleteBox(nullptr, row));
        std::unique_ptr<TConsentBox> compare(
            MakeCompareBox(nullptr, {{"期首に違いがありました。", "2024/04/01", "2023/04/01", false}}));
        for (TConsentBox* box : {remove.get(), compare.get()}) {
            box->show();
            QVERIFY(QTest::qWaitForWindowExposed(box));
            QVERIFY(!box->btnOk->isEnabled());
            // The click lands four pixels from the left edge at half height, a point inside the
            // check box for any label width.
            QTest::mouseClick(box->chkConsent, Qt::LeftButton, {}, QPoint(4, box->chkConsent->height() / 2));
            QVERIFY(box->chkConsent->isChecked());
            QVERIFY(box->btnOk->isEnabled());
            box->chkConsent->setChecked(false);
            QVERIFY(!box->btnOk->isEnabled());
        }
        QCOMPARE(remove->windowTitle(), Q8("データの削除"));
        // The delete box shows header and value pairs, each value on its own line indented by one
        // full-width space, all joined by newlines.
        QCOMPARE(remove->lblLines->text(), Q8("【データ名】\n　第15期\n【会計期間】\n　R06/04/01～R07/03/31\n"
                                              "【データフォルダ】\n　/mnt/office/QvShare/sv0001"));
        QCOMPARE(remove->findChild<QLabel*>("lblWarning")->text(), Q8("選択中のデータを削除します。"));
        QCOMPARE(remove->chkConsent->text(), Q8("データの削除に同意します"));
        QCOMPARE(compare->windowTitle(), Q8("データ照合チェックの結果"));
        QCOMPARE(compare->chkConsent->text(), Q8("データコピー処理の続行に同意します。"));
    }

    void comparisonLinesShowBothValuesWithCountsInItems() {
        const std::vector<TDataDifference> differences{
            {"会社名に違いがありました。", "株式会社アオバ", "株式会社キタ", false},
            {"仕訳件数(修正・削除仕訳含む)が減っています。", "120", "500", true},
        };
        // Each difference yields three lines: its message, then the source value, then the target
        // value. When the fourth field is set, as on the journal-count row, " 件" follows both
        // values, so 120 and 500 become "120 件" and "500 件".
        QCOMPARE(DifferenceLines(differences),
                 (QStringList{Q8("会社名に違いがありました。"), Q8("　【コピー元】：株式会社アオバ"),
                              Q8("　【コピー先】：株式会社キタ"),
                              Q8("仕訳件数(修正・削除仕訳含む)が減っています。"),
                              Q8("　【コピー元】：120 件"), Q8("　【コピー先】：500 件")}));
    }

    void areaNameBoxProposesTheNextName() {
        // The name passed in is shown unchanged in the editable folder name, and the first label
        // is the prompt.
        TAreaNameBox box(nullptr, QStringLiteral("sv0003"));
        QCOMPARE(box.windowTitle(), Q8("データの領域追加"));
        QCOMPARE(box.edtName->text(), QStringLiteral("sv0003"));
        QVERIFY(!box.findChildren<QLabel*>().isEmpty());
        QCOMPARE(box.findChildren<QLabel*>().first()->text(),
                 Q8("新しく作成するフォルダ名を入力して下さい。"));
    }

    // The current count passed as kMaxSharedAreas refuses the new area and leaves folder empty. A
    // target path that lies under the source path refuses the paste. With no parent and no box
    // opened, each refusal reaches only the message service, in that order, giving exactly two
    // recorded texts.
    void stepsRefuseBeforeAnyBoxOpens() {
        TDataSentakuListCtl ctl;
        std::string folder;
        QVERIFY(!ServerSentakuAddArea(nullptr, ctl, "/mnt/office/QvShare", kMaxSharedAreas, folder));
        QVERIFY(folder.empty());
        TDataSentakuRec source, target;
        source.Rec.PASNAME = "/mnt/office/QvShare/sv0001";
        target.Rec.PASNAME = "/mnt/office/QvShare/sv0001/branch";
        QVERIFY(!ServerSentakuPaste(nullptr, ctl, source, target));
        QCOMPARE(recorder->Boxes().size(), size_t{2});
        QCOMPARE(QString::fromStdString(recorder->Boxes()[0].text),
                 Q8("これ以上の領域追加は行えません。(最大2000件)"));
        QCOMPARE(QString::fromStdString(recorder->Boxes()[1].text),
                 Q8("貼付先にコピー元のパスが含まれています。処理を中断します。"));
    }

private:
    // Not owned here: the message service holds it between init and cleanup.
    TMessageRecorder* recorder = nullptr;
};

QTEST_MAIN(SharedAreaEditUiTest)
#include "SharedAreaEditUiTest.moc"
