/*
 * Builds the search condition dialog once, through TBSDI's InitializeForm. ShowConditions then
 * copies a TDataKensakuRec into the widgets (Fill), runs the dialog modally, and copies the
 * widgets back on OK (Take). Two combo boxes map their rows to data through parallel vectors
 * filled in Build: tantoCodes_ holds the operator code of each row, and versions_ holds the
 * version record of each row, with a "選択なし" placeholder at row 0. EditListConditions keeps one box
 * across calls and stores each accepted record together with the list's sort order.
 */
#include "dataselect/ui/DataListKensakuBox.h"

#include "core/QtText.h"
#include "dataselect/UserList.h"
#include "forms/Fonts.h"
#include "platform/AppInfo.h"
#include "platform/AppSettings.h"
#include "platform/MessageService.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

namespace shosei {
namespace {

constexpr const char* kNone = "選択なし";

// Formats the version as "major.minor"; major 5 and minor 2 give "5.2", which becomes DATAVER.
std::string MajorMinorText(const TDataVersionRec& v) {
    char text[32];
    std::snprintf(text, sizeof text, "%d.%d", v.major, v.minor);
    return text;
}

} // namespace

TDataListKensakuBox::TDataListKensakuBox(QWidget* owner) : TBSDI(owner, true) {
    SetManualFree(true);
    InitializeForm([this] { Build(); });
}

void TDataListKensakuBox::Build() {
    setObjectName("DataListKensakuBox");
    setWindowTitle(Q("検索条件の設定"));
    setFont(JapaneseUiFont(12));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;

    edtCode = new QLineEdit(this);
    edtCode->setObjectName("edtCode");
    edtCode->setMaxLength(8);
    edtCode->setAttribute(Qt::WA_InputMethodEnabled, false);
    edtCode->setToolTip(Q("入力したコードを前方一致（先頭一致）で抽出して表示します。"));
    form->addRow(Q("コード:"), edtCode);

    cmbKubun = new QComboBox(this);
    cmbKubun->setObjectName("cmbKubun");
    // Rows follow kKensakuKinds one to one, so Take can use the row index directly as an index
    // into kKensakuKinds.
    for (const TKensakuKind& kind : kKensakuKinds)
        cmbKubun->addItem(Q(kind.name));
    cmbKubun->setToolTip(Q("選択した区分に該当するデータを抽出して表示します。"));
    form->addRow(Q("データ区分:"), cmbKubun);

    edtName = new QLineEdit(this);
    edtName->setObjectName("edtName");
    edtName->setMaxLength(40);
    edtName->setToolTip(Q("入力した文字を含むデータを抽出して表示します。"));
    form->addRow(Q("データリスト名:"), edtName);

    // The operators of the group; a failure was reported and leaves the choice "選択なし" only.
    cmbTanto = new QComboBox(this);
    cmbTanto->setObjectName("cmbTanto");
    TUserList users;
    users.firstItem = kNone;
    users.Execute(AppSettings().groupId);
    // Text and operator code are pushed in step, so row i of cmbTanto always maps to
    // tantoCodes_[i].
    for (size_t i = 0; i < users.Items().size(); ++i) {
        cmbTanto->addItem(Q(users.Texts()[i]));
        tantoCodes_.push_back(users.Items()[i].opCode);
    }
    // When the user list yields no rows, a lone "選択なし" row with code 0 keeps tantoCodes_
    // non-empty, so Take's lookup of row 0 stays in range.
    if (tantoCodes_.empty()) {
        cmbTanto->addItem(Q(kNone));
        tantoCodes_.push_back(0);
    }
    cmbTanto->setToolTip(Q("選択したｵﾍﾟﾚｰﾀが担当するデータを抽出して表示します。"));
    form->addRow(Q("担当者:"), cmbTanto);

    // The product versions, newest first after "選択なし".
    cmbVersion = new QComboBox(this);
    cmbVersion->setObjectName("cmbVersion");
    TSeihinVersionList list(ProductInfo().zaimuRegKey);
    list.Sort(false);
    // The placeholder at index 0 keeps versions_ and the rows of cmbVersion aligned, with row 0
    // meaning no version.
    versions_.push_back(TDataVersionRec{0, 0, 0, kNone});
    versions_.insert(versions_.end(), list.Items().begin(), list.Items().end());
    for (const TDataVersionRec& v : versions_)
        cmbVersion->addItem(Q(v.name));
    cmbVersion->setToolTip(Q("選択したﾊﾞｰｼﾞｮﾝのデータを抽出して表示します。"));
    form->addRow(Q("データバージョン:"), cmbVersion);
    layout->addLayout(form);

    chkUse = new QCheckBox(Q("この検索条件を毎回有効にする"), this);
    chkUse->setObjectName("chkUse");
    chkUse->setToolTip(Q("ここで設定した条件に該当するデータだけを常時表示させる場合にﾁｪｯｸします。"));
    layout->addWidget(chkUse);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOK = new QPushButton(Q("OK"), this);
    btnOK->setObjectName("btnOK");
    btnOK->setToolTip(Q("設定した条件に該当するデータを表示します。"));
    btnCancel = new QPushButton(Q("キャンセル"), this);
    btnCancel->setObjectName("btnCancel");
    btnCancel->setToolTip(Q("データの検索を中止します。"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    // OK ends the dialog with mrOk. Cancel calls reject, whose result ShowConditions turns into
    // mrCancel.
    connect(btnOK, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
}

int TDataListKensakuBox::ShowConditions(TDataKensakuRec& rec) {
    // When Build failed, the error is shown and rec is returned untouched as mrCancel.
    if (!Initialized()) {
        char text[256];
        std::snprintf(text, sizeof text, "%s画面の初期化に失敗しました。\r処理を終了します。",
                      "検索条件の設定");
        MessageDlg(text, TMsgDlgType::Error, {TMsgDlgBtn::OK});
        return mrCancel;
    }
    Fill(rec);
    edtCode->setFocus();
    // Any result other than mrOk, including the close box, counts as cancel, and only mrOk writes
    // rec back.
    const int result = exec() == mrOk ? mrOk : mrCancel;
    if (result == mrOk) Take(rec);
    return result;
}

void TDataListKensakuBox::Fill(const TDataKensakuRec& rec) {
    cmbKubun->setCurrentIndex(KensakuKindIndex(rec.DATATYPE, rec.CODETYPE));
    edtCode->setText(Q(rec.DATACODE));
    edtName->setText(Q(rec.DATANAME));
    // A TANTO of 0, or one not in the list, selects row 0. With tantoCodes_ {101, 205}, a TANTO of
    // 205 selects row 1.
    const auto tanto = std::find(tantoCodes_.begin(), tantoCodes_.end(), rec.TANTO);
    cmbTanto->setCurrentIndex(
        rec.TANTO != 0 && tanto != tantoCodes_.end() ? static_cast<int>(tanto - tantoCodes_.begin()) : 0);
    int version = 0;
    // Versions are matched by name, starting after the placeholder. An empty SEIHINNAME, or a name
    // with no match, leaves row 0.
    for (size_t i = 1; i < versions_.size() && !rec.SEIHINNAME.empty(); ++i)
        if (versions_[i].name == rec.SEIHINNAME) {
            version = static_cast<int>(i);
            break;
        }
    cmbVersion->setCurrentIndex(version);
    chkUse->setChecked(rec.JYOKENUSE != 0);
}

void TDataListKensakuBox::Take(TDataKensakuRec& rec) const {
    // Every currentIndex is clamped at 0, because a combo with no selection reports -1.
    const TKensakuKind& kind = kKensakuKinds[std::max(0, cmbKubun->currentIndex())];
    rec.DATATYPE = kind.dataType;
    rec.CODETYPE = kind.codeType;
    rec.DATACODE = Utf8(edtCode->text());
    rec.DATANAME = Utf8(edtName->text());
    rec.TANTO = tantoCodes_[static_cast<size_t>(std::max(0, cmbTanto->currentIndex()))];
    const int version = std::max(0, cmbVersion->currentIndex());
    // Row 0 clears both DATAVER and SEIHINNAME. Any other row writes "major.minor" and the
    // version's name, and the match mode is always kVerEqual.
    rec.DATAVER = version == 0 ? std::string() : MajorMinorText(versions_[static_cast<size_t>(version)]);
    rec.SEIHINNAME = version == 0 ? std::string() : versions_[static_cast<size_t>(version)].name;
    rec.VerMode = kVerEqual;
    rec.JYOKENUSE = chkUse->isChecked() ? 1 : 0;
}

bool EditListConditions(QWidget* owner, TDataListKensakuBox*& box, TDataListKensaku& store,
                        TDataKensakuRec& active, int sortColumn, bool descending) {
    // The box is created on the first call and kept in the caller's pointer, so later calls reuse
    // the lists it built once.
    if (!box) box = new TDataListKensakuBox(owner);
    // Editing a copy means a cancel leaves both active and store unchanged.
    TDataKensakuRec edited = active;
    if (box->ShowConditions(edited) != mrOk) return false;
    edited.SORTCOL = sortColumn;
    edited.SORTTYPE = descending ? 1 : 0;
    // The sort column and direction are taken at the moment of OK; SORTTYPE is 1 for descending.
    store.UpdateRecord(edited);
    active = edited;
    return true;
}

} // namespace shosei
