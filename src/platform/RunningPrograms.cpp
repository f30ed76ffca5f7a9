/*
 * Checks each program's named mutex in table order. As soon as one is held, it refuses the
 * start-up with that program's message, so at most one box is shown.
 */
#include "platform/RunningPrograms.h"

#include "platform/MessageService.h"
#include "platform/NamedMutex.h"

namespace shosei {

bool RefusedByRunningProgram() {
    static const struct {
        const char* mutex;
        const char* message;
    } kPrograms[] = {
        {"LUMORA000", "Quorvis財務が起動しています。同時に起動することは出来ません。"},
        {"LUMORA_TOOLS", "Quorvis財務ツールが起動しています。同時に起動することは出来ません。"},
        {"SHOSEI_RENDO", "アプリケーションは既に起動しています。"},
    };
    for (const auto& program : kPrograms) {
        if (!TNamedMutex::Exists(program.mutex)) continue;
        MessageDlg(program.message, TMsgDlgType::Information, {TMsgDlgBtn::OK});
        return true;
    }
    return false;
}

} // namespace shosei
