// bench_finish: the time from pressing 完了 in the wizard to the intermediate file, measured on a real
// wizard window (offscreen) against a data set of an installation.
//
//   bench_finish DATA_FOLDER OUT_FILE      (environment: the installation's env.sh, SHOSEI_PASSWORD,
//                                           QT_QPA_PLATFORM=offscreen)
//
// The wizard is opened, logs on as operator 10, takes the data set, and is walked to the summary with
// OUT_FILE as the file; then 完了 is pressed. A timer of the GUI thread (every millisecond) watches for
// the file while the finish runs; the file appears at once complete, as it is renamed into place.
// Prints one line: "<ms until the file exists> <ms until the finish returned> <timer ticks meanwhile>".
// The finish's return includes storing the link settings and the success box, answered at once here.
#include "app/Form1.h"
#include "app/controls/Wizard.h"
#include "dataselect/Logon.h"
#include "platform/MessageService.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

using namespace shosei;

namespace {

int Fail(const std::string& message) {
    std::fprintf(stderr, "bench_finish: %s\n", message.c_str());
    return 1;
}

// Processes events until `reached` holds or a minute has passed; whether it held.
template <class TCondition> bool WaitFor(TCondition reached) {
    QElapsedTimer clock;
    clock.start();
    while (!reached() && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return reached();
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 3) return Fail("usage: bench_finish DATA_FOLDER OUT_FILE");
    const std::string data = argv[1];
    const std::string out = argv[2];
    std::filesystem::remove(out);
    // Every box is answered with its default button; the boxes are printed if the walk goes wrong.
    auto recorder = std::make_unique<TMessageRecorder>();
    const TMessageRecorder& boxes = *recorder;
    SetMessageService(std::move(recorder));
    const auto failWithBoxes = [&boxes](const std::string& message) {
        for (const TMessageBox& box : boxes.Boxes())
            std::fprintf(stderr, "box: %s\n", box.text.c_str());
        return Fail(message);
    };

    TForm1 form({});
    if (form.Terminated() || !form.StartupInitialize()) return failWithBoxes("the wizard did not start");
    form.SetLogon([] {
        TLogonInput input;
        input.code = "10";
        const char* password = std::getenv("SHOSEI_PASSWORD");
        input.password = password != nullptr ? password : "demo";
        return RunLogon(input) == TLogonOutcome::Accepted;
    });
    form.show();
    if (!WaitFor([&] { return form.LoggedOn(); })) return failWithBoxes("the logon did not succeed");

    auto* next = form.findChild<QPushButton*>("Button2");
    auto* fileEdit = form.findChild<QLineEdit*>("Edit4a");
    auto* wizard = form.findChild<TxWizard*>();
    if (next == nullptr || fileEdit == nullptr || wizard == nullptr) return Fail("wizard widgets not found");
    next->click(); // to the data page
    if (!form.UseDataSet(data)) return failWithBoxes("the data set could not be taken: " + data);
    // Conditions, assignments, file page, summary.
    while (wizard->ActivePage() != QStringLiteral("page5")) {
        const QString before = wizard->ActivePage();
        if (before == QStringLiteral("page4")) fileEdit->setText(QString::fromStdString(out));
        next->click();
        if (wizard->ActivePage() == before)
            return failWithBoxes("the wizard stayed on " + before.toStdString());
    }

    QElapsedTimer clock;
    qint64 fileMs = -1;
    int ticks = 0;
    QTimer watcher;
    watcher.setInterval(1);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        ++ticks;
        if (fileMs < 0 && std::filesystem::exists(out)) fileMs = clock.elapsed();
    });
    watcher.start();
    clock.start();
    next->click(); // 完了
    const qint64 finishMs = clock.elapsed();
    watcher.stop();
    if (!std::filesystem::exists(out)) return failWithBoxes("no file was made");
    // A file that the timer did not see appear was there by the time the finish returned.
    std::printf("%lld %lld %d\n", static_cast<long long>(fileMs < 0 ? finishMs : fileMs),
                static_cast<long long>(finishMs), ticks);
    return 0;
}
