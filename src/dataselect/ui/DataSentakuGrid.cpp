/*
 * Builds and drives the list grid shared by the data selection lists: a read-only table view over
 * TDataSentakuModel with fixed column widths, the drawn lock and shared icons, the alternate row
 * colour, the sort order a header click gives, a typed search by code and the function-key bar.
 * TCodeSearch collects keys into a text, waits on its single-shot timer and then moves the
 * selection through SelectGridRow. The column layout set by MakeDataSentakuGrid decides where that
 * current cell lands. ListKeyButton relies on kListKeyCodes keeping the order of kListKeyNames.
 */
#include "dataselect/ui/DataSentakuGrid.h"

#include "dataselect/DataSentakuRows.h"
#include "dataselect/ui/DataSentakuModel.h"
#include "db/AccInfo.h"
#include "forms/Fonts.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTableView>

namespace shosei {
namespace {

// Widths of columns 0 through colVersion, indexed by column, so colVersion must stay below 7; the
// one icon column shown gets kIconColumnWidth instead.
constexpr int kColumnWidths[] = {40, 70, 248, 80, 180, 200, 90};
constexpr int kIconColumnWidth = 32;
constexpr int kSearchTextMax = 8;

// The character a key adds to the search by code: digits and letters, the digits and operators of the
// numeric pad, and the ASCII punctuation keys; none for any other key.
QString SearchCharacter(const QKeyEvent* event) {
    // Shift and keypad are ignored so Shift+A or a keypad digit still counts; with Ctrl, Alt or
    // Meta the key is left to the grid.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (mods != Qt::NoModifier) return {};
    const int key = event->key();
    // Qt's codes for these keys equal their ASCII upper-case characters, so a letter always adds
    // in upper case, e.g. a typed 'a' adds "A".
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z))
        return QString(QChar(key));
    const QString text = event->text();
    if (text.size() == 1) {
        const QChar c = text.at(0);
        // Only printable ASCII from '!' to '~' counts, so space and non-ASCII text never add to
        // the search.
        if (c.unicode() > 0x20 && c.unicode() < 0x7F && (c.isPunct() || c.isSymbol())) return text;
    }
    return {};
}

} // namespace

QTableView* MakeDataSentakuGrid(QWidget* parent, TDataSentakuModel* model, int iconColumn) {
    auto* grid = new QTableView(parent);
    grid->setModel(model);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(20);
    grid->setWordWrap(false);
    // The size is applied only when both grid font settings are set; otherwise the view keeps the
    // font it inherits.
    if (!SysDef().gridFontName.empty() && SysDef().gridFontSize > 0) {
        QFont font = JapaneseUiFont(12);
        font.setPointSize(SysDef().gridFontSize);
        grid->setFont(font);
    }
    grid->horizontalHeader()->setSectionsClickable(true);
    grid->horizontalHeader()->setHighlightSections(false);
    for (int c = 0; c < kDataSentakuColCount; ++c) {
        // Columns after colVersion are icon columns: only the requested one is shown, at icon
        // width.
        const bool shown = c <= colVersion || c == iconColumn;
        grid->setColumnHidden(c, !shown);
        if (shown) grid->setColumnWidth(c, c <= colVersion ? kColumnWidths[c] : kIconColumnWidth);
    }
    return grid;
}

void SelectGridRow(QTableView* grid, int row) {
    if (row < 0 || row >= grid->model()->rowCount()) return;
    // The current cell goes to a shown column, No when visible else Code, so the current index
    // that TCodeSearch::Fire reads back sits on a visible cell.
    const int column = grid->isColumnHidden(colNo) ? colCode : colNo;
    grid->setCurrentIndex(grid->model()->index(row, column));
    grid->selectRow(row);
}

QColor AlternateRowColour(bool server) {
    if (server) return QColor(0xEE, 0xF5, 0xFF);
    // The operator's colour is stored with blue, green, red from the high to the low byte.
    const int value = SysDef().netColor1;
    // Zero means no colour: the invalid QColor makes the model paint no alternate background.
    if (value == 0) return {};
    // For example 0x00FF8040 gives red 0x40, green 0x80, blue 0xFF.
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

QIcon DrawnListIcon(const QColor& colour, bool lock) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour.darker(), 1.5));
    p.setBrush(colour);
    if (lock) {
        p.setBrush(Qt::NoBrush);
        // Qt arc angles are in sixteenths of a degree, so this is the upper half-circle, the
        // shackle, drawn above the filled body.
        p.drawArc(QRectF(4, 1, 8, 9), 0, 180 * 16);
        p.setBrush(colour);
        p.drawRect(QRectF(3, 7, 10, 8));
    } else {
        p.drawEllipse(QRectF(2, 2, 12, 12));
    }
    return QIcon(pixmap);
}

bool HeaderClickOrder(int column, bool recColumn, int& sortColumn, bool& descending) {
    if (column >= colCode && column <= colVersion) {
        // Example: sorted by column 2 ascending, a click on 2 gives 2 descending; a click on 3
        // then gives 3 ascending.
        descending = column == sortColumn ? !descending : false;
        sortColumn = column;
        return true;
    }
    if (column == colNo && recColumn) {
        // Column 0 also toggles when nothing was sorted (-1), so from the unsorted state with
        // descending false the first click gives descending.
        descending = sortColumn == colNo || sortColumn == -1 ? !descending : false;
        sortColumn = colNo;
        return true;
    }
    return false;
}

QLabel* MakeCodeSearchLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName("lblSearch");
    label->setStyleSheet("QLabel { background: #ffff80; border: 1px solid #808000; padding: 1px 6px; }");
    label->hide();
    return label;
}

TCodeSearch::TCodeSearch(QTableView* grid, TDataSentakuModel* model, QLabel* label, QObject* parent)
    : QObject(parent), grid_(grid), model_(model), label_(label) {
    // Single-shot: each key restarts it, so the search runs once after the typing pauses.
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { Fire(); });
}

bool TCodeSearch::Key(const QKeyEvent* event) {
    const QString character = SearchCharacter(event);
    if (character.isEmpty()) return false;
    const bool first = text_.isEmpty();
    // At the limit further characters are dropped, but the key is still taken and the timer
    // restarted.
    if (text_.size() < kSearchTextMax) text_ += character;
    label_->setText(text_);
    label_->show();
    // Each restart postpones Fire: 500 ms after the first key, 1000 ms after a later one.
    timer_.start(first ? 500 : 1000);
    return true;
}

void TCodeSearch::Fire() {
    // -1 when the grid has no current row; the search is made relative to this row.
    const int current = grid_->currentIndex().isValid() ? grid_->currentIndex().row() : -1;
    // Codes() lists the shown rows in row order, so the index found is a grid row.
    const int row = FindRowByCodePrefix(model_->Codes(), current, text_.toStdString());
    if (row >= 0) SelectGridRow(grid_, row);
    // The text is cleared whether or not a row matched, so the next key starts a new search.
    text_.clear();
    label_->hide();
}

namespace {
// Same order as kListKeyNames and TListKeys: ListKeyButton maps a Qt key to the button at the same
// index.
constexpr int kListKeyCodes[] = {Qt::Key_Escape, Qt::Key_F1, Qt::Key_F2, Qt::Key_F3, Qt::Key_F4,
                                 Qt::Key_F5,     Qt::Key_F6, Qt::Key_F7, Qt::Key_F8, Qt::Key_F12};
} // namespace

QHBoxLayout* MakeListKeyBar(QWidget* parent, TListKeys& keys) {
    auto* keyBar = new QHBoxLayout;
    for (size_t i = 0; i < keys.size(); ++i) {
        auto* key = new QPushButton(parent);
        key->setObjectName(QString("btn") + kListKeyNames[i]);
        key->setFocusPolicy(Qt::NoFocus);
        key->setMinimumWidth(80);
        keys[i] = key;
        keyBar->addWidget(key);
        // The stretch after the first button sets ESC apart on the left.
        if (i == 0) keyBar->addStretch(1);
    }
    return keyBar;
}

QPushButton* ListKeyButton(const TListKeys& keys, int key) {
    for (size_t i = 0; i < keys.size(); ++i)
        if (kListKeyCodes[i] == key) return keys[i];
    return nullptr;
}

} // namespace shosei
