#pragma once
// The period selector: a strip of 16 small cells for choosing a range of accounting periods of one
// fiscal year — twelve month cells and four settlement cells (three quarterly adjustments and the
// year-end settlement). The user clicks or drags with the mouse or uses the arrow keys; the panel keeps
// a start cell (Stno) and an end cell (Edno) and raises OnMouseUp after every selection.
//
// Cells 3, 7, 11 and 15 are settlement cells. A fiscal year shorter than twelve months ends with its
// year-end cell ("決") at LastNo below 15; the cells after it stay blank and cannot be chosen.
#include "core/Date.h"

#include <QColor>
#include <QRect>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>

namespace shosei {

constexpr int kKikanCellCount = 16;
// The month of the fiscal year (1..12) each cell stands for; a settlement cell has the month of the
// quarter it closes.
inline constexpr std::array<int, kKikanCellCount> kKikanCellMonth = {1, 2, 3, 3, 4,  5,  6,  6,
                                                                     7, 8, 9, 9, 10, 11, 12, 12};
// Whether each cell is a settlement cell.
inline constexpr std::array<bool, kKikanCellCount> kKikanKessanCell = {
    false, false, false, true, false, false, false, true,
    false, false, false, true, false, false, false, true};

// One cell as the panel shows it.
struct TKikanCell {
    QString name; // "No1".."No16"
    int tag = 0;  // the cell number
    QRect rect;   // in panel coordinates
    QString text; // month number, "・", "決" or empty
    bool enabled = true;
    bool visible = true;
    QColor color; // background
    QColor fontColor;
};

class TxKikanPanel16 : public QWidget {
    Q_OBJECT
public:
    explicit TxKikanPanel16(QWidget* parent = nullptr);

    // ---- Range ----
    int Stno() const { return stno_; }
    void SetStno(int cell);
    int Edno() const { return edno_; }
    // A cell above the last selectable cell is taken as that cell.
    void SetEdno(int cell);
    // Mapped number of the start / end cell: the cell itself, 15 for the year-end cell LastNo, -1 for a
    // cell after it; a value outside 0..15 unchanged.
    int StMonthNo() const { return MappedNo(stno_); }
    int EdMonthNo() const { return MappedNo(edno_); }
    // The year-end settlement cell of the fiscal year.
    int LastNo() const { return lastNo_; }
    // The first and the last cell that can be chosen.
    int FirstNo() const { return firstNo_; }
    int EndNo() const { return endNo_; }

    // ---- Behaviour ----
    bool KikanMove() const { return kikanMove_; }
    // false fixes the range to a single cell now (Edno := Stno) and turns mouse dragging off.
    void SetKikanMove(bool move);
    bool KESSAN() const { return kessan_; }
    // Whether the year-end settlement cell is offered; lays the cells out again.
    void SetKESSAN(bool offered);
    bool KBDMOUSE() const { return kbdMouse_; }
    void SetKBDMOUSE(bool on) { kbdMouse_ = on; }

    // ---- Colours ----
    QColor BackColor() const { return backColor_; }
    void SetBackColor(const QColor& color);
    QColor FontColor() const { return fontColor_; }
    void SetFontColor(const QColor& color);
    QColor DisabelColor() const { return disabelColor_; }
    void SetDisabelColor(const QColor& color);
    // Confirmed periods: with the mode on, cells below KakuteiMNo outside the range show these colours.
    bool KakuteiMode() const { return kakuteiMode_; }
    void SetKakuteiMode(bool on);
    int KakuteiMNo() const { return kakuteiMNo_; }
    void SetKakuteiMNo(int cell);
    QColor KakuteiBackColor() const { return kakuteiBackColor_; }
    void SetKakuteiBackColor(const QColor& color);
    QColor KakuteiFontColor() const { return kakuteiFontColor_; }
    void SetKakuteiFontColor(const QColor& color);

    const TKikanCell& Cell(int index) const { return cells_.at(static_cast<size_t>(index)); }
    // The colour of the panel around the cells: grey while focused, else the button face.
    QColor PanelColor() const { return panelColor_; }

    // Lays the cells out for a fiscal year: closing-day code (1..28, or 99 for the month end), the date
    // from which the data holds entries, the fiscal-year end and start dates.
    virtual void SetKikan(int closingDay, const TDate& dataStart, const TDate& yearEnd,
                          const TDate& yearStart);
    // Colours every cell for the current range and state, then repaints.
    virtual void PaintCells();

    // The date of month k of a fiscal year starting at `start`: k months on (one more when the closing
    // day lies before the start day), on the closing day or, for 99, the month's last day. Another
    // closing-day code beeps and gives the start date.
    static TDate MonthDate(int closingDay, int monthOffset, const TDate& start);
    // The cell of a date in the fiscal year laid out last; 15 for a date before the year or more than
    // eleven months after its start.
    int CellOfDate(const TDate& date) const;

    // Takes a range chosen with the arrow keys and not yet taken, as leaving the panel does: a
    // button's keyboard shortcut (Alt+N) presses it without taking the focus away, so the window
    // calls this before it checks the range. False when nothing was pending.
    bool TakePendingSelection();

    // Raised after every selection by mouse or keyboard.
    std::function<void(QObject* sender)> OnMouseUp;
    // A cell's double click.
    std::function<void(QObject* sender)> OnDblClick;

protected:
    virtual void CellDblClick(int cell);
    virtual void CellMouseDown(int cell, Qt::MouseButton button);
    virtual void CellMouseMove(int cell);
    virtual void CellMouseUp(Qt::MouseButton button);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int MappedNo(int cell) const;
    void LayoutCells();
    // The cell whose rectangle holds the point; -1 for none.
    int CellAt(const QPoint& pos) const;
    // The cell under the pointer's x position, kept within the cells that can be chosen.
    int DragCellAt(const QPoint& pos) const;
    bool Selectable(int cell) const;
    // Stno and Edno from the ordered anchor and drag end.
    void CommitDrag();
    // As a left-button release: the range is taken, repainted and OnMouseUp raised.
    void FinishSelection();

    std::array<TKikanCell, kKikanCellCount> cells_;
    std::array<int, kKikanCellCount> mappedNo_{};

    int closingDay_ = 99;
    TDate yearStart_;
    TDate yearEnd_;
    TDate dataStart_;
    int firstNo_ = 0;
    int lastMonthNo_ = 14;
    int endNo_ = 15;
    int lastNo_ = 15;

    int stno_ = 0;
    int edno_ = 15;
    int anchor_ = 0;
    int dragEnd_ = 15;
    bool pressed_ = false;
    bool keyboardUsed_ = false;

    bool kikanMove_ = true;
    bool kessan_ = true;
    bool kbdMouse_ = false;
    bool kakuteiMode_ = false;
    int kakuteiMNo_ = 0;
    QColor backColor_{0, 0, 128};
    QColor fontColor_{255, 255, 255};
    QColor disabelColor_{0xC0, 0xC0, 0xC0};
    QColor kakuteiBackColor_{0xFF, 0x80, 0x40};
    QColor kakuteiFontColor_{255, 255, 255};
    QColor panelColor_;
};

} // namespace shosei
