#pragma once
// The main window of the link wizard: fixed size, a page area above a bevel line, and the Back, Next
// and Cancel buttons at the bottom right. It lives from start to end, owns the export object, and
// tells the calling application the outcome when it goes away.
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QFrame;
class QPushButton;
class QStackedWidget;

namespace shosei {

class THojinZeiDataExport;

class TForm1 : public QWidget {
    Q_OBJECT
public:
    // Runs the window creation with the program's arguments (without the program name). When it ends
    // the program at once, Terminated() tells so and the caller must destroy the window and exit.
    explicit TForm1(const std::vector<std::string>& args, QWidget* parent = nullptr);
    ~TForm1() override;

    bool Terminated() const { return terminated_; }
    // The start-up initialisation: the settings and folders. False after its failure was shown.
    bool StartupInitialize();

    // Names of the wizard's pages in their order.
    std::vector<std::string> PageNames() const;

    int64_t CallerWnd = 0;
    uint32_t CallerMsg = 0;
    int32_t CallerParam = 0;
    std::string ArgFileName;
    std::string SystemDrive;
    int32_t ResultCode = 2;
    std::string DocumentFolder;
    std::unique_ptr<THojinZeiDataExport> Export;
    bool LoggedOn = false;
    bool DataConnected = false;
    std::string PrevDataFolder;
    std::string ErrorText;

    QStackedWidget* pageArea = nullptr;
    QFrame* bevel = nullptr;
    QPushButton* Button1 = nullptr;   // Back
    QPushButton* Button2 = nullptr;   // Next
    QPushButton* btnCancel = nullptr; // Cancel

    // Shows the logon dialog; true when the operator logged on. Replaceable so that tests can log on
    // without a person at the dialog.
    std::function<bool()> runLogon;
    // Ends the application from within the message loop (the window is destroyed and the caller told).
    void EndApplication();
    bool EndRequested() const { return endRequested_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildWindow();
    void FormCreate(const std::vector<std::string>& args);
    void EndAtOnce(const std::string& message);
    void RemovePage(const std::string& name);
    void LoadSettings();

    void FirstShow();

    bool terminated_ = false;
    bool shownOnce_ = false;
    bool endRequested_ = false;
    bool callerDisabled_ = false;
};

// The folder settings of the installation, derived from the program folder and the product constants.
// Throws std::runtime_error with the user's message when the application data folder can't be had.
void InitFolderSettings(const std::string& programFolder);

} // namespace shosei
