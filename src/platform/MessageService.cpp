/*
 * Routes every message box either to the calling thread's forwarder or to one process-wide
 * service, which is created from the environment on first use. MessageDlg builds the TMessageBox
 * and adds OK when no buttons are given. The console and unattended services answer with the
 * default button's result. The recorder gives its queued answers first. SetMessageService swaps
 * the installed service and hands back the old one, so a test can put it back afterwards.
 */
#include "platform/MessageService.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <utility>

namespace shosei {
namespace {

// Writes the text to standard error and answers with the default button.
class TConsoleMessageService : public TMessageService {
public:
    int Show(const TMessageBox& box) override {
        std::string text = box.text;
        // Turns the program's "\r" breaks into newlines, so a multi-line text prints as separate
        // lines.
        std::replace(text.begin(), text.end(), '\r', '\n');
        std::cerr << text << std::endl;
        return ResultOf(box.defaultButton);
    }
};

TBoxForwarder& ThreadBoxForwarder() {
    // Because this is thread_local, a forwarder set on one thread never sees boxes shown on
    // another.
    thread_local TBoxForwarder forwarder;
    return forwarder;
}

std::unique_ptr<TMessageService>& Installed() {
    // Stays empty until MessageService() or SetMessageService fills it.
    static std::unique_ptr<TMessageService> service;
    return service;
}

} // namespace

int ResultOf(TMsgDlgBtn button) {
    switch (button) {
    case TMsgDlgBtn::Yes:
        return mrYes;
    case TMsgDlgBtn::No:
        return mrNo;
    case TMsgDlgBtn::OK:
        return mrOk;
    case TMsgDlgBtn::Cancel:
        return mrCancel;
    case TMsgDlgBtn::Abort:
        return mrAbort;
    case TMsgDlgBtn::Retry:
        return mrRetry;
    case TMsgDlgBtn::Ignore:
        return mrIgnore;
    }
    return mrNone;
}

const char* TypeName(TMsgDlgType type) {
    switch (type) {
    case TMsgDlgType::Warning:
        return "warning";
    case TMsgDlgType::Error:
        return "error";
    case TMsgDlgType::Information:
        return "information";
    case TMsgDlgType::Confirmation:
        return "confirmation";
    }
    return "information";
}

std::string EscapeBoxText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        if (ch == '\\')
            out += "\\\\";
        else if (ch == '\r' || ch == '\n')
            out += "\\n";
        else
            out += ch;
    }
    return out;
}

int TUnattendedMessageService::Show(const TMessageBox& box) {
    // Opened anew in append mode for each box, so lines from earlier boxes and earlier runs stay
    // in the file.
    std::ofstream out(fileName_, std::ios::app | std::ios::binary);
    out << TypeName(box.type) << '\t' << EscapeBoxText(box.text) << '\n';
    return ResultOf(box.defaultButton);
}

int TMessageRecorder::Show(const TMessageBox& box) {
    boxes_.push_back(box);
    if (!answers_.empty()) {
        int answer = answers_.front();
        // Answers are used in the order they were queued, one per box.
        answers_.erase(answers_.begin());
        return answer;
    }
    return ResultOf(box.defaultButton);
}

TMessageService& MessageService() {
    auto& service = Installed();
    if (!service) {
        const char* file = std::getenv("SHOSEI_UNATTENDED");
        if (file && *file)
            service = std::make_unique<TUnattendedMessageService>(file);
        else
            service = std::make_unique<TConsoleMessageService>();
    }
    return *service;
}

std::unique_ptr<TMessageService> SetMessageService(std::unique_ptr<TMessageService> service) {
    // Moving out leaves the slot empty, so installing nullptr makes the next MessageService() call
    // build the default service again.
    auto previous = std::move(Installed());
    Installed() = std::move(service);
    return previous;
}

void SetBoxForwarder(TBoxForwarder forwarder) {
    ThreadBoxForwarder() = std::move(forwarder);
}

int MessageDlg(const std::string& text, TMsgDlgType type, std::vector<TMsgDlgBtn> buttons) {
    // An empty set starts from OK, the same button the other overload then adds.
    TMsgDlgBtn def = buttons.empty() ? TMsgDlgBtn::OK : buttons.front();
    // OK when offered, else Yes, else the first button.
    for (TMsgDlgBtn preferred : {TMsgDlgBtn::Yes, TMsgDlgBtn::OK})
        if (std::find(buttons.begin(), buttons.end(), preferred) != buttons.end()) def = preferred;
    // Example: {No, Yes, Cancel} starts with No, then finds Yes, so the default is Yes. {Yes, OK}
    // ends at OK because OK is checked last.
    return MessageDlg(text, type, std::move(buttons), def);
}

int MessageDlg(const std::string& text, TMsgDlgType type, std::vector<TMsgDlgBtn> buttons,
               TMsgDlgBtn defaultButton) {
    // Makes sure every box shown has at least one button.
    if (buttons.empty()) buttons.push_back(TMsgDlgBtn::OK);
    const TMessageBox box{type, text, std::move(buttons), defaultButton};
    if (const TBoxForwarder& forward = ThreadBoxForwarder()) return forward(box);
    return MessageService().Show(box);
}

} // namespace shosei
