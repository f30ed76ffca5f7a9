// The period selector as a real widget: cell texts and states for several fiscal years, the range by
// mouse clicks and drags and by the keyboard, the focus rules, the colours and the painted strip.
#include "app/controls/KikanPanel16.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace shosei;

namespace {

// The panel's default colours as QColor values, compared against what each cell and the panel
// report: navy for the range, white for its text, silver for the range while disabled, grey for
// text outside the data and for the focused panel's margin.
const QColor kNavy(0, 0, 128);
const QColor kWhite(255, 255, 255);
const QColor kSilver(0xC0, 0xC0, 0xC0);
const QColor kGrey(128, 128, 128);
const QColor kOrange(0xFF, 0x80, 0x40); // the confirmed colour 0x4080FF, stored blue-green-red

// A window with an edit box before the panel and a button after it, recording every mouse-up.
struct TPanelHost {
    QWidget window;
    QLineEdit* before;
    TxKikanPanel16* panel;
    QPushButton* after;
    // Counts each OnMouseUp the panel raises; rangeAtMouseUp keeps the Stno-Edno text read inside
    // the callback, which proves the range was already taken when the event fired.
    int mouseUps = 0;
    QString rangeAtMouseUp;

    TPanelHost() {
        window.resize(360, 120);
        before = new QLineEdit(&window);
        before->setGeometry(10, 10, 100, 22);
        panel = new TxKikanPanel16(&window);
        panel->move(10, 40);
        after = new QPushButton(QStringLiteral("OK"), &window);
        after->setGeometry(10, 80, 77, 25);
        // OnMouseUp must report the panel itself as sender; the range is read at that moment, not
        // after the mouse event returns.
        panel->OnMouseUp = [this](QObject* sender) {
            QCOMPARE(sender, panel);
            ++mouseUps;
            rangeAtMouseUp = Range();
        };
        // The window is shown and made active because the focus checks and key events below only
        // work in an active window.
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }
    // The range the panel has taken, as "Stno-Edno", e.g. "3-5"; it can differ from what is
    // painted while a drag or Shift selection is still open.
    QString Range() const { return QStringLiteral("%1-%2").arg(panel->Stno()).arg(panel->Edno()); }
    // Cell rectangles are in panel coordinates, so the centre can be passed straight to the QTest
    // mouse calls on the panel.
    QPoint Centre(int cell) const { return panel->Cell(cell).rect.center(); }
    void Click(int cell) { QTest::mouseClick(panel, Qt::LeftButton, {}, Centre(cell)); }
    void Drag(int from, int to) {
        QTest::mousePress(panel, Qt::LeftButton, {}, Centre(from));
        QTest::mouseMove(panel, Centre(to));
        QTest::mouseRelease(panel, Qt::LeftButton, {}, Centre(to));
    }
    // The cells shown inside the range, as "first-last".
    QString Shown() const {
        // A cell counts as shown when its colour equals BackColor, so this reads the painted range
        // and not Stno/Edno. If no cell matches, the result is "-1--1".
        int first = -1, last = -1;
        for (int i = 0; i < kKikanCellCount; ++i) {
            if (panel->Cell(i).color == panel->BackColor()) {
                if (first < 0) first = i;
                last = i;
            }
        }
        return QStringLiteral("%1-%2").arg(first).arg(last);
    }
    void Key(Qt::Key key) { QTest::keyClick(panel, key); }
    // An arrow key with Shift held down; the Shift key itself stays down until ReleaseShift.
    void ShiftKey(Qt::Key key) {
        // Press and release of the arrow both carry ShiftModifier, but no Shift key release is
        // sent, so the panel still sees Shift held and keeps extending from its anchor.
        QTest::simulateEvent(panel, true, key, Qt::ShiftModifier, QString(), false);
        QTest::simulateEvent(panel, false, key, Qt::ShiftModifier, QString(), false);
    }
    // Releasing Shift is what makes the panel take the range it has painted, as
    // theKeyboardMovesAndExtendsTheRange checks.
    void ReleaseShift() { QTest::keyRelease(panel, Qt::Key_Shift); }
};

// All cell texts joined by commas; blank cells of a short year show up as empty fields, e.g.
// "…,決,,,,,,,,".
QString Texts(const TxKikanPanel16& panel) {
    QStringList texts;
    for (int i = 0; i < kKikanCellCount; ++i)
        texts << panel.Cell(i).text;
    return texts.join(',');
}

// One character per cell, '1' for enabled and '0' for disabled. For data from August in an April
// year this gives "0000011111111111".
QString EnabledCells(const TxKikanPanel16& panel) {
    QString flags;
    for (int i = 0; i < kKikanCellCount; ++i)
        flags += panel.Cell(i).enabled ? '1' : '0';
    return flags;
}

TDate D(int y, int m, int d) {
    return TDate{y, m, d};
}

} // namespace

class KikanPanel16Test : public QObject {
    Q_OBJECT

private slots:
    // Cells 3, 7, 11 and 15 are the settlement or quarter marks. A month cell's number is cell -
    // cell/4 + 1: cell 4 gives 4-1+1 = 4. A mark takes the month of the cell before it: cell 3
    // gives 3-0+0 = 3, and cell 15 gives 15-3 = 12.
    void theProcessWideTables() {
        for (int cell = 0; cell < kKikanCellCount; ++cell) {
            QCOMPARE(kKikanKessanCell[cell], cell % 4 == 3);
            QCOMPARE(kKikanCellMonth[cell], cell - cell / 4 + (cell % 4 == 3 ? 0 : 1));
        }
    }

    // Before SetKikan the panel shows January to December with "・" at the quarter marks and "決" in
    // cell 15, and the whole strip, 0-15, as its range.
    void aNewPanelShowsTheCalendarYear() {
        TxKikanPanel16 panel;
        QCOMPARE(Texts(panel), QString::fromUtf8("1,2,3,・,4,5,6,・,7,8,9,・,10,11,12,決"));
        QCOMPARE(panel.Stno(), 0);
        QCOMPARE(panel.Edno(), 15);
        QCOMPARE(panel.LastNo(), 15);
        QCOMPARE(panel.size(), QSize(296, 24));
        QCOMPARE(panel.Cell(0).name, QString("No1"));
        QCOMPARE(panel.Cell(15).name, QString("No16"));
        QCOMPARE(panel.Cell(15).tag, 15);
        QCOMPARE(panel.BackColor(), kNavy);
        QCOMPARE(panel.FontColor(), kWhite);
        QCOMPARE(panel.DisabelColor(), kSilver);
        QCOMPARE(panel.KakuteiBackColor(), kOrange);
        QVERIFY(panel.KikanMove() && panel.KESSAN() && !panel.KakuteiMode());
    }

    void cellsForAFiscalYear_data() {
        QTest::addColumn<int>("closingDay");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<QDate>("dataStart");
        QTest::addColumn<bool>("kessan");
        QTest::addColumn<QString>("texts");
        QTest::addColumn<QString>("enabled");
        QTest::addColumn<int>("lastNo");
        QTest::addColumn<QString>("range");
        // Closing day 99 means month end. SetKikan's arguments come in the order closing day, data
        // start, year end, year start, which differs from this table's column order.
        QTest::newRow("April to March, month end")
            << 99 << QDate(2024, 4, 1) << QDate(2025, 3, 31) << QDate(2024, 4, 1) << true
            << QString::fromUtf8("4,5,6,・,7,8,9,・,10,11,12,・,1,2,3,決") << "1111111111111111" << 15
            << "0-15";
        // With closing day 20 the year from 21 April closes its first month on 20 May, so the
        // first cell reads 5.
        QTest::newRow("closing day 20, year from 21 April")
            << 20 << QDate(2024, 4, 21) << QDate(2025, 4, 20) << QDate(2024, 4, 21) << true
            << QString::fromUtf8("5,6,7,・,8,9,10,・,11,12,1,・,2,3,4,決") << "1111111111111111" << 15
            << "0-15";
        // Data from 10 August leaves cells 0..4 (April to July and the mark) disabled, and the
        // range starts at cell 5.
        QTest::newRow("data from the fifth month")
            << 99 << QDate(2024, 4, 1) << QDate(2025, 3, 31) << QDate(2024, 8, 10) << true
            << QString::fromUtf8("4,5,6,・,7,8,9,・,10,11,12,・,1,2,3,決") << "0000011111111111" << 15
            << "5-15";
        // Six months fill cells 0..6, with 決 moved to cell 7, and LastNo becomes 7. The five-month
        // year below puts 決 in cell 6, a cell that is otherwise a month cell.
        QTest::newRow("six-month first year")
            << 99 << QDate(2024, 4, 1) << QDate(2024, 9, 30) << QDate(2024, 4, 1) << true
            << QString::fromUtf8("4,5,6,・,7,8,9,決,,,,,,,,") << "1111111100000000" << 7 << "0-7";
        QTest::newRow("five-month first year ends on a month cell")
            << 99 << QDate(2024, 11, 1) << QDate(2025, 3, 31) << QDate(2024, 11, 1) << true
            << QString::fromUtf8("11,12,1,・,2,3,決,,,,,,,,,") << "1111111000000000" << 6 << "0-6";
        // Without KESSAN, cell 15 is blank and disabled, so the range ends at 14.
        QTest::newRow("without the settlement cell")
            << 99 << QDate(2024, 1, 1) << QDate(2024, 12, 31) << QDate(2024, 1, 1) << false
            << QString::fromUtf8("1,2,3,・,4,5,6,・,7,8,9,・,10,11,12,") << "1111111111111110" << 15
            << "0-14";
        // A year longer than twelve months still fills only the sixteen cells, and an end before
        // the start is treated as a whole year.
        QTest::newRow("fourteen-month year keeps the cells")
            << 99 << QDate(2024, 4, 1) << QDate(2025, 5, 31) << QDate(2024, 4, 1) << true
            << QString::fromUtf8("4,5,6,・,7,8,9,・,10,11,12,・,1,2,3,決") << "1111111111111111" << 15
            << "0-15";
        QTest::newRow("end before start counts as a whole year")
            << 99 << QDate(2024, 4, 1) << QDate(2023, 3, 31) << QDate(2024, 4, 1) << true
            << QString::fromUtf8("4,5,6,・,7,8,9,・,10,11,12,・,1,2,3,決") << "1111111111111111" << 15
            << "0-15";
        // A closing day other than 99 or a day the year uses (31 here) gives every month cell the
        // start month's number.
        QTest::newRow("unknown closing day shows the start month")
            << 31 << QDate(2024, 4, 1) << QDate(2025, 3, 31) << QDate(2024, 4, 1) << true
            << QString::fromUtf8("4,4,4,・,4,4,4,・,4,4,4,・,4,4,4,決") << "1111111111111111" << 15 << "0-15";
        QTest::newRow("February of a leap year")
            << 99 << QDate(2024, 2, 29) << QDate(2025, 1, 31) << QDate(2024, 2, 29) << true
            << QString::fromUtf8("2,3,4,・,5,6,7,・,8,9,10,・,11,12,1,決") << "1111111111111111" << 15
            << "0-15";
    }
    void cellsForAFiscalYear() {
        QFETCH(int, closingDay);
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        QFETCH(QDate, dataStart);
        QFETCH(bool, kessan);
        QFETCH(QString, texts);
        QFETCH(QString, enabled);
        QFETCH(int, lastNo);
        QFETCH(QString, range);
        TxKikanPanel16 panel;
        panel.SetKESSAN(kessan);
        panel.SetKikan(closingDay, D(dataStart.year(), dataStart.month(), dataStart.day()),
                       D(end.year(), end.month(), end.day()), D(start.year(), start.month(), start.day()));
        QCOMPARE(Texts(panel), texts);
        QCOMPARE(EnabledCells(panel), enabled);
        QCOMPARE(panel.LastNo(), lastNo);
        QCOMPARE(QStringLiteral("%1-%2").arg(panel.Stno()).arg(panel.Edno()), range);
        // EdMonthNo reports the settlement cell as 15 when KESSAN is on. Otherwise it equals Edno.
        QCOMPARE(panel.EdMonthNo(), kessan ? 15 : panel.Edno());
    }

    // MonthDate(closing day, month offset, start) gives the closing date of the month that many
    // months after the start. Offset 10 from April 2024 is February 2025, which closes on the
    // 28th. Closing day 20 from 21 April closes on 20 May, and from 20 April offset 2 closes on 20
    // June. Closing day 0 returns the start unchanged.
    void monthDates() {
        QCOMPARE(TxKikanPanel16::MonthDate(99, 0, D(2024, 4, 1)), D(2024, 4, 30));
        QCOMPARE(TxKikanPanel16::MonthDate(99, 10, D(2024, 4, 1)), D(2025, 2, 28));
        QCOMPARE(TxKikanPanel16::MonthDate(99, 1, D(2024, 1, 15)), D(2024, 2, 29));
        QCOMPARE(TxKikanPanel16::MonthDate(20, 0, D(2024, 4, 21)), D(2024, 5, 20));
        QCOMPARE(TxKikanPanel16::MonthDate(20, 2, D(2024, 4, 20)), D(2024, 6, 20));
        QCOMPARE(TxKikanPanel16::MonthDate(0, 3, D(2024, 4, 1)), D(2024, 4, 1));
    }

    // In the six-month year, Edno is clamped to LastNo: SetEdno(15) leaves 7.
    void mappedNumbersAndTheEndLimit() {
        TxKikanPanel16 panel;
        panel.SetKikan(99, D(2024, 4, 1), D(2024, 9, 30), D(2024, 4, 1));
        QCOMPARE(panel.StMonthNo(), 0);
        QCOMPARE(panel.EdMonthNo(), 15); // the year-end cell 7 maps to 15
        panel.SetEdno(15);
        QCOMPARE(panel.Edno(), 7);
        panel.SetEdno(5);
        QCOMPARE(panel.EdMonthNo(), 5);
        // Each SetStno follows the previous one on the same panel, and the expected StMonthNo is
        // checked pair by pair: 10 gives -1, 20 gives 20, -1 gives -1, 7 (the year end) gives 15,
        // and 3 gives 3.
        const int starts[] = {10, 20, -1, 7, 3};
        const int mapped[] = {-1, 20, -1, 15, 3};
        for (int i = 0; i < 5; ++i) {
            panel.SetStno(starts[i]);
            QCOMPARE(panel.StMonthNo(), mapped[i]);
        }
    }

    void draggingChoosesARange_data() {
        QTest::addColumn<QDate>("end");
        QTest::addColumn<QDate>("dataStart");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("range");
        const QDate march(2025, 3, 31), april(2024, 4, 1);
        QTest::newRow("forward") << march << april << 2 << 5 << "2-5";
        QTest::newRow("backward") << march << april << 9 << 4 << "4-9";
        // In a six-month year the drag from 1 to blank cell 12 stops at LastNo 7. With data from
        // August, a drag back to cell 0 stops at the first enabled cell, 5.
        QTest::newRow("onto the blank cells of a short year")
            << QDate(2024, 9, 30) << april << 1 << 12 << "1-7";
        QTest::newRow("onto the cells before the data") << march << QDate(2024, 8, 1) << 8 << 0 << "5-8";
        QTest::newRow("a click") << march << april << 6 << 6 << "6-6";
    }
    void draggingChoosesARange() {
        QFETCH(QDate, end);
        QFETCH(QDate, dataStart);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, range);
        TPanelHost host;
        host.panel->SetKikan(99, D(dataStart.year(), dataStart.month(), dataStart.day()),
                             D(end.year(), end.month(), end.day()), D(2024, 4, 1));
        // The range from SetKikan is kept so the test can prove the mouse move only paints and
        // does not change Stno/Edno.
        const QString before = host.Range();
        // The press alone takes the focus and paints the single pressed cell.
        QTest::mousePress(host.panel, Qt::LeftButton, {}, host.Centre(from));
        QVERIFY(host.panel->hasFocus());
        QCOMPARE(host.Shown(), QStringLiteral("%1-%1").arg(from));
        QTest::mouseMove(host.panel, host.Centre(to));
        QCOMPARE(host.Shown(), range);  // painted while dragging
        QCOMPARE(host.Range(), before); // taken only at the release
        QCOMPARE(host.mouseUps, 0);
        QTest::mouseRelease(host.panel, Qt::LeftButton, {}, host.Centre(to));
        QCOMPARE(host.Range(), range);
        QCOMPARE(host.mouseUps, 1);
        QCOMPARE(host.rangeAtMouseUp, range);
    }

    void cellsThatCannotBeChosenIgnoreTheMouse() {
        TPanelHost host;
        // In a year from April, August is cell 5 and December's year end is 決 in cell 11.
        // SetEdno(15) is clamped to 11.
        host.panel->SetKikan(99, D(2024, 8, 1), D(2024, 12, 31), D(2024, 4, 1)); // cells 5..11
        host.panel->SetEdno(15);
        QCOMPARE(host.Range(), QString("5-11"));
        for (int cell : {0, 4, 12, 15})
            host.Click(cell);
        // Clicks on disabled cells, blank cells and the margin neither change the range, raise
        // OnMouseUp nor take the focus. A right click inside the range is ignored too.
        QTest::mouseClick(host.panel, Qt::LeftButton, {}, QPoint(1, 1)); // the margin
        QCOMPARE(host.Range(), QString("5-11"));
        QCOMPARE(host.mouseUps, 0);
        QVERIFY(!host.panel->hasFocus());
        QTest::mouseClick(host.panel, Qt::RightButton, {}, host.Centre(8));
        QCOMPARE(host.Range(), QString("5-11"));
        QCOMPARE(host.mouseUps, 0);
    }

    void withoutKikanMoveTheRangeIsOneCell() {
        TPanelHost host;
        host.panel->SetKikan(99, D(2024, 4, 1), D(2025, 3, 31), D(2024, 4, 1));
        // SetKikanMove(false) collapses the range 2-15 to its start, 2-2.
        host.panel->SetStno(2);
        host.panel->SetKikanMove(false);
        QCOMPARE(host.Range(), QString("2-2"));
        host.Drag(4, 9);
        QCOMPARE(host.Range(), QString("4-4"));
        QCOMPARE(host.mouseUps, 1);
        // A wider range can still be set by the program, and the keyboard moves a single cell.
        host.panel->SetEdno(15);
        QCOMPARE(host.Range(), QString("4-15"));
        host.panel->setFocus();
        // From Edno 15, Shift+Left moves the single cell to 14 instead of extending the range.
        host.ShiftKey(Qt::Key_Left);
        host.ReleaseShift();
        QCOMPARE(host.Range(), QString("14-14"));
        // A new fiscal year starts with a single cell.
        host.panel->SetKikan(99, D(2024, 6, 1), D(2025, 3, 31), D(2024, 4, 1));
        QCOMPARE(host.Range(), QString("2-2"));
    }

    void aDoubleClickIsPassedOn() {
        TPanelHost host;
        int doubleClicks = 0;
        host.panel->OnDblClick = [&](QObject* sender) {
            QCOMPARE(sender, host.panel);
            ++doubleClicks;
        };
        // Through the window, as the system delivers it: press, release, double click, release.
        QTest::mouseDClick(host.window.windowHandle(), Qt::LeftButton, {},
                           host.panel->mapTo(&host.window, host.Centre(9)));
        QCOMPARE(doubleClicks, 1);
        QCOMPARE(host.Range(), QString("9-9"));
        QCOMPARE(host.mouseUps, 2);
    }

    void theKeyboardMovesAndExtendsTheRange() {
        TPanelHost host;
        // Data from May makes cell 1 the first selectable cell, and the December year end in cell
        // 11 is the last.
        host.panel->SetKikan(99, D(2024, 5, 1), D(2024, 12, 31), D(2024, 4, 1)); // cells 1..11
        host.panel->SetEdno(1);
        host.panel->setFocus();
        QVERIFY(host.panel->hasFocus());
        // A focused panel paints its background grey. After leaving it returns to the button face
        // colour.
        QCOMPARE(host.panel->PanelColor(), kGrey);

        // Plain arrows move only the painted cell: Left stays at 1 and two Rights reach 3, while
        // the taken range stays 1-1.
        host.Key(Qt::Key_Left); // not before the first cell with data
        host.Key(Qt::Key_Right);
        host.Key(Qt::Key_Right);
        QCOMPARE(host.Shown(), QString("3-3"));
        QCOMPARE(host.Range(), QString("1-1")); // taken at Enter, Shift release or leaving
        host.ShiftKey(Qt::Key_Right);
        host.ShiftKey(Qt::Key_Right);
        QCOMPARE(host.Shown(), QString("3-5"));
        QCOMPARE(host.Range(), QString("1-1"));
        // The Shift release takes 3-5 without raising OnMouseUp, while Enter below does raise it.
        host.ReleaseShift();
        QCOMPARE(host.Range(), QString("3-5"));
        QCOMPARE(host.mouseUps, 0);
        // Ten Shift+Rights from 5 stop at 11. Five Lefts then reach 6 (shown 3-6), and five more
        // reach 1, past the anchor 3, so the range flips to 1-3.
        for (int i = 0; i < 10; ++i)
            host.ShiftKey(Qt::Key_Right); // not beyond the year end
        QCOMPARE(host.Shown(), QString("3-11"));
        for (int i = 0; i < 5; ++i)
            host.ShiftKey(Qt::Key_Left);
        QCOMPARE(host.Shown(), QString("3-6"));
        for (int i = 0; i < 5; ++i)
            host.ShiftKey(Qt::Key_Left); // back past the anchor
        QCOMPARE(host.Shown(), QString("1-3"));

        // Enter takes the range, raises OnMouseUp once and moves the focus to the next control.
        // The focus loss that follows must not raise it a second time.
        host.Key(Qt::Key_Return);
        QCOMPARE(host.Range(), QString("1-3"));
        QCOMPARE(host.mouseUps, 1);
        QVERIFY(host.after->hasFocus());
        QCOMPARE(host.panel->PanelColor(), host.panel->palette().color(QPalette::Active, QPalette::Button));
        QCOMPARE(host.mouseUps, 1); // leaving by Enter raises it once
    }

    void leavingAfterArrowKeysTakesTheRange() {
        TPanelHost host;
        host.panel->SetKikan(99, D(2024, 4, 1), D(2025, 3, 31), D(2024, 4, 1));
        // Without arrow keys, leaving raises nothing.
        host.panel->setFocus();
        host.after->setFocus();
        QCOMPARE(host.mouseUps, 0);
        host.panel->setFocus();
        // Left from Edno 15 paints cell 14. TakePendingSelection takes it and raises OnMouseUp
        // without moving the focus, and it returns false once nothing is pending.
        host.Key(Qt::Key_Left);
        QVERIFY(host.panel->TakePendingSelection()); // as leaving would, without leaving
        QCOMPARE(host.Range(), QString("14-14"));
        QCOMPARE(host.mouseUps, 1);
        QVERIFY(!host.panel->TakePendingSelection()); // nothing left to take
        QCOMPARE(host.mouseUps, 1);
        QVERIFY(host.panel->hasFocus());
        // Right, Left, Left ends at 13. Up moves the focus to the previous control and takes 13-13
        // on the way.
        host.Key(Qt::Key_Right);
        host.Key(Qt::Key_Left);
        host.Key(Qt::Key_Left);
        host.Key(Qt::Key_Up); // to the previous control
        QVERIFY(host.before->hasFocus());
        QCOMPARE(host.mouseUps, 2);
        QCOMPARE(host.Range(), QString("13-13"));
        host.panel->setFocus();
        host.Key(Qt::Key_Down); // to the next control, nothing to take
        QVERIFY(host.after->hasFocus());
        QCOMPARE(host.mouseUps, 2);
    }

    void coloursFollowRangeStateAndConfirmedPeriods() {
        TPanelHost host;
        TxKikanPanel16& panel = *host.panel;
        // With data from May, cell 0 keeps the button face with grey text. Enabled cells outside
        // the range use the face colour and window text, and the range 6-9 uses navy with white
        // text.
        panel.SetKikan(99, D(2024, 5, 1), D(2025, 3, 31), D(2024, 4, 1)); // cell 0 before the data
        panel.SetStno(6);
        panel.SetEdno(9);
        const QColor face = panel.palette().color(QPalette::Active, QPalette::Button);
        const QColor text = panel.palette().color(QPalette::Active, QPalette::WindowText);
        QCOMPARE(panel.Cell(0).color, face);
        QCOMPARE(panel.Cell(0).fontColor, kGrey);
        QCOMPARE(panel.Cell(5).color, face);
        QCOMPARE(panel.Cell(5).fontColor, text);
        QCOMPARE(panel.Cell(6).color, kNavy);
        QCOMPARE(panel.Cell(6).fontColor, kWhite);
        QCOMPARE(panel.Cell(9).color, kNavy);

        // With KakuteiMode on, the data cells before the range (1..5) turn orange and keep white
        // text, the range 6..9 stays navy, and cells 0 and 10 stay on the button face.
        panel.SetKakuteiMNo(8);
        panel.SetKakuteiMode(true);
        const QColor confirmed[] = {face,  kOrange, kOrange, kOrange, kOrange, kOrange,
                                    kNavy, kNavy,   kNavy,   kNavy,   face};
        for (int i = 0; i <= 10; ++i)
            QVERIFY2(panel.Cell(i).color == confirmed[i], QByteArray::number(i));
        QCOMPARE(panel.Cell(3).fontColor, kWhite);

        // Disabling paints the range silver and every text grey, and enabling restores navy.
        panel.setEnabled(false);
        QCOMPARE(panel.Cell(6).color, kSilver);
        QCOMPARE(panel.Cell(2).color, face);
        QCOMPARE(panel.Cell(6).fontColor, kGrey);
        QCOMPARE(panel.Cell(2).fontColor, kGrey);
        panel.setEnabled(true);
        QCOMPARE(panel.Cell(6).color, kNavy);

        // A new BackColor repaints the cells of the range at once.
        panel.SetBackColor(Qt::darkGreen);
        QCOMPARE(panel.Cell(7).color, QColor(Qt::darkGreen));
    }

    void thePaintedStrip() {
        TPanelHost host;
        TxKikanPanel16& panel = *host.panel;
        // A six-month year with range 4-6. Pixels are sampled one pixel inside each cell's
        // top-left corner, past any border, and blank cell 12 shows the face colour.
        panel.SetKikan(99, D(2024, 4, 1), D(2024, 9, 30), D(2024, 4, 1));
        panel.SetStno(4);
        panel.SetEdno(6);
        const QColor face = panel.palette().color(QPalette::Active, QPalette::Button);
        QImage image = panel.grab().toImage();
        const auto pixel = [&](int cell) {
            const QRect r = panel.Cell(cell).rect;
            return image.pixelColor(r.left() + 1, r.top() + 1);
        };
        QCOMPARE(pixel(4), kNavy);
        QCOMPARE(pixel(6), kNavy);
        QCOMPARE(pixel(3), face);
        QCOMPARE(pixel(12), face);
        QCOMPARE(image.pixelColor(1, 1), face); // the margin
        // The white text is drawn inside the navy cell.
        const QRect r = panel.Cell(5).rect.adjusted(2, 2, -2, -2);
        int light = 0;
        for (int y = r.top(); y <= r.bottom(); ++y) {
            for (int x = r.left(); x <= r.right(); ++x)
                light += image.pixelColor(x, y).lightness() > 160 ? 1 : 0;
        }
        QVERIFY(light > 3);

        // Once the panel has focus, its margin paints grey.
        panel.setFocus();
        image = panel.grab().toImage();
        QCOMPARE(image.pixelColor(1, 1), kGrey);
    }

    void theLayoutFollowsTheWidth_data() {
        QTest::addColumn<QSize>("requested");
        QTest::addColumn<QSize>("actual");
        QTest::addColumn<int>("cellWidth");
        // The width snaps down to 16 cells plus an 8-pixel margin: (300-8)/16 = 18.25 gives cells
        // of 18 and a width of 296, and (400-8)/16 = 24.5 gives cells of 24 and a width of 392.
        // The height is kept.
        QTest::newRow("design size") << QSize(296, 24) << QSize(296, 24) << 18;
        QTest::newRow("odd width snaps down") << QSize(300, 30) << QSize(296, 30) << 18;
        QTest::newRow("wider") << QSize(400, 24) << QSize(392, 24) << 24;
    }
    void theLayoutFollowsTheWidth() {
        QFETCH(QSize, requested);
        QFETCH(QSize, actual);
        QFETCH(int, cellWidth);
        TPanelHost host;
        host.panel->resize(requested);
        QCOMPARE(host.panel->size(), actual);
        for (int i = 0; i < kKikanCellCount; ++i) {
            // Cells start 4 pixels in and 3 down, and are 6 pixels shorter than the panel.
            QCOMPARE(host.panel->Cell(i).rect, QRect(4 + i * cellWidth, 3, cellWidth, actual.height() - 6));
        }
        // The click checks that hit-testing uses the resized cells.
        host.Click(10);
        QCOMPARE(host.Range(), QString("10-10"));
    }
};

// QTEST_MAIN creates the application and runs every private slot. Each _data slot supplies the
// rows for the test of the same name.
QTEST_MAIN(KikanPanel16Test)
#include "KikanPanel16Test.moc"
