#pragma once
// One service shows every message box of the program (type, text, buttons). The wizard installs a
// service that shows real dialogs; tests install a recorder that answers by itself; with
// SHOSEI_UNATTENDED=<file> each box is appended to the file as one line and answered with its default
// button, so scripts can run the start-up and refusal paths without a person.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace shosei {

enum class TMsgDlgType { Warning, Error, Information, Confirmation };

enum class TMsgDlgBtn { Yes, No, OK, Cancel, Abort, Retry, Ignore };

// The answer of a box, numbered as the platform numbers dialog results.
enum TModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7
};

struct TMessageBox {
    TMsgDlgType type = TMsgDlgType::Information;
    std::string text; // may hold "\r" line breaks as the program's texts do
    std::vector<TMsgDlgBtn> buttons;
    TMsgDlgBtn defaultButton = TMsgDlgBtn::OK;
};

int ResultOf(TMsgDlgBtn button);
const char* TypeName(TMsgDlgType type);
// The text as the unattended file stores it: "\r" and "\n" as the two characters "\n", "\" as "\\".
std::string EscapeBoxText(const std::string& text);

class TMessageService {
public:
    virtual ~TMessageService() = default;
    virtual int Show(const TMessageBox& box) = 0;
};

// Appends "<type>\t<escaped text>" to a file and answers with the default button.
class TUnattendedMessageService : public TMessageService {
public:
    explicit TUnattendedMessageService(std::string fileName) : fileName_(std::move(fileName)) {}
    int Show(const TMessageBox& box) override;

private:
    std::string fileName_;
};

// Keeps every box and answers with the next queued answer, or the default button when none is queued.
class TMessageRecorder : public TMessageService {
public:
    int Show(const TMessageBox& box) override;
    void QueueAnswer(int result) { answers_.push_back(result); }
    const std::vector<TMessageBox>& Boxes() const { return boxes_; }
    void Clear() { boxes_.clear(); }

private:
    std::vector<TMessageBox> boxes_;
    std::vector<int> answers_;
};

// The installed service. Without one, SHOSEI_UNATTENDED selects the unattended service; otherwise boxes
// are written to standard error and answered with their default button (command-line tools).
TMessageService& MessageService();
// Installs a service (nullptr returns to the default); returns the one installed before.
std::unique_ptr<TMessageService> SetMessageService(std::unique_ptr<TMessageService> service);

// A thread that works for the GUI thread shows no boxes itself: while a forwarder is set for the calling
// thread, MessageDlg on that thread hands every box to it and returns its answer (the forwarder has the
// GUI thread show the box). Setting an empty function removes it. Other threads are not affected.
using TBoxForwarder = std::function<int(const TMessageBox& box)>;
void SetBoxForwarder(TBoxForwarder forwarder);

// Shows a box. The default button is the given one, or OK, or Yes, or the first of the set.
int MessageDlg(const std::string& text, TMsgDlgType type, std::vector<TMsgDlgBtn> buttons);
int MessageDlg(const std::string& text, TMsgDlgType type, std::vector<TMsgDlgBtn> buttons,
               TMsgDlgBtn defaultButton);

} // namespace shosei
