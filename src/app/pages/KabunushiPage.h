#pragma once
// The assignment page ("page9") of the statement of changes in equity: whether the statement is made,
// and which form item each of the data set's net-assets accounts and change reasons goes to. A double
// click on a row opens the selection dialog for it, Delete clears the row's assignment. Data of a
// medical corporation have no such statement: a notice covers the page then.
#include <QWidget>
#include <string>
#include <vector>

class QCheckBox;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QTableWidget;

namespace shosei {

class THojinZeiDataExport;
struct THojinZeiWariateItem;

class TKabunushiPage : public QWidget {
    Q_OBJECT
public:
    explicit TKabunushiPage(QWidget* parent = nullptr);

    // The page as the wizard starts: the statement is made.
    void Reset();
    // Prepares the page for the chosen data set when the user leaves the data page: the assignments
    // of `exp` are loaded (with their defaults) and shown. False refuses the move (the failure has been
    // shown).
    bool Prepare(THojinZeiDataExport& exp);
    // Leaving the page: records whether the statement is made and, when it is, refuses the move while
    // an item has no assignment.
    bool Check();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SakuseiCheck9Click();
    void FillKamokuGrids();
    std::vector<THojinZeiWariateItem>* ItemsOf(QTableWidget* grid) const;
    void KamokuListDblClick(QTableWidget* grid);
    void KamokuListKeyUp(QTableWidget* grid, int key, Qt::KeyboardModifiers modifiers);

    THojinZeiDataExport* export_ = nullptr;
    QCheckBox* SakuseiCheck9 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QTableWidget* KamokuList9a = nullptr; // the data set's net-assets accounts; the title row is the header
    QLabel* Label3 = nullptr;
    QTableWidget* KamokuList9b = nullptr; // the data set's change reasons
    QPlainTextEdit* Memo1 = nullptr;
    QLabel* Label4 = nullptr;
    QFrame* pnlHojinIryou = nullptr; // notice for medical-corporation data, covering the page
};

} // namespace shosei
