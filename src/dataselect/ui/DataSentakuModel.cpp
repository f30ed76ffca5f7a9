/*
 * Adapts the rows chosen from a listing of data sets to a Qt table: rows_ holds parent and child
 * indexes into the listing that list_ points at, and each cell's text, icon, alignment, colour and
 * header caption are computed only when the view asks. Reset swaps in a new listing and sort mark.
 * Callers that change a record through Rec report it with RowChanged, and Codes gives the search
 * by code the shown rows' codes in row order.
 */
#include "dataselect/ui/DataSentakuModel.h"

#include <QBrush>

namespace shosei {

TDataSentakuModel::TDataSentakuModel(QObject* parent) : QAbstractTableModel(parent) {}

void TDataSentakuModel::Reset(std::vector<TDataSentakuRec>* list, std::vector<TDataSentakuRow> rows,
                              int sortColumn, bool descending) {
    // The pointer and rows change only between the begin and end of the reset, so attached views
    // drop every old index first.
    beginResetModel();
    list_ = list;
    rows_ = std::move(rows);
    sortColumn_ = sortColumn;
    descending_ = descending;
    endResetModel();
    // Header captions carry the sort mark, and a model reset alone does not redraw them.
    emit headerDataChanged(Qt::Horizontal, 0, kDataSentakuColCount - 1);
}

int TDataSentakuModel::rowCount(const QModelIndex& parent) const {
    // No rows are reported until a listing is set, so data and Codes never read through a null
    // list_.
    return parent.isValid() || !list_ ? 0 : static_cast<int>(rows_.size());
}

int TDataSentakuModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kDataSentakuColCount;
}

TDataListRec& TDataSentakuModel::Rec(int row) const {
    const TDataSentakuRow& r = Row(row);
    TDataSentakuRec& parent = (*list_)[static_cast<size_t>(r.parent)];
    // A child of -1 means the parent record itself; otherwise the entry at that index among the
    // parent's children.
    return r.child < 0 ? parent.Rec : parent.Children[static_cast<size_t>(r.child)];
}

void TDataSentakuModel::RowChanged(int row) {
    if (row < 0 || row >= rowCount()) return;
    emit dataChanged(index(row, 0), index(row, kDataSentakuColCount - 1));
}

std::vector<std::string> TDataSentakuModel::Codes() const {
    std::vector<std::string> codes;
    codes.reserve(rows_.size());
    for (int row = 0; row < rowCount(); ++row)
        codes.push_back(Rec(row).DATACODE);
    return codes;
}

QVariant TDataSentakuModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const int column = index.column();
    const TDataSentakuRow& r = Row(index.row());
    const TDataListRec& rec = Rec(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdString(
            DataSentakuCellText(rec, column, r.child >= 0, r.parent, r.child, appDataFolder_));
    case Qt::DecorationRole:
        if (column == colLock && rec.DATALOCK != 0) return lockedIcon_;
        if (column == colShared &&
            (sharedIconRule_ ? sharedIconRule_(rec) : rec.NETDRIVE == 1 && rec.KYOYULOCK != 1))
            return sharedIcon_;
        return {};
    case Qt::TextAlignmentRole:
        if (column == colNo) return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        if (column == colCode || column == colName || column == colFolder)
            return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
        return QVariant(Qt::AlignHCenter | Qt::AlignVCenter);
    case Qt::ForegroundRole:
        // Damaged red wins over grey; grey needs a check to be set and a nonzero major version.
        if (rec.DATA_STATUS == kDataStatusDamaged) return QBrush(Qt::red);
        if (updateLockCheck_ && rec.VER_MAJOR != 0 && updateLockCheck_(rec)) return QBrush(Qt::gray);
        return {};
    case Qt::BackgroundRole:
        // Odd rows only (the second, fourth and so on), and only with a valid colour.
        if (index.row() % 2 == 1 && alternateColor_.isValid()) return QBrush(alternateColor_);
        return {};
    default:
        return {};
    }
}

QVariant TDataSentakuModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    QString caption = QString::fromStdString(DataSentakuHeader(section));
    if (section == sortColumn_) caption += descending_ ? QStringLiteral("▼") : QStringLiteral("▲");
    return caption;
}

} // namespace shosei
