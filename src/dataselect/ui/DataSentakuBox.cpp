/*
 * Shows a modal data-set chooser. Build makes the widgets and LoadList (through PrepareSyori)
 * reads the stored search conditions, applies any the caller passed, and fills the model through
 * ReadListing. Choosing a row through F12, Enter or a double click checks its folder and puts it
 * in AppSettings before closing with mrOk. done saves the sort order, may restore the folder on
 * cancel, and writes the system settings. Server connections show a data-place panel and a lock
 * column, and local ones show the shared-data buttons and the automatic checkbox.
 */
#include "dataselect/ui/DataSentakuBox.h"

#include "core/QtText.h"
#include "core/TextRoutines.h"
#include "core/Version.h"
#include "dataselect/DataListRefresh.h"
#include "dataselect/DataLock.h"
#include "dataselect/DataSentakuRows.h"
#include "dataselect/ui/DataListKensakuBox.h"
#include "dataselect/ui/DataPlacePanel.h"
#include "dataselect/ui/DataSentakuGrid.h"
#include "dataselect/ui/DataSentakuModel.h"
#include "dataselect/ui/ServerSentakuBox.h"
#include "db/AccInfo.h"
#include "db/DM.h"
#include "db/ErrorReport.h"
#include "forms/Fonts.h"
#include "forms/ProgressDialog.h"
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
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include <stdexcept>

namespace shosei {
namespace {

// Warning shown by RefreshList when the dialog or the grid is disabled.
constexpr const char* kNotResponsive = "データリストが応答状態ではないので処理は行えません。";

// Reads the setting on every call, so each check follows the current connection kind.
bool ServerKind() {
    return IsServerConnection(AppSettings().connectionKind);
}

} // namespace

// WireKensaku runs after Build because it connects the search buttons that Build creates.
TDataSentakuBox::TDataSentakuBox(QWidget* owner) : TBSDI(owner, true) {
    InitializeForm([this] {
        Build();
        WireKensaku();
    });
}

TDataSentakuBox::~TDataSentakuBox() = default;

void TDataSentakuBox::Build() {
    setObjectName("DataSentakuBox");
    list_.connectionKind = AppSettings().connectionKind;
    info_.connectionKind = AppSettings().connectionKind;
    // Default chooser used by AcquireIntoSlot, and it can be replaced through the public member.
    chooseSharedFolder_ = &TServerSentakuBox::Execute;
    kensaku_.listType = 0;
    const bool server = ServerKind();
    setWindowTitle(
        Q(AppSettings().connectionKind == kConnectServer ? "データ選択（サーバー）" : "データ選択"));
    setFont(JapaneseUiFont(12));
    resize(1000, 560);

    auto* layout = new QVBoxLayout(this);

    // The data place (server kinds).
    placePanel_ = new TDataPlacePanel(this);
    // The place panel only matters for server kinds, but it is always created, so placePanel_ is
    // never null.
    placePanel_->setVisible(server);
    layout->addWidget(placePanel_);
    connect(placePanel_, &TDataPlacePanel::pickingStarted, this, [this] { PlacePickingStarted(); });
    connect(placePanel_, &TDataPlacePanel::placeChanged, this, [this] { PlaceChanged(); });

    // Buttons above the list.
    auto* tools = new QHBoxLayout;
    // Tool buttons take no focus, so arrow keys and typed search text stay with the grid.
    auto button = [&](const char* caption, const char* name) {
        auto* b = new QPushButton(Q(caption), this);
        b->setObjectName(name);
        b->setFocusPolicy(Qt::NoFocus);
        tools->addWidget(b);
        return b;
    };
    searchButton_ = button("検索", "btnKensaku");
    searchClearButton_ = button("検索解除", "btnKensakuKaijo");
    infoButton_ = button("情報", "btnInfo");
    refreshButton_ = button("更新", "btnRefresh");
    tools->addSpacing(24);
    sharedGetButton_ = button("共有取得", "btnKyoyuGet");
    sharedPutButton_ = button("共有保管", "btnKyoyuPut");
    autoCheck_ = new QCheckBox(Q("共有データの取得と保管を自動化する"), this);
    autoCheck_->setObjectName("chkKyoyuAuto");
    autoCheck_->setFocusPolicy(Qt::NoFocus);
    tools->addWidget(autoCheck_);
    tools->addStretch(1);
    layout->addLayout(tools);
    // The search buttons follow the conditions; the shared buttons follow the current row.
    for (QWidget* w : std::initializer_list<QWidget*>{searchButton_, searchClearButton_, infoButton_,
                                                      sharedGetButton_, sharedPutButton_})
        w->setEnabled(false);
    // The shared buttons and the automatic checkbox exist only for local connections, so they are
    // hidden for server kinds.
    for (QWidget* w : std::initializer_list<QWidget*>{sharedGetButton_, sharedPutButton_, autoCheck_})
        w->setVisible(!server);
    autoCheck_->setEnabled(!server);
    connect(sharedGetButton_, &QPushButton::clicked, this, [this] { AcquireShared(); });
    connect(sharedPutButton_, &QPushButton::clicked, this, [this] { StoreShared(); });
    // Besides storing the flag, this refreshes the keys, because F12Enabled and
    // UpdateSharedButtons both read the checkbox.
    connect(autoCheck_, &QCheckBox::toggled, this, [this](bool on) {
        // The operator's setting, written with the operator's settings when the dialog closes.
        SysDef().kyoyuAuto = on ? 1 : 0;
        UpdateKeys();
    });
    connect(refreshButton_, &QPushButton::clicked, this, [this] { RefreshList(); });
    // The info button stays enabled whatever the current row, and ShowDetails makes its own
    // checks.
    infoButton_->setEnabled(true);
    connect(infoButton_, &QPushButton::clicked, this, [this] { ShowDetails(); });

    // The search text, shown over the list while it is typed.
    searchLabel_ = MakeCodeSearchLabel(this);

    // The list.
    model_ = new TDataSentakuModel(this);
    model_->SetAppDataFolder(AppSettings().appDataFolder);
    model_->SetIcons(DrawnListIcon(QColor(200, 150, 0), true), DrawnListIcon(QColor(0, 120, 215), false));
    model_->SetAlternateColor(AlternateRowColour(server));
    const std::string productVersion = ReadInstalledProduct().version;
    // A row is flagged only if it carries an update lock and its version is not accepted by the
    // installed product. An empty product version never flags any row.
    model_->SetUpdateLockCheck([productVersion](const TDataListRec& rec) {
        return rec.UPDATE_LOCK != 0 && !productVersion.empty() &&
               !VersionAccepted(VersionText(rec.VER_MAJOR, rec.VER_MINOR1, rec.VER_MINOR2), productVersion);
    });
    // Server kinds show the lock column and local ones the shared column.
    grid_ = MakeDataSentakuGrid(this, model_, server ? colLock : colShared);
    grid_->setObjectName("DataGrid");
    codeSearch_ = new TCodeSearch(grid_, model_, searchLabel_, this);
    // The filter lets Enter, the function keys and code-search typing in the grid reach this
    // dialog.
    grid_->installEventFilter(this);
    connect(grid_->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int c) { SortByColumn(c); });
    connect(grid_, &QTableView::doubleClicked, this, [this] { ChooseCurrent(); });
    connect(grid_, &QTableView::clicked, this, [this](const QModelIndex& index) {
        // A lock-column click only toggles on server kinds, where the column exists.
        if (index.column() == colLock && ServerKind()) LockColumnClick(index.row());
    });
    connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { UpdateKeys(); });
    layout->addWidget(searchLabel_, 0, Qt::AlignLeft);
    layout->addWidget(grid_, 1);

    // The function keys.
    QHBoxLayout* keyBar = MakeListKeyBar(this, keys_);
    connect(keys_[0], &QPushButton::clicked, this, [this] { close(); });
    connect(keys_[9], &QPushButton::clicked, this, [this] { ChooseCurrent(); });
    layout->addLayout(keyBar);
    // Sets the key captions and states before any list is loaded, with no current row, so only ESC
    // is active.
    UpdateKeys();
}

QPushButton* TDataSentakuBox::KeyButton(int key) const {
    return ListKeyButton(keys_, key);
}

QTimer& TDataSentakuBox::SearchTimer() {
    return codeSearch_->Timer();
}

QPushButton* TDataSentakuBox::ButtonNamed(const QString& objectName) const {
    return findChild<QPushButton*>(objectName);
}

void TDataSentakuBox::SetSyoriType(int type) {
    // Only values above 5 are rejected here, and lower values go to the base class unchanged.
    if (type > 5) throw std::runtime_error("処理タイプに範囲外の値が設定されました。");
    TBSDI::SetSyoriType(type);
}

void TDataSentakuBox::ReadParams(const std::vector<std::string>& params) {
    // Each call starts from empty caller conditions, so without "JyokenSet" the caller imposes no
    // filter.
    caller_ = TDataKensakuRec{};
    callerManualFree_ = false;
    if (!SyoriParam(params, "JyokenSet")) return;
    caller_.JYOKENUSE = 1;
    caller_.DATATYPE = SyoriParamInt(params, "DataType", 0);
    caller_.CODETYPE = SyoriParamInt(params, "CodeType", 0);
    if (const auto v = SyoriParam(params, "DataVer")) {
        caller_.DATAVER = *v;
        caller_.VerMode = kVerEqual;
    }
    // The version keys are read in order and each overwrites DATAVER and VerMode, so if "DataVer"
    // and "DataVerMore" are both given the last one wins (kVerAtLeast).
    if (const auto v = SyoriParam(params, "DataVerMajor")) {
        caller_.DATAVER = *v;
        caller_.VerMode = kVerMajorEqual;
    }
    if (const auto v = SyoriParam(params, "DataVerMore")) {
        caller_.DATAVER = *v;
        caller_.VerMode = kVerAtLeast;
    }
    // Only the exact value "1" turns this on, and a missing key reads as "".
    callerManualFree_ = SyoriParam(params, "ManualFree").value_or("") == "1";
}

void TDataSentakuBox::PrepareSyori() {
    LoadList();
}

void TDataSentakuBox::LoadList() {
    // Starts from the operator's stored record and drops its filter when it is not in use.
    kensaku_.SelectRecord(active_);
    if (active_.JYOKENUSE == 0) ClearKensakuFilter(active_);
    if (caller_.JYOKENUSE != 0) {
        // The caller's conditions replace the filter, but the operator's code, list type and sort
        // order are kept.
        TDataKensakuRec replaced = caller_;
        replaced.OPCODE = active_.OPCODE;
        replaced.LISTTYPE = active_.LISTTYPE;
        replaced.SORTCOL = active_.SORTCOL;
        replaced.SORTTYPE = active_.SORTTYPE;
        active_ = replaced;
    }
    sortColumn_ = active_.SORTCOL;
    descending_ = active_.SORTTYPE != 0;
    EnableKensaku(active_.JYOKENUSE != 0);
    // Local connections always use place 0, and server kinds take the place the panel loads from
    // the stored setting.
    list_.SetDataPlace(ServerKind() ? placePanel_->Load(SysDef().serverDataPlace) : 0);
    info_.dataPlace = list_.DataPlace();
    ReadListing();
    autoCheck_->setChecked(SysDef().kyoyuAuto != 0);
    // RestoreFolderOnCancel checks this folder again when a link-type dialog is cancelled.
    folderAtLoad_ = AppSettings().userDataFolder;
}

void TDataSentakuBox::ReadListing() {
    list_.Execute(false, SortKindOfColumn(sortColumn_), descending_);
    // The model shows only the rows BuildDisplayRows keeps for active_, in the order list_ just
    // read.
    model_->Reset(&list_.DataList(), BuildDisplayRows(list_.DataList(), active_), sortColumn_, descending_);
    if (model_->rowCount() > 0) SelectRow(0);
    UpdateKeys();
}

void TDataSentakuBox::PlacePickingStarted() {
    // Until the drop-down is left the list belongs to the previous place: nothing may act on it.
    searchWasEnabled_ = searchButton_->isEnabled();
    searchClearWasEnabled_ = searchClearButton_->isEnabled();
    searchButton_->setEnabled(false);
    searchClearButton_->setEnabled(false);
    grid_->setEnabled(false);
    UpdateKeys();
}

void TDataSentakuBox::PlaceChanged() {
    list_.SetDataPlace(placePanel_->CurrentPlace());
    info_.dataPlace = list_.DataPlace();
    // The place in use is the one stored on close; a later reload of the list keeps it.
    SysDef().serverDataPlace = list_.DataPlace();
    // The grid is disabled only between PlacePickingStarted and here, so the saved states are
    // restored only after a pick started.
    if (!grid_->isEnabled()) {
        searchButton_->setEnabled(searchWasEnabled_);
        searchClearButton_->setEnabled(searchClearWasEnabled_);
        grid_->setEnabled(true);
    }
    ReadListing();
    if (model_->rowCount() > 0) grid_->setFocus();
}

void TDataSentakuBox::SelectRow(int row) {
    SelectGridRow(grid_, row);
}

const TDataListRec* TDataSentakuBox::CurrentRec() const {
    const QModelIndex current = grid_->currentIndex();
    // Guards against a current index left over from before a model reset.
    if (!current.isValid() || current.row() >= model_->rowCount()) return nullptr;
    return &model_->Rec(current.row());
}

void TDataSentakuBox::SortByColumn(int column) {
    // The listing is read again only when HeaderClickOrder returns true.
    if (HeaderClickOrder(column, true, sortColumn_, descending_)) ReadListing();
}

bool TDataSentakuBox::GridResponsive() const {
    return isEnabled() && grid_->isEnabled();
}

bool TDataSentakuBox::F12Enabled() const {
    const TDataListRec* rec = CurrentRec();
    if (!rec || model_->rowCount() == 0 || !GridResponsive()) return false;
    if (rec->DATA_STATUS == kDataStatusDamaged) return false;
    // A shared row not held on this computer cannot be chosen by hand while the automatic checkbox
    // is shown and off. On server kinds the checkbox is hidden, so this rule never applies there.
    if (rec->NETDRIVE == 1 && rec->KYOYULOCK != 1 && autoCheck_->isVisibleTo(this) &&
        !autoCheck_->isChecked())
        return false;
    return true;
}

void TDataSentakuBox::UpdateKeys() {
    // The selection-only type offers only Cancel and Select; a caption made of the key name alone is a
    // key that does nothing.
    for (size_t i = 0; i < keys_.size(); ++i) {
        // keys_ holds ESC at index 0, F1 to F8 at indexes 1 to 8 and F12 at index 9. For example,
        // index 3 gets the caption "F3:" and stays disabled.
        QString caption = QString(kListKeyNames[i]) + ":";
        if (i == 0) caption = Q("ESC:ｷｬﾝｾﾙ");
        if (i == 9 && F12Enabled()) caption = Q("F12:選択");
        keys_[i]->setText(caption);
        keys_[i]->setEnabled(i == 0 || (i == 9 && F12Enabled()));
    }
    UpdateSharedButtons();
}

void TDataSentakuBox::ChooseCurrent() {
    if (!F12Enabled()) return;
    const QModelIndex current = grid_->currentIndex();
    const int row = current.row();
    // Work on a copy: the check may read the list again.
    TDataListRec rec = model_->Rec(row);
    const std::string folder = SentakuFolderOf(rec);
    // Reads the stored flag, which the checkbox's toggled handler keeps equal to the checkbox.
    if (rec.NETDRIVE == 1 && rec.KYOYULOCK == 0 && SysDef().kyoyuAuto == 0) {
        MessageDlg("このデータは、共有サーバーに保管されています。\r共有取得を実行してから選択して下さい。",
                   TMsgDlgType::Information, {TMsgDlgBtn::OK});
        return;
    }
    // Shared data not acquired yet (the automatic flag is on) has no working copy to check: the link
    // acquires it after the choice and checks it then.
    const bool acquiredByTheLink = rec.NETDRIVE == 1 && rec.KYOYULOCK == 0;
    // Starts as refused so that any path that does not reach scData leaves the dialog open.
    int result = scRefused;
    try {
        result = acquiredByTheLink ? scData : CheckSentakuFolder(info_, folder, SyoriType());
    } catch (const std::exception& e) {
        // A database with a failing check (an unreadable information file, for one) is refused with the
        // reason; only a validation that found damage marks it damaged.
        const bool damaged = DM().CheckDataDamage(AppSettings().hostName, folder, false, false) == 0;
        if (!damaged)
            MessageDlg(std::string("データを選択できませんでした。\r\r[詳細情報]\r") + e.what(),
                       TMsgDlgType::Error, {TMsgDlgBtn::OK});
        result = damaged ? scDamaged : scRefused;
    }
    if (result == scDamaged) {
        // The mark goes into the model's own record, not the copy, so the grid and F12Enabled see
        // it. UpdateKeys then turns F12 off.
        model_->Rec(row).DATA_STATUS = kDataStatusDamaged;
        model_->RowChanged(row);
        UpdateKeys();
    }
    if (result != scData) return;
    // AppSettings is written only on success, so a refused or damaged choice leaves the previous
    // folder in place.
    AppSettings().userDataFolder = folder;
    AppSettings().currentPasName = rec.PASNAME;
    done(mrOk);
}

void TDataSentakuBox::RestoreFolderOnCancel() {
    TAppSettings& s = AppSettings();
    int result = scRefused;
    try {
        // If the folder held at load no longer passes the check, or the check throws, the user
        // data folder is emptied.
        result = CheckSentakuFolder(info_, folderAtLoad_, SyoriType());
    } catch (const std::exception&) {
        result = scRefused;
    }
    s.userDataFolder = result == scData ? folderAtLoad_ : std::string();
}

void TDataSentakuBox::done(int result) {
    // Makes the closing steps run once even if done is reached again during them.
    if (closing_) return;
    closing_ = true;
    if (result != mrOk && SyoriType() == kSyoriTypeLink) RestoreFolderOnCancel();
    // The sort order in use is written back into the operator's record whatever the result.
    active_.SORTCOL = sortColumn_;
    active_.SORTTYPE = descending_ ? 1 : 0;
    kensaku_.UpdateRecordSortField(active_);
    // Processing types 2 and 5 never write the system settings, and the others write them only
    // with a connected database.
    if (SyoriType() != 2 && SyoriType() != 5 && DM().IBDatabaseDEF.Connected()) {
        if (ServerKind()) SysDef().serverDataPlace = list_.DataPlace();
        DM().fnPutSysDef();
    }
    TBSDI::done(result);
}

void TDataSentakuBox::RefreshList() {
    if (!GridResponsive()) {
        MessageDlg(kNotResponsive, TMsgDlgType::Warning, {TMsgDlgBtn::OK});
        return;
    }
    if (MessageDlg("データリストの更新をおこないます。\rよろしいですか？", TMsgDlgType::Confirmation,
                   {TMsgDlgBtn::Yes, TMsgDlgBtn::No}) != mrYes)
        return;
    TxAnimeProgressDialog progress;
    progress.SetCaption(Q("更新中"));
    progress.SetInfoLabel(Q("データリストの更新中…"));
    progress.SetAviFile(Q(JoinPath(AppSettings().programFolder, "progress.avi")));
    progress.SetCancelBtnShow(true);
    // The rows change under the grid while they are read again (children come and go, the server kinds
    // read the whole list anew): the grid shows nothing until the list is read for it afterwards.
    model_->Reset(&list_.DataList(), {}, sortColumn_, descending_);
    progress.Show(this);
    try {
        if (ServerKind()) {
            // Server kinds renumber and read the whole list again, so the display rows below are
            // built from the new list.
            list_.RenumberDataList();
            list_.Execute(false, SortKindOfColumn(sortColumn_), descending_);
        }
        std::vector<TDataSentakuRec>& rows = list_.DataList();
        const std::vector<TDataSentakuRow> shown = BuildDisplayRows(rows, active_);
        int line = 0;
        for (const TDataSentakuRow& r : shown) {
            ++line;
            if (r.child >= 0) continue; // children are refreshed with their parent
            char text[96];
            std::snprintf(text, sizeof text, "データリスト（%d行目）の更新中…", line);
            progress.SetInfoLabel(Q(text));
            progress.ProcessMessages();
            // Cancelling stops before the next parent, and rows already refreshed stay refreshed.
            if (progress.Canceled()) break;
            // parent is the index into the list's records, not a grid row.
            RefreshDataListRow(list_, info_, rows[static_cast<size_t>(r.parent)]);
        }
    } catch (const std::exception& e) {
        // Even after an error the listing is read again, so the grid does not stay empty after the
        // reset above.
        progress.Close();
        ReportFbError(e, "TDataSentakuBox.DataListRefresh", "データリストの更新に失敗しました。", true);
        ReadListing();
        return;
    }
    progress.Close();
    ReadListing();
}

void TDataSentakuBox::LockColumnClick(int row) {
    if (row < 0 || row >= model_->rowCount()) return;
    // The row is redrawn only when ToggleDataLock returns true.
    if (ToggleDataLock(list_, info_, model_->Rec(row))) model_->RowChanged(row);
}

void TDataSentakuBox::WireKensaku() {
    connect(searchButton_, &QPushButton::clicked, this, [this] { OpenKensaku(); });
    connect(searchClearButton_, &QPushButton::clicked, this, [this] { ClearKensaku(); });
}

void TDataSentakuBox::EnableKensaku(bool conditionsInUse) {
    // The selection-only type keeps the caller's conditions: it offers no search of its own.
    const bool offered = SyoriType() != kSyoriTypeLink;
    searchButton_->setEnabled(offered);
    searchClearButton_->setEnabled(offered && conditionsInUse);
}

void TDataSentakuBox::OpenKensaku() {
    if (!searchButton_->isEnabled()) return;
    // If EditListConditions returns false, the list and the buttons stay as they were.
    if (!EditListConditions(this, kensakuBox_, kensaku_, active_, sortColumn_, descending_)) return;
    ReadListing();
    EnableKensaku(true);
}

void TDataSentakuBox::ClearKensaku() {
    if (!searchClearButton_->isEnabled()) return;
    // Only active_ is cleared, so the next LoadList brings back the stored filter.
    ClearKensakuFilter(active_);
    ReadListing();
    EnableKensaku(false);
}

void TDataSentakuBox::showEvent(QShowEvent* event) {
    TBSDI::showEvent(event);
    // Until the form is initialized the model and grid may not exist.
    if (!Initialized()) return;
    // The current data set is selected with up to six rows shown above it.
    const std::string current = AsciiUpper(ExcludeTrailingDelimiter(AppSettings().userDataFolder));
    for (int row = 0; row < model_->rowCount() && !current.empty(); ++row) {
        if (AsciiUpper(SentakuFolderOf(model_->Rec(row))) != current) continue;
        SelectRow(row);
        // For example, a match at row 10 puts row 4 at the top, while a match at row 3 puts row 0
        // there.
        grid_->scrollTo(model_->index(std::max(0, row - 6), colCode), QAbstractItemView::PositionAtTop);
        break;
    }
    grid_->setFocus();
    UpdateKeys();
}

void TDataSentakuBox::keyPressEvent(QKeyEvent* event) {
    // Keypad presses count as plain, so only Shift, Ctrl or Alt with a key falls through to the
    // base class.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && event->key() == Qt::Key_F12) {
        ChooseCurrent();
        return;
    }
    // F1 to F8 are swallowed, and ESC, F9 to F11 and other keys go to the base class.
    if (plain && event->key() >= Qt::Key_F1 && event->key() <= Qt::Key_F8) return; // off in this type
    TBSDI::keyPressEvent(event);
}

bool TDataSentakuBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grid_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Enter in the grid chooses the row rather than moving down.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            ChooseCurrent();
            return true;
        }
        if (key->key() >= Qt::Key_F1 && key->key() <= Qt::Key_F12) {
            // Grid function keys take the same route as dialog ones: F12 chooses and F1 to F8 are
            // swallowed.
            keyPressEvent(key);
            return true;
        }
        // Any other key is offered to the code search, and keys it does not take reach the grid
        // normally.
        if (codeSearch_->Key(key)) return true;
    }
    return TBSDI::eventFilter(watched, event);
}

void RegisterDataSentakuBox() {
    // Registers under kSyoriName so that callers can open the dialog by its processing name.
    RegisterSyori<TDataSentakuBox>(TDataSentakuBox::kSyoriName);
}

} // namespace shosei
