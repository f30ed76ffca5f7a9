#pragma once
// The rows of the data selection grid. The listing is read from the database in the order asked for;
// the model only points into it, and the texts, colours and icons of a cell are made when the view
// asks for that cell, so a list of thousands of data sets shows at once.
#include "dataselect/DataSentakuRows.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QIcon>

#include <functional>
#include <string>
#include <vector>

namespace shosei {

class TDataSentakuModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TDataSentakuModel(QObject* parent = nullptr);

    // Shows `rows` of `list` (which must outlive the next Reset); `sortColumn` (-1 none) gets the
    // ▲ or ▼ mark.
    void Reset(std::vector<TDataSentakuRec>* list, std::vector<TDataSentakuRow> rows, int sortColumn,
               bool descending);
    void SetAppDataFolder(const std::string& folder) { appDataFolder_ = folder; }
    void SetAlternateColor(const QColor& color) { alternateColor_ = color; }
    void SetIcons(const QIcon& locked, const QIcon& shared) {
        lockedIcon_ = locked;
        sharedIcon_ = shared;
    }
    // Decides which rows are drawn grey (a data set whose update is forbidden until its database has
    // been brought up to date).
    void SetUpdateLockCheck(std::function<bool(const TDataListRec&)> check) {
        updateLockCheck_ = std::move(check);
    }
    // Decides which rows show the shared icon; without a rule, a shared row not acquired here (stored on
    // the shared drive).
    void SetSharedIconRule(std::function<bool(const TDataListRec&)> rule) {
        sharedIconRule_ = std::move(rule);
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    const TDataSentakuRow& Row(int row) const { return rows_[static_cast<size_t>(row)]; }
    // The listing's record of a shown row; a caller that changes it calls RowChanged.
    TDataListRec& Rec(int row) const;
    // Redraws one row after its record changed.
    void RowChanged(int row);
    // The codes of the shown rows, for the search by code.
    std::vector<std::string> Codes() const;

private:
    std::vector<TDataSentakuRec>* list_ = nullptr;
    std::vector<TDataSentakuRow> rows_;
    int sortColumn_ = -1;
    bool descending_ = false;
    std::string appDataFolder_;
    QColor alternateColor_;
    QIcon lockedIcon_, sharedIcon_;
    std::function<bool(const TDataListRec&)> updateLockCheck_;
    std::function<bool(const TDataListRec&)> sharedIconRule_;
};

} // namespace shosei
