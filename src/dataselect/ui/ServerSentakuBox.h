#pragma once
// "共有データの選択": the shared-data chooser. It lists the data sets of a shared drive from the drive's
// mirror in the system database (read again from the drive's folders when asked to, or when the
// operator's automatic update flag is on), and hands back the shared folder and the name of the data set
// the user chooses. It also adds new areas to the drive, copies one data set over another and deletes
// data sets there. Opened by the data selection dialog's "共有取得" on an empty slot.
#include "dataselect/DataInfomation.h"
#include "dataselect/DataSentakuList.h"
#include "dataselect/DataSentakuRows.h"
#include "dataselect/KensakuJyoken.h"
#include "dataselect/ui/DataSentakuGrid.h"
#include "forms/SyoriRegistry.h"
#include "platform/SharedDrives.h"

#include <array>
#include <set>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableView;
class QTimer;

namespace shosei {

class TCodeSearch;
class TDataListKensakuBox;
class TDataSentakuModel;
class TDataSyosaiInfoBox;

class TServerSentakuBox : public TBSDI {
    Q_OBJECT
public:
    explicit TServerSentakuBox(QWidget* owner = nullptr);
    ~TServerSentakuBox() override;

    // Opens the chooser at the operator's last shared drive. On OK: true, with the chosen data set's
    // shared folder and name, and the drive kept as the operator's last shared drive (the caller writes
    // the operator settings).
    static bool Execute(QWidget* parent, std::string& sharedFolder, std::string& name);

    // Reads the drives, the operator's conditions of this list and the list of the preselected drive.
    void LoadList();
    // The drive list's choice changed (also by the user).
    void DriveChanged();
    // "更新": the list read again from the drive's folders (asks first).
    void RefreshList();
    // "共有割当": drives are connected through the system; the drive list is read again afterwards.
    void ConnectDrive();
    void SortByColumn(int column);
    // F12, Enter, double click.
    void ChooseCurrent();
    // "情報": the details of the current row.
    void ShowDetails();
    void OpenKensaku();
    void ClearKensaku();
    // F8.
    void PrintList();

    // The result of OK.
    const std::string& SharedFolder() const { return chosenFolder_; }
    const std::string& ChosenName() const { return chosenName_; }

    QTableView* Grid() const { return grid_; }
    TDataSentakuModel* Model() const { return model_; }
    QComboBox* DriveList() const { return driveList_; }
    QCheckBox* AutoUpdate() const { return autoUpdate_; }
    QLabel* SearchLabel() const { return searchLabel_; }
    QTimer& SearchTimer();
    QPushButton* KeyButton(int key) const; // Qt::Key_Escape, Qt::Key_F1 .. Qt::Key_F8, Qt::Key_F12
    QPushButton* ButtonNamed(const QString& objectName) const;
    TDataListKensakuBox* KensakuBox() const { return kensakuBox_; }
    TDataSyosaiInfoBox* SyosaiBox();
    int SortColumn() const { return sortColumn_; }
    bool Descending() const { return descending_; }
    bool PasteMode() const { return pasteMode_; }
    // The drive shown, or nullptr when there is none.
    const TSharedDrive* CurrentDrive() const;
    const TDataListRec* CurrentRec() const;

    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private slots:
    // F2, F4 and F5 (ServerSentakuBoxEdit.cpp).
    void CopyOrPaste();
    void AddArea();
    void DeleteData();

private:
    void Build();
    // Reads the drives; `preselect` names the drive to show (its letter first).
    void FillDriveList(const std::string& preselect);
    // The listing of the drive shown: from its mirror, or read again from its folders and mirrored.
    // False after a reported failure.
    bool ReadMirror();
    bool RebuildMirror();
    void ForgetListing();
    // The listing through the filter into the grid.
    void ShowListing();
    void SelectFolder(const std::string& folder);
    void UpdateKeys();
    void EnableKensaku(bool conditionsInUse);
    bool SearchActive() const;
    int CurrentRow() const;
    // The current row when it is a parent row (children can't be chosen or edited); nullptr otherwise.
    const TDataSentakuRec* CurrentParent() const;
    void EndPasteMode();

    TDataSentakuListCtl list_;
    TDataInfomation info_;
    TDataListKensaku kensaku_;
    TDataKensakuRec active_;
    std::vector<TSharedDrive> drives_;
    std::set<std::string> held_; // shared folders a computer holds acquired
    int sortColumn_ = colFolder;
    bool descending_ = false;
    bool filling_ = false;
    bool closing_ = false;
    bool pasteMode_ = false;
    TDataSentakuRec pasteSource_;
    std::string chosenFolder_, chosenName_;

    QComboBox* driveList_ = nullptr;
    QCheckBox* autoUpdate_ = nullptr;
    QPushButton* searchButton_ = nullptr;
    QPushButton* searchClearButton_ = nullptr;
    QLabel* searchLabel_ = nullptr;
    TDataSentakuModel* model_ = nullptr;
    QTableView* grid_ = nullptr;
    TCodeSearch* codeSearch_ = nullptr;
    TListKeys keys_{}; // ESC, F1..F8, F12
    TDataListKensakuBox* kensakuBox_ = nullptr;
    TDataSyosaiInfoBox* syosaiBox_ = nullptr;
};

} // namespace shosei
