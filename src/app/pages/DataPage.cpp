/*
 * Builds the data page, which shows the chosen data set as a two-column name/value table filled
 * from DataInfoRows. The selection button and UseDataSet both go through TDataSetChoice to connect
 * a data set, then fill the table and load the link settings; a failed choice empties the table.
 * The table's row count doubles as the page's "has a data set" state, which HasDataSet and
 * FocusChoiceWhenEmpty read.
 */
#include "app/pages/DataPage.h"

#include "app/pages/DataSetChoice.h"
#include "app/pages/PageWidgets.h"
#include "core/Periods.h"
#include "core/TextRoutines.h"
#include "db/AccInfo.h"
#include "platform/AppSettings.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>

namespace shosei {

// The data kind, fiscal term and period rows are always present. Corporate data adds the company
// name and individual data the data name, so a table has three or four rows. When there is a code
// type name it is joined to the data type name with "／"; otherwise the data type name stands
// alone.
std::vector<std::pair<std::string, std::string>> DataInfoRows(const TAccInfo& info) {
    std::vector<std::pair<std::string, std::string>> rows;
    rows.emplace_back("データ区分", info.codeTypeName.empty() ? info.dataTypeName
                                                              : info.dataTypeName + "／" + info.codeTypeName);
    if (info.dataType == kDataTypeHoujin) rows.emplace_back("会社名", info.shougou);
    if (info.dataType == kDataTypeKojin) rows.emplace_back("データ名", info.shougou);
    rows.emplace_back("会計年度", std::to_string(info.nendo) + "期");
    rows.emplace_back("会計期間", FormatPeriodText(info.kishu, info.kimatu));
    return rows;
}

TDataPage::TDataPage(TDataSetChoice& choice, QWidget* parent) : QWidget(parent), choice_(choice) {
    setObjectName("page2");
    Label2a = MakeLabel(this, "Label2a", QString(), 24, 24, 625);

    btnDataSentaku = new QPushButton(Q("データ選択を開く"), this);
    btnDataSentaku->setObjectName("btnDataSentaku");
    btnDataSentaku->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    btnDataSentaku->setGeometry(24, 56, 160, 30);
    connect(btnDataSentaku, &QPushButton::clicked, this, [this] { btnDataSentakuClick(); });

    // Starts with no rows and two columns: the name and the value.
    listDataInfo = new QTableWidget(0, 2, this);
    listDataInfo->setObjectName("listDataInfo");
    listDataInfo->horizontalHeader()->hide();
    listDataInfo->verticalHeader()->hide();
    listDataInfo->verticalHeader()->setDefaultSectionSize(20);
    listDataInfo->setColumnWidth(0, 150);
    listDataInfo->setColumnWidth(1, 261);
    listDataInfo->horizontalHeader()->setStretchLastSection(true);
    listDataInfo->setSelectionBehavior(QAbstractItemView::SelectRows);
    listDataInfo->setSelectionMode(QAbstractItemView::SingleSelection);
    listDataInfo->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listDataInfo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const int frame = listDataInfo->frameWidth();
    // Sized for the two columns and four 20-pixel rows plus the frame on both sides. Example: with
    // a 1-pixel frame the table is 413 by 82, so four rows fit without scrolling.
    listDataInfo->setGeometry(24, 100, 150 + 261 + 2 * frame, 4 * 20 + 2 * frame);

    Label2c = MakeLabel(this, "Label2c",
                        Q("対象のデータが正しく指定されているか確認し、[次へ]をクリックしてください。"), 24,
                        340, 625);
}

void TDataPage::SetIntroduction(const QString& text) {
    Label2a->setText(text);
}

bool TDataPage::HasDataSet() const {
    // ShowDataInfo always leaves at least three rows and ClearDataInfo leaves none, so "more than
    // one" tells the two states apart.
    return listDataInfo->rowCount() > 1;
}

void TDataPage::FocusChoiceWhenEmpty() {
    if (!HasDataSet()) btnDataSentaku->setFocus();
}

void TDataPage::FocusChoice() {
    btnDataSentaku->setFocus();
}

void TDataPage::btnDataSentakuClick() {
    // The current connection is released before the dialog opens. The table and the link settings
    // are refreshed only when DataSentaku reports success.
    choice_.ReleaseDataSet();
    if (choice_.DataSentaku(kRendoSyoriType, true)) {
        ShowDataInfo();
        choice_.LoadRendoSettings();
    }
    // When no data folder is left after the selection, the description is cleared so that no old
    // data set stays on show.
    if (TrimWide(AppSettings().userDataFolder).empty()) ClearDataInfo();
}

bool TDataPage::UseDataSet(const std::string& folder) {
    // On failure UseFolder has already released the old data set and cleared the folder setting;
    // the table is emptied to match.
    if (!choice_.UseFolder(folder)) {
        ClearDataInfo();
        return false;
    }
    ShowDataInfo();
    choice_.LoadRendoSettings();
    return true;
}

void TDataPage::ShowDataInfo() {
    // The rows describe whatever data set AccInfo() holds at this moment, so this must run after a
    // successful connection.
    const std::vector<std::pair<std::string, std::string>> rows = DataInfoRows(AccInfo());
    ClearDataInfo();
    listDataInfo->setRowCount(static_cast<int>(rows.size()));
    // The name column gets the button face colour.
    const QColor face = palette().color(QPalette::Button);
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        auto* key = new QTableWidgetItem(Q(rows[static_cast<size_t>(row)].first));
        key->setBackground(face); // the key column is the fixed column
        listDataInfo->setItem(row, 0, key);
        listDataInfo->setItem(row, 1, new QTableWidgetItem(Q(rows[static_cast<size_t>(row)].second)));
    }
}

void TDataPage::ClearDataInfo() {
    // Setting the row count to zero deletes the table's items as well.
    listDataInfo->setRowCount(0);
}

std::vector<std::string> TDataPage::DataInfoLines() const {
    std::vector<std::string> lines;
    for (int row = 0; row < listDataInfo->rowCount(); ++row) {
        const QTableWidgetItem* key = listDataInfo->item(row, 0);
        const QTableWidgetItem* value = listDataInfo->item(row, 1);
        // A missing cell gives empty text, so each line has at least "="; a term row reads, for
        // example, "会計年度=5期".
        lines.push_back((key ? key->text() : QString()).toStdString() + "=" +
                        (value ? value->text() : QString()).toStdString());
    }
    return lines;
}

} // namespace shosei
