/*
 * Implements the processing-form registry, the parameter-line helpers, the library hooks and the
 * form base TBSDI. StartSyori is the main path: it splits the caller's text into lines, creates
 * the form by name through the process-wide registry, passes it those lines plus a FormStyle line
 * through ISyoriForm::SetParams, then calls Execute. Two pieces of process-wide state guard a
 * start: the screen cursor and TStartRunning::running, both checked first and both held by scoped
 * objects. TBSDI::Execute asks MenuRequest, which goes through whatever hook InstallSyoriHooks or
 * ClearSyoriHooks last set.
 */
#include "forms/SyoriRegistry.h"
#include "core/TextRoutines.h"

#include "forms/ProgressDialog.h"
#include "platform/MessageService.h"

#include <QKeyEvent>
#include <QString>

namespace shosei {
namespace {

// Shown when the created widget lacks ISyoriForm, which includes a name that no form is registered
// under; \r breaks the message into lines.
const char* const kNoInterfaceMessage = "処理を起動するためのインターフェースが実装されていません。\rライブラ"
                                        "リのロードに失敗した可能性があります。";
const char* const kOtherSyoriOpenMessage =
    "メニュー以外の処理が開いています。\r全ての処理を閉じてから処理を実行してください。";
// Execute replaces "%s" with the form's window title by plain text replacement, not printf, so a
// '%' in the title is not interpreted.
const char* const kInitFailedMessage = "%s画面の初期化に失敗しました。\r処理を終了します。";

// Both sides are decoded as UTF-8 into QString, so case folding also covers non-ASCII letters, not
// only A to Z.
bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
    const QString qa = QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size()));
    const QString qb = QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size()));
    return qa.compare(qb, Qt::CaseInsensitive) == 0;
}

// A leading '+' is accepted only when a digit follows, so "+", "++1" and "+-5" give none before
// ParseDecimalAs sees them, while "+12" is parsed as "12".
std::optional<int32_t> ParseInt32(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    }
    return ParseDecimalAs<int32_t>(text);
}

// The hourglass while the form is made ready; the default cursor again afterwards, also when an
// exception passes. It is taken down before the form waits for the user: the hourglass covers work,
// not waiting.
class THourglassWhileBusy {
public:
    THourglassWhileBusy() { SetScreenCursor(TScreenCursor::HourGlass); }
    ~THourglassWhileBusy() { SetScreenCursor(TScreenCursor::Default); }
    THourglassWhileBusy(const THourglassWhileBusy&) = delete;
    THourglassWhileBusy& operator=(const THourglassWhileBusy&) = delete;
};

// Marks a start as running from its beginning to the end of its form, so that a form cannot start
// another while it waits for the user (when the hourglass no longer shows).
class TStartRunning {
public:
    // One flag, not a counter: StartSyori refuses while it is set, so only one instance exists at
    // a time and the destructor's reset cannot clear another start's mark.
    TStartRunning() { running = true; }
    ~TStartRunning() { running = false; }
    TStartRunning(const TStartRunning&) = delete;
    TStartRunning& operator=(const TStartRunning&) = delete;
    static inline bool running = false;
};

} // namespace

// ---------------------------------------------------------------------------------------------------
// Parameter lines
// ---------------------------------------------------------------------------------------------------

std::vector<std::string> SplitParamLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    // Trace for "a\r\nb\n\nc": the lines are "a", "b", "" and "c". A break at the very end leaves
    // start equal to the size, so the loop stops without adding an empty line.
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
        // A CR directly followed by LF counts as one break; LF followed by CR counts as two and
        // yields an empty line between them.
        if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
    }
    return lines;
}

std::optional<std::string> SyoriParam(const std::vector<std::string>& params, std::string_view name) {
    for (const std::string& line : params) {
        // Only the first '=' separates, so "Key=a=b" gives "a=b". Lines without '=' are skipped,
        // and the first matching line wins over later ones.
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        if (SameTextIgnoringCase(std::string_view(line).substr(0, eq), name)) return line.substr(eq + 1);
    }
    return std::nullopt;
}

int32_t SyoriParamInt(const std::vector<std::string>& params, std::string_view name, int32_t fallback) {
    const auto value = SyoriParam(params, name);
    if (!value) return fallback;
    return ParseInt32(*value).value_or(fallback);
}

TSyoriFormStyle SyoriFormStyleOf(const std::vector<std::string>& params) {
    // A missing line and an unparsable value both fall back to 0, the MDI-child style;
    // "FormStyle=7" and "FormStyle=-1" both give StayOnTop.
    switch (SyoriParamInt(params, "FormStyle", 0)) {
    case 0:
        return TSyoriFormStyle::MdiChild;
    case 1:
        return TSyoriFormStyle::MdiForm;
    case 2:
        return TSyoriFormStyle::Normal;
    default:
        return TSyoriFormStyle::StayOnTop;
    }
}

// ---------------------------------------------------------------------------------------------------
// Registry
// ---------------------------------------------------------------------------------------------------

void TSyoriRegistry::RegisterSyori(const TSyoriFormClass& formClass, const std::string& name) {
    // Duplicates are detected by class only: registering a known class under a new name is
    // ignored, while two classes under one name are both kept and IndexOf finds the earlier.
    for (const TSyoriFormClass& known : classes_) {
        if (known.type == formClass.type) return;
    }
    classes_.push_back(formClass);
    // Appended together so the two vectors keep equal length and matching positions.
    names_.push_back(name);
}

int TSyoriRegistry::IndexOf(std::string_view name) const {
    for (size_t i = 0; i < names_.size(); ++i) {
        if (SameTextIgnoringCase(names_[i], name)) return static_cast<int>(i);
    }
    return -1;
}

QWidget* TSyoriRegistry::CreateSyori(std::string_view name) const {
    const int index = IndexOf(name);
    if (index < 0) return nullptr;
    return classes_[static_cast<size_t>(index)].create(nullptr);
}

TSyoriRegistry& SyoriRegistry() {
    static TSyoriRegistry registry;
    return registry;
}

QWidget* CreateSyori(std::string_view name) {
    return SyoriRegistry().CreateSyori(name);
}

int32_t StartSyori(const std::string& name, int mode, const std::string& paramText) {
    if (name.empty()) return -1;
    // The hourglass (other work under way) or a start still running refuses the start.
    if (ScreenCursor() == TScreenCursor::HourGlass || TStartRunning::running) return -1;
    // Set before the hourglass and kept until Execute returns. The hourglass ends earlier, so
    // while a modal form waits, this flag alone refuses nested starts.
    TStartRunning running;

    QWidget* form = nullptr;
    ISyoriForm* syori = nullptr;
    {
        THourglassWhileBusy hourglass;
        // An unregistered name gives nullptr, and dynamic_cast of nullptr is nullptr, so it takes
        // the same path as a widget without the interface.
        form = CreateSyori(name);
        syori = dynamic_cast<ISyoriForm*>(form);
        if (syori != nullptr) {
            std::vector<std::string> params = SplitParamLines(paramText);
            // Appended after the caller's lines, and SyoriParam takes the first match, so a
            // FormStyle given in paramText wins. Mode 1 adds "FormStyle=2" (Normal), any other
            // mode "FormStyle=0" (MDI child).
            params.push_back("FormStyle=" + std::to_string(mode == 1 ? 2 : 0));
            syori->SetParams(params);
        }
    }
    if (syori == nullptr) {
        // The form never reached Execute, so it is freed here; deleting a null pointer does
        // nothing.
        delete form;
        MessageDlg(kNoInterfaceMessage, TMsgDlgType::Error, {TMsgDlgBtn::OK});
        return -1;
    }
    // The form frees itself when it closes; neither it nor `syori` is used after Execute.
    return syori->Execute(mode == 1);
}

// ---------------------------------------------------------------------------------------------------
// Hooks
// ---------------------------------------------------------------------------------------------------

TStartSyoriHook StartSyoriHook;
TMenuRequestHook MenuRequestHook;
TDataVerifyHook DataVerifyHook;

// Every hook is replaced, so a second call overwrites the earlier verification routine.
void InstallSyoriHooks(TDataVerifyHook verifyData) {
    StartSyoriHook = &StartSyori;
    MenuRequestHook = [](int, const std::string&) -> int32_t { return 0; };
    DataVerifyHook = std::move(verifyData);
}

void ClearSyoriHooks() {
    StartSyoriHook = nullptr;
    MenuRequestHook = nullptr;
    DataVerifyHook = nullptr;
}

int32_t MenuRequest(int request, const std::string& text) {
    // An empty hook, before any install or after ClearSyoriHooks, answers 0, which Execute takes
    // as no other screens open.
    return MenuRequestHook ? MenuRequestHook(request, text) : 0;
}

// ---------------------------------------------------------------------------------------------------
// Form base
// ---------------------------------------------------------------------------------------------------

TBSDI::TBSDI(QWidget* owner, bool dialogStyle) : QDialog(owner), dialogStyle_(dialogStyle) {
    // Self-freeing is the default; SetManualFree turns it off.
    setAttribute(Qt::WA_DeleteOnClose, true);
}

void TBSDI::InitializeForm(const std::function<void()>& body) {
    // Reset first so that a second call reports only its own outcome.
    initialized_ = false;
    initError_.clear();
    // Only std::exception is caught; any other exception leaves initialized_ false and propagates
    // to the caller.
    try {
        body();
        initialized_ = true;
    } catch (const std::exception& e) {
        initError_ = e.what();
    }
}

void TBSDI::SetManualFree(bool manualFree) {
    manualFree_ = manualFree;
    // Qt acts on the attribute; manualFree_ only records the choice for ManualFree().
    setAttribute(Qt::WA_DeleteOnClose, !manualFree);
}

void TBSDI::SetParams(const std::vector<std::string>& params) {
    params_ = params;
    const int type = SyoriParamInt(params, "SyoriType", -1);
    if (type >= 0) SetSyoriType(type);
    formStyle_ = SyoriFormStyleOf(params);
    // This program has no MDI frame: MDI children and frames are ordinary windows.
    setWindowFlag(Qt::WindowStaysOnTopHint, formStyle_ == TSyoriFormStyle::StayOnTop);
    // Called last, so a derived form already sees SyoriType() and FormStyle() taken from these
    // lines.
    ReadParams(params);
}

int32_t TBSDI::Refuse() {
    // With WA_DeleteOnClose set, close() schedules the form's deletion, so the caller must not
    // touch the form after this -1.
    close();
    return -1;
}

int32_t TBSDI::Execute(bool modal) {
    // Modeless starts skip the menu check, the initialisation check and PrepareSyori; the form
    // stays shown after 1 is returned.
    if (!modal) {
        show();
        return 1;
    }
    // Only dialog-style forms ask the host menu; the menu hook from InstallSyoriHooks always
    // answers 0.
    if (dialogStyle_ && MenuRequest(kMenuRequestOpenSyori, std::string()) > 0) {
        MessageDlg(kOtherSyoriOpenMessage, TMsgDlgType::Warning, {TMsgDlgBtn::OK});
        return Refuse();
    }
    if (!initialized_) {
        QString text = QString::fromUtf8(kInitFailedMessage);
        // Every "%s" is replaced; a title of "Ledger" puts "Ledger" where "%s" stood.
        text.replace(QStringLiteral("%s"), windowTitle());
        MessageDlg(text.toStdString(), TMsgDlgType::Error, {TMsgDlgBtn::OK});
        return Refuse();
    }
    PrepareSyori();
    // exec() frees a self-freeing form before it returns; nothing of the form is touched afterwards.
    return exec();
}

void TBSDI::reject() {
    // QDialog sends the close of a visible dialog through reject, so closing by Escape, F12 or the
    // title bar ends with mrCancel.
    done(mrCancel);
}

void TBSDI::keyPressEvent(QKeyEvent* event) {
    // Keypad keys carry Qt::KeypadModifier, so it is masked out; Shift, Ctrl, Alt or Meta make the
    // key not plain.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    // Escape never reaches QDialog: for a non-dialog form, or with a modifier held, it is ignored
    // and goes to the parent, so QDialog's own Escape handling does not run.
    if (event->key() == Qt::Key_Escape) {
        if (dialogStyle_ && plain)
            close();
        else
            event->ignore();
        return;
    }
    if (event->key() == Qt::Key_F12 && !dialogStyle_ && plain) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace shosei
