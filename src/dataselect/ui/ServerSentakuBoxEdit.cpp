// The chooser's F2 (copy and paste), F4 (new area) and F5 (delete): the chooser's own checks, then the
// editing of the shared drive (SharedAreaEdit), then the list read again.
#include "dataselect/ui/ServerSentakuBox.h"

#include "core/TextRoutines.h"
#include "dataselect/ServerSentaku.h"
#include "dataselect/SharedAreaEdit.h"
#include "dataselect/ui/SharedAreaEditUi.h"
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
    const TDataSentakuRec row = *current;
    if (!CheckServerEditStatus(row.Rec)) return;
    TDataSentakuListCtl list = EditList();
    if (!ServerSentakuDeleteData(this, list, row)) return;
    RebuildMirror();
    ShowListing();
}

} // namespace shosei
