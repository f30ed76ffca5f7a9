// The processing-form registry: registration by class and name, starting a form by name with its
// parameter lines, the hourglass guard against nested starts, the host hooks, and the form base that
// fulfils the processing interface.
#include "forms/SyoriRegistry.h"
#include "forms/ProgressDialog.h"
#include "platform/MessageService.h"

#include <QPointer>
#include <QPushButton>
#include <QtTest>
#include <stdexcept>

using namespace shosei;

namespace {

// A form without the processing interface.
class TPlainForm : public QWidget {
public:
    // Counts constructions and destructions so that a test can check that a form created without
    // the interface is destroyed again before StartSyori returns.
    explicit TPlainForm(QWidget* owner) : QWidget(owner) { ++created; }
    ~TPlainForm() override { ++destroyed; }
    static inline int created = 0;
    static inline int destroyed = 0;
};

// A second plain class, to tell which registration a name resolves to.
class TOtherPlainForm : public QWidget {
public:
    explicit TOtherPlainForm(QWidget* owner) : QWidget(owner) {}
};

// A processing form that records what it was given and frees itself like a library form.
class TRecordingForm : public QWidget, public ISyoriForm {
public:
    // A snapshot taken when Execute is called, so the tests see the parameters, the mode and the
    // cursor that the form got.
    struct TRecord {
        std::vector<std::string> params;
        bool modal = false;
        TScreenCursor cursor = TScreenCursor::Default;
        bool overrideCursor = false; // a cursor of the application's own over every window
        // Result of the nested StartSyori; stays 0 when nestedStart is empty.
        int32_t nestedResult = 0;
    };
    // Static state shared by every instance; init clears it before each test.
    static inline std::vector<TRecord> records;
    static inline int created = 0;
    static inline bool throwOnExecute = false;
    static inline std::string nestedStart; // a name this form tries to start while it runs

    explicit TRecordingForm(QWidget* owner) : QWidget(owner) { ++created; }
    void SetParams(const std::vector<std::string>& params) override { params_ = params; }
    // Returns 1 when modal and 7 when not, so a caller's result shows which path ran.
    int32_t Execute(bool modal) override {
        TRecord record{params_, modal, ScreenCursor(), QGuiApplication::overrideCursor() != nullptr, 0};
        // A start from inside Execute happens while the outer StartSyori is still running, which
        // is the case the nested-start guard refuses.
        if (!nestedStart.empty()) record.nestedResult = StartSyori(nestedStart, 1, "");
        records.push_back(record);
        // The form schedules its own deletion before it may throw, so it is freed on both paths
        // once deferred deletes run.
        deleteLater();
        if (throwOnExecute) throw std::runtime_error("execute failed");
        return modal ? 1 : 7;
    }

private:
    std::vector<std::string> params_;
};

// A library form on the form base.
class TTestBsdi : public TBSDI {
public:
    // Both flags act during construction, so tests set them before creating the form, and init
    // resets them.
    static inline bool failCreation = false;
    static inline bool dialogStyleForNext = true;

    // The second base argument chooses the dialog style, which decides whether Escape or F12
    // closes the form and whether a modal run asks the host menu.
    explicit TTestBsdi(QWidget* owner) : TBSDI(owner, dialogStyleForNext) {
        setWindowTitle(QString::fromUtf8("データ選択"));
        auto* ok = new QPushButton(QStringLiteral("OK"), this);
        ok->setObjectName(QStringLiteral("ok"));
        // accept ends a modal run with result 1, the value the OK row expects.
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        // A throwing initializer leaves Initialized() false, and a later modal Execute then
        // refuses with an error box.
        InitializeForm([] {
            if (failCreation) throw std::runtime_error("the list could not be read");
        });
    }
    // With manual free on, the form is not deleted after its run; tests that keep the form on the
    // stack or inspect it afterwards need this.
    void AllowManualFree(bool on) { SetManualFree(on); }

    // Receives the whole line list as it was given, unknown keys included.
    std::vector<std::string> ownKeys;
    // Counts PrepareSyori calls: one after a completed modal run, none after a modeless start or a
    // refusal.
    int prepared = 0;

protected:
    void ReadParams(const std::vector<std::string>& params) override { ownKeys = params; }
    void PrepareSyori() override { ++prepared; }
};

// Relies on init having installed a TMessageRecorder as the message service.
TMessageRecorder& Recorder() {
    return static_cast<TMessageRecorder&>(MessageService());
}

// Delivers pending deferred deletions without an event loop, so forms that called deleteLater are
// gone before the next check.
void FlushDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Acts on the modal form once its modal loop runs.
void WhenModal(std::function<void()> action) {
    // A zero timer fires only once an event loop runs, here the modal loop of Execute(true), so
    // the action finds the form modal.
    QTimer::singleShot(0, std::move(action));
}

} // namespace

class SyoriRegistryTest : public QObject {
    Q_OBJECT

private slots:
    // The global registry is filled once for all tests; the registry tests below build their own
    // TSyoriRegistry.
    void initTestCase() {
        RegisterSyori<TPlainForm>("PlainForm");
        RegisterSyori<TRecordingForm>("RecordingForm");
        RegisterSyori<TTestBsdi>("TestBsdi");
    }
    // Resets every static flag, the cursor and the hooks, and installs a fresh recorder for
    // message boxes, so each test starts alike.
    void init() {
        SetMessageService(std::make_unique<TMessageRecorder>());
        SetScreenCursor(TScreenCursor::Default);
        TRecordingForm::records.clear();
        TRecordingForm::throwOnExecute = false;
        TRecordingForm::nestedStart.clear();
        TTestBsdi::failCreation = false;
        TTestBsdi::dialogStyleForNext = true;
        ClearSyoriHooks();
    }
    // Deletes forms still scheduled for deletion, so they cannot show up in a later test's list of
    // top-level windows.
    void cleanup() {
        ClearSyoriHooks();
        FlushDeletes();
        SetScreenCursor(TScreenCursor::Default);
        SetMessageService(nullptr);
    }

    // ---- Registry ----

    void aClassRegisteredTwiceKeepsItsFirstName() {
        // A class already registered keeps its first name: the second registration is dropped, and
        // its name stays unknown.
        TSyoriRegistry registry;
        registry.RegisterSyori<TPlainForm>("First");
        registry.RegisterSyori<TPlainForm>("Second");
        registry.RegisterSyori<TOtherPlainForm>("Other");
        QVERIFY((registry.Names() == std::vector<std::string>{"First", "Other"}));
        QCOMPARE(registry.CreateSyori("Second"), nullptr);
        // CreateSyori hands over a parentless form that the caller owns; the unique_ptr deletes
        // it.
        std::unique_ptr<QWidget> first(registry.CreateSyori("First"));
        QVERIFY(dynamic_cast<TPlainForm*>(first.get()) != nullptr);
        QCOMPARE(first->parent(), nullptr); // owned by the application
    }

    // Lookup ignores case and stops at the first match, so the case variant registered second is
    // never reached; near misses such as a trailing space, a prefix or the empty name give -1.
    void namesAreFoundIgnoringCaseAndTheFirstWins() {
        TSyoriRegistry registry;
        registry.RegisterSyori<TPlainForm>("QmDataSenkaku");
        registry.RegisterSyori<TOtherPlainForm>("qmdatasenkaku");
        for (const char* name : {"QmDataSenkaku", "qmdatasenkaku", "QMDATASENKAKU"}) {
            QCOMPARE(registry.IndexOf(name), 0);
            std::unique_ptr<QWidget> form(registry.CreateSyori(name));
            QVERIFY(dynamic_cast<TPlainForm*>(form.get()) != nullptr);
        }
        for (const char* name : {"QmDataSenkaku ", "QmData", ""}) {
            QCOMPARE(registry.IndexOf(name), -1);
            QCOMPARE(registry.CreateSyori(name), nullptr);
        }
    }

    void parameterLinesAndValues() {
        // CR, CR LF and LF each end a line; an empty line between two terminators is kept, a final
        // terminator adds no line, and empty text gives no lines at all.
        QVERIFY(
            (SplitParamLines("A=1\rB=2\r\nC=3\nD") == std::vector<std::string>{"A=1", "B=2", "C=3", "D"}));
        QVERIFY((SplitParamLines("A=1\r\rB=2\r\n") == std::vector<std::string>{"A=1", "", "B=2"}));
        QVERIFY(SplitParamLines("").empty());
        const std::vector<std::string> params{"NoValue", "syoritype=4", "SyoriType=9", "Empty=",
                                              "Bad=12x", "Plus=+7",     "Minus=-3",    "Big=2147483648"};
        // SyoriParam matches keys in any case and takes the first matching line, so SyoriType is
        // 4, not 9; a line without an equals sign has no value, while Empty= has the empty one.
        QCOMPARE(SyoriParam(params, "SyoriType").value_or("?"), std::string("4"));
        QCOMPARE(SyoriParam(params, "Empty").value_or("?"), std::string());
        QVERIFY(!SyoriParam(params, "NoValue").has_value());
        QVERIFY(!SyoriParam(params, "Missing").has_value());
        // SyoriParamInt accepts a leading sign; an empty value, trailing characters, a value past
        // the 32-bit maximum (2147483648 is one above it) or a missing key give the fallback.
        QCOMPARE(SyoriParamInt(params, "SyoriType", -1), 4);
        QCOMPARE(SyoriParamInt(params, "Plus", -1), 7);
        QCOMPARE(SyoriParamInt(params, "Minus", 0), -3);
        for (const char* notANumber : {"Empty", "Bad", "Big", "Missing"})
            QCOMPARE(SyoriParamInt(params, notANumber, -1), -1);
    }

    // ---- StartSyori ----

    void anEmptyNameStartsNothing() {
        // An empty name returns -1 before creating a form, showing a box or touching the cursor.
        const int before = TPlainForm::created + TRecordingForm::created;
        QCOMPARE(StartSyori("", 1, "SyoriType=3"), -1);
        QCOMPARE(TPlainForm::created + TRecordingForm::created, before);
        QVERIFY(Recorder().Boxes().empty());
        QVERIFY(ScreenCursor() == TScreenCursor::Default);
    }

    void aMissingInterfaceIsReported_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("unknown name") << "NoSuchForm";
        QTest::newRow("form without the interface") << "PlainForm";
    }
    // An unknown name and a form without the processing interface end alike: -1 and one error box
    // with OK as its only button.
    void aMissingInterfaceIsReported() {
        QFETCH(QString, name);
        const int destroyedBefore = TPlainForm::destroyed;
        const int createdBefore = TPlainForm::created;
        QCOMPARE(StartSyori(name.toStdString(), 1, ""), -1);
        QCOMPARE(Recorder().Boxes().size(), size_t(1));
        const TMessageBox& box = Recorder().Boxes().front();
        QVERIFY(box.type == TMsgDlgType::Error);
        QCOMPARE(box.text, std::string("処理を起動するためのインターフェースが実装されていません。\r"
                                       "ライブラリのロードに失敗した可能性があります。"));
        QVERIFY((box.buttons == std::vector<TMsgDlgBtn>{TMsgDlgBtn::OK}));
        // A form that was created is freed again.
        QCOMPARE(TPlainForm::destroyed - destroyedBefore, TPlainForm::created - createdBefore);
        QVERIFY(ScreenCursor() == TScreenCursor::Default);
    }

    // StartSyori splits the text and appends FormStyle=2 for mode 1, which runs modally, and
    // FormStyle=0 for any other mode, which runs modeless; a trailing CR adds no line, while an
    // inner empty line stays.
    void theFormReceivesTheLinesAndTheFormStyle_data() {
        QTest::addColumn<QString>("paramText");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("result");
        QTest::newRow("two lines, modal") << "SyoriType=3\rJyokenSet=1" << 1
                                          << QStringList{"SyoriType=3", "JyokenSet=1", "FormStyle=2"} << 1;
        QTest::newRow("CR LF and LF, modeless")
            << "A=1\r\nB=2\nC=3" << 0 << QStringList{"A=1", "B=2", "C=3", "FormStyle=0"} << 7;
        QTest::newRow("empty text") << "" << 1 << QStringList{"FormStyle=2"} << 1;
        QTest::newRow("other mode is modeless") << "A=1\r" << 5 << QStringList{"A=1", "FormStyle=0"} << 7;
        QTest::newRow("empty line kept")
            << "A=1\r\rB=2" << 1 << QStringList{"A=1", "", "B=2", "FormStyle=2"} << 1;
    }
    void theFormReceivesTheLinesAndTheFormStyle() {
        QFETCH(QString, paramText);
        QFETCH(int, mode);
        QFETCH(QStringList, lines);
        QFETCH(int, result);
        // The lower-case name resolves through the case-insensitive lookup; the result 1 or 7
        // tells the modal call from the modeless one.
        QCOMPARE(StartSyori("recordingform", mode, paramText.toStdString()), result);
        QCOMPARE(TRecordingForm::records.size(), size_t(1));
        const auto& record = TRecordingForm::records.front();
        QStringList received;
        for (const std::string& line : record.params)
            received << QString::fromStdString(line);
        QCOMPARE(received, lines);
        QCOMPARE(record.modal, mode == 1);
        // The form waits for the user under the normal cursor.
        QVERIFY(record.cursor == TScreenCursor::Default);
        QVERIFY(!record.overrideCursor);
        QVERIFY(ScreenCursor() == TScreenCursor::Default);
        QVERIFY(Recorder().Boxes().empty());
    }

    void theHourglassGuardsAgainstNestedStarts() {
        // A start while the hourglass is up is refused silently and leaves the hourglass.
        SetScreenCursor(TScreenCursor::HourGlass);
        const int before = TRecordingForm::created;
        QCOMPARE(StartSyori("RecordingForm", 1, ""), -1);
        QCOMPARE(TRecordingForm::created, before);
        QVERIFY(ScreenCursor() == TScreenCursor::HourGlass);
        // The hourglass is an application override cursor with the wait shape, and setting Default
        // removes that override entirely.
        QVERIFY(QGuiApplication::overrideCursor() != nullptr);
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        SetScreenCursor(TScreenCursor::Default);
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);

        // A form that starts another form while it runs is refused, though no hourglass shows then.
        TRecordingForm::nestedStart = "PlainForm";
        QCOMPARE(StartSyori("RecordingForm", 1, ""), 1);
        // The inner start returned -1 without any box, while the outer one completed with 1.
        QCOMPARE(TRecordingForm::records.back().nestedResult, -1);
        QVERIFY(Recorder().Boxes().empty());
    }

    // The exception passes through StartSyori unchanged, but the cursor is put back first.
    void theCursorComesBackWhenTheFormThrows() {
        TRecordingForm::throwOnExecute = true;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, StartSyori("RecordingForm", 1, ""));
        QVERIFY(ScreenCursor() == TScreenCursor::Default);
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }

    // ---- Hooks ----

    void hooksAreInstalledAndCleared() {
        // Before installation all three hooks are empty and MenuRequest answers 0.
        QVERIFY(!StartSyoriHook && !MenuRequestHook && !DataVerifyHook);
        QCOMPARE(MenuRequest(kMenuRequestOpenSyori, ""), 0);

        std::vector<std::string> verified;
        // One call installs all three hooks; the lambda becomes the back end of DataVerifyHook,
        // which passes its result on: 0 for the folder /bad, 1 for any other.
        InstallSyoriHooks([&](const std::string& host, const std::string& folder, bool silent) -> int32_t {
            verified = {host, folder, silent ? "silent" : "loud"};
            return folder == "/bad" ? 0 : 1;
        });
        QVERIFY(StartSyoriHook && MenuRequestHook && DataVerifyHook);

        // StartSyoriHook behaves as StartSyori: FormStyle=2 appended for mode 1, and -1 for an
        // empty name.
        QCOMPARE(StartSyoriHook("RecordingForm", 1, "SyoriType=3"), 1);
        QCOMPARE(TRecordingForm::records.size(), size_t(1));
        QVERIFY(
            (TRecordingForm::records[0].params == std::vector<std::string>{"SyoriType=3", "FormStyle=2"}));
        QCOMPARE(StartSyoriHook("", 1, ""), -1);

        // Each menu request tried here, 10, 11 with a menu name, and 4, is answered 0.
        QCOMPARE(MenuRequestHook(10, ""), 0);
        QCOMPARE(MenuRequestHook(11, "LumoraMenu"), 0);
        QCOMPARE(MenuRequestHook(4, ""), 0);

        QCOMPARE(DataVerifyHook("server1", "/bad", true), 0);
        QVERIFY((verified == std::vector<std::string>{"server1", "/bad", "silent"}));
        // Host and silent flag arrive as given: an empty host and false reach the lambda
        // unchanged.
        QCOMPARE(DataVerifyHook("", "/good", false), 1);
        QCOMPARE(verified[2], std::string("loud"));

        ClearSyoriHooks();
        QVERIFY(!StartSyoriHook && !MenuRequestHook && !DataVerifyHook);
    }

    // ---- Form base ----

    void setParamsReadsTypeStyleAndOwnKeys_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("style");
        QTest::newRow("type and normal window")
            << QStringList{"SyoriType=3", "FormStyle=2"} << 3 << int(TSyoriFormStyle::Normal);
        QTest::newRow("not a number keeps the type")
            << QStringList{"SyoriType=abc"} << 0 << int(TSyoriFormStyle::MdiChild);
        QTest::newRow("negative keeps the type")
            << QStringList{"SyoriType=-1", "FormStyle=1"} << 0 << int(TSyoriFormStyle::MdiForm);
        QTest::newRow("key case, stay on top")
            << QStringList{"syoritype=5", "FormStyle=7"} << 5 << int(TSyoriFormStyle::StayOnTop);
        QTest::newRow("style 0") << QStringList{"FormStyle=0"} << 0 << int(TSyoriFormStyle::MdiChild);
        QTest::newRow("style not a number")
            << QStringList{"FormStyle=x"} << 0 << int(TSyoriFormStyle::MdiChild);
        QTest::newRow("negative style")
            << QStringList{"FormStyle=-1"} << 0 << int(TSyoriFormStyle::StayOnTop);
    }
    void setParamsReadsTypeStyleAndOwnKeys() {
        QFETCH(QStringList, lines);
        QFETCH(int, type);
        QFETCH(int, style);
        std::vector<std::string> params;
        for (const QString& line : lines)
            params.push_back(line.toStdString());
        // An unknown key rides along to check that Params and ReadParams both see the full list
        // unchanged.
        params.push_back("JyokenSet=1");
        TTestBsdi form(nullptr);
        // The form lives on the stack, so it must not delete itself.
        form.AllowManualFree(true);
        form.SetParams(params);
        QCOMPARE(form.SyoriType(), type);
        QCOMPARE(int(form.FormStyle()), style);
        // Only StayOnTop sets the stay-on-top window hint.
        QCOMPARE(bool(form.windowFlags() & Qt::WindowStaysOnTopHint),
                 style == int(TSyoriFormStyle::StayOnTop));
        QVERIFY(form.Params() == params);
        QVERIFY(form.ownKeys == params);
    }

    // A modeless Execute shows the form and returns 1 without calling PrepareSyori, and the form
    // deletes itself once it is closed.
    void aModelessStartShowsTheFormUntilItCloses() {
        QPointer<TTestBsdi> form = new TTestBsdi(nullptr);
        QCOMPARE(form->Execute(false), 1);
        QVERIFY(form->isVisible());
        QCOMPARE(form->prepared, 0);
        form->close();
        FlushDeletes();
        QVERIFY(form.isNull()); // freed when it closed
    }

    // Dialog-style forms close on Escape and other forms on F12, both with result 2, and the OK
    // button accepts with 1; without manual free the form is deleted after the run, with it the
    // form survives, prepared once.
    void aModalStartReturnsTheModalResult_data() {
        QTest::addColumn<bool>("dialogStyle");
        QTest::addColumn<int>("key"); // 0: the OK button is clicked
        QTest::addColumn<bool>("manualFree");
        QTest::addColumn<int>("result");
        QTest::newRow("OK button") << true << 0 << false << 1;
        QTest::newRow("Escape closes a dialog") << true << int(Qt::Key_Escape) << false << 2;
        QTest::newRow("F12 closes another form") << false << int(Qt::Key_F12) << false << 2;
        QTest::newRow("manual free keeps the form") << true << 0 << true << 1;
    }
    void aModalStartReturnsTheModalResult() {
        QFETCH(bool, dialogStyle);
        QFETCH(int, key);
        QFETCH(bool, manualFree);
        QFETCH(int, result);
        TTestBsdi::dialogStyleForNext = dialogStyle;
        QPointer<TTestBsdi> form = new TTestBsdi(nullptr);
        form->AllowManualFree(manualFree);
        form->SetParams({"SyoriType=3", "FormStyle=2"});
        // Queued before Execute so it runs inside the modal loop; the lambda holds its own copy of
        // the QPointer to check that the form still exists.
        WhenModal([form, key] {
            QVERIFY(form && form->isModal() && form->isVisible());
            if (key == 0)
                QTest::mouseClick(form->findChild<QPushButton*>("ok"), Qt::LeftButton);
            else
                QTest::keyClick(form.data(), Qt::Key(key));
        });
        QCOMPARE(form->Execute(true), result);
        FlushDeletes();
        QCOMPARE(form.isNull(), !manualFree);
        if (form) {
            QCOMPARE(form->prepared, 1);
            // A form kept by manual free is the test's to delete.
            delete form.data();
        }
    }

    // The closing keys work only without modifiers and only on their own kind of form: Escape for
    // dialogs, F12 for other forms.
    void keysThatDoNotCloseTheForm_data() {
        QTest::addColumn<bool>("dialogStyle");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Escape with Shift") << true << int(Qt::Key_Escape) << int(Qt::ShiftModifier);
        QTest::newRow("Escape on a non-dialog form") << false << int(Qt::Key_Escape) << int(Qt::NoModifier);
        QTest::newRow("F12 on a dialog") << true << int(Qt::Key_F12) << int(Qt::NoModifier);
        QTest::newRow("F12 with Control") << false << int(Qt::Key_F12) << int(Qt::ControlModifier);
    }
    void keysThatDoNotCloseTheForm() {
        QFETCH(bool, dialogStyle);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        TTestBsdi::dialogStyleForNext = dialogStyle;
        QPointer<TTestBsdi> form = new TTestBsdi(nullptr);
        // Modeless, so keyClick reaches the form without a modal loop; a form that closed would be
        // deleted by FlushDeletes and the QPointer would turn null.
        form->Execute(false);
        QTest::keyClick(form.data(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        FlushDeletes();
        QVERIFY(form && form->isVisible());
        delete form.data();
    }

    // Either the host menu reports other processings open or the form's initialization failed;
    // each case has its own box type and text.
    void aModalStartIsRefused_data() {
        QTest::addColumn<bool>("menuBusy");
        QTest::addColumn<bool>("creationFails");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        QTest::newRow("other processings open")
            << true << false << int(TMsgDlgType::Warning)
            << QString::fromUtf8(
                   "メニュー以外の処理が開いています。\r全ての処理を閉じてから処理を実行してください。");
        QTest::newRow("creation failed")
            << false << true << int(TMsgDlgType::Error)
            << QString::fromUtf8("データ選択画面の初期化に失敗しました。\r処理を終了します。");
    }
    void aModalStartIsRefused() {
        QFETCH(bool, menuBusy);
        QFETCH(bool, creationFails);
        QFETCH(int, type);
        QFETCH(QString, text);
        std::vector<int> requests;
        // The hook records each request and answers 1 for busy and 0 for free.
        MenuRequestHook = [&](int request, const std::string&) -> int32_t {
            requests.push_back(request);
            return menuBusy ? 1 : 0;
        };
        TTestBsdi::failCreation = creationFails;
        QPointer<TTestBsdi> form = new TTestBsdi(nullptr);
        // Initialization runs inside the constructor, so its failure shows at once.
        QCOMPARE(form->Initialized(), !creationFails);
        QCOMPARE(form->Execute(true), -1);
        // A modal Execute asks the host menu with request 10 exactly once, even when
        // initialization has failed.
        QVERIFY((requests == std::vector<int>{10}));
        QCOMPARE(Recorder().Boxes().size(), size_t(1));
        QCOMPARE(int(Recorder().Boxes()[0].type), type);
        QCOMPARE(QString::fromStdString(Recorder().Boxes()[0].text), text);
        // Refused before anything is prepared or shown; the form has only scheduled its own
        // deletion.
        QVERIFY(form && form->prepared == 0 && !form->isVisible());
        FlushDeletes();
        QVERIFY(form.isNull()); // a refused form goes away like a closed one
    }

    // A form that is not dialog-style skips the host menu query and runs modally at once.
    void onlyADialogAsksTheHostMenu() {
        int asked = 0;
        MenuRequestHook = [&](int, const std::string&) -> int32_t { return ++asked; };
        TTestBsdi::dialogStyleForNext = false;
        QPointer<TTestBsdi> form = new TTestBsdi(nullptr);
        WhenModal([form] { form->accept(); });
        QCOMPARE(form->Execute(true), 1);
        QCOMPARE(asked, 0);
    }

    // The whole path through the global registry: the library form is created, gets SyoriType=3
    // and the appended FormStyle=2, runs modally and is closed by Escape with result 2.
    void startSyoriRunsALibraryFormModally() {
        // Installs the hooks with an empty data-verify callback; the modal start must work all the
        // same.
        InstallSyoriHooks(nullptr);
        WhenModal([] {
            auto* form = dynamic_cast<TTestBsdi*>(QApplication::activeModalWidget());
            QVERIFY(form != nullptr);
            QCOMPARE(form->SyoriType(), 3);
            QVERIFY(form->FormStyle() == TSyoriFormStyle::Normal);
            // The dialog waits for the user under the normal cursor.
            const bool busy = ScreenCursor() == TScreenCursor::HourGlass || QGuiApplication::overrideCursor();
            QTest::keyClick(form, Qt::Key_Escape);
            QVERIFY(!busy);
        });
        QCOMPARE(StartSyori("TestBsdi", 1, "SyoriType=3\rJyokenSet=1"), 2);
        QVERIFY(ScreenCursor() == TScreenCursor::Default);
        FlushDeletes();
        // After the deferred deletes no TTestBsdi is left among the top-level widgets, so the form
        // freed itself.
        const QWidgetList windows = QApplication::topLevelWidgets();
        QVERIFY(std::none_of(windows.begin(), windows.end(),
                             [](QWidget* w) { return dynamic_cast<TTestBsdi*>(w) != nullptr; }));
    }
};

QTEST_MAIN(SyoriRegistryTest)
#include "SyoriRegistryTest.moc"
