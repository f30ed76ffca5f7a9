/*
 * Runs the shared-data chooser's three edits (add an area, delete a data set, paste one data set
 * onto another) through dialogs. Each step first asks the SharedAreaEdit engine whether the edit
 * may go ahead. It then waits on a modal box the user must accept, runs the edit and reports the
 * TAreaResult through Tell. TConsentBox keeps OK disabled until its consent is ticked, while
 * TAreaNameBox only collects a folder name. The boxes built by the Make functions are held in
 * unique_ptr by the steps, so each is deleted when its step ends.
 */
#include "dataselect/ui/SharedAreaEditUi.h"

#include "core/QtText.h"
#include "forms/Fonts.h"
#include "platform/MessageService.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>

namespace shosei {
namespace {

// The word of the operation in the comparison's consent, as in its lines.
constexpr const char* kOperation = "コピー";

// A result without a message shows nothing. Failed shows as an error and any other outcome, Done
// included, as a warning, so a successful result that carries a message still pops up.
void Tell(const TAreaResult& result) {
    if (result.message.empty()) return;
    MessageDlg(result.message,
               result.outcome == TAreaOutcome::Failed ? TMsgDlgType::Error : TMsgDlgType::Warning,
               {TMsgDlgBtn::OK});
}

// OK and キャンセル at the right of a row.
QPushButton* AddButtons(QDialog* box, QVBoxLayout* layout) {
    auto* row = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"), box);
    ok->setObjectName(QStringLiteral("btnOk"));
    // As the default button, OK is triggered by Enter, including while the name field of
    // TAreaNameBox has focus.
    ok->setDefault(true);
    auto* cancel = new QPushButton(Q("キャンセル"), box);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    // The stretch before the buttons pushes both to the right edge of the row.
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
    // Only OK accepts, so exec() returns Accepted only through OK; every step tests exactly that.
    QObject::connect(ok, &QPushButton::clicked, box, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, box, &QDialog::reject);
    // Returned so TConsentBox can disable OK and tie it to its checkbox; TAreaNameBox does not use
    // it.
    return ok;
}

} // namespace

TConsentBox::TConsentBox(QWidget* parent, const QString& title, const QString& heading,
                         const QStringList& lines, const QString& warning, const QString& consent)
    : QDialog(parent) {
    setWindowTitle(title);
    setModal(true);
    setFont(JapaneseUiFont(12));
    auto* layout = new QVBoxLayout(this);
    // An empty heading adds no label; the delete box passes none and the compare box passes one.
    if (!heading.isEmpty()) layout->addWidget(new QLabel(heading, this));
    lblLines = new QLabel(lines.join(QLatin1Char('\n')), this);
    lblLines->setObjectName(QStringLiteral("lblLines"));
    // Selectable so the user can copy the listed names or differences.
    lblLines->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(lblLines);
    if (!warning.isEmpty()) {
        auto* red = new QLabel(warning, this);
        red->setObjectName(QStringLiteral("lblWarning"));
        red->setStyleSheet(QStringLiteral("QLabel { color: red; font-weight: bold; }"));
        layout->addWidget(red);
    }
    // The checkbox starts unticked, which is why OK is disabled just below.
    chkConsent = new QCheckBox(consent, this);
    chkConsent->setObjectName(QStringLiteral("chkConsent"));
    chkConsent->setStyleSheet(QStringLiteral("QCheckBox { color: red; }"));
    layout->addWidget(chkConsent);
    btnOk = AddButtons(this, layout);
    // OK starts disabled and then follows every toggle, so it is enabled only while the box is
    // ticked, and unticking disables it again.
    btnOk->setEnabled(false);
    connect(chkConsent, &QCheckBox::toggled, btnOk, &QPushButton::setEnabled);
}

// The name is DispText, or ENTTEXT when DispText is empty. Each value line is indented by a
// full-width space under its bracketed label.
TConsentBox* MakeDeleteBox(QWidget* parent, const TDataListRec& row) {
    const QStringList lines{
        Q("【データ名】"),       Q("　" + (row.DispText.empty() ? row.ENTTEXT : row.DispText)),
        Q("【会計期間】"),       Q("　" + row.KikanText),
        Q("【データフォルダ】"), Q("　" + row.PASNAME)};
    return new TConsentBox(parent, Q("データの削除"), {}, lines, Q("選択中のデータを削除します。"),
                           Q("データの削除に同意します"));
}

// Converts the engine's text lines one by one in their order; an empty difference list gives an
// empty list.
QStringList DifferenceLines(const std::vector<TDataDifference>& differences) {
    QStringList lines;
    for (const std::string& line : DifferenceTextLines(differences))
        lines << Q(line);
    return lines;
}

// The consent sentence is assembled around kOperation, and no red warning line is shown.
TConsentBox* MakeCompareBox(QWidget* parent, const std::vector<TDataDifference>& differences) {
    return new TConsentBox(parent, Q("データ照合チェックの結果"), Q("以下の項目に違いが検出されました。"),
                           DifferenceLines(differences), {},
                           Q(std::string("データ") + kOperation + "処理の続行に同意します。"));
}

TAreaNameBox::TAreaNameBox(QWidget* parent, const QString& proposal) : QDialog(parent) {
    setWindowTitle(Q("データの領域追加"));
    setModal(true);
    setFont(JapaneseUiFont(12));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(Q("新しく作成するフォルダ名を入力して下さい。"), this));
    edtName = new QLineEdit(proposal, this);
    edtName->setObjectName(QStringLiteral("edtName"));
    // The proposal is preselected, so typing replaces it outright.
    edtName->selectAll();
    layout->addWidget(edtName);
    // OK is enabled from the start; the name goes to AddSharedArea as typed.
    AddButtons(this, layout);
}

bool ServerSentakuAddArea(QWidget* parent, TDataSentakuListCtl& ctl, const std::string& sharedRoot,
                          int rowCount, std::string& newFolder) {
    // The limit is checked against the chooser's current row count before any box appears, so a
    // full list ends the step with a warning naming the maximum.
    if (rowCount >= kMaxSharedAreas) {
        char text[128];
        std::snprintf(text, sizeof text, "これ以上の領域追加は行えません。(最大%d件)", kMaxSharedAreas);
        MessageDlg(text, TMsgDlgType::Warning, {TMsgDlgBtn::OK});
        return false;
    }
    // Modal: the step waits here, and cancelling or closing the box ends it with false and nothing
    // added.
    TAreaNameBox box(parent, Q(ctl.GetNewServerFolderName(sharedRoot, 1)));
    if (box.exec() != QDialog::Accepted) return false;
    // The typed text is passed to the engine as UTF-8.
    const TAreaResult added = AddSharedArea(ctl, sharedRoot, Utf8(box.edtName->text()));
    Tell(added);
    if (added.outcome != TAreaOutcome::Done) return false;
    // newFolder is written only on success, so callers must not read it after false.
    newFolder = added.folder;
    return true;
}

bool ServerSentakuDeleteData(QWidget* parent, TDataSentakuListCtl& ctl, const TDataSentakuRec& row) {
    // The engine's check comes first; a refusal is told and no consent box is built.
    const TAreaResult check = CheckSharedDelete(row.Rec);
    if (check.outcome != TAreaOutcome::Done) {
        Tell(check);
        return false;
    }
    std::unique_ptr<TConsentBox> box(MakeDeleteBox(parent, row.Rec));
    if (box->exec() != QDialog::Accepted) return false;
    // Runs only after the consent was ticked and OK pressed.
    const TAreaResult deleted = DeleteSharedData(ctl, row.Rec);
    Tell(deleted);
    return deleted.outcome == TAreaOutcome::Done;
}

bool ServerSentakuPaste(QWidget* parent, TDataSentakuListCtl& ctl, const TDataSentakuRec& source,
                        const TDataSentakuRec& target) {
    // One plan carries the check, whether the source is damaged, and the differences to show.
    const TPastePlan plan = PlanSharedPaste(source.Rec, target.Rec);
    if (plan.check.outcome != TAreaOutcome::Done) {
        Tell(plan.check);
        return false;
    }
    // For a damaged source the comparison is skipped and a Yes/No question replaces the consent
    // box. Undamaged data with no differences pastes without any question.
    if (plan.sourceDamaged) {
        if (MessageDlg("このデータは破損データのため、データ間の照合チェックは行わずにコピーを行います。\r"
                       "よろしいですか？",
                       TMsgDlgType::Confirmation, {TMsgDlgBtn::Yes, TMsgDlgBtn::No}) != mrYes)
            return false;
    } else if (!plan.differences.empty()) {
        std::unique_ptr<TConsentBox> box(MakeCompareBox(parent, plan.differences));
        if (box->exec() != QDialog::Accepted) return false;
    }
    // Reached only after the user agreed or there was nothing to agree to.
    const TAreaResult pasted = PasteSharedData(ctl, source.Rec, target.Rec);
    Tell(pasted);
    return pasted.outcome == TAreaOutcome::Done;
}

} // namespace shosei
