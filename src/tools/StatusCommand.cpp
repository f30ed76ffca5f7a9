/*
 * Runs the status subcommand: it reuses the export command's parser, settings loading and operator
 * logon, checks that the folder holds the user database and that its info file can be read, and
 * prints the data set's status. With --clear it asks ClearRefusal whether the in-use mark may go
 * and then calls ClearStaleMark. Exit code 0 means shown or cleared, 1 a refused or raced clear,
 * and 2 a failure or a stop signal.
 */
#include "tools/StatusCommand.h"
#include "tools/ExportCommand.h"

#include "dataselect/DataInfomation.h"
#include "db/DM.h"
#include "db/StopSignals.h"
#include "platform/AppSettings.h"
#include "platform/MessageService.h"
#include "platform/Paths.h"

#include <iostream>

namespace shosei::rendo {

const char* const kStatusUsage = "使い方: rendo status データフォルダ [--clear] [--operator コード]\n";

namespace {

// What is known about the owner of an in-use mark, in words.
const char* OwnerText(TMarkOwner owner) {
    switch (owner) {
    case TMarkOwner::None:
        return "";
    case TMarkOwner::Running:
        return "実行中のプログラムが使用しています";
    case TMarkOwner::Ended:
        return "終了したプログラムが残した状態です";
    case TMarkOwner::OtherComputer:
        return "他のコンピュータのプログラムの状態です（このコンピュータからは確かめられません）";
    case TMarkOwner::Unknown:
        return "状態を付けたプログラムが分かりません";
    }
    return "";
}

void PrintStatus(const std::string& folder, const TDataInfomationRec& rec) {
    // When a group is set, the operator code is shown without its group part. For example, groupId
    // 3 and opCode 30012 print 12; with groupId 0 the code prints unchanged.
    const int group = AppSettings().groupId * 10000;
    const int opNumber = group != 0 ? rec.opCode % group : rec.opCode;
    std::cout << "データフォルダ: " << folder << "\n";
    std::cout << "状態: " << DataStatusName(rec.status) << "\n";
    if (rec.opCode != 0) std::cout << "オペレータ: " << opNumber << " " << rec.opName << "\n";
    // The computer, process and verdict lines appear only for an in-use status whose mark has a
    // known owner kind.
    if (rec.status != dsInUse || rec.markOwner == TMarkOwner::None) return;
    if (!rec.markComputer.empty()) std::cout << "コンピュータ: " << rec.markComputer << "\n";
    if (rec.markProcess != 0) std::cout << "プロセス: " << rec.markProcess << "\n";
    std::cout << "判定: " << OwnerText(rec.markOwner) << "\n";
}

// Why a status can't be cleared here; empty when it can.
std::string ClearRefusal(const TDataInfomationRec& rec) {
    if (AppSettings().connectionKind != kConnectLocal)
        return "サーバーのデータの状態は、サーバーとデータリストが決めるため、ここではクリアできません。";
    if (rec.status != dsInUse) return "クリアできるのは、終了したプログラムが残した「使用中」だけです。";
    switch (rec.markOwner) {
    case TMarkOwner::Ended:
        break;
    case TMarkOwner::OtherComputer:
        return "他のコンピュータのプログラムが付けた状態は、自動ではクリアしません。そのコンピュータで確か"
               "めて下さい。";
    case TMarkOwner::Running:
        return "このデータを使用しているプログラムが実行中です。";
    default:
        return "状態を付けたプログラムが分からないため、クリアしません。";
    }
    if (!MayClearDataStatus(rec))
        return "データの状態をクリアできるのは、同じオペレータか、全てのデータを扱えるオペレータです。";
    return {};
}

} // namespace

int RunStatusCommand(const std::vector<std::string>& args) {
    const auto options = ParseExportOptions(args, TExportAction::Status);
    if (!options) {
        std::cerr << kStatusUsage;
        return 2;
    }
    // Settings are loaded before the logon, and each returns its own non-zero exit code unchanged.
    if (const int loaded = LoadCommandSettings(); loaded != 0) return loaded;
    TExportSession session;
    if (const int logged = LogOnOperator(*options, session); logged != 0) return logged;
    const std::string folder = ExcludeTrailingDelimiter(options->folder);
    TDataInfomation& info = SessionDataInfo(session);
    // A folder without the user database file fails before its info file is read.
    if (!DM().FExist(JoinPath(folder, TDM::kUserDbFile))) {
        std::cerr << "rendo status: このフォルダには財務データがありません。(" << folder << ")\n";
        return 2;
    }
    if (info.ReadIniFile(folder) != 1) {
        std::cerr << "rendo status: データの状態を読めませんでした。(" << folder << ")\n";
        return 2;
    }
    PrintStatus(folder, info.Rec());
    // Without --clear, or when the data is already free, the command ends after printing; it
    // returns 2 only if a stop signal arrived in the meantime.
    if (!options->clear || info.Rec().status == dsFree) return StopRequested() ? 2 : 0;

    if (const std::string refusal = ClearRefusal(info.Rec()); !refusal.empty()) {
        std::cerr << "rendo status: " << refusal << "\n";
        return 1;
    }
    // ClearStaleMark returning false means the status changed before it could be cleared, so
    // nothing is cleared and the record as info now holds it is printed again.
    if (!info.ClearStaleMark(folder)) {
        std::cerr << "rendo status: 状態が変わったため、クリアしませんでした。\n";
        PrintStatus(folder, info.Rec());
        return 1;
    }
    std::cout << "データの状態をクリアしました。\n";
    return 0;
}

} // namespace shosei::rendo
