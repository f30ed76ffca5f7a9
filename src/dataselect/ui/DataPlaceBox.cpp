/*
 * Runs the data place dialog: a grid with the columns No, name and path, filled from list_. Beside
 * it are buttons for new, rename, remove, up, down and close, and F2, F3 and F5 also act on new,
 * rename and remove. Each action checks list_'s Can* rule for the current row, changes list_, and
 * then calls Reload, which rebuilds the whole grid from list_ and selects a row again. Names are
 * asked through askName_; by default this is a local input box, and SetNameAsker can replace it.
 * UpdateButtons runs after each refill and each move of the current cell, so the buttons' labels
 * and enabled states follow the current row.
 */
#include "dataselect/ui/DataPlaceBox.h"

#include "core/QtText.h"
#include "core/TextRoutines.h"
#include "forms/Fonts.h"
#include "platform/AppInfo.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace shosei {
namespace {

// The program's input box: a prompt, one line of at most the place name's length, OK and Cancel.
std::optional<std::string> AskWithInputBox(QWidget* owner, const std::string& title,
                                           const std::string& prompt, const std::string& hint,
                                           const std::string& text) {
    // The dialog lives on the stack and runs modally. Cancel gives nullopt, while OK with an empty
    // line gives an empty string, not nullopt.
    QDialog box(owner);
    box.setWindowTitle(Q(title));
    box.setFont(JapaneseUiFont(12));
    auto* layout = new QVBoxLayout(&box);
    layout->addWidget(new QLabel(Q(prompt), &box));
    auto* edit = new QLineEdit(Q(text), &box);
    edit->setObjectName("edtInput");
    edit->setMaxLength(kDataPlaceNameMax);
    edit->setToolTip(Q(hint));
    edit->setAttribute(Qt::WA_InputMethodEnabled, true); // names are typed in Japanese
    layout->addWidget(edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &box);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &box, &QDialog::reject);
    layout->addWidget(buttons);
    // The starting text is selected, so typing replaces the old name.
    edit->selectAll();
    if (box.exec() != QDialog::Accepted) return std::nullopt;
    return Utf8(edit->text());
}

// Column indexes of the grid; colCount is the number of columns.
enum { colNo, colName, colPath, colCount };

} // namespace

std::string DataPlaceGridHint() {
    std::string folder = "\\DIDUDIVEDE\\DATA";
    // In the OEM edition the folder shown in the hint is the product's serverDir, in upper case.
    // The "|" in the text splits the hint into the tooltip and the status text.
    if (IsOemEdition()) folder = AsciiUpper(ProductInfo().serverDir);
    return "データ管理フォルダの情報を管理します。|[F2]で新規作成、[F3]で名称変更、[F5]"
           "で削除します。（例外：\""
           "ﾄﾞﾗｲﾌﾞ:" +
           folder + "\"行の削除は禁止）\r\n[上へ][下へ]でリストの並べ替えが行えます。";
}

TDataPlaceBox::TDataPlaceBox(QWidget* owner) : QDialog(owner) {
    setObjectName("DataPlaceBox");
    setWindowTitle(Q("データの場所の設定"));
    setFont(JapaneseUiFont(12));
    askName_ = [this](const std::string& title, const std::string& prompt, const std::string& hint,
                      const std::string& text) { return AskWithInputBox(this, title, prompt, hint, text); };

    auto* layout = new QHBoxLayout(this);
    grid_ = new QTableWidget(0, colCount, this);
    grid_->setObjectName("PlaceGrid");
    grid_->setHorizontalHeaderLabels({Q("No"), Q("名称"), Q("フォルダパス")});
    grid_->setColumnWidth(colNo, 40);
    grid_->setColumnWidth(colName, 230);
    grid_->setColumnWidth(colPath, 230);
    grid_->verticalHeader()->hide();
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    // The grid cannot be edited in place, so names change only through askName_.
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The hint's short part (before "|") is the tool tip, its long part the status text.
    const QString hint = Q(DataPlaceGridHint());
    grid_->setToolTip(hint.section('|', 0, 0));
    grid_->setStatusTip(hint.section('|', 1).replace("\r\n", "\n"));
    // This lets F keys pressed while the grid has focus reach keyPressEvent.
    grid_->installEventFilter(this);
    connect(grid_, &QTableWidget::currentCellChanged, this, [this] { UpdateButtons(); });
    layout->addWidget(grid_, 1);

    auto* side = new QVBoxLayout;
    auto button = [&](const char* name, auto action) {
        auto* b = new QPushButton(this);
        b->setObjectName(name);
        // The buttons take no focus, so the grid keeps both the focus and its current row.
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QPushButton::clicked, this, action);
        side->addWidget(b);
        return b;
    };
    newButton_ = button("btnF2", [this] { NewPlace(); });
    renameButton_ = button("btnF3", [this] { RenamePlace(); });
    removeButton_ = button("btnF5", [this] { RemovePlace(); });
    side->addSpacing(16);
    upButton_ = button("btnUp", [this] { MoveUp(); });
    downButton_ = button("btnDown", [this] { MoveDown(); });
    upButton_->setText(Q("上へ"));
    downButton_->setText(Q("下へ"));
    side->addStretch(1);
    // A result of 1 marks a close by this button, as opposed to the window's close box.
    auto* close = button("btnClose", [this] { done(1); });
    close->setText(Q("閉じる"));
    layout->addLayout(side);
    resize(640, 420);
    UpdateButtons();
}

QPushButton* TDataPlaceBox::Button(const char* objectName) const {
    return findChild<QPushButton*>(objectName);
}

void TDataPlaceBox::Prepare(int currentRec) {
    list_.ListPlaces(false);
    FillGrid();
    // IndexOfRec is negative for an unknown place, so the clamp selects row 0 instead.
    SelectIndex(std::max(0, list_.IndexOfRec(currentRec)));
}

int TDataPlaceBox::Show(int currentRec) {
    Prepare(currentRec);
    grid_->setFocus();
    return exec();
}

void TDataPlaceBox::FillGrid() {
    grid_->setRowCount(list_.Count());
    for (int row = 0; row < list_.Count(); ++row) {
        const TDataPlaceRec& place = list_.Items()[static_cast<size_t>(row)];
        auto* no = new QTableWidgetItem(QString::number(row + 1));
        // The "No" cell shows the position (row+1) and keeps the place's REC under UserRole.
        no->setData(Qt::UserRole, place.REC);
        no->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid_->setItem(row, colNo, no);
        grid_->setItem(row, colName, new QTableWidgetItem(Q(place.NAME)));
        grid_->setItem(row, colPath, new QTableWidgetItem(Q(place.PATH)));
    }
    UpdateButtons();
}

int TDataPlaceBox::CurrentIndex() const {
    return grid_->currentRow();
}

void TDataPlaceBox::SelectIndex(int index) {
    // Out-of-range indexes, such as any index on an empty grid, are ignored and leave the
    // selection as the grid has it.
    if (index < 0 || index >= grid_->rowCount()) return;
    grid_->setCurrentCell(index, colName);
    grid_->selectRow(index);
    UpdateButtons();
}

void TDataPlaceBox::UpdateButtons() {
    const int index = CurrentIndex();
    // Each Can* rule receives the current row, which is -1 when no row is current.
    const bool name = list_.CanName(index), rename = list_.CanRename(index), remove = list_.CanRemove(index);
    newButton_->setText(Q(name ? "F2:新規作成" : "F2:"));
    newButton_->setEnabled(name);
    renameButton_->setText(Q(rename ? "F3:名称変更" : "F3:"));
    renameButton_->setEnabled(rename);
    removeButton_->setText(Q(remove ? "F5:削除" : "F5:"));
    removeButton_->setEnabled(remove);
    upButton_->setEnabled(index > 0);
    // Up is disabled on the first row and down on the last; with 5 places, index 4 disables down.
    downButton_->setEnabled(index >= 0 && index < list_.Count() - 1);
}

void TDataPlaceBox::Reload(int index) {
    FillGrid();
    SelectIndex(index);
}

void TDataPlaceBox::NewPlace() {
    const int index = CurrentIndex();
    // The rule is checked again here because the F keys call this directly, whatever state the
    // button is in.
    if (!list_.CanName(index)) return;
    const auto name = askName_("新規作成", "新しく作成するデータ管理フォルダの名称を入力して下さい。",
                               "新しく作成するデータ管理フォルダの名称を入力します。", "");
    if (!name) return;
    list_.NamePlace(index, *name);
    Reload(index);
}

void TDataPlaceBox::RenamePlace() {
    const int index = CurrentIndex();
    if (!list_.CanRename(index)) return;
    const auto name = askName_("名称の変更", "データ管理フォルダの名称を入力して下さい。",
                               "データ管理フォルダの管理名称を変更します。",
                               list_.Items()[static_cast<size_t>(index)].NAME);
    if (!name) return;
    list_.RenamePlace(index, *name);
    Reload(index);
}

void TDataPlaceBox::RemovePlace() {
    const int index = CurrentIndex();
    if (!list_.CanRemove(index)) return;
    list_.RemovePlace(index);
    Reload(index);
}

void TDataPlaceBox::Move(int delta) {
    const int index = CurrentIndex();
    const int moved = list_.MovePlace(index, delta);
    // When MovePlace reports a negative result, the selection stays on the old row; otherwise it
    // follows the returned row.
    Reload(moved >= 0 ? moved : index);
}

void TDataPlaceBox::keyPressEvent(QKeyEvent* event) {
    // The keypad modifier is ignored. With Shift, Ctrl or Alt held, the key goes to QDialog
    // instead.
    if ((event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_F2:
            NewPlace();
            return;
        case Qt::Key_F3:
            RenamePlace();
            return;
        case Qt::Key_F5:
            RemovePlace();
            return;
        case Qt::Key_F4:
        case Qt::Key_F6:
        case Qt::Key_F7:
        case Qt::Key_F8:
        // F4, F6 to F8 and F12 are consumed with no action. F1 and F9 to F11 fall through to
        // QDialog.
        case Qt::Key_F12:
            return;
        default:
            break;
        }
    }
    QDialog::keyPressEvent(event);
}

bool TDataPlaceBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grid_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The filter forwards every key from F1 to F12 and returns true, so the grid never handles
        // them itself.
        if (key->key() >= Qt::Key_F1 && key->key() <= Qt::Key_F12) {
            keyPressEvent(key);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace shosei
