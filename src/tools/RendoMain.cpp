// rendo: makes local installations of the accounting system and its data sets for the wizard, its
// tests and its demo.
//
//   rendo init DIR [--server [--host H] [--port P]]
//                                  a new installation in DIR; with --server one whose databases belong
//                                  to its own Firebird server
//   rendo add-data DESCRIPTION [--shared S]
//                                  a data set from a JSON description, into the installation that the
//                                  environment names (". DIR/env.sh"); with --shared in a new folder of
//                                  shared drive S, registered as shared data
//   rendo demo DIR [--server ...]  init and the two demo companies
//   rendo server start|stop|status DIR
//                                  the Firebird server of a server installation
//   rendo export DATA --out FILE   the intermediate file of one data set, as the wizard makes it
//   rendo check DATA               the statements of that file checked, nothing written
//   rendo share acquire|store|clear SHARED_FOLDER, rendo share list [DRIVE]
//                                  shared data on a shared drive (tools/ShareCommand.h)
//
// Exit codes: 0 done, 1 refused or failed (the message names the cause and its place), 2 wrong usage;
// "server status": 0 running, 3 stopped, 4 the state can't be told.
#include "db/FbError.h"
#include "platform/Paths.h"
#include "tools/CheckCommand.h"
#include "tools/DataSetCommand.h"
#include "tools/ExportCommand.h"
#include "tools/Installation.h"
#include "tools/JsonPlace.h"
#include "tools/ShareCommand.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace {

using namespace shosei;
using namespace shosei::rendo;

const char* const kUsage =
    "使い方:\n"
    "  rendo init DIR               DIR に財務システムのインストールを作ります (. DIR/env.sh で使えます)\n"
    "    [--server [--host H] [--port P]]\n"
    "                               --server: データベースを専用の Firebird サーバーに置くサーバーの\n"
    "                               インストール (既定 --host 127.0.0.2、ポートは空いているもの)\n"
    "  rendo add-data FILE.json [--shared S]\n"
    "                               環境変数が指すインストールに、説明ファイルからデータを追加します\n"
    "                               --shared: 共有ドライブ S "
    "の新しいフォルダに作り、共有データとして登録します\n"
    "  rendo demo DIR [--server ...]\n"
    "                               init と、デモ会社2社 (製造業の株式会社、医療法人) のデータを作ります\n"
    "  rendo server start|stop|status DIR\n"
    "                               サーバーのインストールの Firebird サーバーを起動・停止・確認します\n"
    "                               (status の終了コード: 0 起動中、3 停止中、4 確認できない)\n"
    "  rendo export DATA --out FILE [--from セル] [--to セル] [--tax 0|1] [--param N] [--operator コード]\n"
    "                               [--strict]\n"
    "                               データの中間ファイルを作ります (パスワードは SHOSEI_PASSWORD "
    "または端末から)\n"
    "                               --strict: 決算書の確認で問題があればファイルを作らず終了コード 1\n"
    "  rendo check DATA [export と同じオプション]\n"
    "                               中間ファイルに載る決算書を確認します (何も書きません。0 問題なし、1 "
    "問題あり)\n"
    "  rendo share acquire|store|clear 共有フォルダ [--operator コード]\n"
    "                               共有データを取得・保管します (clear: 取得状態の解除)。終了コード: 0 "
    "完了、\n"
    "                               1 中止 (理由は標準エラー)、2 失敗\n"
    "  rendo share list [ドライブ]  共有ドライブのデータリストを作り直して表示します\n";

int Init(const std::string& dir, const TServerChoice& server) {
    const TProgramPlaces places = LoadProgramPlaces();
    TUndoList undo;
    const std::string made = InitInstallation(dir, places, undo, server);
    undo.Keep();
    std::cout << made << "\n";
    return 0;
}

int AddData(const std::string& file, const std::string& sharedDrive) {
    const TProgramPlaces places = LoadProgramPlaces();
    const TInstallation inst = OpenInstallation(places);
    std::cout << AddDataSet(inst, places, file, sharedDrive) << "\n";
    return 0;
}

int Demo(const std::string& dir, const TServerChoice& server) {
    const TProgramPlaces places = LoadProgramPlaces();
    TUndoList undo;
    const std::string made = InitInstallation(dir, places, undo, server);
    UseInstallationEnvironment(made);
    const TInstallation inst = OpenInstallation(places);
    std::vector<std::string> folders;
    for (const char* name : {"demo-manufacturing.json", "demo-medical.json"})
        folders.push_back(AddDataSet(inst, places, JoinPath(places.dataFolder, name)));
    undo.Keep();
    std::cout << made << "\n";
    for (const auto& f : folders)
        std::cout << f << "\n";
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && (args[0] == "help" || args[0] == "--help" || args[0] == "-h")) {
        std::cout << kUsage;
        return 0;
    }
    if (!args.empty() && args[0] == "export") {
        try {
            return RunExportCommand(std::vector<std::string>(args.begin() + 1, args.end()));
        } catch (const std::exception& e) {
            std::cerr << "rendo export: 中間ファイルの作成に失敗しました。(" << e.what() << ")\n";
            return 2;
        }
    }
    if (!args.empty() && args[0] == "share") {
        try {
            return RunShareCommand(std::vector<std::string>(args.begin() + 1, args.end()));
        } catch (const std::exception& e) {
            std::cerr << "rendo share: 共有データの処理に失敗しました。(" << e.what() << ")\n";
            return 2;
        }
    }
    if (!args.empty() && args[0] == "check") {
        try {
            return RunCheckCommand(std::vector<std::string>(args.begin() + 1, args.end()));
        } catch (const std::exception& e) {
            std::cerr << "rendo check: 決算書の確認に失敗しました。(" << e.what() << ")\n";
            return 2;
        }
    }
    const bool takesServerOptions = !args.empty() && (args[0] == "init" || args[0] == "demo");
    const bool known =
        takesServerOptions || (!args.empty() && (args[0] == "add-data" || args[0] == "server"));
    const bool addShared =
        args.size() == 4 && args[0] == "add-data" && args[2] == "--shared" && args[3].size() == 1;
    if (!known || args.size() < 2 || (args[0] == "add-data" && args.size() != 2 && !addShared)) {
        std::cerr << kUsage;
        return 2;
    }
    TServerChoice server;
    if (takesServerOptions) {
        try {
            server = ParseServerChoice(std::vector<std::string>(args.begin() + 2, args.end()));
        } catch (const ERendoError& e) {
            std::cerr << "rendo " << args[0] << ": " << e.what() << "\n" << kUsage;
            return 2;
        }
    }
    try {
        if (args[0] == "init") return Init(args[1], server);
        if (args[0] == "add-data") return AddData(args[1], addShared ? args[3] : "");
        if (args[0] == "server")
            return RunServerCommand(std::vector<std::string>(args.begin() + 1, args.end()));
        return Demo(args[1], server);
    } catch (const ERendoError& e) {
        std::cerr << "rendo " << args[0] << ": " << e.what() << "\n";
    } catch (const EFbError& e) {
        std::cerr << "rendo " << args[0] << ": データベースの処理に失敗しました。(" << e.what() << ")\n";
    } catch (const std::exception& e) {
        std::cerr << "rendo " << args[0] << ": 処理に失敗しました。(" << e.what() << ")\n";
    }
    return 1;
}
