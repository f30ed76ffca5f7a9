#pragma once
// "検索条件の設定": edits the operator's search conditions of a data list (data kind, code, data name,
// person in charge, version, and whether they apply every time the list is loaded). Its owner creates it
// once, frees it, and keeps the conditions it hands back (TDataListKensaku).
#include "dataselect/DataInfomation.h"
#include "dataselect/KensakuJyoken.h"
#include "forms/SyoriRegistry.h"

#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace shosei {

class TDataListKensakuBox : public TBSDI {
    Q_OBJECT
public:
    explicit TDataListKensakuBox(QWidget* owner = nullptr);

    // Shows `rec` for editing, modally. On OK the record takes what was chosen and the result is mrOk;
    // on cancel it is left as it was (mrCancel).
    int ShowConditions(TDataKensakuRec& rec);

    QLineEdit* edtCode = nullptr;
    QComboBox* cmbKubun = nullptr;
    QLineEdit* edtName = nullptr;
    QComboBox* cmbTanto = nullptr;
    QComboBox* cmbVersion = nullptr;
    QCheckBox* chkUse = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    void Build();
    void Fill(const TDataKensakuRec& rec);
    void Take(TDataKensakuRec& rec) const;

    std::vector<int32_t> tantoCodes_;       // operator code of each person-in-charge item (0 none)
    std::vector<TDataVersionRec> versions_; // the version items, "選択なし" first
};

// The search of a list: opens `box` (made with `owner` at the first use) on `active`; on OK the edited
// conditions, with the list's sort order, are stored in `store` and become `active` (true).
bool EditListConditions(QWidget* owner, TDataListKensakuBox*& box, TDataListKensaku& store,
                        TDataKensakuRec& active, int sortColumn, bool descending);

} // namespace shosei
