/*
 * Runs the shared-data chooser. Execute builds the box, calls LoadList, shows it modally and on OK
 * returns the folder and name that ChooseCurrent stored. Data flows from the current drive's
 * mirror (ReadMirror) or from a re-read of its folders (RebuildMirror) into list_. ShowListing
 * then filters it through the active search conditions into model_, and held_ is recomputed on
 * every read for the shared-icon column. UpdateKeys derives every function key's caption and
 * enabled state from the current parent row and paste mode; keyPressEvent and eventFilter click a
 * key's button only when it is enabled. done writes the sort column and order back into the stored
 * conditions before closing.
 */
#include "dataselect/ui/ServerSentakuBox.h"

#include "core/QtText.h"
#include "core/TextRoutines.h"
#include "dataselect/DataSyosai.h"
#include "dataselect/ServerSentaku.h"
#include "dataselect/ui/DataListKensakuBox.h"
#include "dataselect/ui/DataSentakuGrid.h"
#include "dataselect/ui/DataSentakuModel.h"
#include "dataselect/ui/DataSyosaiInfoBox.h"
#include "db/AccInfo.h"
#include "db/DM.h"
#include "forms/Fonts.h"
#include "platform/AppInfo.h"
#include "platform/AppSettings.h"
#include "platform/MessageService.h"
#include "platform/Paths.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace shosei {
namespace {

// Indices into keys_, laid out as ESC, F1..F8, F12, so F12 sits at index 9.
enum { kEsc = 0, kF2 = 2, kF4 = 4, kF5 = 5, kF8 = 8, kF12 = 9 };

constexpr const char* kConnectThroughSystem = "ネットワークドライブの割り当てAPIの呼び出しに失敗しました。\rO"
                                              "Sの機能からネットワークドライブの割り当てを"
                                              "行って下さい。";

// Only the letters are compared later, so a drive that keeps its letter but changes its mount
// point does not count as a change.
std::vector<char> Letters(const std::vector<TSharedDrive>& drives) {
    std::vector<char> letters;
    for (const TSharedDrive& d : drives)
        letters.push_back(d.letter);
    return letters;
}

} // namespace

TServerSentakuBox::TServerSentakuBox(QWidget* owner) : TBSDI(owner, true) {
    SetManualFree(true);
    // Execute checks Initialized() before using the box, so code in Build may assume it is running
    // during initialization.
    InitializeForm([this] { Build(); });
}

TServerSentakuBox::~TServerSentakuBox() = default;

bool TServerSentakuBox::Execute(QWidget* parent, std::string& sharedFolder, std::string& name) {
    TServerSentakuBox box(parent);
    if (!box.Initialized()) {
        MessageDlg(Utf8(box.windowTitle()) + "画面の初期化に失敗しました。\r処理を終了します。",
                   TMsgDlgType::Error, {TMsgDlgBtn::OK});
        return false;
    }
    box.LoadList();
    // Any result other than mrOk, such as Esc or closing the window, returns false and leaves both
    // outputs untouched.
    if (box.exec() != mrOk) return false;
    sharedFolder = box.SharedFolder();
    name = box.ChosenName();
    return true;
}

void TServerSentakuBox::Build() {
    setObjectName("ServerSentakuBox");
    setWindowTitle(Q("共有データの選択"));
    setFont(JapaneseUiFont(12));
    resize(1000, 560);
    // Shared data is a matter of the local installation: the data sets are read as files.
    list_.connectionKind = kConnectLocal;
    list_.sharedDrive = true;
    info_.connectionKind = kConnectLocal;
    kensaku_.listType = 1;

    auto* layout = new QVBoxLayout(this);
    auto button = [this](QHBoxLayout* row, const char* caption, const char* name) {
        auto* b = new QPushButton(Q(caption), this);
        b->setObjectName(name);
        // The buttons take no focus, so keyboard focus stays on the grid, where eventFilter
        // handles Enter, the function keys and the code search.
        b->setFocusPolicy(Qt::NoFocus);
        row->addWidget(b);
        return b;
    };

    // The drive.
    auto* driveRow = new QHBoxLayout;
    driveRow->addWidget(new QLabel(Q("ドライブ:"), this));
    driveList_ = new QComboBox(this);
    driveList_->setObjectName("cmbDrive");
    driveList_->setMinimumWidth(320);
    driveList_->setFocusPolicy(Qt::NoFocus);
    driveRow->addWidget(driveList_);
    connect(button(driveRow, "共有割当", "btnKyoyuWariate"), &QPushButton::clicked, this,
            [this] { ConnectDrive(); });
    connect(driveList_, &QComboBox::currentIndexChanged, this, [this] {
        // filling_ mutes this while FillDriveList clears and refills the combo, because both
        // actions emit currentIndexChanged. Callers run DriveChanged or a rebuild themselves
        // afterwards.
        if (!filling_) DriveChanged();
    });
    driveRow->addSpacing(24);
    autoUpdate_ = new QCheckBox(Q("データリストを自動更新する"), this);
    autoUpdate_->setObjectName("chkListAuto");
    autoUpdate_->setFocusPolicy(Qt::NoFocus);
    // Every toggle writes to SysDef at once, including the one LoadList causes when it restores
    // the box from SysDef.
    connect(autoUpdate_, &QCheckBox::toggled, this, [](bool on) { SysDef().kyoyuListAuto = on ? 1 : 0; });
    driveRow->addWidget(autoUpdate_);
    driveRow->addStretch(1);
    layout->addLayout(driveRow);

    // Buttons above the list.
    auto* tools = new QHBoxLayout;
    searchButton_ = button(tools, "検索", "btnKensaku");
    searchClearButton_ = button(tools, "検索解除", "btnKensakuKaijo");
    connect(searchButton_, &QPushButton::clicked, this, [this] { OpenKensaku(); });
    connect(searchClearButton_, &QPushButton::clicked, this, [this] { ClearKensaku(); });
    connect(button(tools, "情報", "btnInfo"), &QPushButton::clicked, this, [this] { ShowDetails(); });
    connect(button(tools, "更新", "btnRefresh"), &QPushButton::clicked, this, [this] { RefreshList(); });
    tools->addStretch(1);
    layout->addLayout(tools);

    // The list; its shared column marks the data sets a computer holds acquired.
    searchLabel_ = MakeCodeSearchLabel(this);
    model_ = new TDataSentakuModel(this);
    model_->SetIcons(DrawnListIcon(QColor(200, 150, 0), true), DrawnListIcon(QColor(0, 120, 215), false));
    model_->SetAlternateColor(AlternateRowColour(false));
    // The rule is asked for each row when it is drawn. held_ must match list_, which is why
    // ReadMirror and RebuildMirror recompute it after each read.
    model_->SetSharedIconRule([this](const TDataListRec& rec) { return held_.count(rec.PASNAME) > 0; });
    grid_ = MakeDataSentakuGrid(this, model_, colShared);
    grid_->setObjectName("ServerGrid");
    codeSearch_ = new TCodeSearch(grid_, model_, searchLabel_, this);
    grid_->installEventFilter(this);
    connect(grid_->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int c) { SortByColumn(c); });
    connect(grid_, &QTableView::doubleClicked, this, [this] { ChooseCurrent(); });
    connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { UpdateKeys(); });
    layout->addWidget(searchLabel_, 0, Qt::AlignLeft);
    layout->addWidget(grid_, 1);

    // The function keys.
    QHBoxLayout* keyBar = MakeListKeyBar(this, keys_);
    // In paste mode Esc only ends the paste, and a second Esc closes the box.
    connect(keys_[kEsc], &QPushButton::clicked, this, [this] {
        if (pasteMode_)
            EndPasteMode();
        else
            close();
    });
    connect(keys_[kF2], &QPushButton::clicked, this, &TServerSentakuBox::CopyOrPaste);
    connect(keys_[kF4], &QPushButton::clicked, this, &TServerSentakuBox::AddArea);
    connect(keys_[kF5], &QPushButton::clicked, this, &TServerSentakuBox::DeleteData);
    connect(keys_[kF8], &QPushButton::clicked, this, [this] { PrintList(); });
    connect(keys_[kF12], &QPushButton::clicked, this, [this] { ChooseCurrent(); });
    layout->addLayout(keyBar);
    UpdateKeys();
}

QPushButton* TServerSentakuBox::KeyButton(int key) const {
    return ListKeyButton(keys_, key);
}

QPushButton* TServerSentakuBox::ButtonNamed(const QString& objectName) const {
    return findChild<QPushButton*>(objectName);
}

QTimer& TServerSentakuBox::SearchTimer() {
    return codeSearch_->Timer();
}

TDataSyosaiInfoBox* TServerSentakuBox::SyosaiBox() {
    // Created once on first use with this box as its Qt parent, then reused. ShowDetails therefore
    // resets its params each time.
    if (!syosaiBox_) syosaiBox_ = new TDataSyosaiInfoBox(this);
    return syosaiBox_;
}

// ---- The drives and the list ------------------------------------------------------------------------

void TServerSentakuBox::LoadList() {
    // Fills active_ with the stored conditions of this list; with JYOKENUSE 0 any leftover filter
    // is dropped.
    kensaku_.SelectRecord(active_);
    if (active_.JYOKENUSE == 0) ClearKensakuFilter(active_);
    // The mirror is ordered by the columns 1..6 only; any other stored column lists by folder.
    const bool stored = active_.SORTCOL >= colCode && active_.SORTCOL <= colVersion;
    // For example, SORTCOL colVersion with SORTTYPE 1 lists by version in descending order. A
    // SORTCOL outside the range lists by folder in ascending order, whatever SORTTYPE holds.
    sortColumn_ = stored ? active_.SORTCOL : colFolder;
    descending_ = stored && active_.SORTTYPE != 0;
    EnableKensaku(active_.JYOKENUSE != 0);
    autoUpdate_->setChecked(SysDef().kyoyuListAuto != 0);
    FillDriveList(SysDef().zenkaiDrive);
    // Called directly because filling_ muted the combo's signal during FillDriveList.
    DriveChanged();
}

void TServerSentakuBox::FillDriveList(const std::string& preselect) {
    // Cleared first, so a failed read leaves no drives and CurrentDrive returns nullptr.
    drives_.clear();
    try {
        drives_ = SharedDrives(ProductInfo().shareDir);
    } catch (const std::exception& e) {
        // Drives that can't be told are reported; the list then offers none rather than guessing.
        MessageDlg(std::string("共有ドライブを確認できませんでした。\r(") + e.what() + ")",
                   TMsgDlgType::Error, {TMsgDlgBtn::OK});
    }
    filling_ = true;
    driveList_->clear();
    if (drives_.empty()) {
        // A placeholder item with the combo disabled. drives_ stays empty, so the placeholder at
        // index 0 is never taken as a drive.
        driveList_->addItem(Q("[" + ProductInfo().shareDir + "]が見つかりません"));
    } else {
        for (const TSharedDrive& drive : drives_)
            driveList_->addItem(Q(std::string(1, drive.letter) + ":  " + drive.mountPoint));
        driveList_->setCurrentIndex(PreselectedDriveIndex(drives_, preselect));
    }
    driveList_->setEnabled(!drives_.empty());
    filling_ = false;
}

const TSharedDrive* TServerSentakuBox::CurrentDrive() const {
    const int index = driveList_->currentIndex();
    // Also covers an index of -1 when the combo is empty.
    if (drives_.empty() || index < 0 || index >= static_cast<int>(drives_.size())) return nullptr;
    return &drives_[static_cast<size_t>(index)];
}

void TServerSentakuBox::DriveChanged() {
    // Listed from the mirror, unless the operator wants the folders read every time or the mirror has
    // nothing of this drive yet. A mirror that could not be read is not rebuilt over.
    if (!CurrentDrive() || autoUpdate_->isChecked() || (ReadMirror() && list_.DataCount() == 0))
        RebuildMirror();
    ShowListing();
}

void TServerSentakuBox::ForgetListing() {
    // The listing changes under the grid: the grid shows nothing until the new one is shown.
    model_->Reset(&list_.DataList(), {}, sortColumn_, descending_);
    held_.clear();
}

bool TServerSentakuBox::ReadMirror() {
    ForgetListing();
    const TSharedDrive* drive = CurrentDrive();
    if (!drive) {
        list_.ClearList();
        return false;
    }
    // The sort order goes to the mirror read, so rows come back in the grid's order and are not
    // re-sorted here.
    const bool read = list_.ServerExecute(0, drive->root, descending_, SortKindOfColumn(sortColumn_));
    held_ = HeldSharedFolders(list_.DataList());
    return read;
}

bool TServerSentakuBox::RebuildMirror() {
    ForgetListing();
    const TSharedDrive* drive = CurrentDrive();
    if (!drive) {
        list_.ClearList();
        return false;
    }
    const bool read = list_.RebuildServerDataList(drive->root, descending_, SortKindOfColumn(sortColumn_));
    held_ = HeldSharedFolders(list_.DataList());
    return read;
}

void TServerSentakuBox::ShowListing() {
    model_->Reset(&list_.DataList(), BuildDisplayRows(list_.DataList(), active_), sortColumn_, descending_);
    // Selects the first row, if any, and recomputes the keys for it.
    if (model_->rowCount() > 0) SelectGridRow(grid_, 0);
    UpdateKeys();
}

void TServerSentakuBox::SelectFolder(const std::string& folder) {
    // Both sides lose a trailing delimiter, so a folder given with or without one matches. With no
    // match, the selection is left unchanged.
    const std::string wanted = ExcludeTrailingDelimiter(folder);
    for (int row = 0; row < model_->rowCount(); ++row)
        if (ExcludeTrailingDelimiter(model_->Rec(row).PASNAME) == wanted) {
            SelectGridRow(grid_, row);
            grid_->scrollTo(model_->index(row, colCode));
            return;
        }
}

void TServerSentakuBox::RefreshList() {
    // Without a drive nothing happens, and no question is asked.
    if (!CurrentDrive()) return;
    const bool searching = SearchActive();
    std::string question = "データリストの更新をおこないます。";
    if (searching) question += "検索実行中のため検索は解除されます。";
    if (MessageDlg(question + "\rよろしいですか？", TMsgDlgType::Confirmation,
                   {TMsgDlgBtn::Yes, TMsgDlgBtn::No}) != mrYes)
        return;
    if (searching) {
        // The search is cleared before the rebuild, so the new listing is shown unfiltered.
        ClearKensakuFilter(active_);
        EnableKensaku(false);
    }
    RebuildMirror();
    ShowListing();
}

void TServerSentakuBox::ConnectDrive() {
    // There is no dialog of the system to call here: a drive is mounted through the system. Whatever
    // was connected meanwhile is taken in.
    MessageDlg(kConnectThroughSystem, TMsgDlgType::Warning, {TMsgDlgBtn::OK});
    std::vector<TSharedDrive> now;
    try {
        now = SharedDrives(ProductInfo().shareDir);
    } catch (const std::exception&) {
        return; // reported when the list is read again; the list shown stays as it is
    }
    // Compares the letters in order. If they are the same, the list, the mirror and the grid are
    // left as they are.
    if (Letters(now) == Letters(drives_)) return;
    const TSharedDrive* shown = CurrentDrive();
    // Asks for the drive that was showing, or the operator's last drive when none was showing.
    FillDriveList(shown ? std::string(1, shown->letter) : SysDef().zenkaiDrive);
    RebuildMirror();
    ShowListing();
}

void TServerSentakuBox::SortByColumn(int column) {
    // The mirror has no order by its own numbers: the "No" column does not sort.
    if (!HeaderClickOrder(column, false, sortColumn_, descending_)) return;
    ReadMirror();
    ShowListing();
}

// ---- Search -----------------------------------------------------------------------------------------

void TServerSentakuBox::EnableKensaku(bool conditionsInUse) {
    searchButton_->setEnabled(true);
    // SearchActive reads this button's enabled state, so this call is where the search state is
    // kept.
    searchClearButton_->setEnabled(conditionsInUse);
}

bool TServerSentakuBox::SearchActive() const {
    return searchClearButton_->isEnabled();
}

void TServerSentakuBox::OpenKensaku() {
    // Returns without change if the conditions dialog is not confirmed; otherwise the listing is
    // refiltered under the new conditions.
    if (!EditListConditions(this, kensakuBox_, kensaku_, active_, sortColumn_, descending_)) return;
    ShowListing();
    EnableKensaku(true);
}

void TServerSentakuBox::ClearKensaku() {
    // Guards calls made while no conditions are in use.
    if (!searchClearButton_->isEnabled()) return;
    ClearKensakuFilter(active_);
    ShowListing();
    EnableKensaku(false);
}

// ---- Rows -------------------------------------------------------------------------------------------

int TServerSentakuBox::CurrentRow() const {
    const QModelIndex current = grid_->currentIndex();
    // A stale index past the model's rows counts as no row.
    if (!current.isValid() || current.row() >= model_->rowCount()) return -1;
    return current.row();
}

const TDataListRec* TServerSentakuBox::CurrentRec() const {
    const int row = CurrentRow();
    return row < 0 ? nullptr : &model_->Rec(row);
}

const TDataSentakuRec* TServerSentakuBox::CurrentParent() const {
    const int row = CurrentRow();
    // A row with child >= 0 is a child row and yields nullptr. A parent's index points into
    // list_.DataList(), so the model's rows must come from the current list_.
    if (row < 0 || model_->Row(row).child >= 0) return nullptr;
    return &list_.DataList()[static_cast<size_t>(model_->Row(row).parent)];
}

void TServerSentakuBox::UpdateKeys() {
    const TDataSentakuRec* parent = CurrentParent();
    // F2 copy needs a named parent row. The paste target must be a folder other than the source;
    // outside paste mode pasteSource_ is empty.
    const bool named = parent && !IsFreeSlotName(parent->Rec.ENTTEXT);
    const bool otherThanSource = parent && ExcludeTrailingDelimiter(parent->Rec.PASNAME) !=
                                               ExcludeTrailingDelimiter(pasteSource_.Rec.PASNAME);
    struct TKey {
        const char* caption;
        bool on;
    };
    // The ten entries pair with keys_ by index in the order ESC, F1..F8, F12, so their order must
    // match that of keys_.
    const TKey keys[] = {
        {pasteMode_ ? "ESC:ｷｬﾝｾﾙ" : "ESC:閉じる", true},
        {"F1:", false},
        {pasteMode_ ? "F2:貼り付け" : "F2:コピー", pasteMode_ ? otherThanSource : named},
        {"F3:", false},
        {"F4:領域追加", CurrentDrive() != nullptr && !pasteMode_},
        {"F5:ﾃﾞｰﾀ削除", parent != nullptr && !pasteMode_},
        {"F6:", false},
        {"F7:", false},
        {"F8:印刷", !pasteMode_},
        {"F12:選択", parent != nullptr && !pasteMode_},
    };
    for (size_t i = 0; i < keys_.size(); ++i) {
        keys_[i]->setText(Q(keys[i].caption));
        keys_[i]->setEnabled(keys[i].on);
    }
}

void TServerSentakuBox::EndPasteMode() {
    pasteMode_ = false;
    // The source is emptied so that a stale folder does not affect otherwise-than-source tests
    // later.
    pasteSource_ = TDataSentakuRec{};
    UpdateKeys();
}

void TServerSentakuBox::ChooseCurrent() {
    // F12 is enabled only with a parent row and outside paste mode, so CurrentParent is non-null
    // here.
    if (!keys_[kF12]->isEnabled()) return;
    // A copy: the checks may read the folders while the list stays as it is.
    const TDataSentakuRec row = *CurrentParent();
    if (!CheckServerChoice(row)) return;
    chosenFolder_ = ExcludeTrailingDelimiter(row.Rec.PASNAME);
    chosenName_ = row.Rec.ENTTEXT;
    // Remembered as the operator's last drive, and preselected next time the box opens.
    SysDef().zenkaiDrive = DriveSettingText(CurrentDrive()->letter);
    // Goes through the override, which also saves the sort order.
    done(mrOk);
}

void TServerSentakuBox::ShowDetails() {
    const int row = CurrentRow();
    if (row < 0) return;
    // A copy, so the damage mark can be set on it, on the model row and in the mirror separately.
    TDataListRec rec = model_->Rec(row);
    const std::string folder = ExcludeTrailingDelimiter(rec.PASNAME);
    // A data set with dates and no damage mark is verified first (when the damage-check setting is on);
    // only a verification that found damage marks it, in the list and in the mirror.
    if (!rec.KISHU.IsNull() && rec.DATA_STATUS != kDataStatusDamaged &&
        DM().CheckDataDamage(AppSettings().hostName, folder, false, false) == 0) {
        rec.DATA_STATUS = kDataStatusDamaged;
        model_->Rec(row).DATA_STATUS = kDataStatusDamaged;
        model_->RowChanged(row);
        // The row is marked in the list and in the mirror before the details open, so the box
        // receives the damaged status too.
        list_.UpdateServerDataListRecord(rec, false, true);
    }
    TDataSyosaiInfoBox* box = SyosaiBox();
    // Reset on every call, since the same box is reused.
    box->params = TSyosaiParams{};
    box->params.callerKind = 1;
    box->params.folder = folder;
    box->params.readOnly = true;
    box->params.dataName = rec.ENTTEXT;
    box->params.updateLock = rec.UPDATE_LOCK;
    box->params.row = rec;
    box->list = nullptr; // the mark of a rebuild belongs to the server kinds' data list
    box->LoadDetails();
    TSyosaiResult result;
    result.ok = box->exec() == mrOk;
    result.statusCleared = box->StatusCleared();
    result.rebuilt = box->Rebuilt();
    // Nothing is read again unless ApplyServerSyosaiResult reports a change. If it does, the
    // mirror is read again and the same folder is reselected.
    if (!ApplyServerSyosaiResult(list_, info_, result, rec)) return;
    ReadMirror();
    ShowListing();
    SelectFolder(folder);
}

void TServerSentakuBox::PrintList() {
    // An empty grid gets a warning. Otherwise the operator is only told that printing is not
    // available.
    if (model_->rowCount() == 0) {
        MessageDlg("共有データリストが表示されていません。", TMsgDlgType::Warning, {TMsgDlgBtn::OK});
        return;
    }
    MessageDlg("共有データリストの印刷は、このプログラムでは行えません。", TMsgDlgType::Information,
               {TMsgDlgBtn::OK});
}

// ---- Keys and closing -------------------------------------------------------------------------------

void TServerSentakuBox::showEvent(QShowEvent* event) {
    TBSDI::showEvent(event);
    // Focus goes to the grid so that its event filter receives the keys from the start.
    grid_->setFocus();
    UpdateKeys();
}

void TServerSentakuBox::keyPressEvent(QKeyEvent* event) {
    // The keypad modifier is ignored, so keypad keys still count as plain.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    const int key = event->key();
    // Outside paste mode, Esc falls through to the base class.
    if (plain && key == Qt::Key_Escape && pasteMode_) {
        EndPasteMode();
        return;
    }
    if (plain && ((key >= Qt::Key_F1 && key <= Qt::Key_F8) || key == Qt::Key_F12)) {
        QPushButton* button = KeyButton(key);
        if (button && button->isEnabled()) button->click();
        // A disabled or missing button still consumes the key. F9 to F11 are not in this range and
        // go to the base class.
        return;
    }
    TBSDI::keyPressEvent(event);
}

bool TServerSentakuBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grid_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Enter takes the same path as F12, including its enabled check.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            ChooseCurrent();
            return true;
        }
        if ((key->key() >= Qt::Key_F1 && key->key() <= Qt::Key_F12) || key->key() == Qt::Key_Escape) {
            // Function keys and Esc are consumed here, so the grid's own handling never sees them.
            keyPressEvent(key);
            return true;
        }
        // Other keys go to the incremental code search first, and reach the default filter only if
        // it does not take them.
        if (codeSearch_->Key(key)) return true;
    }
    return TBSDI::eventFilter(watched, event);
}

void TServerSentakuBox::done(int result) {
    // A nested call made while the base done() is running is ignored, so the sort is saved and the
    // dialog closed only once.
    if (closing_) return;
    closing_ = true;
    active_.SORTCOL = sortColumn_;
    active_.SORTTYPE = descending_ ? 1 : 0;
    // Writes the sort column and order back into the stored conditions, so LoadList restores them
    // next time.
    kensaku_.UpdateRecordSortField(active_);
    TBSDI::done(result);
    closing_ = false;
}

} // namespace shosei
