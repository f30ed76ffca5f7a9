// The wizard page control driven through real Next and Back buttons: the captions, the question before
// every forward move, the events after it, the header labels and pages removed by the form.
#include "app/controls/Wizard.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace shosei;

namespace {

// These are the default captions the wizard reports, and the tests compare button text against
// them exactly, so a change to the wizard's defaults has to be copied here.
const QString kNext = QString::fromUtf8("次へ(&N) >");
const QString kFinish = QString::fromUtf8("完了(&F)");
const QString kBack = QString::fromUtf8("< 戻る(&B)");

// A window holding the wizard, its buttons and labels, recording every event the wizard raises.
struct TWizardHost {
    // Every widget below is created with this window as parent, so the window owns them and the
    // raw pointers stay valid for as long as the host lives.
    QWidget window;
    TxWizard* wizard;
    QPushButton* back;
    QPushButton* next;
    QLabel* header;
    QLabel* info;
    // Each handler appends one formatted line; tests clear the list before a step and compare
    // whole lists, so both order and count are checked.
    QStringList events;
    // The clicking handler copies this into allowChange, so a test refuses the next forward move
    // by setting it to false before clicking.
    bool allow = true;

    // Buttons and labels start with designer text, so a test can see the wizard overwrite it when
    // Bind assigns them; pages are added in the given order.
    explicit TWizardHost(const QStringList& pages) {
        window.resize(400, 300);
        wizard = new TxWizard(&window);
        wizard->setGeometry(0, 0, 400, 200);
        for (const QString& name : pages)
            wizard->AddPage(name);
        back = new QPushButton(QStringLiteral("designer back"), &window);
        back->setGeometry(150, 250, 77, 25);
        next = new QPushButton(QStringLiteral("designer next"), &window);
        next->setGeometry(235, 250, 77, 25);
        header = new QLabel(QStringLiteral("designer header"), &window);
        header->setGeometry(0, 205, 300, 20);
        info = new QLabel(QStringLiteral("designer info"), &window);
        info->setGeometry(0, 225, 300, 20);
        // ActivePage is read while the question is asked, so "clicking next 0 on page1" shows the
        // wizard asks before it moves; the bool appears as 0 or 1 in the text.
        wizard->OnNextClicking = [this](QObject* sender, bool finalState, bool& allowChange) {
            events << QStringLiteral("clicking %1 %2 on %3")
                          .arg(Who(sender))
                          .arg(finalState)
                          .arg(wizard->ActivePage());
            allowChange = allow;
        };
        // This runs after the move, so it already sees the new page: leaving page1 records "click
        // next 0 on page2".
        wizard->OnNextClick = [this](QObject* sender, bool finalState) {
            events << QStringLiteral("click %1 %2 on %3")
                          .arg(Who(sender))
                          .arg(finalState)
                          .arg(wizard->ActivePage());
        };
        wizard->OnBackClick = [this](QObject* sender) {
            events << QStringLiteral("back %1 on %2").arg(Who(sender)).arg(wizard->ActivePage());
        };
    }
    // Buttons are assigned only here, so captions set earlier through the Set...Cap calls apply on
    // assignment; the window must be shown, or isVisible reports false for every child.
    void Bind() {
        wizard->SetNextButton(next);
        wizard->SetBackButton(back);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    // An event from any sender other than the two buttons is recorded as "?".
    QString Who(QObject* sender) const { return sender == next ? "next" : sender == back ? "back" : "?"; }
    void ClickNext() { QTest::mouseClick(next, Qt::LeftButton); }
    void ClickBack() { QTest::mouseClick(back, Qt::LeftButton); }
};

} // namespace

class WizardTest : public QObject {
    Q_OBJECT

private slots:
    // With one page, the first page is also the last, so the next button shows the finish caption
    // straight away.
    void assigningTheButtonsSetsTheirCaptions_data() {
        QTest::addColumn<QStringList>("pages");
        QTest::addColumn<QString>("nextCaption");
        QTest::newRow("several pages") << QStringList{"page1", "page2", "page3"} << kNext;
        QTest::newRow("one page") << QStringList{"page1"} << kFinish;
    }
    void assigningTheButtonsSetsTheirCaptions() {
        QFETCH(QStringList, pages);
        QFETCH(QString, nextCaption);
        TWizardHost host(pages);
        host.Bind();
        QCOMPARE(host.next->text(), nextCaption);
        QCOMPARE(host.back->text(), kBack);
        // On the first page the back button is hidden and the next button shown.
        QVERIFY(!host.back->isVisible());
        QVERIFY(host.next->isVisible());
    }

    void ownCaptionsReplaceTheDefaults() {
        TWizardHost host({"a", "b"});
        QCOMPARE(host.wizard->NextButtonCap(), kNext);
        QCOMPARE(host.wizard->NextButtonFinCap(), kFinish);
        QCOMPARE(host.wizard->BackButtonCap(), kBack);
        host.wizard->SetNextButtonCap("Weiter");
        host.wizard->SetNextButtonFinCap("Fertig");
        host.wizard->SetBackButtonCap("Zurück");
        host.Bind();
        QCOMPARE(host.next->text(), QString("Weiter"));
        QCOMPARE(host.back->text(), QString("Zurück"));
        // With pages a and b, one forward move reaches the last page, so the next button switches
        // to the finish caption; moving back switches it again.
        host.ClickNext();
        QCOMPARE(host.next->text(), QString("Fertig"));
        host.ClickBack();
        QCOMPARE(host.next->text(), QString("Weiter"));
        // An empty caption brings back the default.
        host.wizard->SetNextButtonCap(QString());
        QCOMPARE(host.wizard->NextButtonCap(), kNext);
    }

    void theWizardTakesOverTheButtonClicks() {
        TWizardHost host({"a", "b", "c"});
        int formHandler = 0;
        // The counter must stay at zero: the form's own click handler on an assigned button is not
        // run.
        QObject::connect(host.next, &QPushButton::clicked, [&] { ++formHandler; });
        host.Bind();
        host.ClickNext();
        QCOMPARE(formHandler, 0);
        QCOMPARE(host.wizard->ActivePage(), QString("b"));

        // A button assigned in place of another one takes over; the old one no longer drives the wizard.
        QPushButton other(QStringLiteral("other"), &host.window);
        other.setGeometry(10, 250, 77, 25);
        other.show();
        // After the swap, a click on the old button leaves the page at b, and only the new button
        // moves to c, taking the finish caption because c is last.
        host.wizard->SetNextButton(&other);
        host.ClickNext();
        QCOMPARE(host.wizard->ActivePage(), QString("b"));
        QTest::mouseClick(&other, Qt::LeftButton);
        QCOMPARE(host.wizard->ActivePage(), QString("c"));
        QCOMPARE(other.text(), kFinish);
    }

    void walkingForwardAndBack() {
        // Each step either clicks Next or Back and gives the expected page, back visibility, next
        // caption and the exact events of that click.
        struct TStep {
            bool next;
            const char* page;
            bool backVisible;
            QString caption;
            QStringList events;
        };
        TWizardHost host({"page1", "page2", "page3"});
        host.Bind();
        const TStep steps[] = {
            {true, "page2", true, kNext, {"clicking next 0 on page1", "click next 0 on page2"}},
            {true, "page3", true, kFinish, {"clicking next 0 on page2", "click next 0 on page3"}},
            // Next on the last page: asked with final state false, told with true, the page stays.
            {true, "page3", true, kFinish, {"clicking next 0 on page3", "click next 1 on page3"}},
            {false, "page2", true, kNext, {"back back on page2"}},
            {true, "page3", true, kFinish, {"clicking next 0 on page2", "click next 0 on page3"}},
            {false, "page2", true, kNext, {"back back on page2"}},
            {false, "page1", false, kNext, {"back back on page1"}},
        };
        int index = 0;
        for (const TStep& step : steps) {
            host.events.clear();
            if (step.next)
                host.ClickNext();
            else
                host.ClickBack();
            // The step index labels a failure, and the event check also prints the events actually
            // recorded.
            const QByteArray where = "step " + QByteArray::number(index++);
            QVERIFY2(host.wizard->ActivePage() == step.page, where);
            QVERIFY2(host.back->isVisible() == step.backVisible, where);
            QVERIFY2(host.next->text() == step.caption, where);
            QVERIFY2(host.events == step.events, where + ": " + host.events.join(" | ").toUtf8());
        }
        // Back on the first page (a programmatic click; the button is hidden) keeps the page.
        host.events.clear();
        // A mouse cannot click the hidden button, so BackClick is called directly with the back
        // button as sender; the back event still fires, but the index stays at 0.
        host.wizard->BackClick(host.back);
        QCOMPARE(host.wizard->PageIndex(), 0);
        QVERIFY(!host.back->isVisible());
        QCOMPARE(host.events, QStringList{"back back on page1"});
    }

    // A refused move records only the question: no click event, and the page, the caption and the
    // hidden back button are all unchanged.
    void aRefusedMoveStaysWithoutTheClickEvent() {
        TWizardHost host({"page1", "page2"});
        host.Bind();
        host.allow = false;
        host.ClickNext();
        QCOMPARE(host.events, QStringList{"clicking next 0 on page1"});
        QCOMPARE(host.wizard->ActivePage(), QString("page1"));
        QCOMPARE(host.next->text(), kNext);
        QVERIFY(!host.back->isVisible());
        host.allow = true;
        host.ClickNext();
        QCOMPARE(host.wizard->ActivePage(), QString("page2"));
        QCOMPARE(host.next->text(), kFinish);
    }

    void headerAndInfoLabelsFollowThePage() {
        TWizardHost host({"page1", "page2", "page3"});
        host.Bind();
        // An empty list leaves the label as it is.
        host.wizard->SetLblHeader(host.header);
        QCOMPARE(host.header->text(), QString("designer header"));
        QStringList headers{"H1", "H2"};
        host.wizard->SetHeaderCaption(headers);
        // The wizard keeps its own copy, so changing the local list does not change the captions
        // it shows.
        headers[0] = "changed"; // the wizard keeps its own copy
        host.wizard->SetInfoCaption({"I1", "I2", "I3"});
        // Assigning a label shows the caption of the current page at once, here index 0.
        host.wizard->SetLblHeader(host.header);
        host.wizard->SetLblInfo(host.info);
        QCOMPARE(host.header->text(), QString("H1"));
        QCOMPARE(host.info->text(), QString("I1"));
        host.ClickNext();
        QCOMPARE(host.header->text(), QString("H2"));
        QCOMPARE(host.info->text(), QString("I2"));
        // No header for the third page: the header stays, the info changes.
        host.ClickNext();
        QCOMPARE(host.header->text(), QString("H2"));
        QCOMPARE(host.info->text(), QString("I3"));
        host.ClickBack();
        QCOMPARE(host.header->text(), QString("H2"));
        QCOMPARE(host.info->text(), QString("I2"));
        host.ClickBack();
        QCOMPARE(host.header->text(), QString("H1"));
    }

    void removedPagesAreSkipped() {
        // page9 comes before page4, so the walk follows the order pages were added, not their
        // names.
        TWizardHost host({"page1", "page2", "page3", "page9", "page4", "page5"});
        QVERIFY(host.wizard->RemovePage("page4"));
        // A second removal of the same page returns false.
        QVERIFY(!host.wizard->RemovePage("page4"));
        QCOMPARE(host.wizard->PageNames(), (QStringList{"page1", "page2", "page3", "page9", "page5"}));
        // With page4 gone, page5 moves from index 5 to 4.
        QCOMPARE(host.wizard->PageIndexOf("page5"), 4);
        QCOMPARE(host.wizard->Page("page4"), nullptr);
        host.Bind();
        // Four clicks pass page2, page3 and page9 and reach page5, which is now last.
        for (int i = 0; i < 4; ++i)
            host.ClickNext();
        QCOMPARE(host.wizard->ActivePage(), QString("page5"));
        QCOMPARE(host.next->text(), kFinish);
    }

    void pagesRemovedWhileAskedCount() {
        // The form drops the last page while it is asked: the move lands on the new last page.
        TWizardHost host({"page1", "page2", "page3"});
        host.Bind();
        // This replaces the recording handler, so only click events are recorded; allowChange is
        // left as the wizard passed it, and the move goes ahead.
        host.wizard->OnNextClicking = [&](QObject*, bool, bool&) { host.wizard->RemovePage("page3"); };
        // page3 is removed during the question, so page2 becomes the last page and the move from
        // page1 lands there with the finish caption.
        host.ClickNext();
        QCOMPARE(host.wizard->ActivePage(), QString("page2"));
        QCOMPARE(host.next->text(), kFinish);
        // Next on the new last page is reported with final state 1, and the page stays.
        host.ClickNext();
        QCOMPARE(host.wizard->ActivePage(), QString("page2"));
        QCOMPARE(host.events, QStringList({"click next 0 on page2", "click next 1 on page2"}));
    }

    void everyPageChangeIsReported() {
        TWizardHost host({"page1", "page2", "page3"});
        QStringList changes;
        host.wizard->OnPageChanged = [&](QObject* sender) {
            // The page-change event is raised with the wizard itself as sender, not the button.
            QCOMPARE(sender, host.wizard);
            changes << host.wizard->ActivePage();
        };
        host.Bind();
        host.ClickNext();
        host.allow = false;
        // A refused move changes no page and is not reported.
        host.ClickNext();
        host.allow = true;
        host.ClickNext();
        host.ClickNext(); // last page: no change
        host.ClickBack();
        // Setting the active page in code is reported like a click, but an unknown name changes
        // nothing.
        host.wizard->SetActivePage("page1");
        host.wizard->SetActivePage("nowhere");
        QCOMPARE(changes, (QStringList{"page2", "page3", "page2", "page1"}));
    }
};

// QTEST_MAIN creates the application and runs the slots; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(WizardTest)
#include "WizardTest.moc"
