// Work run off the GUI thread with real widgets: the GUI thread keeps processing its events and the
// progress indicator keeps moving while the work runs, the work's result and exceptions come back to the
// GUI thread, its message boxes are shown there, and the Cancel button of the progress dialog reaches it.
#include "forms/BackgroundWork.h"
#include "forms/ProgressDialog.h"
#include "platform/MessageService.h"

#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QtTest>
#include <atomic>
#include <memory>
#include <set>
#include <stdexcept>
#include <stop_token>
#include <thread>

using namespace shosei;

namespace {

// Waits on the worker until `reached` holds, at most about ten seconds so that a broken wait fails the
// test instead of hanging it. Returns whether it held.
template <class TCondition> bool WaitOnWorker(TCondition reached) {
    for (int step = 0; step < 10000; ++step) {
        if (reached()) return true;
        QThread::msleep(1);
    }
    return reached();
}

// Records the boxes with the thread that showed them and the state of the progress animation then.
class TThreadRecorder : public TMessageService {
public:
    explicit TThreadRecorder(TxAnimeProgressDialog* progress) : progress_(progress) {}
    int Show(const TMessageBox& box) override {
        texts.push_back(box.text);
        threads.push_back(QThread::currentThread());
        animatedWhileShown.push_back(progress_ != nullptr && progress_->AnimeActive());
        return mrNo;
    }
    std::vector<std::string> texts;
    std::vector<QThread*> threads;
    std::vector<bool> animatedWhileShown;

private:
    TxAnimeProgressDialog* progress_;
};

} // namespace

class BackgroundWorkTest : public QObject {
    Q_OBJECT

private slots:
    void theGuiThreadKeepsWorkingWhileTheWorkRuns() {
        QWidget parent;
        parent.resize(400, 300);
        parent.show();
        TxAnimeProgressDialog progress;
        progress.SetCancelBtnShow(false);
        progress.Show(&parent);
        TxAnimeIndicator* indicator = progress.Handle()->Animate();

        // The work waits until the GUI thread has run its timer and repainted the moving indicator
        // several times; on a blocked GUI thread neither would happen and the work would give up.
        std::atomic<int> ticks{0};
        std::atomic<int> paints{0};
        std::set<int> frames;
        const int paintsBefore = indicator->PaintCount();
        QTimer timer;
        timer.setInterval(5);
        connect(&timer, &QTimer::timeout, [&] {
            ++ticks;
            paints = indicator->PaintCount() - paintsBefore;
            frames.insert(indicator->Frame());
        });
        timer.start();
        QThread* workThread = nullptr;
        const bool reached = RunInBackground(
            [&] {
                workThread = QThread::currentThread();
                return WaitOnWorker([&] { return ticks >= 10 && paints >= 3; });
            },
            &progress);
        timer.stop();
        QVERIFY(reached);
        QVERIFY(workThread != QThread::currentThread());
        QVERIFY2(frames.size() >= 2, QByteArray::number(int(frames.size())));
        progress.Close();
    }

    void resultsAndExceptionsComeBackToTheGuiThread() {
        QCOMPARE(RunInBackground([] { return std::string("完了"); }), std::string("完了"));
        bool thrown = false;
        try {
            RunInBackground([]() -> int { throw std::runtime_error("データの接続に失敗しました。"); });
        } catch (const std::runtime_error& e) {
            thrown = std::string(e.what()) == "データの接続に失敗しました。";
        }
        QVERIFY(thrown);
        // Work started off the GUI thread runs right there.
        QThread* runner = nullptr;
        std::thread other([&] { RunInBackground([&] { runner = QThread::currentThread(); }); });
        other.join();
        QVERIFY(runner != nullptr && runner != QThread::currentThread());
    }

    void boxesOfTheWorkAreShownByTheGuiThread() {
        TxAnimeProgressDialog progress;
        progress.SetCancelBtnShow(false);
        progress.Show();
        auto recorder = std::make_unique<TThreadRecorder>(&progress);
        TThreadRecorder* boxes = recorder.get();
        auto previous = SetMessageService(std::move(recorder));

        int answer = mrNone;
        bool animatedAfterBox = false;
        QThread* guiSeenByStep = nullptr;
        RunInBackground(
            [&] {
                answer = MessageDlg("上書きしますか？", TMsgDlgType::Confirmation,
                                    {TMsgDlgBtn::Yes, TMsgDlgBtn::No});
                RunOnGuiThread([&] {
                    animatedAfterBox = progress.AnimeActive();
                    guiSeenByStep = QThread::currentThread();
                });
            },
            &progress);
        const auto recorded = SetMessageService(std::move(previous)); // keeps the recorder alive

        QCOMPARE(answer, int(mrNo));
        QCOMPARE(boxes->texts, std::vector<std::string>{"上書きしますか？"});
        QCOMPARE(boxes->threads.front(), QThread::currentThread());
        QCOMPARE(boxes->animatedWhileShown.front(), false); // the animation stops while a box is open
        QVERIFY(animatedAfterBox);                          // and runs again afterwards
        QCOMPARE(guiSeenByStep, QThread::currentThread());
        // Outside the work, boxes go to the service directly again.
        QCOMPARE(MessageDlg("x", TMsgDlgType::Information, {TMsgDlgBtn::OK}), int(mrOk));
        progress.Close();
    }

    void theCancelButtonAsksTheWorkToStop() {
        TxAnimeProgressDialog progress;
        progress.SetCancelBtnShow(true);
        progress.Show();
        QPushButton* cancel = progress.Handle()->CancelButton();
        QVERIFY(cancel != nullptr);
        QTimer::singleShot(0, cancel, [cancel] { QTest::mouseClick(cancel, Qt::LeftButton); });
        int stopsSeenByCallback = 0;
        const bool stopped = RunInBackground(
            [&](std::stop_token token) {
                std::stop_callback interrupt(token, [&] { ++stopsSeenByCallback; });
                return WaitOnWorker([&] { return token.stop_requested(); });
            },
            &progress);
        QVERIFY(stopped);
        QCOMPARE(stopsSeenByCallback, 1);
        QVERIFY(progress.Canceled());
        progress.Close();

        // Without a Cancel button nothing asks the work to stop.
        progress.SetCancelBtnShow(false);
        progress.Show();
        QVERIFY(!RunInBackground([](std::stop_token token) { return token.stop_requested(); }, &progress));
        progress.Close();
    }
};

QTEST_MAIN(BackgroundWorkTest)
#include "BackgroundWorkTest.moc"
