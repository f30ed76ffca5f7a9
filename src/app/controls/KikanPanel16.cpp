/*
 * Draws a row of period cells for one fiscal year (month numbers, "・" marks and a "決" year-end
 * cell) and lets the user choose a range of them with the mouse or the arrow keys. SetKikan
 * rebuilds the cells from the closing day and the data-start, year-end and year-start dates, and
 * resets the selection. Two ranges are kept: stno_..edno_ is the committed choice, and
 * anchor_..dragEnd_ is the one being dragged or keyed, which is what gets coloured. A mouse
 * release, Enter, a Shift release, or losing focus after key use commits the second range into the
 * first. PaintCells only stores colours in the cells and schedules a repaint.
 */
#include "app/controls/KikanPanel16.h"

#include "core/Periods.h"
#include "forms/Fonts.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace shosei {
namespace {

constexpr int kDefaultCellSide = 18;
constexpr int kLeftMargin = 4;
constexpr int kTopMargin = 3;
const QColor kGrey(128, 128, 128);
const QColor kBevelLight(255, 255, 255);
const QColor kBevelShadow(128, 128, 128);

// Closing days 29 to 31 are not accepted as such; a month-end close must be given as
// kMonthEndClosingDay.
bool ValidClosingDay(int closingDay) {
    return (closingDay >= 1 && closingDay <= 28) || closingDay == kMonthEndClosingDay;
}

} // namespace

TxKikanPanel16::TxKikanPanel16(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::TabFocus); // a click focuses the panel only on a cell that can be chosen
    setFont(JapaneseUiFont(12));
    for (int i = 0; i < kKikanCellCount; ++i) {
        cells_[static_cast<size_t>(i)].name = QStringLiteral("No%1").arg(i + 1);
        cells_[static_cast<size_t>(i)].tag = i;
    }
    resize(kKikanCellCount * kDefaultCellSide + 2 * kLeftMargin, kDefaultCellSide + 2 * kTopMargin);
    const int year = TDate::Today().year;
    // Until an owner calls SetKikan, the panel shows the current calendar year with a month-end
    // close and data from January.
    SetKikan(kMonthEndClosingDay, TDate{year, 1, 1}, TDate{year, 12, 31}, TDate{year, 1, 1});
}

// ---- Dates and cells ----

TDate TxKikanPanel16::MonthDate(int closingDay, int monthOffset, const TDate& start) {
    // An unusable closing day only beeps, and the start date comes back unchanged.
    if (!ValidClosingDay(closingDay)) {
        QApplication::beep();
        return start;
    }
    return ClosingDate(monthOffset, closingDay, start);
}

int TxKikanPanel16::CellOfDate(const TDate& date) const {
    if (!ValidClosingDay(closingDay_)) QApplication::beep();
    const int m = MonthsBetween(closingDay_, date, yearStart_);
    // Months 12 to 14 after the start (a year longer than twelve months) have no cell of their own; like
    // a date before the year they count as the year-end cell.
    if (m < 0 || m > 11) return 15;
    // Month offsets 0 to 11 pass through MonthNoToPeriodIndex, so a cell index is not simply the
    // month offset.
    return MonthNoToPeriodIndex(m + 1);
}

int TxKikanPanel16::MappedNo(int cell) const {
    // Indexes outside the row come back unchanged; inside it, -1 marks a cell past lastNo_.
    if (cell < 0 || cell >= kKikanCellCount) return cell;
    return mappedNo_[static_cast<size_t>(cell)];
}

void TxKikanPanel16::SetKikan(int closingDay, const TDate& dataStart, const TDate& yearEnd,
                              const TDate& yearStart) {
    closingDay_ = closingDay;
    dataStart_ = dataStart;
    yearEnd_ = yearEnd;
    yearStart_ = yearStart;

    // The year-end cell follows the last month; it is at most cell 15.
    lastMonthNo_ = std::min(CellOfDate(yearEnd_), 14);
    // endNo_ is the last cell that can be chosen, which is the year-end cell only when kessan_ is
    // on; lastNo_ is the cell after the last month and maps to 15. For example, a year ending in
    // cell 11 gives lastNo_ 12, and endNo_ 12 with kessan_ or 11 without.
    endNo_ = kessan_ ? lastMonthNo_ + 1 : lastMonthNo_;
    lastNo_ = lastMonthNo_ + 1;

    firstNo_ = CellOfDate(dataStart_);
    stno_ = firstNo_;
    // A fresh period selects the data start through endNo_ when ranges can move, and otherwise the
    // data start cell alone.
    edno_ = kikanMove_ ? endNo_ : stno_;

    for (int i = 0; i < kKikanCellCount; ++i) {
        TKikanCell& cell = cells_[static_cast<size_t>(i)];
        cell.visible = true;
        cell.enabled = i >= firstNo_;
        cell.text.clear();
        mappedNo_[static_cast<size_t>(i)] = -1;
    }
    // Cell i shows the month at offset i - i/4, one less for each full group of four cells before
    // it; for example, cell 9 shows offset 7.
    for (int i = 0; i <= lastNo_; ++i) {
        TKikanCell& cell = cells_[static_cast<size_t>(i)];
        mappedNo_[static_cast<size_t>(i)] = i == lastNo_ ? 15 : i;
        if (i == lastNo_ || i == 15)
            cell.text = QString::fromUtf8("決");
        else if (kKikanKessanCell[static_cast<size_t>(i)])
            cell.text = QString::fromUtf8("・");
        else
            cell.text = QString::number(MonthDate(closingDay_, i - i / 4, yearStart_).month);
    }
    // Without kessan_ this loop starts at lastNo_, so the 決 written above is cleared again and
    // that cell is disabled.
    for (int i = endNo_ + 1; i < kKikanCellCount; ++i) {
        cells_[static_cast<size_t>(i)].enabled = false;
        cells_[static_cast<size_t>(i)].text.clear();
    }

    // Any drag or key selection in progress is dropped, and the painted range becomes the
    // committed one.
    anchor_ = stno_;
    dragEnd_ = edno_;
    pressed_ = false;
    LayoutCells();
    PaintCells();
}

// ---- Properties ----

void TxKikanPanel16::SetStno(int cell) {
    stno_ = cell;
    anchor_ = stno_;
    dragEnd_ = edno_;
    PaintCells();
}

void TxKikanPanel16::SetEdno(int cell) {
    edno_ = std::min(cell, endNo_);
    anchor_ = stno_;
    dragEnd_ = edno_;
    PaintCells();
}

void TxKikanPanel16::SetKikanMove(bool move) {
    kikanMove_ = move;
    if (!move) SetEdno(stno_);
}

void TxKikanPanel16::SetKESSAN(bool offered) {
    // The early return matters because SetKikan resets the selection.
    if (kessan_ == offered) return;
    kessan_ = offered;
    SetKikan(closingDay_, dataStart_, yearEnd_, yearStart_);
}

void TxKikanPanel16::SetBackColor(const QColor& color) {
    backColor_ = color;
    PaintCells();
}

void TxKikanPanel16::SetFontColor(const QColor& color) {
    fontColor_ = color;
    PaintCells();
}

void TxKikanPanel16::SetDisabelColor(const QColor& color) {
    disabelColor_ = color;
    PaintCells();
}

void TxKikanPanel16::SetKakuteiMode(bool on) {
    kakuteiMode_ = on;
    PaintCells();
}

void TxKikanPanel16::SetKakuteiMNo(int cell) {
    kakuteiMNo_ = cell;
    PaintCells();
}

void TxKikanPanel16::SetKakuteiBackColor(const QColor& color) {
    kakuteiBackColor_ = color;
    PaintCells();
}

void TxKikanPanel16::SetKakuteiFontColor(const QColor& color) {
    kakuteiFontColor_ = color;
    PaintCells();
}

// ---- Layout and painting ----

void TxKikanPanel16::LayoutCells() {
    // The spare pixels of an uneven division go one each to the first cells, so the row fills the
    // inner width exactly.
    const int inner = std::max(0, width() - 2 * kLeftMargin);
    const int cellWidth = inner / kKikanCellCount;
    const int spare = inner - cellWidth * kKikanCellCount;
    const int cellHeight = std::max(0, height() - 2 * kTopMargin);
    int x = kLeftMargin;
    for (int i = 0; i < kKikanCellCount; ++i) {
        const int w = cellWidth + (i < spare ? 1 : 0);
        cells_[static_cast<size_t>(i)].rect = QRect(x, kTopMargin, w, cellHeight);
        x += w;
    }
}

void TxKikanPanel16::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The width snaps down to whole cells plus margins; the resize this triggers comes back here
    // with the width already equal to snapped, so it stops.
    const int cellWidth = std::max(0, width() - 2 * kLeftMargin) / kKikanCellCount;
    const int snapped = cellWidth * kKikanCellCount + 2 * kLeftMargin;
    if (width() != snapped) resize(snapped, height());
    LayoutCells();
    update();
}

void TxKikanPanel16::PaintCells() {
    const QColor face = palette().color(QPalette::Active, QPalette::Button);
    const QColor windowText = palette().color(QPalette::Active, QPalette::WindowText);
    // Colours follow anchor_..dragEnd_ in either order, not stno_..edno_.
    const int low = std::min(anchor_, dragEnd_);
    const int high = std::max(anchor_, dragEnd_);
    const bool controlEnabled = isEnabled();
    for (int i = 0; i < kKikanCellCount; ++i) {
        TKikanCell& cell = cells_[static_cast<size_t>(i)];
        const bool inside = low <= i && i <= high;
        // The first matching case wins, in this order: unusable cell, disabled control, range,
        // then cells before kakuteiMNo_ in kakutei mode. Unusable cells before firstNo_ keep grey
        // text, while cells past endNo_ carry no text.
        if (!cell.enabled) {
            cell.color = face;
            cell.fontColor = i > endNo_ ? windowText : kGrey;
        } else if (!controlEnabled) {
            cell.color = inside ? disabelColor_ : face;
            cell.fontColor = kGrey;
        } else if (inside) {
            cell.color = backColor_;
            cell.fontColor = fontColor_;
        } else if (kakuteiMode_ && i < kakuteiMNo_) {
            cell.color = kakuteiBackColor_;
            cell.fontColor = kakuteiFontColor_;
        } else {
            cell.color = face;
            cell.fontColor = windowText;
        }
    }
    // The margins turn grey while the panel has focus, and this serves as its focus mark.
    panelColor_ = hasFocus() ? kGrey : face;
    update();
}

void TxKikanPanel16::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), panelColor_);
    for (const TKikanCell& cell : cells_) {
        if (!cell.visible || cell.rect.isEmpty()) continue;
        const QRect r = cell.rect;
        painter.fillRect(r, cell.color);
        // A raised one-pixel bevel, as the cells of a panel have.
        painter.setPen(kBevelLight);
        painter.drawLine(r.topLeft(), r.topRight());
        painter.drawLine(r.topLeft(), r.bottomLeft());
        painter.setPen(kBevelShadow);
        painter.drawLine(r.bottomLeft(), r.bottomRight());
        painter.drawLine(r.topRight(), r.bottomRight());
        if (!cell.text.isEmpty()) {
            // Two-digit months in narrow cells: a smaller size rather than a clipped text.
            QFont cellFont = font();
            const int room = r.width() - 4;
            // The font shrinks a pixel at a time while the text is wider than the cell minus four
            // pixels, stopping at 8.
            while (cellFont.pixelSize() > 8 && QFontMetrics(cellFont).horizontalAdvance(cell.text) > room) {
                cellFont.setPixelSize(cellFont.pixelSize() - 1);
            }
            painter.setFont(cellFont);
            painter.setPen(cell.fontColor);
            painter.drawText(r, Qt::AlignCenter, cell.text);
        }
    }
}

void TxKikanPanel16::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Colours are cached in the cells, so a change of enabled state or palette must recompute
    // them.
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::PaletteChange) PaintCells();
}

// ---- Mouse ----

int TxKikanPanel16::CellAt(const QPoint& pos) const {
    for (int i = 0; i < kKikanCellCount; ++i) {
        if (cells_[static_cast<size_t>(i)].rect.contains(pos)) return i;
    }
    return -1;
}

int TxKikanPanel16::DragCellAt(const QPoint& pos) const {
    // Only x counts, so the pointer may leave the panel vertically and a point past the last cell
    // gives the last cell; the result is clamped to firstNo_..endNo_. With no choosable cell,
    // dragEnd_ stays where it is.
    int cell = kKikanCellCount - 1;
    for (int i = 0; i < kKikanCellCount; ++i) {
        if (pos.x() <= cells_[static_cast<size_t>(i)].rect.right()) {
            cell = i;
            break;
        }
    }
    if (firstNo_ > endNo_) return dragEnd_;
    return std::clamp(cell, firstNo_, endNo_);
}

bool TxKikanPanel16::Selectable(int cell) const {
    return cell >= 0 && cell < kKikanCellCount && cells_[static_cast<size_t>(cell)].enabled;
}

void TxKikanPanel16::mousePressEvent(QMouseEvent* event) {
    const int cell = CellAt(event->position().toPoint());
    if (Selectable(cell)) CellMouseDown(cell, event->button());
}

void TxKikanPanel16::mouseMoveEvent(QMouseEvent* event) {
    // Without kikanMove_, a press chooses a single cell and dragging changes nothing.
    if (pressed_ && kikanMove_ && (event->buttons() & Qt::LeftButton)) {
        CellMouseMove(DragCellAt(event->position().toPoint()));
    }
}

void TxKikanPanel16::mouseReleaseEvent(QMouseEvent* event) {
    if (pressed_) CellMouseUp(event->button());
}

void TxKikanPanel16::mouseDoubleClickEvent(QMouseEvent* event) {
    const int cell = CellAt(event->position().toPoint());
    if (!Selectable(cell)) return;
    // The second press arrives only as this double-click event, so it acts as a press first.
    // OnDblClick therefore runs before the release commits it, while stno_..edno_ still hold the
    // first click's commit.
    CellMouseDown(cell, event->button());
    if (event->button() == Qt::LeftButton) CellDblClick(cell);
}

void TxKikanPanel16::CellMouseDown(int cell, Qt::MouseButton button) {
    if (button != Qt::LeftButton) return;
    setFocus(Qt::MouseFocusReason);
    if (cell > endNo_) return;
    anchor_ = cell;
    dragEnd_ = cell;
    pressed_ = true;
    PaintCells();
}

void TxKikanPanel16::CellMouseMove(int cell) {
    if (cell == dragEnd_) return;
    dragEnd_ = cell;
    PaintCells();
}

void TxKikanPanel16::CellMouseUp(Qt::MouseButton button) {
    if (button != Qt::LeftButton) return;
    pressed_ = false;
    FinishSelection();
}

void TxKikanPanel16::CellDblClick(int) {
    if (OnDblClick) OnDblClick(this);
}

void TxKikanPanel16::CommitDrag() {
    // The range is put in order, so a leftward drag still leaves stno_ <= edno_.
    stno_ = std::min(anchor_, dragEnd_);
    edno_ = std::max(anchor_, dragEnd_);
}

void TxKikanPanel16::FinishSelection() {
    CommitDrag();
    // Clearing the flag stops a later focus loss from committing again and firing OnMouseUp a
    // second time.
    keyboardUsed_ = false;
    PaintCells();
    if (OnMouseUp) OnMouseUp(this);
}

bool TxKikanPanel16::TakePendingSelection() {
    // A range moved by keys but not yet committed is committed now, with OnMouseUp; the method
    // returns false when no key has moved it since the last commit.
    if (!keyboardUsed_) return false;
    FinishSelection();
    return true;
}

// ---- Keyboard and focus ----

void TxKikanPanel16::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Left || key == Qt::Key_Right) {
        const int step = key == Qt::Key_Left ? -1 : 1;
        keyboardUsed_ = true;
        // Without choosable cells, the key is only noted. For example, with anchor_ 3 and dragEnd_
        // 5, Right gives the single cell 6, while Shift with kikanMove_ gives 3..6.
        if (firstNo_ <= endNo_) {
            const int target = std::clamp(dragEnd_ + step, firstNo_, endNo_);
            // With Shift the drag end moves alone and the range grows or shrinks; without, the range
            // becomes the single cell next to the drag end.
            if (!(kikanMove_ && (event->modifiers() & Qt::ShiftModifier))) anchor_ = target;
            dragEnd_ = target;
            PaintCells();
        }
        return;
    }
    switch (key) {
    case Qt::Key_Up:
        focusPreviousChild();
        return;
    case Qt::Key_Down:
        focusNextChild();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        FinishSelection();
        focusNextChild();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void TxKikanPanel16::keyReleaseEvent(QKeyEvent* event) {
    // Releasing Shift commits without OnMouseUp and leaves keyboardUsed_ set, so leaving the panel
    // later still reports the range.
    if (event->key() == Qt::Key_Shift && !event->isAutoRepeat()) {
        CommitDrag();
        PaintCells();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void TxKikanPanel16::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    PaintCells();
}

void TxKikanPanel16::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    // Another window coming to the front (a message box, a menu) is no leaving of the panel.
    const bool leaving =
        event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason;
    // A range moved by keys is committed and reported here; otherwise only the focus mark is
    // repainted.
    if (leaving && keyboardUsed_)
        FinishSelection();
    else
        PaintCells();
}

} // namespace shosei
