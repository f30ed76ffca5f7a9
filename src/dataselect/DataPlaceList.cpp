/*
 * Keeps the list of data places from the system database and changes it: naming an unnamed place
 * (its folder is made on the data server), renaming, removing a named place other than the
 * standard one, and moving a place up or down. Each change edits `items_` in memory, sets the
 * entry's state and then calls Save, which writes the whole list in one transaction. When Save
 * fails it reads the list again, so `items_` matches what the database holds. ListPlaces keeps
 * `namedOnly` so that this read uses the same filter as the last listing.
 */
#include "dataselect/DataPlaceList.h"

#include "core/TextRoutines.h"
#include "db/DM.h"
#include "db/ErrorReport.h"
#include "platform/AppInfo.h"
#include "platform/AppSettings.h"
#include "platform/MessageService.h"
#include "platform/Paths.h"

#include <utility>

namespace shosei {
namespace {

constexpr const char* kNoName = "名称が入力されていません。";

TFbTransaction& Tr() {
    return DM().IBTransactionDEF;
}

// Is the folder on the data server: yes, no, or the server could not be asked.
enum class TPresence { Present, Absent, Unknown };

// Outside the server connection kinds the folder is looked at directly. In the server kinds it is
// asked through DIRECTORYTEST; an empty answer, or a failure (reported), gives Unknown, so the
// caller never takes it for Absent.
TPresence FolderPresence(const std::string& folder) {
    if (!IsServerConnection(AppSettings().connectionKind))
        return DirectoryExists(folder) ? TPresence::Present : TPresence::Absent;
    try {
        return InTransaction(Tr(), [&] {
            TFbQuery q(Tr());
            q.SetSQL("SELECT WBOOL FROM DIRECTORYTEST(:MODE,:FILEPATH1)");
            q.ParamByName("MODE").SetString("DEXIST");
            q.ParamByName("FILEPATH1").SetString(folder);
            q.Open();
            if (q.Eof()) return TPresence::Unknown;
            return q.FieldByName("WBOOL").AsInteger() == 1 ? TPresence::Present : TPresence::Absent;
        });
    } catch (const std::exception& e) {
        ReportFbError(e, "TDataPlaceBox.FolderExists", "データサーバーのフォルダを確認できませんでした。",
                      true);
        return TPresence::Unknown;
    }
}

} // namespace

// On failure `items_` is left empty and false is returned after the report.
bool TDataPlaceList::ListPlaces(bool namedOnly) {
    namedOnly_ = namedOnly;
    items_.clear();
    try {
        InTransaction(Tr(), [&] {
            FillDataPlaces(Tr(), AppSettings().systemFolder);
            items_ = ReadDataPlaces(Tr(), namedOnly);
        });
        return true;
    } catch (const std::exception& e) {
        items_.clear();
        ReportFbError(e, "TDataPlaceBox.GetDataPlaceList", "データの場所の取得に失敗しました。", true);
        return false;
    }
}

// Lists only the named places again on every call. Each name ends with "\r", so no named place
// gives an empty string.
std::string TDataPlaceList::PlaceNames() {
    ListPlaces(true);
    std::string names;
    for (const TDataPlaceRec& place : items_)
        names += place.NAME + "\r";
    return names;
}

int TDataPlaceList::RecOfIndex(int index) const {
    // An index outside the list gives -1 here and an empty path in PathOfIndex. PathOfRec relies
    // on this: a rec not in the list gets -1 from IndexOfRec, so its path is empty.
    return Valid(index) ? items_[static_cast<size_t>(index)].REC : -1;
}

std::string TDataPlaceList::PathOfIndex(int index) const {
    return Valid(index) ? items_[static_cast<size_t>(index)].PATH : std::string();
}

int TDataPlaceList::IndexOfRec(int rec) const {
    for (int i = 0; i < Count(); ++i)
        if (items_[static_cast<size_t>(i)].REC == rec) return i;
    return -1;
}

std::string TDataPlaceList::PathOfRec(int rec) const {
    return PathOfIndex(IndexOfRec(rec));
}

// A place may be named only while it has no name, and renamed or removed only once it has one.
// kStandardDataPlace can never be removed.
bool TDataPlaceList::CanName(int index) const {
    return Valid(index) && items_[static_cast<size_t>(index)].NAME.empty();
}

bool TDataPlaceList::CanRename(int index) const {
    return Valid(index) && !items_[static_cast<size_t>(index)].NAME.empty();
}

bool TDataPlaceList::CanRemove(int index) const {
    return CanRename(index) && items_[static_cast<size_t>(index)].REC != kStandardDataPlace;
}

// A blank entry, after trimming, shows the warning and returns empty; the callers take an empty
// result as refusal.
std::string TDataPlaceList::AcceptedName(const std::string& enteredName) {
    std::string name = TrimWide(enteredName);
    if (name.empty()) MessageDlg(kNoName, TMsgDlgType::Warning, {TMsgDlgBtn::OK});
    return name;
}

bool TDataPlaceList::NamePlace(int index, const std::string& enteredName) {
    if (!CanName(index)) return false;
    const std::string name = AcceptedName(enteredName);
    if (name.empty()) return false;
    TDataPlaceRec& place = items_[static_cast<size_t>(index)];
    // A folder that is already there is only reported, and naming goes on. A failed MkDir falls
    // through to the Unknown case, so both refuse before the entry is changed.
    switch (FolderPresence(place.PATH)) {
    case TPresence::Present:
        MessageDlg("既にデータサーバーにフォルダが作成されています。", TMsgDlgType::Information,
                   {TMsgDlgBtn::OK});
        break;
    case TPresence::Absent:
        if (DM().MkDir(place.PATH)) break;
        [[fallthrough]];
    case TPresence::Unknown:
        MessageDlg("データサーバーへフォルダの作成が失敗しました。", TMsgDlgType::Error, {TMsgDlgBtn::OK});
        return false;
    }
    place.NAME = name;
    place.state = psNamed;
    return Save();
}

bool TDataPlaceList::RenamePlace(int index, const std::string& enteredName) {
    if (!CanRename(index)) return false;
    const std::string name = AcceptedName(enteredName);
    if (name.empty()) return false;
    TDataPlaceRec& place = items_[static_cast<size_t>(index)];
    place.NAME = name;
    place.state = psChanged;
    return Save();
}

bool TDataPlaceList::RemovePlace(int index) {
    if (!CanRemove(index)) return false;
    TDataPlaceRec& place = items_[static_cast<size_t>(index)];
    // Any registered data folder still on the server keeps the place; so does a folder, or a list,
    // that could not be checked.
    bool refused = false;
    // The place's folders are read in their own transaction, and blank ones are skipped. The first
    // folder not known to be Absent refuses the removal, and so does a read that throws.
    try {
        std::vector<std::string> folders;
        InTransaction(Tr(), [&] { folders = DataPlaceFolders(Tr(), place.REC); });
        for (const std::string& folder : folders) {
            if (TrimWide(folder).empty()) continue;
            if (FolderPresence(folder) != TPresence::Absent) {
                refused = true;
                break;
            }
        }
    } catch (const std::exception&) {
        refused = true;
    }
    if (refused) {
        MessageDlg("このフォルダ配下には会計データが存在しているため削除することが出来ません。\r"
                   "どうしても削除を行いたい場合は、配下の会計データをすべて削除してから処理して下さい。",
                   TMsgDlgType::Information, {TMsgDlgBtn::OK});
        return false;
    }
    if (MessageDlg("[" + place.NAME + "]を削除します。よろしいですか？", TMsgDlgType::Confirmation,
                   {TMsgDlgBtn::Yes, TMsgDlgBtn::No}) != mrYes)
        return false;
    // The entry stays in `items_` with no name and the psRemoved state; Save decides what that
    // writes.
    place.NAME.clear();
    place.state = psRemoved;
    return Save();
}

int TDataPlaceList::MovePlace(int index, int delta) {
    const int target = index + delta;
    // Only a move of one step onto a valid index is done, returning the new index or -1. Example:
    // index 2 with delta -1 swaps entries 2 and 1. ORDERKBN is then renumbered from 1 by position,
    // marking changed only the entries whose number differed.
    if (!Valid(index) || !Valid(target) || (delta != -1 && delta != 1)) return -1;
    std::swap(items_[static_cast<size_t>(index)], items_[static_cast<size_t>(target)]);
    for (int i = 0; i < Count(); ++i) {
        TDataPlaceRec& place = items_[static_cast<size_t>(i)];
        if (place.ORDERKBN == i + 1) continue;
        place.ORDERKBN = i + 1;
        place.state = psChanged;
    }
    return Save() ? target : -1;
}

bool TDataPlaceList::Save() {
    try {
        InTransaction(Tr(), [&] {
            // The count passed is the product's dataListCnt, or 120 when that is zero or less.
            SaveDataPlaces(Tr(), items_, ProductInfo().dataListCnt > 0 ? ProductInfo().dataListCnt : 120,
                           AppSettings().groupId);
        });
        return true;
    } catch (const std::exception& e) {
        ReportFbError(e, "TDataPlaceBox.SaveDataPlaceList", "データの場所の保存に失敗しました。", true);
        // Nothing of the failed save was kept: the list shows what the database holds.
        ListPlaces(namedOnly_);
        return false;
    }
}

} // namespace shosei
