#pragma once
// Processing forms. The library's screens are not created by the code that needs them: each form class
// registers itself under a processing name when the program starts, and a caller asks for a name. The
// registry creates the form, hands it parameter lines ("name=value") and executes it modally or
// modelessly through the processing interface. The host of the library installs three process-wide
// hooks that the forms call back: the routine that starts processing forms, the host-menu request and
// the data verification.
#include <QDialog>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace shosei {

// The processing interface of a processing form.
class ISyoriForm {
public:
    virtual ~ISyoriForm() = default;
    // Modal: shows the form modally and returns its modal result (1 OK, 2 Cancel), or -1 when the form
    // refuses to start. Modeless: shows the form and returns 1.
    virtual int32_t Execute(bool modal) = 0;
    // The parameter lines, each "name=value".
    virtual void SetParams(const std::vector<std::string>& params) = 0;
};

// ---------------------------------------------------------------------------------------------------
// Parameter lines
// ---------------------------------------------------------------------------------------------------

// The lines of a text split at CR, LF or CR LF. A line break at the end adds no empty line; the empty
// text has no lines.
std::vector<std::string> SplitParamLines(std::string_view text);
// The value of the first line "name=value" whose name equals `name` ignoring case; none when no line
// has that name.
std::optional<std::string> SyoriParam(const std::vector<std::string>& params, std::string_view name);
// The value as a 32-bit integer (optional sign and decimal digits); `fallback` when the line is missing
// or its value is not such a number.
int32_t SyoriParamInt(const std::vector<std::string>& params, std::string_view name, int32_t fallback);

// The window style a processing form takes from "FormStyle".
enum class TSyoriFormStyle { MdiChild, MdiForm, Normal, StayOnTop };
// Missing or not a number, and 0: MDI child; 1: MDI frame; 2: normal; any other: stay on top.
TSyoriFormStyle SyoriFormStyleOf(const std::vector<std::string>& params);

// ---------------------------------------------------------------------------------------------------
// Registry
// ---------------------------------------------------------------------------------------------------

// A form class: its identity and how one of its forms is built. The owner is the widget the form
// belongs to; none means the application.
struct TSyoriFormClass {
    std::type_index type;
    std::function<QWidget*(QWidget* owner)> create;
};

template <class TForm> TSyoriFormClass SyoriFormClassOf() {
    return TSyoriFormClass{std::type_index(typeid(TForm)),
                           [](QWidget* owner) -> QWidget* { return new TForm(owner); }};
}

// Two parallel lists: the form classes and their processing names (the name at position i belongs to
// the class at position i).
class TSyoriRegistry {
public:
    // Adds the class and the name, unless the class is registered already (then nothing is added).
    void RegisterSyori(const TSyoriFormClass& formClass, const std::string& name);
    template <class TForm> void RegisterSyori(const std::string& name) {
        RegisterSyori(SyoriFormClassOf<TForm>(), name);
    }
    // Position of the first name equal to `name` ignoring case; -1 when absent.
    int IndexOf(std::string_view name) const;
    // A new form of the class registered under the name, owned by the application; nullptr when the
    // name is not registered.
    QWidget* CreateSyori(std::string_view name) const;
    const std::vector<std::string>& Names() const { return names_; }

private:
    std::vector<TSyoriFormClass> classes_;
    std::vector<std::string> names_;
};

// The process-wide registry, filled at program start and kept until the process ends.
TSyoriRegistry& SyoriRegistry();

template <class TForm> void RegisterSyori(const std::string& name) {
    SyoriRegistry().RegisterSyori<TForm>(name);
}
QWidget* CreateSyori(std::string_view name);

// Starts the processing form registered under `name`: mode 1 modal, any other mode modeless;
// `paramText` holds the parameter lines. Returns the form's result, or -1 when the name is empty, when
// another start is running (the hourglass cursor is up), or when no form with the processing
// interface could be created (after telling the user). The form is not freed here: the forms free
// themselves when they close.
int32_t StartSyori(const std::string& name, int mode, const std::string& paramText);

// ---------------------------------------------------------------------------------------------------
// Hooks of the library, empty until the host sets them
// ---------------------------------------------------------------------------------------------------

using TStartSyoriHook =
    std::function<int32_t(const std::string& name, int mode, const std::string& paramText)>;
using TMenuRequestHook = std::function<int32_t(int request, const std::string& text)>;
// Returns the verification result: 1 the data is sound, 0 it is damaged, -1 it could not be verified.
using TDataVerifyHook =
    std::function<int32_t(const std::string& host, const std::string& folder, bool silent)>;

extern TStartSyoriHook StartSyoriHook;
extern TMenuRequestHook MenuRequestHook;
extern TDataVerifyHook DataVerifyHook;

// The host-menu request of a modal start: an answer above 0 means that processing screens other than
// the menu are open.
constexpr int kMenuRequestOpenSyori = 10;

// The hooks of this program as a host: the start hook runs StartSyori, the menu hook answers 0 to every
// request (this program has no menu), the verification hook runs `verifyData`.
void InstallSyoriHooks(TDataVerifyHook verifyData);
// Sets all three hooks to empty.
void ClearSyoriHooks();
// Asks the host menu; 0 when no host has set the hook.
int32_t MenuRequest(int request, const std::string& text);

// ---------------------------------------------------------------------------------------------------
// Form base
// ---------------------------------------------------------------------------------------------------

// The base of the library's processing forms. It fulfils the processing interface: SetParams keeps the
// lines, takes the processing type from "SyoriType" and the window style from "FormStyle", then lets the
// form read its own keys; Execute shows the form. A form frees itself when it closes unless it was set
// to manual freeing. A dialog-style form closes on Escape, any other form on F12 (no shift keys held).
// Closing the form by any means but accept() gives the modal result 2 (Cancel).
class TBSDI : public QDialog, public ISyoriForm {
    Q_OBJECT
public:
    explicit TBSDI(QWidget* owner = nullptr, bool dialogStyle = true);

    void SetParams(const std::vector<std::string>& params) override;
    int32_t Execute(bool modal) override;

    int SyoriType() const { return syoriType_; }
    TSyoriFormStyle FormStyle() const { return formStyle_; }
    const std::vector<std::string>& Params() const { return params_; }
    bool DialogStyle() const { return dialogStyle_; }
    bool Initialized() const { return initialized_; }
    bool ManualFree() const { return manualFree_; }

    void reject() override;

protected:
    // Runs the creation-time initialisation of a derived form. An exception leaves the form marked as
    // not initialised (a modal start then reports the failure instead of showing the form); the
    // exception's text is kept in InitError().
    void InitializeForm(const std::function<void()>& body);
    const std::string& InitError() const { return initError_; }
    // Manual freeing: the form stays when it closes and its owner frees it.
    void SetManualFree(bool manualFree);

    // Sets the processing type; called by SetParams for a "SyoriType" of 0 or above.
    virtual void SetSyoriType(int type) { syoriType_ = type; }
    // Reads the form's own keys; called at the end of SetParams.
    virtual void ReadParams(const std::vector<std::string>& params) { (void)params; }
    // Prepares the form for its processing type right before a modal start shows it.
    virtual void PrepareSyori() {}

    void keyPressEvent(QKeyEvent* event) override;

private:
    // Closes a form that refused to start, which frees it unless it is freed manually.
    int32_t Refuse();

    std::vector<std::string> params_;
    int syoriType_ = 0;
    TSyoriFormStyle formStyle_ = TSyoriFormStyle::MdiChild;
    bool dialogStyle_;
    bool initialized_ = true;
    bool manualFree_ = false;
    std::string initError_;
};

} // namespace shosei
