#include "dataselect/DataConnect.h"

#include "core/Version.h"
#include "db/DM.h"
#include "platform/AppSettings.h"

namespace shosei {

TDataConnectResult ConnectDataSet(const std::string& folder, const std::string& requiredVersion,
                                  std::string& dataVersion, const TDataConnectSteps& steps) {
    TDM& dm = DM();
    // The data set is recorded as opened only once it has passed the checks: a refused one is never
    // shown as in use, not even while the user is told why.
    const bool connected = dm.fnAccDatConnected(AppSettings().hostName, folder, false);
    if (connected && steps.connected) steps.connected();
    if (!connected || !dm.fnGetAccInfo()) return TDataConnectResult::ConnectFailed;
    AppSettings().userDataFolder = folder;
    if (!dm.fnGetExistsOpeDefSisetu()) return TDataConnectResult::NoRight;
    dataVersion = dm.fnGetDataBaseVer();
    if (!VersionAccepted(dataVersion, requiredVersion)) return TDataConnectResult::OldVersion;
    if (steps.usable) steps.usable();
    dm.RecordOpened(folder);
    return TDataConnectResult::Usable;
}

std::string DataConnectQuestion(TDataConnectResult result, const std::string& requiredVersion) {
    switch (result) {
    case TDataConnectResult::ConnectFailed:
        return "データの接続に失敗しました。\rデータ選択画面を開き、別のデータを選択しますか？\r";
    case TDataConnectResult::NoRight:
        return "このデータを扱う権限がありません。\rデータ選択画面を開き、別のデータを選択しますか？\r";
    case TDataConnectResult::OldVersion:
        return "このプログラムで処理できるデータバージョンに達していません。\rデータバージョン:" +
               requiredVersion +
               "以降のデータを選択して下さい。\r\rデータ選択画面を開き、別のデータを選択しますか？\r";
    case TDataConnectResult::Usable:
        break;
    }
    return {};
}

} // namespace shosei
