#pragma once
// The data page ("page2"): the button that opens the data selection and the description of the data
// set chosen (data kind, company or data name, fiscal term and period).
#include <string>
#include <utility>
#include <vector>

#include <QWidget>

class QLabel;
class QPushButton;
class QTableWidget;

namespace shosei {

struct TAccInfo;
class TDataSetChoice;

// The description rows (name, value) the data page shows for a data set.
std::vector<std::pair<std::string, std::string>> DataInfoRows(const TAccInfo& info);

class TDataPage : public QWidget {
    Q_OBJECT
public:
    TDataPage(TDataSetChoice& choice, QWidget* parent = nullptr);

    void SetIntroduction(const QString& text);
    // True when a data set is described on the page.
    bool HasDataSet() const;
    // The rows of the description as "name=value" lines.
    std::vector<std::string> DataInfoLines() const;
    // Takes the data set in `folder` as after a selection in the dialog: false when it can't be used.
    bool UseDataSet(const std::string& folder);
    // Moving onto the page without a data set puts the focus on the selection button.
    void FocusChoiceWhenEmpty();
    void FocusChoice();

private:
    void btnDataSentakuClick();
    void ShowDataInfo();
    void ClearDataInfo();

    TDataSetChoice& choice_;
    QLabel* Label2a = nullptr;
    QPushButton* btnDataSentaku = nullptr;
    QTableWidget* listDataInfo = nullptr;
    QLabel* Label2c = nullptr;
};

} // namespace shosei
