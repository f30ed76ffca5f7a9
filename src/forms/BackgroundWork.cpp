#include "forms/BackgroundWork.h"

#include "forms/ProgressDialog.h"
#include "platform/MessageService.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QWidget>
#include <atomic>
#include <exception>
#include <thread>

namespace shosei {
namespace {

bool OnGuiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app == nullptr || QThread::currentThread() == app->thread();
}

// Shows a box of the work on the GUI thread, with the progress animation stopped while the box is open.
int ShowBoxForWork(const TMessageBox& box, TxAnimeProgressDialog* progress) {
    const bool animated = progress != nullptr && progress->AnimeActive();
    if (animated) progress->Pause(false);
    const int answer = MessageService().Show(box);
    if (animated) progress->Pause(true);
    return answer;
}

// While the work runs, the windows behind it stay: the window system's close of the progress window or
// of the window it stands over, and Escape in the progress window, are ignored (the work may be using
// what closing them would free). Message boxes of the work close as usual.
class TCloseGuard : public QObject {
public:
    explicit TCloseGuard(TxAnimeProgressDialog* progress) {
        if (progress == nullptr) return;
        progressWindow_ = progress->Handle();
        ownerWindow_ = progress->ParentHandle();
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget == nullptr) return false;
        QWidget* window = widget->window();
        const bool guarded = window != nullptr && (window == progressWindow_ || window == ownerWindow_);
        if (!guarded) return false;
        if (event->type() == QEvent::Close && event->spontaneous()) {
            event->ignore();
            return true;
        }
        return event->type() == QEvent::KeyPress && window == progressWindow_ &&
               static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
    }

private:
    QPointer<QWidget> progressWindow_;
    QPointer<QWidget> ownerWindow_;
};

} // namespace

void RunWorkInBackground(const std::function<void(std::stop_token)>& work, TxAnimeProgressDialog* progress) {
    if (QCoreApplication::instance() == nullptr || !OnGuiThread()) {
        work(std::stop_token());
        return;
    }
    // Everything the GUI thread does for the work is queued to this object, which lives on it.
    QObject waiter;
    std::atomic<bool> done{false};
    std::exception_ptr failure;
    std::stop_source stop;
    const TCloseGuard closeGuard(progress);

    if (progress != nullptr) {
        if (progress->Canceled()) stop.request_stop();
        if (progress->Handle() != nullptr && progress->Handle()->CancelButton() != nullptr)
            QObject::connect(progress->Handle()->CancelButton(), &QPushButton::clicked, &waiter,
                             [&stop] { stop.request_stop(); });
    }

    std::thread worker([&] {
        SetBoxForwarder([&](const TMessageBox& box) {
            int answer = mrNone;
            QMetaObject::invokeMethod(
                &waiter, [&] { answer = ShowBoxForWork(box, progress); }, Qt::BlockingQueuedConnection);
            return answer;
        });
        try {
            work(stop.get_token());
        } catch (...) {
            failure = std::current_exception();
        }
        SetBoxForwarder(nullptr);
        done = true;
        // Wakes the GUI thread's wait.
        QMetaObject::invokeMethod(
            &waiter, [] {}, Qt::QueuedConnection);
    });

    // Not an event loop of its own: a request to quit the application (a stop signal) ends every event
    // loop of the GUI thread and lets no new one run, but the work is still waited for here; the
    // application's own loop ends afterwards.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    worker.join();
    if (failure) std::rethrow_exception(failure);
}

void RunOnGuiThread(const std::function<void()>& step) {
    if (OnGuiThread()) {
        step();
        return;
    }
    std::exception_ptr failure;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&] {
            try {
                step();
            } catch (...) {
                failure = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (failure) std::rethrow_exception(failure);
}

} // namespace shosei
