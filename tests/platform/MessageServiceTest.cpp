/*
 * Tests the message-box layer. MessageDlg routes every box to whichever TMessageService is
 * installed, and each test swaps that service through SetMessageService. SetMessageService returns
 * the service it replaced, so InstalledService can put it back when the scope ends. The cases
 * cover three things: the unattended service, which appends each box to a file as a tab-separated,
 * escaped line and answers with the default button; its selection from SHOSEI_UNATTENDED when no
 * service is installed; and the recorder, which keeps every box and gives queued answers before
 * falling back to the default.
 */
#include "platform/MessageService.h"

#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace shosei {
namespace {

using test::TempTree;
using Buttons = std::vector<TMsgDlgBtn>;

// Installs a service for one test and puts the previous one back.
class InstalledService {
public:
    // The service handed back by SetMessageService is kept so the destructor can reinstall it.
    // Passing nullptr leaves no service installed for the scope.
    explicit InstalledService(std::unique_ptr<TMessageService> service)
        : previous_(SetMessageService(std::move(service))) {}
    ~InstalledService() { SetMessageService(std::move(previous_)); }

private:
    // Owns the displaced service until the destructor gives it back; it may be null.
    std::unique_ptr<TMessageService> previous_;
};

} // namespace

TEST(MessageService, UnattendedServiceAppendsOneEscapedLinePerBoxAndAnswersTheDefault) {
    TempTree tree;
    const std::string file = tree.Sub("boxes.txt");
    InstalledService installed(std::make_unique<TUnattendedMessageService>(file));

    // The carriage return is written as the two characters \n and the backslash is doubled, so
    // each box takes exactly one line of the file. With only OK offered, the answer is mrOk.
    EXPECT_EQ(MessageDlg("一行目\r二行目 C:\\data", TMsgDlgType::Warning, {TMsgDlgBtn::OK}), mrOk);
    // Naming No as the default makes the unattended answer mrNo, where the automatic choice would
    // have picked Yes.
    EXPECT_EQ(MessageDlg("削除しますか？", TMsgDlgType::Confirmation, {TMsgDlgBtn::Yes, TMsgDlgBtn::No},
                         TMsgDlgBtn::No),
              mrNo);
    EXPECT_EQ(tree.Read("boxes.txt"), "warning\t一行目\\n二行目 C:\\\\data\n"
                                      "confirmation\t削除しますか？\n");
}

TEST(MessageService, ShoseiUnattendedSelectsTheUnattendedServiceWhenNoneIsInstalled) {
    TempTree tree;
    const std::string file = tree.Sub("unattended.txt");
    ::setenv("SHOSEI_UNATTENDED", file.c_str(), 1);
    {
        // With nullptr installed, MessageDlg must fall back to the unattended service named by the
        // environment. The scope puts the previous service back before the variable is unset.
        InstalledService none(nullptr);
        EXPECT_EQ(MessageDlg("起動しています。", TMsgDlgType::Information, {TMsgDlgBtn::OK}), mrOk);
    }
    ::unsetenv("SHOSEI_UNATTENDED");
    EXPECT_EQ(tree.Read("unattended.txt"), "information\t起動しています。\n");
}

TEST(MessageService, RecorderKeepsEveryBoxAndGivesQueuedAnswersFirst) {
    auto owned = std::make_unique<TMessageRecorder>();
    TMessageRecorder& recorder = *owned;
    InstalledService installed(std::move(owned));

    // Queued answers are used one per box, in order, whatever buttons the box offers.
    recorder.QueueAnswer(mrNo);
    recorder.QueueAnswer(mrCancel);
    EXPECT_EQ(MessageDlg("a", TMsgDlgType::Confirmation, {TMsgDlgBtn::Yes, TMsgDlgBtn::No}), mrNo);
    EXPECT_EQ(MessageDlg("b", TMsgDlgType::Error, {TMsgDlgBtn::OK, TMsgDlgBtn::Cancel}), mrCancel);
    EXPECT_EQ(MessageDlg("c", TMsgDlgType::Warning, {TMsgDlgBtn::Yes, TMsgDlgBtn::No}), mrYes)
        << "no answer left: the default button";

    ASSERT_EQ(recorder.Boxes().size(), 3u);
    const TMessageBox& first = recorder.Boxes()[0];
    EXPECT_EQ(first.type, TMsgDlgType::Confirmation);
    EXPECT_EQ(first.text, "a");
    EXPECT_EQ(first.buttons, (Buttons{TMsgDlgBtn::Yes, TMsgDlgBtn::No}));
    EXPECT_EQ(recorder.Boxes()[1].type, TMsgDlgType::Error);
    EXPECT_EQ(recorder.Boxes()[2].text, "c");
}

// From the cases: OK wins over Cancel, Yes wins over No, Abort is chosen from Abort/Retry/Ignore,
// and an empty list gets OK.
TEST(MessageService, MessageDlgChoosesOkOrYesAsTheDefaultButton) {
    struct Case {
        Buttons buttons;
        TMsgDlgBtn expected;
        int answer;
    };
    const Case cases[] = {
        {{TMsgDlgBtn::OK}, TMsgDlgBtn::OK, mrOk},
        {{TMsgDlgBtn::Cancel, TMsgDlgBtn::OK}, TMsgDlgBtn::OK, mrOk},
        {{TMsgDlgBtn::No, TMsgDlgBtn::Yes}, TMsgDlgBtn::Yes, mrYes},
        {{TMsgDlgBtn::Yes, TMsgDlgBtn::No, TMsgDlgBtn::Cancel}, TMsgDlgBtn::Yes, mrYes},
        {{TMsgDlgBtn::Abort, TMsgDlgBtn::Retry, TMsgDlgBtn::Ignore}, TMsgDlgBtn::Abort, mrAbort},
        {{}, TMsgDlgBtn::OK, mrOk},
    };
    auto owned = std::make_unique<TMessageRecorder>();
    TMessageRecorder& recorder = *owned;
    InstalledService installed(std::move(owned));
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Nothing is queued here, so each answer is the result of the default button.
        EXPECT_EQ(MessageDlg("?", TMsgDlgType::Confirmation, cases[i].buttons), cases[i].answer) << i;
        ASSERT_EQ(recorder.Boxes().size(), i + 1);
        EXPECT_EQ(recorder.Boxes().back().defaultButton, cases[i].expected) << i;
    }
    // The last case passed no buttons, and the recorded box shows the lone OK that MessageDlg
    // supplied.
    EXPECT_EQ(recorder.Boxes().back().buttons, Buttons{TMsgDlgBtn::OK}) << "a box always has a button";
}

} // namespace shosei
