#pragma once
// "データの詳細情報": everything known about one data set without opening it for work — its folder, its
// status with the operator who set it, the basic information of its data information record. Here the
// user renames the data set's list entry, forbids or allows the update of old-version data, clears a
// status a crashed program left behind, and rebuilds (F7) the database file of a damaged data set.
// Created once by its owner, loaded before every showing and reused; closes with 1 (OK) or 2 (cancel).
#include "dataselect/DataInfomation.h"
#include "dataselect/DataSyosai.h"
#include "forms/SyoriRegistry.h"

#include <array>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace shosei {

class TDataSentakuListCtl;

class TDataSyosaiInfoBox : public TBSDI {
    Q_OBJECT
public:
    explicit TDataSyosaiInfoBox(QWidget* owner = nullptr);

    // Given by the caller before LoadDetails.
    TSyosaiParams params;
    // The list the row was read from (its table and data place), for the mark during a rebuild in the
    // server kinds; none: no mark.
    const TDataSentakuListCtl* list = nullptr;

    // Reads the data set's information and sets every control (also after a rebuild).
    void LoadDetails();
    // F7: the rebuild, after the in-use check (server kinds) and the user's consent.
    void Rebuild();
    // OK: hands the values back and closes, or asks for a name when it is empty.
    void Accept();

    // Handed back.
    const std::string& DataName() const { return dataName_; }
    int UpdateLock() const { return updateLock_; }
    bool StatusCleared() const { return statusCleared_; }
    bool Rebuilt() const { return rebuilt_; } // also when the dialog is then cancelled

    const TSyosaiView& View() const { return view_; }
    const TDataInfomationRec& InfoRec() const { return info_.Rec(); }
    QPushButton* KeyButton(int key) const; // Qt::Key_Escape, Qt::Key_F1 .. Qt::Key_F7

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Build();
    void SetKeyCaptions();
    void SetEditable(bool editable);

    TDataInfomation info_;
    TSyosaiView view_;
    std::string dataName_;
    int updateLock_ = 0;
    bool statusCleared_ = false;
    bool rebuilt_ = false;
    bool inputMethodOn_ = false;

    QLabel* statusLabel_ = nullptr;
    QCheckBox* statusClear_ = nullptr;
    QCheckBox* updateLockCheck_ = nullptr;
    QLabel* seigenLabel_ = nullptr;
    QLineEdit* pathEdit_ = nullptr;
    QLineEdit* nameEdit_ = nullptr;
    QLabel* code_ = nullptr;
    QLabel* kind_ = nullptr;
    QLabel* shougou_ = nullptr;
    QLabel* kana_ = nullptr;
    QLabel* nendo_ = nullptr;
    QLabel* kikan_ = nullptr;
    QLabel* tanto_ = nullptr;
    QLabel* bumon_ = nullptr;
    QLabel* siten_ = nullptr;
    QLabel* siwake_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    std::array<QPushButton*, 8> keys_{}; // ESC, F1..F7
};

} // namespace shosei
