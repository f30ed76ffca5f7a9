/*
 * Builds the conditions page and keeps the period panel's range under one rule. The start is
 * pinned to the data set's first period cell and the end is snapped by SettleKikanRange. The rule
 * is applied after every selection on the panel (through OnMouseUp) and again when the page is
 * left (SettleRange). Prepare loads the fiscal year into the panel and the tax mode into the radio
 * buttons; StartCell, EndCell and TaxMode read the result back.
 */
#include "app/pages/ConditionsPage.h"

#include "app/controls/KikanPanel16.h"
#include "app/pages/PageWidgets.h"
#include "corptax/LinkConditions.h"
#include "db/AccInfo.h"
#include "platform/MessageService.h"

#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

namespace shosei {
namespace {

// The notice shown when a selection made on the panel is turned into the whole year for data begun
// during the year.
const char* const kMidYearOnPanel = "期中開始のため、計算対象期間は「通期」を設定します。\r";

} // namespace

TConditionsPage::TConditionsPage(QWidget* parent) : QWidget(parent) {
    setObjectName("page3");
    Label3a = MakeLabel(this, "Label3a", Q("計算条件を指定してください。"), 24, 24, 625);

    GroupBox3a = new QGroupBox(Q("計算対象期間"), this);
    GroupBox3a->setObjectName("GroupBox3a");
    GroupBox3a->setGeometry(24, 56, 625, 100);
    // A child of the group box, so the move position is measured inside the box.
    xKikanPanel3a = new TxKikanPanel16(GroupBox3a);
    xKikanPanel3a->setObjectName("xKikanPanel3a");
    xKikanPanel3a->move(16, 28);
    xKikanPanel3a->SetBackColor(QColor(0, 0, 128));
    xKikanPanel3a->SetKBDMOUSE(true);
    // Every selection on the panel goes through xKikanPanel3aMouseUp, which pins the start again
    // and snaps the end.
    xKikanPanel3a->OnMouseUp = [this](QObject*) { xKikanPanel3aMouseUp(); };
    lblKikanComment = MakeLabel(
        GroupBox3a, "lblKikanComment",
        Q("期首月～６ヶ月目までを選ぶと上期、７ヶ月目以降を選ぶと通期として処理します。"), 16, 66, 593);
    // Stays hidden until Prepare shows it, that is, until a data set has been loaded.
    lblKikanComment->hide();

    GroupBox3b = new QGroupBox(Q("消費税計算区分"), this);
    GroupBox3b->setObjectName("GroupBox3b");
    GroupBox3b->setGeometry(24, 172, 625, 60);
    RadioButton3a = new QRadioButton(Q("税込み"), GroupBox3b);
    RadioButton3a->setObjectName("RadioButton3a");
    RadioButton3a->setGeometry(16, 28, 100, 20);
    RadioButton3b = new QRadioButton(Q("税抜き"), GroupBox3b);
    RadioButton3b->setObjectName("RadioButton3b");
    RadioButton3b->setGeometry(136, 28, 100, 20);

    Label3b =
        MakeLabel(this, "Label3b",
                  Q("計算条件が正しく指定されているか確認し、[次へ]をクリックしてください。"), 24, 340, 625);
}

void TConditionsPage::FixRangeStart() {
    xKikanPanel3a->setEnabled(false);
    xKikanPanel3a->setEnabled(true);
    // Per the panel's contract, this sets Edno to Stno now and turns mouse dragging off.
    xKikanPanel3a->SetKikanMove(false);
}

void TConditionsPage::Prepare(const TAccInfo& info) {
    const int firstCell = FirstPeriodCellOf(info);
    const int lastCell = LastPeriodCellOf(info);
    // The cells are laid out before the range is set, because SetEdno clamps to the last
    // selectable cell of the year that is laid out.
    xKikanPanel3a->SetKikan(info.sime, info.kaisi, info.kimatu, info.kishu);
    xKikanPanel3a->SetStno(firstCell);
    xKikanPanel3a->SetEdno(lastCell);
    // A taxDefUH other than 0 or 1 leaves both buttons as they were.
    if (info.taxDefUH == 0)
        RadioButton3a->setChecked(true);
    else if (info.taxDefUH == 1)
        RadioButton3b->setChecked(true);
    lblKikanComment->show();
}

void TConditionsPage::SettleRange() {
    // A range chosen with the arrow keys counts even when Next was pressed by its shortcut.
    xKikanPanel3a->TakePendingSelection();
    // Reads the current AccInfo(), not the info that was given to Prepare.
    const TAccInfo& info = AccInfo();
    const int firstCell = FirstPeriodCellOf(info);
    if (xKikanPanel3a->Stno() != firstCell) xKikanPanel3a->SetStno(firstCell);

    // The end snaps to the first half or the whole year; data begun during the year take the whole year.
    const TKikanRange range =
        SettleKikanRange(info.kaisiNo, firstCell, LastPeriodCellOf(info), xKikanPanel3a->Edno());
    xKikanPanel3a->SetEdno(range.endCell);
    xKikanPanel3a->SetStno(range.startCell);
    // Here the notice comes after the panel has been updated; on a panel selection it comes
    // before.
    if (range.midYearWholeYear) MessageDlg(kMidYearWholeYearText, TMsgDlgType::Information, {TMsgDlgBtn::OK});
}

void TConditionsPage::xKikanPanel3aMouseUp() {
    const TAccInfo& info = AccInfo();
    const int firstCell = FirstPeriodCellOf(info);
    xKikanPanel3a->SetStno(firstCell); // the start is fixed

    // Up to the sixth month: the first half; from the seventh month on: the whole year. Data begun
    // during the year take the whole year, with the notice first.
    const TKikanRange range =
        SettleKikanRange(info.kaisiNo, firstCell, LastPeriodCellOf(info), xKikanPanel3a->Edno());
    // Shown before SetEdno, so the panel still shows the operator's own choice while the notice is
    // open.
    if (range.midYearWholeYear) MessageDlg(kMidYearOnPanel, TMsgDlgType::Information, {TMsgDlgBtn::OK});
    xKikanPanel3a->SetEdno(range.endCell);
    xKikanPanel3a->SetStno(range.startCell);
}

int TConditionsPage::StartCell() const {
    return xKikanPanel3a->Stno();
}

int TConditionsPage::EndCell() const {
    return xKikanPanel3a->Edno();
}

int TConditionsPage::TaxMode() const {
    // Anything other than tax included reads as 1, including the case where neither button is
    // checked.
    return RadioButton3a->isChecked() ? 0 : 1;
}

} // namespace shosei
