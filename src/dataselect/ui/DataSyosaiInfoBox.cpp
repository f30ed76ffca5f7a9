/*
 * Builds and runs the dialog that shows one data set's details. Build lays out the status line,
 * the update-lock check, the folder and name edits, read-only labels and an eight-button key bar.
 * LoadDetails reads the data information record for params.folder, derives view_ through
 * MakeSyosaiView and fills every control from it. Accept copies the edited name, status-clear and
 * update-lock choices into fields the caller reads after the dialog closes; Rebuild runs
 * RebuildDataSet in the background and reloads. inputMethodOn_, kept by the event filter on the
 * name edit, withholds F7 while text is being composed.
 */
#include "dataselect/ui/DataSyosaiInfoBox.h"

#include "core/QtText.h"
#include "core/TextRoutines.h"
#include "dataselect/DataRebuild.h"
#include "db/DM.h"
#include "db/ErrorReport.h"
#include "forms/BackgroundWork.h"
#include "forms/Fonts.h"
#include "forms/ProgressDialog.h"
#include "platform/AppSettings.h"
#include "platform/MessageService.h"
#include "platform/Paths.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace shosei {
namespace {

// Parallel to kKeyNames and keys_: index 0 is ESC and index 7 is F7, and KeyButton maps a Qt key
// to the button at the same index.
constexpr int kKeys[] = {Qt::Key_Escape, Qt::Key_F1, Qt::Key_F2, Qt::Key_F3,
                         Qt::Key_F4,     Qt::Key_F5, Qt::Key_F6, Qt::Key_F7};
constexpr const char* kKeyNames[] = {"ESC", "F1", "F2", "F3", "F4", "F5", "F6", "F7"};

// A hint "short|long": the short part as the tool tip, the long one as the status tip.
void SetHint(QWidget* w, const char* hint) {
    const QString text = Q(hint);
    // Example: "a|b" gives tool tip "a" and status tip "b"; with no bar both tips get the whole
    // text.
    const qsizetype bar = text.indexOf('|');
    w->setToolTip(bar < 0 ? text : text.left(bar));
    w->setStatusTip(bar < 0 ? text : text.mid(bar + 1));
}

constexpr const char* kNameHintReadOnly =
    "ﾃﾞｰﾀ選択画面におけるﾃﾞｰﾀの表示名です。|「データ選択」画面におけるﾃﾞｰﾀの表示名です。\r\n決算書、試算表、"
    "元帳などの社名の印字は「基本設定」の「名称・期間」ﾀﾌﾞで変更します。";
constexpr const char* kNameHintEditable =
    "ﾃﾞｰﾀ選択画面におけるﾃﾞｰﾀの表示名を変更できます。|「データ選択」画面におけるﾃﾞｰﾀの表示名を変更できます。"
    "\r\n決算書、試算表、元帳などの社名の印字は「基本設定」の「名称・期間」ﾀﾌﾞで変更します。";

} // namespace

TDataSyosaiInfoBox::TDataSyosaiInfoBox(QWidget* owner) : TBSDI(owner, true) {
    SetManualFree(true);
    InitializeForm([this] { Build(); });
}

void TDataSyosaiInfoBox::Build() {
    setObjectName("DataSyosaiInfoBox");
    setWindowTitle(Q("データの詳細情報"));
    setFont(JapaneseUiFont(12));
    // Set here as well as in LoadDetails, so info_ has a connection kind before the first load.
    info_.connectionKind = AppSettings().connectionKind;
    auto* layout = new QVBoxLayout(this);

    auto* statusRow = new QHBoxLayout;
    statusRow->addWidget(new QLabel(Q("データの状態:"), this));
    statusLabel_ = new QLabel(this);
    statusLabel_->setObjectName("lblStatus");
    statusRow->addWidget(statusLabel_);
    statusClear_ = new QCheckBox(Q("データの状態をクリアする"), this);
    statusClear_->setObjectName("chkStatusClear");
    statusClear_->setStyleSheet("QCheckBox { color: red; }");
    SetHint(
        statusClear_,
        "データ状態をクリアします。|「データ処理中にアプリケーションが異常終了した」等でデータが「使用中」に"
        "なってしまった場合に、この項目にチェックを入れて［OK］を押すと次回よりデータの選択が可能となりま"
        "す。");
    statusRow->addWidget(statusClear_);
    statusRow->addStretch(1);
    layout->addLayout(statusRow);

    auto* lockRow = new QHBoxLayout;
    lockRow->addWidget(new QLabel(Q("古いバージョンのデータの更新:"), this));
    updateLockCheck_ = new QCheckBox(Q("禁止する"), this);
    updateLockCheck_->setObjectName("chkUpdateLock");
    SetHint(
        updateLockCheck_,
        "データ更新の許可／禁止を設定します。|この項目にチェックを入れると、「データ選択」画面から古いバージ"
        "ョンのデータ（更新が必要なデータ）の選択を不可にします。\r\n※選択不可データはグレー表示されます。");
    lockRow->addWidget(updateLockCheck_);
    lockRow->addStretch(1);
    layout->addLayout(lockRow);

    seigenLabel_ = new QLabel(Q("現在、オペレータ毎のデータ選択は制限されていません。"), this);
    seigenLabel_->setObjectName("lblSeigen");
    seigenLabel_->setStyleSheet("QLabel { color: blue; font-weight: bold; }");
    layout->addWidget(seigenLabel_);

    auto* form = new QFormLayout;
    pathEdit_ = new QLineEdit(this);
    pathEdit_->setObjectName("txtDataPath");
    pathEdit_->setReadOnly(true);
    form->addRow(Q("データフォルダ:"), pathEdit_);
    nameEdit_ = new QLineEdit(this);
    nameEdit_->setObjectName("edtDataName");
    nameEdit_->setAttribute(Qt::WA_InputMethodEnabled, true);
    // The filter watches input-method composition and focus loss in the name; see eventFilter.
    nameEdit_->installEventFilter(this);
    form->addRow(Q("データリスト名:"), nameEdit_);
    auto label = [&](const char* caption, const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(name);
        form->addRow(Q(caption), l);
        return l;
    };
    code_ = label("コード:", "lblCode");
    kind_ = label("データ区分:", "lblDataKind");
    shougou_ = label("会社名:", "lblShougou");
    kana_ = label("フリガナ:", "lblKana");
    nendo_ = label("会計年度:", "lblNendo");
    kikan_ = label("会計期間:", "lblKikan");
    tanto_ = label("担当者:", "lblTanto");
    bumon_ = label("部門:", "lblBumon");
    siten_ = label("支店:", "lblSiten");
    siwake_ = label("仕訳件数:", "lblSiwake");
    layout->addLayout(form);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    okButton_ = new QPushButton(Q("OK"), this);
    okButton_->setObjectName("btnOK");
    SetHint(okButton_, "内容を保存して画面を閉じます。|内容を保存して画面を閉じます。");
    cancelButton_ = new QPushButton(Q("キャンセル"), this);
    cancelButton_->setObjectName("btnCancel");
    SetHint(cancelButton_, "画面を閉じます。|画面を閉じます。");
    buttons->addWidget(okButton_);
    buttons->addWidget(cancelButton_);
    layout->addLayout(buttons);
    connect(okButton_, &QPushButton::clicked, this, [this] { Accept(); });
    connect(cancelButton_, &QPushButton::clicked, this, [this] { reject(); });

    auto* keyBar = new QHBoxLayout;
    for (size_t i = 0; i < keys_.size(); ++i) {
        auto* key = new QPushButton(this);
        key->setObjectName(QString("btn") + kKeyNames[i]);
        key->setFocusPolicy(Qt::NoFocus);
        keys_[i] = key;
        keyBar->addWidget(key);
    }
    // Only ESC and F7 get actions here, and F7 stays idle while the input method composes.
    connect(keys_[0], &QPushButton::clicked, this, [this] { reject(); });
    connect(keys_[7], &QPushButton::clicked, this, [this] {
        if (view_.rebuildAllowed && !inputMethodOn_) Rebuild();
    });
    layout->addLayout(keyBar);
    // Captions come from the default view_ until LoadDetails replaces it.
    SetKeyCaptions();
}

QPushButton* TDataSyosaiInfoBox::KeyButton(int key) const {
    for (size_t i = 0; i < keys_.size(); ++i)
        if (kKeys[i] == key) return keys_[i];
    return nullptr;
}

void TDataSyosaiInfoBox::LoadDetails() {
    info_.connectionKind = AppSettings().connectionKind;
    info_.ClearDataInfoRec();
    bool stateRead = true;
    // The record is read only when the data set's user database file exists; otherwise stateRead
    // stays true and the view is built from the cleared record.
    if (DM().FExist(JoinPath(params.folder, TDM::kUserDbFile)))
        stateRead = info_.ReadIniFile(AppSettings().hostName, params.folder) != kStatusNotRead;
    // The view is derived first so the state check below can override it before any control is
    // set.
    view_ = MakeSyosaiView(params, info_.Rec(), CurrentSyosaiOperator());
    if (!stateRead) {
        // The server could not tell the data set's state (reported already): nothing may be cleared,
        // renamed or rebuilt on the strength of an empty record.
        view_.readOnly = true;
        view_.okShown = false;
        view_.statusClearShown = false;
        view_.rebuildAllowed = false;
    }

    statusLabel_->setText(Q(view_.status));
    // Cleared on each load because the dialog is reused, so an earlier tick never carries over to
    // this data set.
    statusClear_->setChecked(false);
    statusClear_->setVisible(view_.statusClearShown);
    updateLockCheck_->setChecked(params.updateLock == 1);
    seigenLabel_->setVisible(view_.restrictionLabelShown);
    pathEdit_->setText(Q(view_.folderText));
    SetHint(pathEdit_, view_.folderHint.c_str());
    code_->setText(Q(view_.code));
    kind_->setText(Q(view_.dataKind));
    shougou_->setText(Q(view_.shougou));
    kana_->setText(Q(view_.kana));
    nameEdit_->setText(Q(view_.dataName));
    nendo_->setText(Q(view_.nendo));
    kikan_->setText(Q(view_.kikan));
    tanto_->setText(Q(view_.tanto));
    bumon_->setText(Q(view_.bumon));
    siten_->setText(Q(view_.siten));
    siwake_->setText(Q(view_.siwake));
    // SetEditable and SetKeyCaptions run after view_ is final, since readOnly and rebuildAllowed
    // may just have been forced.
    SetEditable(!view_.readOnly);
    okButton_->setVisible(view_.okShown);
    SetKeyCaptions();
}

void TDataSyosaiInfoBox::SetEditable(bool editable) {
    updateLockCheck_->setEnabled(editable);
    nameEdit_->setReadOnly(!editable);
    nameEdit_->setFrame(editable);
    nameEdit_->setFocusPolicy(editable ? Qt::StrongFocus : Qt::NoFocus);
    QPalette palette = nameEdit_->palette();
    // A read-only name takes the window colour and no focus, so it reads as a label and Tab skips
    // it.
    palette.setColor(QPalette::Base,
                     editable ? QPalette().color(QPalette::Base) : this->palette().color(QPalette::Window));
    nameEdit_->setPalette(palette);
    SetHint(nameEdit_, editable ? kNameHintEditable : kNameHintReadOnly);
}

void TDataSyosaiInfoBox::SetKeyCaptions() {
    for (size_t i = 0; i < keys_.size(); ++i) {
        QString caption = QString(kKeyNames[i]) + ":";
        if (i == 0) caption = Q("ESC:ｷｬﾝｾﾙ");
        // F7's caption depends on both the rebuild permission and the input method state, so it is
        // refreshed whenever either changes.
        if (i == 7) caption = Q(RebuildKeyCaption(view_.rebuildAllowed, inputMethodOn_));
        keys_[i]->setText(caption);
    }
}

void TDataSyosaiInfoBox::Rebuild() {
    // Checked again because Rebuild is public and can be reached other than through the F7 button.
    if (!view_.rebuildAllowed) return;
    const TAppSettings& s = AppSettings();
    // Only the server connection kinds ask whether another user is attached; otherwise the rebuild
    // goes straight to the confirmation.
    if (IsServerConnection(s.connectionKind)) {
        // A use that could not be asked (reported already) is no free data set to rebuild.
        const TReply attached = DM().AccDatInConnection(1, s.hostName, false, params.folder);
        if (attached.IsUnknown()) return;
        if (attached.IsYes()) {
            MessageDlg(
                "現在、他のユーザーがデータに接続中です。他のユーザーがデータに接続している間はデータの"
                "再構築は行えません。",
                TMsgDlgType::Information, {TMsgDlgBtn::OK});
            return;
        }
    }
    std::string question =
        "データの再構築を行いますか？\r\r注意１）データサイズによりデータ再構築に時間がかかる場合が"
        "あります。再構築中にコンピュータの電源は切らないで下さい。";
    // A damaged data set adds the second warning to the question.
    if (info_.Rec().status == dsDamaged)
        question += "\r注意２）破損データの場合はデータ再構築が適正に行われない場合があります。";
    if (MessageDlg(question, TMsgDlgType::Confirmation, {TMsgDlgBtn::Yes, TMsgDlgBtn::No}) != mrYes) return;

    TRebuildRequest request;
    request.callerKind = params.callerKind;
    request.rebuildAllowed = view_.rebuildAllowed;
    request.folder = params.folder;
    request.list = list;
    request.row = params.row;

    TxAnimeProgressDialog progress;
    progress.SetCaption(Q("再構築中"));
    progress.SetInfoLabel(Q("再構築中、しばらくお待ちください…"));
    progress.SetAviFile(Q(JoinPath(s.programFolder, "progress.avi")));
    // No cancel button is offered while the rebuild runs.
    progress.SetCancelBtnShow(false);
    progress.Show(this);
    bool ok = false;
    try {
        ok = RunInBackground([&] { return RebuildDataSet(request); }, &progress);
    } catch (const std::exception& e) {
        progress.Close();
        ShowErrorDetail("データ再構築の処理に失敗しました。", e.what(), TMsgDlgType::Error);
        return;
    }
    progress.Close();
    // On a false result the dialog returns without a message and without reloading.
    if (!ok) return;
    MessageDlg("データの再構築は適正に行われました。", TMsgDlgType::Information, {TMsgDlgBtn::OK});
    // Reloading shows the record as it is after the rebuild; rebuilt_ stays true even if the user
    // then cancels.
    LoadDetails();
    rebuilt_ = true;
}

void TDataSyosaiInfoBox::Accept() {
    // OK is hidden when the view is read-only or the state was not read, and Accept is public, so
    // nothing is handed back then; isVisibleTo works even before the dialog is shown.
    if (!okButton_->isVisibleTo(this)) return;
    const std::string typed = Utf8(nameEdit_->text());
    // An empty or blank name never closes the dialog: Yes puts the company name in the edit for
    // the user to confirm with OK again, and No leaves it empty.
    if (TrimWide(typed).empty()) {
        if (MessageDlg("データリスト名が入力されていません。会社名を設定しますか？",
                       TMsgDlgType::Confirmation, {TMsgDlgBtn::Yes, TMsgDlgBtn::No}) == mrYes)
            nameEdit_->setText(shougou_->text());
        return;
    }
    dataName_ = typed;
    // A hidden check box counts as unticked.
    statusCleared_ = statusClear_->isVisibleTo(this) && statusClear_->isChecked();
    updateLock_ = updateLockCheck_->isChecked() ? 1 : 0;
    done(mrOk);
}

void TDataSyosaiInfoBox::keyPressEvent(QKeyEvent* event) {
    // Keypad keys count as plain; a key with any other modifier is passed on.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    const int key = event->key();
    if (plain && key >= Qt::Key_F1 && key <= Qt::Key_F7) {
        // F1 through F7 click the matching key-bar button, so that button's own guards decide what
        // happens.
        if (QPushButton* button = KeyButton(key)) button->click();
        return;
    }
    // F8 and F12 are swallowed so the base dialog does not act on them.
    if (plain && (key == Qt::Key_F8 || key == Qt::Key_F12)) return;
    TBSDI::keyPressEvent(event);
}

bool TDataSyosaiInfoBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == nameEdit_) {
        // The input method is "on" while it composes text in the name: F7 is then the input method's.
        if (event->type() == QEvent::InputMethod) {
            // A non-empty preedit string means text is being composed; an empty one, as when
            // composition is committed or cancelled, turns the flag off.
            const bool on = !static_cast<QInputMethodEvent*>(event)->preeditString().isEmpty();
            if (on != inputMethodOn_) {
                inputMethodOn_ = on;
                SetKeyCaptions();
            }
        } else if (event->type() == QEvent::FocusOut && inputMethodOn_) {
            // Losing focus ends composition, so the flag is reset there too.
            inputMethodOn_ = false;
            SetKeyCaptions();
        }
    }
    // The event is always passed on; the filter only watches.
    return TBSDI::eventFilter(watched, event);
}

} // namespace shosei
