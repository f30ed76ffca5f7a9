/*
 * Builds the modal list behind the data server dialog's "参照" button. Its rows are the names from
 * KnownComputerNames, in the order given, and the first row is selected in advance. OK or a double
 * click accepts the dialog, and "キャンセル" rejects it. Chosen reads the current row, but only once
 * the dialog has been accepted.
 */
#include "dataselect/ui/ComputerSelectBox.h"

#include "platform/KnownComputers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace shosei {

TComputerSelectBox::TComputerSelectBox(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QString::fromUtf8("コンピュータの参照"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* title =
        new QLabel(QString::fromUtf8("サーバーのコンピュータを選択して下さい。サーバーのコンピュータがリス"
                                     "トに無い場合は、[ｷｬﾝｾﾙ]を押してコンピュータ名を入力して下さい。"),
                   this);
    title->setWordWrap(true);
    layout->addWidget(title);
    lstComputers = new QListWidget(this);
    lstComputers->setObjectName(QStringLiteral("lstComputers"));
    for (const std::string& name : KnownComputerNames())
        lstComputers->addItem(QString::fromStdString(name));
    if (lstComputers->count() > 0) lstComputers->setCurrentRow(0);
    layout->addWidget(lstComputers);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("btnOk"));
    // OK stays disabled on an empty list, and an empty list has no row to double click, so an
    // accepted dialog always has a current row.
    ok->setEnabled(lstComputers->count() > 0);
    auto* cancel = new QPushButton(QString::fromUtf8("キャンセル"), this);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(lstComputers, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

QString TComputerSelectBox::Chosen() const {
    // Returns an empty string when the dialog was rejected, was never run, or has no current row,
    // so callers must check for empty.
    if (result() != QDialog::Accepted || !lstComputers->currentItem()) return {};
    return lstComputers->currentItem()->text();
}

} // namespace shosei
