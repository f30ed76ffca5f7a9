#pragma once
// The list of computers that the data server dialog's "参照" shows: the computers this one knows by
// name. Choosing one (double click or OK) closes the list with it; "キャンセル" leaves the name to be
// typed.
#include <QDialog>

class QListWidget;

namespace shosei {

class TComputerSelectBox : public QDialog {
    Q_OBJECT
public:
    explicit TComputerSelectBox(QWidget* parent = nullptr);

    QListWidget* lstComputers = nullptr;
    // The computer chosen (empty before OK).
    QString Chosen() const;
};

} // namespace shosei
