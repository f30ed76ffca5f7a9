/*
 * Builds the assignment page for the statement of changes in equity and ties it to the statement
 * object of the export it is prepared with. Prepare stores the export, loads the assignments and
 * fills the two grids, whose rows mirror the KamokuItems and JiyuuItems vectors one to one. A
 * double click or Delete writes the vector entry and the grid cell together. Check records
 * SakuseiKubun from the check box and refuses an item left without an assignment. Prepare must
 * have run before Check, which reads the statement through the stored export.
 */
#include "app/pages/KabunushiPage.h"

#include "app/pages/PageWidgets.h"
#include "core/TextRoutines.h"
#include "corptax/HojinZeiDataExport.h"
#include "corptax/LinkConditions.h"
#include "corptax/ui/JiyuuSentakuDialog.h"
#include "db/AccInfo.h"
#include "forms/Fonts.h"
#include "platform/MessageService.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTableWidget>

namespace shosei {
namespace {

const char* const kNoNameQuestion = "決算書の印刷名称は空白ですが使用できる勘定科目を設定しますか？";
const char* const kNotAssigned = "の割り当てが行われていません。";
const char* const kAssignAll = "全ての項目を割り当ててから[次へ]をｸﾘｯｸしてください。";
// One height serves the header and each item row, so the grid height at 397 is a whole number of
// rows.
constexpr int kGridRowHeight = 18;
constexpr int kGridColumnWidth = 200;

// A grid of the page: two columns, the title row as its header, whole rows selected, never edited in
// place; tall enough for the title row and `rows` item rows.
QTableWidget* MakeKamokuGrid(QWidget* parent, const char* name, int left, int top, int rows) {
    auto* grid = new QTableWidget(0, 2, parent);
    grid->setObjectName(name);
    // Hiding the row numbers lets the first column start right at the frame.
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->setDefaultSectionSize(kGridRowHeight);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->horizontalHeader()->setHighlightSections(false);
    grid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grid->horizontalHeader()->setTextElideMode(Qt::ElideNone);
    grid->horizontalHeader()->setFixedHeight(kGridRowHeight);
    // The titles are long for their 200 pixels; a pixel less keeps them whole.
    grid->horizontalHeader()->setFont(JapaneseUiFont(12));
    grid->setColumnWidth(0, kGridColumnWidth);
    grid->setColumnWidth(1, kGridColumnWidth);
    grid->setTextElideMode(Qt::ElideNone);
    grid->setWordWrap(false);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll bar is always shown, so the width computed below always includes it.
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    const int width =
        2 * kGridColumnWidth + 2 * grid->frameWidth() + grid->verticalScrollBar()->sizeHint().width();
    // With rows = 5 and a frame of 1 pixel: height = 2 + 6 * 18 = 110; width = 400 + 2 + the
    // scroll bar's width.
    grid->setGeometry(left, top, width, 2 * grid->frameWidth() + (rows + 1) * kGridRowHeight);
    return grid;
}

// The grid owns the new items; any item already in these cells is replaced.
void SetGridRow(QTableWidget* grid, int row, const std::string& printName, const std::string& assigned) {
    grid->setItem(row, 0, new QTableWidgetItem(Q(printName)));
    grid->setItem(row, 1, new QTableWidgetItem(Q(assigned)));
}

} // namespace

TKabunushiPage::TKabunushiPage(QWidget* parent) : QWidget(parent) {
    setObjectName("page9");
    SakuseiCheck9 = new QCheckBox(Q("株主資本等変動計算書を作成する"), this);
    SakuseiCheck9->setObjectName("SakuseiCheck9");
    SakuseiCheck9->setFont(JapaneseUiFont(12));
    QPalette black = SakuseiCheck9->palette();
    black.setColor(QPalette::WindowText, Qt::black);
    SakuseiCheck9->setPalette(black);
    SakuseiCheck9->setGeometry(24, 16, 300, 20);
    connect(SakuseiCheck9, &QCheckBox::clicked, this, [this] { SakuseiCheck9Click(); });

    Label1 =
        MakeLabel(this, "Label1",
                  Q("株主資本等変動計算書で使用する勘定科目と変動事由の割り当てを設定します。"), 24, 44, 625);
    Label2 = MakeLabel(this, "Label2", Q("[勘定科目]"), 24, 68, 120);
    KamokuList9a = MakeKamokuGrid(this, "KamokuList9a", 24, 86, 5);
    // The second label and grid are placed from the first grid's computed bottom, so they follow
    // its height rather than fixed numbers.
    Label3 = MakeLabel(this, "Label3", Q("[変動事由]"), 24, KamokuList9a->geometry().bottom() + 7, 120);
    KamokuList9b = MakeKamokuGrid(this, "KamokuList9b", 24, Label3->geometry().bottom() + 2, 5);
    for (QTableWidget* grid : {KamokuList9a, KamokuList9b}) {
        connect(grid, &QTableWidget::cellDoubleClicked, this, [this, grid] { KamokuListDblClick(grid); });
        // The filter routes key releases on either grid through eventFilter to KamokuListKeyUp.
        grid->installEventFilter(this);
    }

    // The memo starts 9 pixels right of the first grid and ends at 649, the right edge of the 24 +
    // 625 labels.
    const int memoLeft = KamokuList9a->geometry().right() + 9;
    Memo1 = MakeMemo(this, "Memo1", QRect(memoLeft, 86, 649 - memoLeft, 248), false);
    QPalette blue = Memo1->palette();
    // The base takes the window colour, also when disabled, so the memo reads as page text rather
    // than an edit box.
    blue.setColor(QPalette::Base, blue.color(QPalette::Window));
    blue.setColor(QPalette::Disabled, QPalette::Base, blue.color(QPalette::Window));
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        blue.setColor(group, QPalette::Text, Qt::blue);
    Memo1->setPalette(blue);
    Memo1->setFocusPolicy(Qt::NoFocus);
    SetLines(Memo1, {Q("設定方法について:"), Q("①設定したい項目行でﾏｳｽをﾀﾞﾌﾞ"),
                     Q("ﾙｸﾘｯｸすると「選択ﾀﾞｲｱﾛｸﾞ」が開"), Q("きます。"), Q("②「選択ﾀﾞｲｱﾛｸﾞ」のリストより"),
                     Q("対象項目を選んでください。"), QString(), QString(), Q("設定した項目の削除について:"),
                     Q("①削除したい項目行で[Delete]"), Q("ｷｰを押してください。")});

    Label4 =
        MakeLabel(this, "Label4",
                  Q("勘定科目、変動事由が正しく割り当てられているか確認し、[次へ]をクリックしてください。"),
                  24, 340, 625);

    // The notice for medical-corporation data hides everything else on the page.
    pnlHojinIryou = new QFrame(this);
    pnlHojinIryou->setObjectName("pnlHojinIryou");
    pnlHojinIryou->setGeometry(0, 0, 673, 385);
    pnlHojinIryou->setAutoFillBackground(true);
    // Each notice line is bold, with its label `pixels` + 8 high so the larger heading is not cut.
    auto noticeLabel = [&](const char* name, const char* text, int top, int pixels, const QColor& colour) {
        QLabel* label = MakeLabel(pnlHojinIryou, name, Q(text), 24, top, 625);
        QFont font = JapaneseUiFont(pixels);
        font.setBold(true);
        label->setFont(font);
        label->setFixedHeight(pixels + 8);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, colour);
        label->setPalette(palette);
        return label;
    };
    noticeLabel("lblHojinIryou1", "※ 注意 ※", 96, 19, Qt::red);
    noticeLabel("lblHojinIryou2",
                "損益計算書の 「剰余金増加額」 または 「剰余金減少額」の 科目残高が発生して", 140, 16,
                Qt::black);
    noticeLabel("lblHojinIryou3", "いる場合は該当科目の連動は行われません。", 166, 16, Qt::black);
    noticeLabel("lblHojinIryou4", "データ連動後に、「法人税の匠星」より残高を入力する必要があります。", 192,
                16, Qt::black);
    // The notice stays hidden until Prepare meets medical-corporation data.
    pnlHojinIryou->hide();
}

void TKabunushiPage::Reset() {
    // setChecked emits no clicked signal, so the enabled state is updated by calling the handler
    // directly.
    SakuseiCheck9->setChecked(true);
    SakuseiCheck9Click();
}

void TKabunushiPage::SakuseiCheck9Click() {
    const bool on = SakuseiCheck9->isChecked();
    for (QWidget* control :
         std::initializer_list<QWidget*>{Label1, Label2, Label3, Memo1, KamokuList9a, KamokuList9b})
        control->setEnabled(on);
    // The grids' text: black while the statement is made, the system's grey text otherwise.
    const QColor text =
        on ? QColor(Qt::black) : QApplication::palette().color(QPalette::Disabled, QPalette::Text);
    for (QTableWidget* grid : {KamokuList9a, KamokuList9b}) {
        QPalette palette = grid->palette();
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            palette.setColor(group, QPalette::Text, text);
        grid->setPalette(palette);
    }
}

bool TKabunushiPage::Prepare(THojinZeiDataExport& exp) {
    export_ = &exp;
    THojinZeiKabunusiSihonHendouKeisansyo& keisansyo = *exp.Keisansyo;
    // For medical data the notice is shown whatever PrepareAssignments reports; the grids are
    // still filled with the default assignments.
    if (AccInfo().dataType == kDataTypeIryouHoujin) {
        // Medical-corporation data has no statement of changes in equity: only the notice is shown.
        SakuseiCheck9->setEnabled(false);
        SakuseiCheck9->setChecked(false);
        SakuseiCheck9Click();
        PrepareAssignments(keisansyo, kDataTypeIryouHoujin);
        FillKamokuGrids();
        pnlHojinIryou->show();
        pnlHojinIryou->raise();
        return true;
    }
    SakuseiCheck9->setEnabled(true);
    pnlHojinIryou->hide();
    // For other data a failed load refuses the move; a SakuseiKubun of 1 ticks the box.
    if (!PrepareAssignments(keisansyo, AccInfo().dataType).loaded) return false;
    SakuseiCheck9->setChecked(keisansyo.SakuseiKubun == 1);
    SakuseiCheck9Click();
    FillKamokuGrids();
    return true;
}

bool TKabunushiPage::Check() {
    THojinZeiKabunusiSihonHendouKeisansyo& keisansyo = *export_->Keisansyo;
    // Resetting to 0 first means an unticked box records "not made" and skips the assignment
    // check.
    keisansyo.SakuseiKubun = 0;
    if (!SakuseiCheck9->isChecked()) return true;
    keisansyo.SakuseiKubun = 1;
    // Every item needs an assignment; "do not assign" is one, only a deleted one is missing.
    auto allAssigned = [](const std::vector<THojinZeiWariateItem>& items, const std::string& listName) {
        for (const THojinZeiWariateItem& item : items) {
            // An empty AssignName is the only missing case; Delete produces it in KamokuListKeyUp.
            if (!item.AssignName.empty()) continue;
            // The first missing item raises one warning and stops. Its print name is shown without
            // spaces.
            MessageDlg(listName + "リストで" + "\"" + RemoveAllSpaces(item.PrintName) + "\"" + kNotAssigned +
                           "\r" + "\r" + kAssignAll + "\r",
                       TMsgDlgType::Warning, {TMsgDlgBtn::OK});
            return false;
        }
        return true;
    };
    // The && short-circuits, so the change reasons are checked only once every account is
    // assigned.
    return allAssigned(keisansyo.KamokuItems, "[勘定科目]") &&
           allAssigned(keisansyo.JiyuuItems, "[変動事由]");
}

void TKabunushiPage::FillKamokuGrids() {
    THojinZeiKabunusiSihonHendouKeisansyo& keisansyo = *export_->Keisansyo;
    const QString source = Q(export_->ProgramName);
    struct TGridFill {
        QTableWidget* grid;
        std::vector<THojinZeiWariateItem>& items;
        QString sourceTitle, targetTitle;
    };
    // Each fill holds a reference into the statement, so row i of a grid always shows items[i].
    for (const TGridFill& fill : {TGridFill{KamokuList9a, keisansyo.KamokuItems, source + Q("　印刷名称"),
                                            Q("法人税の匠星　使用できる勘定科目")},
                                  TGridFill{KamokuList9b, keisansyo.JiyuuItems, source + Q("　変動事由"),
                                            Q("法人税の匠星　使用できる変動事由")}}) {
        fill.grid->clearContents();
        // The headers are set on every fill because the first title carries the export's program
        // name.
        fill.grid->setHorizontalHeaderLabels({fill.sourceTitle, fill.targetTitle});
        fill.grid->setRowCount(static_cast<int>(fill.items.size()));
        for (size_t i = 0; i < fill.items.size(); ++i)
            SetGridRow(fill.grid, static_cast<int>(i), fill.items[i].PrintName, fill.items[i].AssignName);
        // Selecting row 0 lets a double click or Delete act before the user has clicked a row.
        if (!fill.items.empty()) fill.grid->setCurrentCell(0, 0);
    }
}

// Any grid other than KamokuList9a maps to the change reasons; null means no export has been
// prepared yet.
std::vector<THojinZeiWariateItem>* TKabunushiPage::ItemsOf(QTableWidget* grid) const {
    if (!export_ || !export_->Keisansyo) return nullptr;
    return grid == KamokuList9a ? &export_->Keisansyo->KamokuItems : &export_->Keisansyo->JiyuuItems;
}

void TKabunushiPage::KamokuListDblClick(QTableWidget* grid) {
    const bool accounts = grid == KamokuList9a;
    std::vector<THojinZeiWariateItem>* items = ItemsOf(grid);
    const int row = grid->currentRow();
    // The row must lie within both the vector and the grid before either is indexed.
    if (!items || row < 0 || row >= static_cast<int>(items->size()) || row >= grid->rowCount()) return;

    const std::string printName = grid->item(row, 0)->text().toStdString();
    // A print name that is blank after TrimWide asks first; only Yes goes on to the dialog.
    if (TrimWide(printName).empty() &&
        MessageDlg(kNoNameQuestion, TMsgDlgType::Confirmation, {TMsgDlgBtn::Yes, TMsgDlgBtn::No}) != mrYes)
        return;

    TJiyuuSentakuDialog dialog(window(), printName,
                               accounts ? TJiyuuSentakuDialog::kKindKamoku : TJiyuuSentakuDialog::kKindJiyuu);
    // The dialog opens on the row's current assignment.
    dialog.SelectItem(grid->item(row, 1)->text().toStdString());
    if (dialog.exec() != QDialog::Accepted) return;
    (*items)[static_cast<size_t>(row)].AssignName = dialog.SelectedText;
    (*items)[static_cast<size_t>(row)].AssignIndex = dialog.SelectedIndex;
    grid->item(row, 1)->setText(Q(dialog.SelectedText));
}

void TKabunushiPage::KamokuListKeyUp(QTableWidget* grid, int key, Qt::KeyboardModifiers modifiers) {
    // Only a plain Delete clears; with Shift, Ctrl or Alt held the key is ignored.
    if (key != Qt::Key_Delete || (modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)))
        return;
    std::vector<THojinZeiWariateItem>* items = ItemsOf(grid);
    const int row = grid->currentRow();
    if (!items || row < 0 || row >= static_cast<int>(items->size()) || row >= grid->rowCount()) return;
    (*items)[static_cast<size_t>(row)].AssignName.clear();
    (*items)[static_cast<size_t>(row)].AssignIndex = -1;
    grid->item(row, 1)->setText(QString());
}

bool TKabunushiPage::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == KamokuList9a || watched == KamokuList9b) && event->type() == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Auto-repeat releases are skipped, so a held Delete clears the row only on the real
        // release.
        if (!key->isAutoRepeat())
            KamokuListKeyUp(static_cast<QTableWidget*>(watched), key->key(), key->modifiers());
    }
    // The event is passed on, so the grid still handles the key itself.
    return QWidget::eventFilter(watched, event);
}

} // namespace shosei
