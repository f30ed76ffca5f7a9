#pragma once
// The conditions page ("page3"): the calculation period on the period panel, whose start is fixed at
// the data set's first month and whose end snaps to the first half or the whole year, and the
// consumption-tax treatment.
#include <QWidget>

class QGroupBox;
class QLabel;
class QRadioButton;

namespace shosei {

struct TAccInfo;
class TxKikanPanel16;

class TConditionsPage : public QWidget {
    Q_OBJECT
public:
    explicit TConditionsPage(QWidget* parent = nullptr);

    // The range always begins with the data set's first period; only its end is chosen.
    void FixRangeStart();
    // The page starts from the data set's whole year and its tax mode.
    void Prepare(const TAccInfo& info);
    // Leaving the page: a pending keyboard selection is taken and the range settled by the period rule
    // (the notice for data begun during the year is shown).
    void SettleRange();

    int StartCell() const;
    int EndCell() const;
    // 0 tax included, 1 tax excluded.
    int TaxMode() const;

private:
    // A selection on the panel: the start stays fixed and the end snaps at once.
    void xKikanPanel3aMouseUp();

    QLabel* Label3a = nullptr;
    QGroupBox* GroupBox3a = nullptr;
    TxKikanPanel16* xKikanPanel3a = nullptr;
    QLabel* lblKikanComment = nullptr;
    QGroupBox* GroupBox3b = nullptr;
    QRadioButton* RadioButton3a = nullptr; // tax included
    QRadioButton* RadioButton3b = nullptr; // tax excluded
    QLabel* Label3b = nullptr;
};

} // namespace shosei
