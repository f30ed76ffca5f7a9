// The chooser's F2 (copy and paste), F4 (new area) and F5 (delete): the chooser's own checks, then the
// editing of the shared drive (SharedAreaEdit), then the list read again.
#include "dataselect/ui/ServerSentakuBox.h"

#include "core/TextRoutines.h"
#include "dataselect/ServerSentaku.h"
#include "platform/MessageService.h"
#include "platform/Paths.h"

#include <QPushButton>

namespace shosei {
namespace {

// A list of its own for the editing, so that the rows the grid shows stay as they are until the list
// is read again afterwards.
TDataSentakuListCtl EditList() {
    TDataSentakuListCtl list;
    list.connectionKind = kConnectLocal;
    list.sharedDrive = true;
    return list;
}

// The editing of the shared drive itself (new areas, copies, deletion with consent) is not part of this
// program yet: its keys say so and change nothing.
bool EditingNotBuilt() {
    MessageDlg("この操作は、このプログラムではまだ行えません。", TMsgDlgType::Information, {TMsgDlgBtn::OK});
    return false;
}
bool ServerSentakuAddArea(QWidget*, TDataSentakuListCtl&, const std::string&, int, std::string&) {
    return EditingNotBuilt();
}
bool ServerSentakuDeleteData(QWidget*, TDataSentakuListCtl&, const TDataListRec&) {
    return EditingNotBuilt();
}
bool ServerSentakuPaste(QWidget*, TDataSentakuListCtl&, const TDataSentakuRec&, const TDataSentakuRec&) {
    return EditingNotBuilt();
}

} // namespace

void TServerSentakuBox::CopyOrPaste() {
    // Children are edited with their consolidated parent only.
    const TDataSentakuRec* current = CurrentParent();
    if (!current || !KeyButton(Qt::Key_F2)->isEnabled()) return;
    if (!pasteMode_) {
        pasteSource_ = *current;
        pasteMode_ = true;
        UpdateKeys();
        return;
    }
    const TDataSentakuRec target = *current;
    // The target is overwritten: it must be free (or damaged) and held by no computer.
    if (!CheckServerEditStatus(target.Rec)) return;
    TDataSentakuListCtl list = EditList();
    if (!ServerSentakuPaste(this, list, pasteSource_, target)) return;
    RebuildMirror();
    ShowListing();
    SelectFolder(target.Rec.PASNAME);
}

void TServerSentakuBox::AddArea() {
    const TSharedDrive* drive = CurrentDrive();
    if (!drive || pasteMode_) return;
    TDataSentakuListCtl list = EditList();
    std::string newFolder;
    if (!ServerSentakuAddArea(this, list, drive->root, list_.DataCount(), newFolder)) return;
    ReadMirror();
    ShowListing();
    SelectFolder(newFolder);
}

void TServerSentakuBox::DeleteData() {
    const TDataSentakuRec* current = CurrentParent();
    if (!current || pasteMode_) return;
    const TDataListRec row = current->Rec;
    if (!CheckServerEditStatus(row)) return;
    TDataSentakuListCtl list = EditList();
    if (!ServerSentakuDeleteData(this, list, row)) return;
    RebuildMirror();
    ShowListing();
}

} // namespace shosei
