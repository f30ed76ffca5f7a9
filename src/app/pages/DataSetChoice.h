#pragma once
// The data set the wizard works on: the choice through the data selection dialog, the connection of
// its user database behind the progress window, the shared-data steps around it, the link settings it
// brings along, and its release. The data page starts the choice; the window releases the data set
// when it closes.
#include "dataselect/SharedLink.h"

#include <memory>
#include <string>

class QWidget;

namespace shosei {

class TDataInfomation;
class TDataSentakuListCtl;
class THojinZeiDataExport;
class TxAnimeProgressDialog;
enum class TDataConnectResult;

// The processing kind of the data selection for this link.
inline constexpr int kRendoSyoriType = 3;

class TDataSetChoice {
public:
    // The progress window is shown over `window` while a user database is connected.
    TDataSetChoice(TxAnimeProgressDialog& progress, QWidget& window);
    ~TDataSetChoice();
    TDataSetChoice(const TDataSetChoice&) = delete;
    TDataSetChoice& operator=(const TDataSetChoice&) = delete;

    // The export object whose required data version the choice checks.
    void SetExport(const THojinZeiDataExport* exp) { export_ = exp; }

    // True while the wizard holds the chosen data set's user database open.
    bool DataConnected() const { return dataConnected_; }
    // The user data folder before the last selection.
    const std::string& PrevDataFolder() const { return prevDataFolder_; }
    // The data version of the data set chosen last ("" until one was read).
    const std::string& DataVersionText() const { return dataVersionText_; }

    // The parameter lines handed to the data selection dialog, joined with "\r".
    std::string DataSentakuParams(int syoriType = kRendoSyoriType) const;

    // The selection: opens the data selection dialog until a usable data set was chosen and connected
    // (true) or the user gave up. A cancelled dialog keeps the data set chosen before.
    bool DataSentaku(int syoriType, bool openDialog);
    // Takes the data set in `folder` as a selection would: closes the one used so far, connects the
    // folder's user database and reads its company information. False when the data set can't be used
    // (the database module has told the user why); no data set is selected then.
    bool UseFolder(const std::string& folder);
    // Closes the data set in use, recording it as closed, and stores shared data back.
    void ReleaseDataSet();
    // Opens the chosen data set's user database again when the wizard doesn't hold it open.
    void ConnectAgainIfClosed();
    // The window is closing: the data set is closed properly, connected again first if it went away.
    void CloseAtEnd();

    // The link settings of the data set: brought from its database into the working file after a
    // selection. Without them the assignments start from their defaults.
    void LoadRendoSettings();

    // Storing back what was fetched from a shared drive: 1 when nothing needed storing or the store
    // succeeded, 0 otherwise.
    int StoreSharedData();

    TDataInfomation& DataInfo();

private:
    // Connects the user database of the user data folder behind the progress window, reads its company
    // information and checks the operator's right and the data version.
    TDataConnectResult ConnectChosenDataSet();
    // Fetching a shared data set before it is opened: 1 when the data set may be used as it is or was
    // acquired, 0 when the user must choose again, -1 when another computer holds it or it is damaged.
    int ReceiveSharedData(bool automatic);
    // The shared-data copies run off the GUI thread behind the progress window.
    TShareWorkRunner ShareRunner();
    TDataSentakuListCtl& DataList();

    TxAnimeProgressDialog& progress_;
    QWidget& window_;
    const THojinZeiDataExport* export_ = nullptr;
    bool dataConnected_ = false;
    std::string prevDataFolder_;
    std::string dataVersionText_;
    std::unique_ptr<TDataSentakuListCtl> dataList_;
    std::unique_ptr<TDataInfomation> dataInfo_;
};

} // namespace shosei
