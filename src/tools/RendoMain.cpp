// rendo: makes local installations of the accounting system and its data sets for the wizard, its
// tests and its demo.
//
//   rendo init DIR [--server [--host H] [--port P]]
//                                  a new installation in DIR; with --server one whose databases belong
//                                  to its own Firebird server
//   rendo add-data DESCRIPTION [--place N | --shared S]
//                                  a data set from a JSON description, into the installation that the
//                                  environment names (". DIR/env.sh"); with --place into data place N,
//                                  with --shared in a new folder of shared drive S, registered as shared data
//   rendo place N NAME             names data place N of that (server) installation
//   rendo demo DIR [--server ...]  init and the two demo companies; a server installation also gets a
//                                  second named data place with a third company
//   rendo server start|stop|status DIR
//                                  the Firebird server of a server installation
//   rendo export DATA --out FILE   the intermediate file of one data set, as the wizard makes it
//   rendo check DATA               the statements of that file checked, nothing written
//   rendo status DATA [--clear]    the status of a data set; --clear clears a mark left by an ended program
//   rendo share acquire|store|clear SHARED_FOLDER, rendo share list [DRIVE]
//                                  shared data on a shared drive (tools/ShareCommand.h)
//
// Exit codes: 0 done, 1 refused or failed (the message names the cause and its place), 2 wrong usage;
// "server status": 0 running, 3 stopped, 4 the state can't be told; "status": 0 shown or cleared,
// 1 clearing refused, 2 failure.
#include "db/FbError.h"
#include "platform/Paths.h"
#include "tools/CheckCommand.h"
#include "tools/DataSetCommand.h"
#include "tools/ExportCommand.h"
#include "tools/Installation.h"
#include "tools/JsonPlace.h"
#include "tools/PlaceCommand.h"
#include "tools/ShareCommand.h"
#include "tools/StatusCommand.h"

#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace shosei;
using namespace shosei::rendo;

// Arguments that do not fit the command: exit code 2 with the usage.
class ERendoUsage : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

const char* const kUsage =
    "使い方:\n"
    "  rendo init DIR               DIR に財務システムのインストールを作ります (. DIR/env.sh で使えます)\n"
    "    [--server [--host H] [--port P]]\n"
    "                               --server: データベースを専用の Firebird サーバーに置くサーバーの\n"
    "                               インストール (既定 --host 127.0.0.2、ポートは空いているもの)\n"
    "  rendo add-data FILE.json [--place N | --shared S]\n"
    "                               環境変数が指すインストールに、説明ファイルからデータを追加します\n"
    "                               (--place: サーバーのインストールのデータの場所 N に追加します)\n"
    "                               (--shared: 共有ドライブ S の新しいフォルダに作り、共有データとして"
    "登録します)\n"
    "  rendo place N 名称           サーバーのインストールのデータの場所 N (1〜99) に名前を付けます\n"
    "                               (フォルダとデータリストの領域を作ります)\n"
    "  rendo demo DIR [--server ...]\n"
    "                               init と、デモ会社2社 (製造業の株式会社、医療法人) のデータを作ります\n"
    "                               (--server: データの場所「横浜事務所」と、そこにもう1社を作ります)\n"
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
    "  rendo status DATA [--clear] [--operator コード]\n"
    "                               データの状態 (使用中など)、オペレータ、コンピュータを表示します\n"
    "                               --clear: 終了したプログラムが残した「使用中」をクリアします\n"
    "                               (0 表示・クリアした、1 クリアできない、2 失敗)\n"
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

int AddData(const std::vector<std::string>& args) {
    const bool withPlace = args.size() == 4 && args[2] == "--place";
    const bool withShared = args.size() == 4 && args[2] == "--shared" && args[3].size() == 1;
    if (args.size() != 2 && !withPlace && !withShared)
        throw ERendoUsage(
            "add-data には説明ファイルと、必要なら --place N か --shared S のどちらか一つを指定して下さい。");
    const int place = withPlace ? ParseDataPlace(args[3]) : 0;
    const TProgramPlaces places = LoadProgramPlaces();
    const TInstallation inst = OpenInstallation(places);
    std::cout << AddDataSet(inst, places, args[1], place, withShared ? args[3] : "") << "\n";
    return 0;
}

int NamePlace(const std::vector<std::string>& args) {
    if (args.size() != 3) throw ERendoUsage("place にはデータの場所の番号と名称を指定して下さい。");
    const int rec = ParseDataPlace(args[1]);
    const TProgramPlaces places = LoadProgramPlaces();
    const TInstallation inst = OpenInstallation(places);
    std::cout << NameDataPlace(inst, rec, args[2]) << "\n";
    return 0;
}

// The data place of the demo's third company in a server installation.
constexpr int kDemoPlace = 1;

int Demo(const std::string& dir, const TServerChoice& server) {
    const TProgramPlaces places = LoadProgramPlaces();
    TUndoList undo;
    const std::string made = InitInstallation(dir, places, undo, server);
    UseInstallationEnvironment(made);
    TInstallation inst = OpenInstallation(places);
    // The new installation's server has not been started: nobody but this tool can open its files.
    inst.serverHost.clear();
    std::vector<std::string> folders;
    for (const char* name : {"demo-manufacturing.json", "demo-medical.json"})
        folders.push_back(AddDataSet(inst, places, JoinPath(places.dataFolder, name)));
    if (server.enabled) {
        // A second data place with a company of its own, to choose between places in the selection.
        NameDataPlace(inst, kDemoPlace, "横浜事務所");
        folders.push_back(
            AddDataSet(inst, places, JoinPath(places.dataFolder, "demo-branch.json"), kDemoPlace));
    }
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
    if (!args.empty() && args[0] == "status") {
        try {
            return RunStatusCommand(std::vector<std::string>(args.begin() + 1, args.end()));
        } catch (const std::exception& e) {
            std::cerr << "rendo status: データの状態の確認に失敗しました。(" << e.what() << ")\n";
            return 2;
        }
    }
    const bool takesServerOptions = !args.empty() && (args[0] == "init" || args[0] == "demo");
    const bool known =
        takesServerOptions ||
        (!args.empty() && (args[0] == "add-data" || args[0] == "server" || args[0] == "place"));
    if (!known || args.size() < 2) {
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
        if (args[0] == "add-data") return AddData(args);
        if (args[0] == "place") return NamePlace(args);
        if (args[0] == "server")
            return RunServerCommand(std::vector<std::string>(args.begin() + 1, args.end()));
        return Demo(args[1], server);
    } catch (const ERendoUsage& e) {
        std::cerr << "rendo " << args[0] << ": " << e.what() << "\n" << kUsage;
        return 2;
    } catch (const ERendoError& e) {
        std::cerr << "rendo " << args[0] << ": " << e.what() << "\n";
    } catch (const EFbError& e) {
        std::cerr << "rendo " << args[0] << ": データベースの処理に失敗しました。(" << e.what() << ")\n";
    } catch (const std::exception& e) {
        std::cerr << "rendo " << args[0] << ": 処理に失敗しました。(" << e.what() << ")\n";
    }
    return 1;
}
