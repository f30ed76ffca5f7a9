#pragma once
// The pieces of the list grid that the data selection dialog and the shared-data chooser share: the
// grid itself with its columns, the drawn icons, the order a header click gives, and the search by code
// typed into the grid.
#include <QColor>
#include <QIcon>
#include <QObject>
#include <QTimer>

#include <array>

class QHBoxLayout;
class QKeyEvent;
class QLabel;
class QPushButton;
class QTableView;
class QWidget;

namespace shosei {

class TDataSentakuModel;

// The list grid on `model`: whole rows selected, not editable, the columns No to version shown with
// their widths, and of the icon columns only `iconColumn` (colLock or colShared) shown.
QTableView* MakeDataSentakuGrid(QWidget* parent, TDataSentakuModel* model, int iconColumn);

// Makes `row` of the grid the current and selected row (nothing for a row outside the model).
void SelectGridRow(QTableView* grid, int row);

// The colour of every second row: a fixed one in the server kinds, the operator's own locally (none
// when the operator has none).
QColor AlternateRowColour(bool server);

// A small drawn icon: a padlock (`lock`) or a round mark, in `colour`.
QIcon DrawnListIcon(const QColor& colour, bool lock);

// The sort order after a click on the header of `column`: a column 1..6 becomes the sort column, a
// second click on it turns the direction; with `recColumn` a click on column 0 sorts by REC, turning
// the direction when column 0 or no column (-1) sorted before. False when the click changes nothing.
bool HeaderClickOrder(int column, bool recColumn, int& sortColumn, bool& descending);

// The search by code typed into a grid: digits, letters, the numeric pad and the ASCII punctuation keys
// add to a text of at most 8 characters shown in `label`; 500 ms after the first key and 1000 ms after
// a later one the next row whose code begins with the text is selected and the text is cleared.
class TCodeSearch : public QObject {
    Q_OBJECT
public:
    TCodeSearch(QTableView* grid, TDataSentakuModel* model, QLabel* label, QObject* parent);

    // Takes a key pressed in the grid; true when it belongs to the search.
    bool Key(const QKeyEvent* event);
    QTimer& Timer() { return timer_; }

private:
    void Fire();

    QTableView* grid_;
    TDataSentakuModel* model_;
    QLabel* label_;
    QString text_;
    QTimer timer_;
};

// The function keys under both lists, in this order: ESC, F1 .. F8, F12.
using TListKeys = std::array<QPushButton*, 10>;
inline constexpr const char* kListKeyNames[] = {"ESC", "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F12"};

// Makes the row of function-key buttons (named "btnESC", "btnF1" .. "btnF12", ESC apart on the left)
// into `keys`; the caller gives them their captions and actions.
QHBoxLayout* MakeListKeyBar(QWidget* parent, TListKeys& keys);

// The button of `key` (Qt::Key_Escape, Qt::Key_F1 .. Qt::Key_F8, Qt::Key_F12) among `keys`, else nullptr.
QPushButton* ListKeyButton(const TListKeys& keys, int key);

// The label that shows the search text over a grid (hidden until a key is typed).
QLabel* MakeCodeSearchLabel(QWidget* parent);

} // namespace shosei
