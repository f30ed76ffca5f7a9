// The animated progress dialog as a real window: its layout over the wizard window, the built-in
// indicator and the rules about the animation file, pausing, repainting while the caller works synchronously,
// the Cancel button, the modal run with OnShow, and closing with and without a preceding Show.
#include "forms/ProgressDialog.h"
#include "forms/Fonts.h"

#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>
#include <set>
#include <stdexcept>

using namespace shosei;

namespace {

// The wizard window over which the dialog is shown.
struct TParentWindow {
    // The top-level window the dialog is expected to resolve to, disable, centre over and enable
    // again.
    QWidget window;
    // A child control; passing it to Show checks that the dialog climbs from any control to its
    // top-level window.
    QPushButton* button;
    // The font size drives the dialog's metrics: at 26 pixels every size and offset in
    // sizesScaleWithTheParentFont is twice the one expected at the default 13.
    explicit TParentWindow(int fontPixels = 13) {
        window.setFont(JapaneseUiFont(fontPixels));
        // A fixed geometry gives the centring checks known numbers; for a frame exactly 677 wide
        // the dialog would start (677 - 380) / 2 = 148 pixels in.
        window.setGeometry(100, 80, 677, 439);
        button = new QPushButton(QStringLiteral("child"), &window);
        window.show();
        // Waits until the window is exposed, so its native window and frame geometry exist before
        // the dialog is placed over it.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
};

} // namespace

class ProgressDialogTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Path of the animation file written once in initTestCase inside the temporary directory,
    // which is removed together with this object.
    QString aviFile;

private slots:
    // Runs once before all other slots.
    void initTestCase() {
        QVERIFY(dir.isValid());
        aviFile = dir.filePath("progress.avi");
        QFile file(aviFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A few bytes are enough because the tests only need an existing regular file; the dialog
        // keeps a path only when it names one, as the rows of
        // theIndicatorMovesWithOrWithoutAnAnimationFile expect.
        file.write("RIFF....AVI ");
    }

    // Each row pairs a label position with the Cancel button; without the button the label sits 18
    // pixels lower in both positions, right from 24 to 42 and bottom from 52 to 70.
    void theWindowStandsOverTheDisabledParent_data() {
        QTest::addColumn<int>("position");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QPoint>("labelAt");
        QTest::newRow("right, with Cancel") << int(xlpRight) << true << QPoint(60, 24);
        QTest::newRow("bottom, with Cancel") << int(xlpBottom) << true << QPoint(20, 52);
        QTest::newRow("right, without Cancel") << int(xlpRight) << false << QPoint(60, 42);
        QTest::newRow("bottom, without Cancel") << int(xlpBottom) << false << QPoint(20, 70);
    }
    void theWindowStandsOverTheDisabledParent() {
        QFETCH(int, position);
        QFETCH(bool, cancel);
        QFETCH(QPoint, labelAt);
        TParentWindow parent;
        TxAnimeProgressDialog dialog;
        dialog.SetCaption(QString::fromUtf8("接続中"));
        dialog.SetInfoLabel(QString::fromUtf8("会計データに接続中です…"));
        dialog.SetAviFile(aviFile);
        dialog.SetLabelPosition(TxLabelPosition(position));
        dialog.SetCancelBtnShow(cancel);
        dialog.Show(parent.button); // any control of the form ties the dialog to its window

        QPointer<TxProgressForm> form = dialog.Handle();
        QVERIFY(form && form->isVisible() && !form->isModal());
        // ParentHandle reports the top-level window, not the button that was passed to Show.
        QCOMPARE(dialog.ParentHandle(), &parent.window);
        QCOMPARE(form->windowTitle(), QString::fromUtf8("接続中"));
        QCOMPARE(form->size(), QSize(380, 100));
        // With a parent the form has neither a close button nor the stay-on-top hint;
        // withoutAParentTheWindowStaysOnTop covers the parentless case.
        QVERIFY(!(form->windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint)));
        QCOMPARE(form->Animate()->geometry(), QRect(20, 16, 32, 32));
        // The label's height follows the form's font, which is expected to share the parent's
        // family.
        QCOMPARE(form->Label()->geometry(), QRect(labelAt, QSize(300, QFontMetrics(form->font()).height())));
        QCOMPARE(form->Label()->text(), QString::fromUtf8("会計データに接続中です…"));
        QCOMPARE(form->font().family(), parent.window.font().family());
        if (cancel) {
            QVERIFY(form->CancelButton() != nullptr);
            QCOMPARE(form->CancelButton()->text(), QString::fromUtf8("キャンセル"));
            QCOMPARE(form->CancelButton()->geometry(), QRect(152, 67, 76, 23));
            QVERIFY(form->CancelButton()->isEnabled());
        } else {
            QCOMPARE(form->CancelButton(), nullptr);
        }
        // Centred over the parent window, which is disabled and owns the dialog's window.
        const QRect over = parent.window.frameGeometry();
        // Integer division centres the fixed 380 x 100 form inside the parent's frame rectangle,
        // decorations included.
        QCOMPARE(form->pos(),
                 QPoint(over.left() + (over.width() - 380) / 2, over.top() + (over.height() - 100) / 2));
        QVERIFY(!parent.window.isEnabled());
        QCOMPARE(form->windowHandle()->transientParent(), parent.window.windowHandle());

        // Close enables the parent and its children again and destroys the form, so the QPointer
        // turns null, but the remembered parent stays for a later Show or Close.
        dialog.Close();
        QVERIFY(parent.window.isEnabled());
        QVERIFY(parent.button->isEnabled());
        QCOMPARE(dialog.Handle(), nullptr);
        QVERIFY(form.isNull());
        QCOMPARE(dialog.ParentHandle(), &parent.window);
    }

    // Every expected number is double the 13-pixel case: 380 x 100 becomes 760 x 200, the
    // indicator at (20,16) sized 32 becomes (40,32) sized 64, and the Cancel button (152,67,76,23)
    // becomes (304,134,152,46).
    void sizesScaleWithTheParentFont() {
        TParentWindow parent(26);
        TxAnimeProgressDialog dialog;
        dialog.Show(&parent.window);
        TxProgressForm* form = dialog.Handle();
        QCOMPARE(form->size(), QSize(760, 200));
        QCOMPARE(form->Animate()->geometry(), QRect(40, 32, 64, 64));
        QCOMPARE(form->CancelButton()->geometry(), QRect(304, 134, 152, 46));
        QCOMPARE(form->Label()->geometry().topLeft(), QPoint(120, 48));
        dialog.Close();
    }

    void theIndicatorMovesWithOrWithoutAnAnimationFile_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("clip");
        QTest::addColumn<bool>("fileKept");
        // An existing file is kept; a missing path or a folder is cleared to an empty path; no
        // path at all, with or without a system clip, stays empty. In every row the built-in
        // indicator must still animate.
        QTest::newRow("existing file") << "progress.avi" << int(aviNone) << true;
        QTest::newRow("missing file") << "missing.avi" << int(aviNone) << false;
        QTest::newRow("a folder is no file") << "." << int(aviNone) << false;
        QTest::newRow("nothing") << "" << int(aviNone) << true;
        QTest::newRow("system clip") << "" << int(aviCopyFiles) << true;
    }
    void theIndicatorMovesWithOrWithoutAnAnimationFile() {
        QFETCH(QString, file);
        QFETCH(int, clip);
        QFETCH(bool, fileKept);
        TParentWindow parent;
        TxAnimeProgressDialog dialog;
        const QString path = file.isEmpty() ? QString() : dir.filePath(file);
        dialog.SetAviFile(path);
        dialog.SetCommonAVI(TCommonAVI(clip));
        dialog.SetCancelBtnShow(false);
        dialog.Show(&parent.window);
        QVERIFY(dialog.Handle()->isVisible());
        QVERIFY(dialog.AnimeActive());
        // The rows without a path compare an empty path with itself, which is why fileKept is true
        // there.
        QCOMPARE(dialog.AviFile(), fileKept ? path : QString());

        // The built-in indicator is drawn and its picture changes as the event loop runs.
        TxAnimeIndicator* animate = dialog.Handle()->Animate();
        // The first grab is the reference: its top-left pixel is taken as background, and any
        // other colour proves that the indicator painted something.
        const QImage first = animate->grab().toImage();
        const QColor background = first.pixelColor(0, 0);
        bool drawn = false;
        for (int y = 0; y < first.height() && !drawn; ++y)
            for (int x = 0; x < first.width() && !drawn; ++x)
                drawn = first.pixelColor(x, y) != background;
        QVERIFY(drawn);
        const int frame = animate->Frame();
        const int paints = animate->PaintCount();
        // QTRY_VERIFY keeps running the event loop until both the frame index has moved and a new
        // paint has happened, or its timeout fails the test.
        QTRY_VERIFY(animate->Frame() != frame && animate->PaintCount() > paints);
        // The picture itself must change too, not only the counters.
        QVERIFY(animate->grab().toImage() != first);
        dialog.Close();
    }

    // As the assertions show, Pause(false) halts the animation and Pause(true) restarts it, and
    // neither Pause nor SetAnimeActive has any effect before Show has created the window.
    void pausingStopsAndRunsTheAnimation() {
        TxAnimeProgressDialog dialog;
        QVERIFY(!dialog.AnimeActive());
        dialog.Pause(true); // no window: nothing happens
        dialog.SetAnimeActive(true);
        QVERIFY(!dialog.AnimeActive());

        TParentWindow parent;
        dialog.SetAviFile(aviFile);
        dialog.Show(&parent.window);
        QVERIFY(dialog.AnimeActive());
        dialog.Pause(false);
        QVERIFY(!dialog.AnimeActive());
        const int frozen = dialog.Handle()->Animate()->Frame();
        // Three frame intervals would advance a running indicator, so an unchanged frame proves
        // the pause.
        TxAnimeProgressDialog::Wait(3 * TxAnimeIndicator::kFrameMs);
        QCOMPARE(dialog.Handle()->Animate()->Frame(), frozen);
        dialog.Pause(true);
        QVERIFY(dialog.AnimeActive());
        // After the restart two intervals are enough for a new frame.
        TxAnimeProgressDialog::Wait(2 * TxAnimeIndicator::kFrameMs);
        QVERIFY(dialog.Handle()->Animate()->Frame() != frozen);
        dialog.SetAnimeActive(false);
        QVERIFY(!dialog.AnimeActive());
        dialog.SetAnimeActive(true);
        QVERIFY(dialog.AnimeActive());
        dialog.Close();
        QVERIFY(!dialog.AnimeActive());

        // Without an animation file the built-in indicator pauses and runs alike.
        dialog.SetAviFile(dir.filePath("missing.avi"));
        dialog.Show(&parent.window);
        QVERIFY(dialog.AnimeActive());
        dialog.Pause(false);
        QVERIFY(!dialog.AnimeActive());
        dialog.Pause(true);
        QVERIFY(dialog.AnimeActive());
        dialog.Close();
    }

    void theWindowRepaintsWhileTheCallerWorks() {
        TParentWindow parent;
        TxAnimeProgressDialog dialog;
        dialog.SetAviFile(aviFile);
        dialog.SetCancelBtnShow(false);
        dialog.Show(&parent.window);
        TxAnimeIndicator* animate = dialog.Handle()->Animate();

        // Work that blocks the event loop and lets the dialog repaint between its steps. What reaches
        // the window (its backing store) changes with every step although the event loop never runs.
        std::set<int> frames;
        std::set<QByteArray> pictures;
        // Twelve steps of half a frame interval span six intervals; at least four distinct frames
        // and four distinct pictures are demanded, which leaves room for timing slack.
        for (int step = 0; step < 12; ++step) {
            QThread::msleep(TxAnimeIndicator::kFrameMs / 2);
            const int paints = animate->PaintCount();
            // Every ProcessMessages call must repaint the indicator, which the rising PaintCount
            // proves.
            dialog.ProcessMessages();
            QVERIFY(animate->PaintCount() > paints);
            frames.insert(animate->Frame());
            // grabWindow reads what reached the native window instead of rendering the widget
            // again, so it shows whether each repaint was really flushed.
            const QImage shown = dialog.Handle()->screen()->grabWindow(dialog.Handle()->winId()).toImage();
            QVERIFY(!shown.isNull());
            // The raw pixel bytes are the set key, so the size of pictures counts distinct images.
            pictures.insert(
                QByteArray(reinterpret_cast<const char*>(shown.constBits()), shown.sizeInBytes()));
        }
        QVERIFY2(frames.size() >= 4, QByteArray::number(int(frames.size())));
        QVERIFY2(pictures.size() >= 4, QByteArray::number(int(pictures.size())));

        // A new information line shows at once, without the event loop.
        dialog.SetInfoLabel(QString::fromUtf8("共有データへ送信中…"));
        QCOMPARE(dialog.Handle()->Label()->text(), QString::fromUtf8("共有データへ送信中…"));
        dialog.SetCaption(QString::fromUtf8("共有データ送信中"));
        QCOMPARE(dialog.Handle()->windowTitle(), QString::fromUtf8("共有データ送信中"));
        dialog.Close();
    }

    // Clicking Cancel only raises the flag: the window stays up until the caller closes it, the
    // flag survives Close, and the next Show clears it.
    void theCancelButtonSetsTheFlag() {
        TParentWindow parent;
        TxAnimeProgressDialog dialog;
        dialog.Show(&parent.window);
        QVERIFY(!dialog.Canceled());
        QTest::mouseClick(dialog.Handle()->CancelButton(), Qt::LeftButton);
        QVERIFY(dialog.Canceled());
        QVERIFY(dialog.Handle()->isVisible()); // the caller decides when to stop
        dialog.Close();
        QVERIFY(dialog.Canceled());
        dialog.Show(&parent.window);
        QVERIFY(!dialog.Canceled());
        dialog.Close();
    }

    void closingWithoutShow() {
        TParentWindow parent;
        TxAnimeProgressDialog dialog;
        // The parent is disabled by hand to see whether Close enables it again.
        parent.window.setEnabled(false);
        dialog.Close(); // no parent known
        QVERIFY(!parent.window.isEnabled());
        // Once a parent is set, Close enables it even though no window was ever shown, and no form
        // comes into being.
        dialog.SetParentHandle(&parent.window);
        dialog.Close();
        QVERIFY(parent.window.isEnabled());
        QCOMPARE(dialog.Handle(), nullptr);
    }

    void withoutAParentTheWindowStaysOnTop() {
        TxAnimeProgressDialog dialog;
        dialog.Show();
        TxProgressForm* form = dialog.Handle();
        QVERIFY(form->isVisible());
        QVERIFY(form->windowFlags() & Qt::WindowStaysOnTopHint);
        // Without a parent the form is centred in the primary screen's available area with the
        // same integer formula.
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(form->pos(), QPoint(screen.left() + (screen.width() - 380) / 2,
                                     screen.top() + (screen.height() - 100) / 2));
        dialog.Close();

        // A parent known from before is used again while it exists.
        {
            // A parameterless Show uses the remembered parent: it is disabled again and the
            // stay-on-top hint is dropped.
            TParentWindow parent;
            dialog.Show(&parent.window);
            dialog.Close();
            dialog.Show();
            QVERIFY(!parent.window.isEnabled());
            QVERIFY(!(dialog.Handle()->windowFlags() & Qt::WindowStaysOnTopHint));
            dialog.Close();
            QVERIFY(parent.window.isEnabled());
        }
        // The parent was destroyed at the end of the block and the dialog no longer reports it, so
        // the next parameterless Show is parentless and stays on top again.
        QCOMPARE(dialog.ParentHandle(), nullptr);
        dialog.Show();
        QVERIFY(dialog.Handle()->windowFlags() & Qt::WindowStaysOnTopHint);
        dialog.Close();
    }

    // OnClose fires only when the form itself is closed, not on the dialog's Close; a Close after
    // that still enables the parent.
    void onCloseComesWithTheWindowsCloseOnly() {
        TParentWindow parent;
        TxAnimeProgressDialog dialog;
        int closes = 0;
        dialog.OnClose = [&](QObject* sender) {
            QCOMPARE(sender, &dialog);
            ++closes;
        };
        dialog.Show(&parent.window);
        dialog.Close();
        QCOMPARE(closes, 0);
        dialog.Show(&parent.window);
        dialog.Handle()->close();
        QCOMPARE(closes, 1);
        dialog.Close();
        QVERIFY(parent.window.isEnabled());
    }

    // With OnShow set, Show runs the form modally and calls OnShow inside that run; once Show
    // returns, the form is gone, OnClose has fired once and the parent is enabled again.
    void onShowRunsInsideAModalWindow() {
        TParentWindow parent;
        TxAnimeProgressDialog dialog;
        dialog.SetAviFile(aviFile);
        int closes = 0;
        dialog.OnClose = [&](QObject*) { ++closes; };
        QStringList seen;
        dialog.OnShow = [&](QObject* sender) {
            QCOMPARE(sender, &dialog);
            TxProgressForm* form = dialog.Handle();
            QVERIFY(form != nullptr && form->isVisible());
            QCOMPARE(QApplication::activeModalWidget(), form);
            QVERIFY(dialog.AnimeActive());
            // A label set from inside OnShow must already be on the form when it is read back.
            dialog.SetInfoLabel(QString::fromUtf8("更新中"));
            seen << form->Label()->text();
        };
        dialog.Show(&parent.window);
        QCOMPARE(seen, QStringList{QString::fromUtf8("更新中")});
        QCOMPARE(dialog.Handle(), nullptr);
        QCOMPARE(closes, 1);
        QVERIFY(parent.window.isEnabled());

        // An exception of OnShow comes out of Show after the window has gone.
        dialog.OnShow = [&](QObject*) { throw std::runtime_error("stopped"); };
        bool thrown = false;
        try {
            dialog.Show(&parent.window);
        } catch (const std::runtime_error& e) {
            thrown = std::string(e.what()) == "stopped";
            QCOMPARE(dialog.Handle(), nullptr);
        }
        QVERIFY(thrown);
        // OnClose fires for the failed run as well, which makes two.
        QCOMPARE(closes, 2);
    }
};

QTEST_MAIN(ProgressDialogTest)
#include "ProgressDialogTest.moc"
