#pragma once
// "データ選択": the dialog in which the user picks the data set to work on. A processing form registered
// as "QmDataSenkaku"; the caller's parameter lines set the processing type and the conditions of the
// list. The choice comes back as the modal result (1 chosen, 2 cancelled) and as the user data folder
// (with the chosen row's registered folder in currentPasName).
#include "dataselect/DataInfomation.h"
#include "dataselect/DataSentakuList.h"
#include "dataselect/KensakuJyoken.h"
#include "dataselect/ui/DataSentakuGrid.h"
#include "forms/SyoriRegistry.h"

#include <QTimer>
#include <array>
#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableView;
class QWidget;

namespace shosei {

class TDataListKensakuBox;
class TDataPlacePanel;
class TDataSentakuModel;

class TDataSentakuBox : public TBSDI {
    Q_OBJECT
public:
    static constexpr const char* kSyoriName = "QmDataSenkaku";

    explicit TDataSentakuBox(QWidget* owner = nullptr);
    ~TDataSentakuBox() override;

    // Reads the list again: the operator's stored conditions (replaced by the caller's), the listing in
    // the stored order, the filter, the grid.
    void LoadList();
    // Sorts as a click on the header of `column` does.
    void SortByColumn(int column);
    // Chooses the current row as F12, Enter and a double click do.
    void ChooseCurrent();
    // The refresh of the "更新" button (asks first).
    void RefreshList();
    // A click on the lock column of `row` (server kinds).
    void LockColumnClick(int row);
    // "検索": edits the conditions in the search dialog; on OK they are stored and the list shows them.
    void OpenKensaku();
    // "検索解除": lists without the filter until the next loading (nothing is stored).
    void ClearKensaku();
    // The search dialog (made at the first search).
    TDataListKensakuBox* KensakuBox() const { return kensakuBox_; }
    // The details of the current row ("情報"), and what the user changed there written back.
    void ShowDetails();
    // The details dialog, created at the first use and kept with this dialog.
    class TDataSyosaiInfoBox* SyosaiBox();
    // "共有取得": acquires the current shared row, or acquires a shared data set chosen in the shared-data
    // chooser into the current empty slot.
    void AcquireShared();
    // "共有保管": stores the current acquired row back after its checks.
    void StoreShared();
    // The shared-data chooser: given the dialog as owner, it lets the user choose a shared folder and
    // hands back the folder and its name (true), or is cancelled (false). The shared-data chooser
    // TServerSentakuBox unless another is set (tests answer in its place).
    std::function<bool(QWidget*, std::string& sharedFolder, std::string& name)> chooseSharedFolder_;

    QTableView* Grid() const { return grid_; }
    TDataSentakuModel* Model() const { return model_; }
    QLabel* SearchLabel() const { return searchLabel_; }
    TDataPlacePanel* PlacePanel() const { return placePanel_; }
    QPushButton* KeyButton(int key) const; // Qt::Key_Escape, Qt::Key_F1 .. Qt::Key_F12
    QPushButton* ButtonNamed(const QString& objectName) const;
    const TDataKensakuRec& ActiveConditions() const { return active_; }
    int SortColumn() const { return sortColumn_; }
    bool Descending() const { return descending_; }
    // The record of the grid's current row; nullptr when there is none.
    const TDataListRec* CurrentRec() const;
    QTimer& SearchTimer();

    void done(int result) override;

protected:
    void SetSyoriType(int type) override;
    void ReadParams(const std::vector<std::string>& params) override;
    void PrepareSyori() override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Build();
    void ReadListing();
    void SelectRow(int row);
    void UpdateKeys();
    bool F12Enabled() const;
    bool GridResponsive() const;
    void RestoreFolderOnCancel();
    void WireKensaku();
    void EnableKensaku(bool conditionsInUse);
    // The place chooser: another place picked (the list is off), and the place changed (read again).
    void PlacePickingStarted();
    void PlaceChanged();
    // The shared buttons by the current row and the automatic flag (LOCAL only).
    void UpdateSharedButtons();
    void AcquireSharedRow(int row);
    void AcquireIntoSlot(int row);
    // Reads the list again and makes the row of REC current.
    void ReadListingAt(int rec);

    TDataSentakuListCtl list_;
    TDataInfomation info_;
    TDataListKensaku kensaku_;
    TDataKensakuRec caller_;        // the caller's conditions (JYOKENUSE = 1 when set)
    TDataKensakuRec active_;        // the conditions in use
    bool callerManualFree_ = false; // "ManualFree=1" of the caller; kept with its conditions
    int sortColumn_ = -1;
    bool descending_ = false;
    std::string folderAtLoad_;
    bool closing_ = false;

    TDataSentakuModel* model_ = nullptr;
    QTableView* grid_ = nullptr;
    QLabel* searchLabel_ = nullptr;
    TDataPlacePanel* placePanel_ = nullptr;
    bool searchWasEnabled_ = false, searchClearWasEnabled_ = false;
    QCheckBox* autoCheck_ = nullptr;
    QPushButton* searchButton_ = nullptr;
    QPushButton* searchClearButton_ = nullptr;
    QPushButton* infoButton_ = nullptr;
    QPushButton* refreshButton_ = nullptr;
    QPushButton* sharedGetButton_ = nullptr;
    QPushButton* sharedPutButton_ = nullptr;
    TListKeys keys_{}; // ESC, F1..F8, F12
    class TCodeSearch* codeSearch_ = nullptr;
    TDataListKensakuBox* kensakuBox_ = nullptr;
    class TDataSyosaiInfoBox* syosaiBox_ = nullptr;
};

// Registers the dialog under its processing name.
void RegisterDataSentakuBox();

} // namespace shosei
