#pragma once
// The shared-data chooser's F4 (a new area), F5 (deleting a data set) and F2 (pasting a data set after
// comparing it with the target): the boxes the user answers, and the three steps the chooser calls.
// The work itself is SharedAreaEdit; messages go through the message service.
#include "dataselect/SharedAreaEdit.h"

#include <QDialog>
#include <QStringList>

#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace shosei {

// A box that goes on only with the user's consent: OK is enabled while the consent is ticked.
class TConsentBox : public QDialog {
public:
    // `lines` are shown as they are, `warning` in red below them.
    TConsentBox(QWidget* parent, const QString& title, const QString& heading, const QStringList& lines,
                const QString& warning, const QString& consent);

    QLabel* lblLines = nullptr;
    QCheckBox* chkConsent = nullptr;
    QPushButton* btnOk = nullptr;
};

// "データの削除": the data set's name, period and folder, and the consent to delete it.
TConsentBox* MakeDeleteBox(QWidget* parent, const TDataListRec& row);
// "データ照合チェックの結果": every difference with the source's and the target's value.
TConsentBox* MakeCompareBox(QWidget* parent, const std::vector<TDataDifference>& differences);
// The lines of the comparison: each item's message, then "　【コピー元】：…" and "　【コピー先】：…".
QStringList DifferenceLines(const std::vector<TDataDifference>& differences);

// "データの領域追加": the folder name of a new area, the proposal filled in.
class TAreaNameBox : public QDialog {
public:
    TAreaNameBox(QWidget* parent, const QString& proposal);
    QLineEdit* edtName = nullptr;
};

// F4. True when an area was added (newFolder names it): the chooser lists again and selects it.
bool ServerSentakuAddArea(QWidget* parent, TDataSentakuListCtl& ctl, const std::string& sharedRoot,
                          int rowCount, std::string& newFolder);
// F5. True when the data set was deleted and the mirror rebuilt: the chooser lists again.
bool ServerSentakuDeleteData(QWidget* parent, TDataSentakuListCtl& ctl, const TDataSentakuRec& row);
// F2 (paste). True when the source was copied onto the target: the chooser lists again.
bool ServerSentakuPaste(QWidget* parent, TDataSentakuListCtl& ctl, const TDataSentakuRec& source,
                        const TDataSentakuRec& target);

} // namespace shosei
