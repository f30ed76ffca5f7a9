/*
 * Chooses and connects the accounting data set that the wizard works on. DataSentaku runs the
 * selection dialog in a loop: each chosen folder is mapped to its shared path, fetched from shared
 * storage and connected under a progress window. On a failure the operator may choose again or
 * give up, which clears the folder. dataConnected_ records whether this object holds the
 * connection; ReleaseDataSet, ConnectAgainIfClosed and CloseAtEnd rely on it, and releasing stores
 * the data back to shared storage. The data list and data info helpers are created on first use
 * and refreshed from the settings on each call.
 */
#include "app/pages/DataSetChoice.h"

#include "app/pages/PageWidgets.h"
#include "core/TextRoutines.h"
#include "corptax/HojinZeiDataExport.h"
#include "corptax/LinkSettings.h"
#include "dataselect/DataConnect.h"
#include "dataselect/DataInfomation.h"
#include "dataselect/DataSentakuList.h"
#include "dataselect/KensakuJyoken.h"
#include "dataselect/SharedLink.h"
#include "db/AccInfo.h"
#include "db/DM.h"
#include "db/FbError.h"
#include "forms/BackgroundWork.h"
#include "forms/ProgressDialog.h"
#include "forms/SyoriRegistry.h"
#include "platform/AppSettings.h"
#include "platform/MessageService.h"
#include "platform/Paths.h"

#include <QWidget>
#include <filesystem>

namespace shosei {
namespace {

// The parameters of the data selection for the link kind "RC".
constexpr int kDataSentakuJyokenSet = 1;
constexpr int kDataSentakuDataType = kKensakuCorporateKinds; // corporations and medical corporations
constexpr int kDataSentakuCodeType = 0;
} // namespace

TDataSetChoice::TDataSetChoice(TxAnimeProgressDialog& progress, QWidget& window)
    : progress_(progress), window_(window) {}

TDataSetChoice::~TDataSetChoice() = default;

// Fields are separated by "\r". Example: syoriType 5 gives
// "SyoriType=5\rJyokenSet=1\rDataType=…\rCodeType=0\rDataVerMajor=…", with the data type and
// version filled in from the constants and the export object.
std::string TDataSetChoice::DataSentakuParams(int syoriType) const {
    return "SyoriType=" + std::to_string(syoriType) + "\r" +
           "JyokenSet=" + std::to_string(kDataSentakuJyokenSet) + "\r" +
           "DataType=" + std::to_string(kDataSentakuDataType) + "\r" +
           "CodeType=" + std::to_string(kDataSentakuCodeType) + "\r" +
           "DataVerMajor=" + export_->dataVerMajor;
}

bool TDataSetChoice::UseFolder(const std::string& folder) {
    // The old data set is released and stored back before the folder setting changes.
    ReleaseDataSet();
    AppSettings().userDataFolder = folder;
    const TDataConnectResult result =
        TrimWide(folder).empty() ? TDataConnectResult::ConnectFailed : ConnectChosenDataSet();
    if (result == TDataConnectResult::Usable) return true;
    // After a failed or refused connection, an open database is closed and the folder setting is
    // cleared, so nothing points at the unusable data set.
    if (DM().IBDatabaseDAT.Connected()) DM().fnAccDatDisconnect(folder, true, false);
    AppSettings().userDataFolder.clear();
    return false;
}

bool TDataSetChoice::DataSentaku(int syoriType, bool openDialog) {
    TAppSettings& s = AppSettings();
    dataVersionText_.clear();
    // Remembered so that a cancelled dialog after the first pass, or a failed step, can go back to
    // it.
    prevDataFolder_ = s.userDataFolder;
    const std::string params = DataSentakuParams(syoriType);
    bool success = false;
    bool firstPass = true;
    // The loop ends on a usable connection, a blank folder, or the operator giving up; each
    // continue goes back to the dialog.
    for (;;) {
        if (openDialog) {
            success = StartSyori("QmDataSenkaku", 1, params) == mrOk;
            // After the first pass a cancelled dialog restores the previous folder. On the first
            // pass the folder stays as the dialog left it.
            if (!success && !firstPass) s.userDataFolder = prevDataFolder_;
        }
        firstPass = false;
        // A blank folder means nothing was chosen, and the loop ends with the dialog's result.
        if (TrimWide(s.userDataFolder).empty()) break;

        // Data kept on a shared drive is worked on in a local copy that must be fetched first.
        std::string sharePath;
        int netDrive = 0, kyoyuLock = 0;
        // netDrive and kyoyuLock are filled by the call but not used further here.
        if (!DataList().ConvLocalPathToSharePath(s.userDataFolder, sharePath, netDrive, kyoyuLock)) {
            if (MessageDlg(
                    "共有データパスの変換に失敗しました。\rデータ選択画面を開き、選択しなおしますか？\r",
                    TMsgDlgType::Confirmation, {TMsgDlgBtn::OK, TMsgDlgBtn::Cancel}) == mrOk) {
                // Goes back to the previous folder and opens the dialog again.
                s.userDataFolder = prevDataFolder_;
                continue;
            }
            success = false;
            s.userDataFolder.clear();
            break;
        }
        // Only 1 (usable) goes on to connect. 0 (not fetched, or failed) and -1 (refused) both
        // return to the dialog with the previous folder.
        if (ReceiveSharedData(SysDef().kyoyuAuto != 0) != 1) {
            s.userDataFolder = prevDataFolder_;
            continue;
        }

        const TDataConnectResult result = ConnectChosenDataSet();
        if (result == TDataConnectResult::Usable) break;
        const bool chooseAgain =
            MessageDlg(DataConnectQuestion(result, export_->requiredVersion), TMsgDlgType::Confirmation,
                       {TMsgDlgBtn::OK, TMsgDlgBtn::Cancel}) == mrOk;
        // Whatever the answer, a refused data set is closed again, so that it isn't left marked as in use.
        if (DM().IBDatabaseDAT.Connected()) DM().fnAccDatDisconnect(s.userDataFolder, true, false);
        dataConnected_ = false;
        if (!chooseAgain) {
            success = false;
            s.userDataFolder.clear();
            break;
        }
        // The refused data set's local copy is stored back before the dialog opens again.
        StoreSharedData();
    }
    return success;
}

TDataConnectResult TDataSetChoice::ConnectChosenDataSet() {
    const TAppSettings& s = AppSettings();
    progress_.SetCaption(Q("接続中"));
    progress_.SetInfoLabel(Q("会計データに接続中です…"));
    progress_.SetAviFile(Q(JoinPath(s.programFolder, "progress.avi")));
    // The progress window has no cancel button, so the connection runs to its end.
    progress_.SetCancelBtnShow(false);
    progress_.Show(&window_);
    TDataConnectResult result = TDataConnectResult::ConnectFailed;
    // On an exception the progress window is closed before the exception is rethrown, so it never
    // stays open.
    try {
        result = RunInBackground(
            [&] { return ConnectDataSet(s.userDataFolder, export_->requiredVersion, dataVersionText_); },
            &progress_);
    } catch (...) {
        progress_.Close();
        throw;
    }
    // Only Usable counts as held. A database left open by a refused connection is closed by the
    // callers, DataSentaku and UseFolder.
    dataConnected_ = result == TDataConnectResult::Usable;
    progress_.Close();
    // The wizard becomes the active window again once the progress window is gone.
    if (window_.isVisible()) window_.activateWindow();
    return result;
}

void TDataSetChoice::ReleaseDataSet() {
    // Does nothing when this object holds no connection, so a second call is harmless.
    if (!dataConnected_) return;
    DM().fnAccDatDisconnect(AppSettings().userDataFolder, true, false);
    dataConnected_ = false;
    // The data is stored back to shared storage only after it has been disconnected.
    StoreSharedData();
}

void TDataSetChoice::ConnectAgainIfClosed() {
    if (dataConnected_) return;
    const TAppSettings& s = AppSettings();
    // The flag takes whatever fnAccDatConnected reports, so a failed reconnect leaves it false.
    dataConnected_ = DM().fnAccDatConnected(s.hostName, s.userDataFolder, true);
}

void TDataSetChoice::CloseAtEnd() {
    if (!dataConnected_) return;
    TDM& dm = DM();
    const TAppSettings& s = AppSettings();
    // Reconnects first when the database has been closed, so the disconnect that follows finds it
    // open.
    if (!dm.IBDatabaseDAT.Connected()) dm.fnAccDatConnected(s.hostName, s.userDataFolder, false);
    dm.fnAccDatDisconnect(s.userDataFolder, true, false);
    dataConnected_ = false;
}

TDataSentakuListCtl& TDataSetChoice::DataList() {
    // Created only once, but the connection kind and data place are read again on each call, so a
    // change in the settings takes effect.
    if (!dataList_) dataList_ = std::make_unique<TDataSentakuListCtl>();
    dataList_->connectionKind = AppSettings().connectionKind;
    dataList_->SetDataPlace(SysDef().serverDataPlace);
    return *dataList_;
}

TDataInfomation& TDataSetChoice::DataInfo() {
    if (!dataInfo_) dataInfo_ = std::make_unique<TDataInfomation>();
    dataInfo_->connectionKind = AppSettings().connectionKind;
    // The place the operator chose last (the selection dialog keeps it): locally there is only place 0.
    dataInfo_->dataPlace = IsServerConnection(dataInfo_->connectionKind) ? SysDef().serverDataPlace : 0;
    return *dataInfo_;
}

TShareWorkRunner TDataSetChoice::ShareRunner() {
    // Each shared-storage job runs like a connection: under the progress window in the background,
    // with the window closed even on an exception, and the wizard activated again afterwards.
    return [this](const char* caption, const char* info, const std::function<void()>& work) {
        progress_.SetCaption(Q(caption));
        progress_.SetInfoLabel(Q(info));
        progress_.SetAviFile(Q(JoinPath(AppSettings().programFolder, "progress.avi")));
        progress_.SetCancelBtnShow(false);
        progress_.Show(&window_);
        try {
            RunInBackground(work, &progress_);
        } catch (...) {
            progress_.Close();
            throw;
        }
        progress_.Close();
        if (window_.isVisible()) window_.activateWindow();
    };
}

int TDataSetChoice::ReceiveSharedData(bool automatic) {
    switch (ReceiveSharedForLink(DataList(), AppSettings().userDataFolder, automatic, ShareRunner())) {
    case TShareReceive::Usable:
        return 1;
    case TShareReceive::NotAcquired:
        // Only the not-fetched case is explained to the operator here; a failure returns 0 without
        // a message of its own.
        MessageDlg("このデータは共有取得が行われていません。データ選択画面を開きます。", TMsgDlgType::Warning,
                   {TMsgDlgBtn::OK});
        return 0;
    case TShareReceive::Failed:
        return 0;
    case TShareReceive::Refused:
        return -1;
    }
    // Reached only for a value outside the cases listed.
    return 0;
}

int TDataSetChoice::StoreSharedData() {
    // Returns StoreSharedAfterLink's result; the callers in this class ignore it.
    return StoreSharedAfterLink(DataList(), AppSettings().userDataFolder, SysDef().kyoyuAuto != 0,
                                ShareRunner());
}

void TDataSetChoice::LoadRendoSettings() {
    try {
        LoadLinkSettings();
        // On success the function returns here, so the working file is kept.
        return;
    } catch (const EFbError&) {
        // The database error has been shown.
    } catch (const std::exception& e) {
        MessageDlg(e.what(), TMsgDlgType::Error, {TMsgDlgBtn::OK});
    }
    // Without the data set's own settings the working file must not keep another data set's: the
    // assignments start from their defaults.
    std::error_code ignored;
    // The error_code overload is used, so a missing file or a failed removal throws nothing.
    std::filesystem::remove(SsRendoIniFileName(), ignored);
}

} // namespace shosei
