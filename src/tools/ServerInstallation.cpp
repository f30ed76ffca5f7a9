/*
 * Lays out and drives the Firebird server of a server installation under DIR/server.
 * ParseServerChoice turns the options of init or demo into a TServerChoice. CreateServerPart fixes
 * the port, writes server.ini and the SYSDBA password file, and makes the server root, adding each
 * path to the undo list. AddServerProcedures runs server.sql against the system database with that
 * root. Later commands read the address back through ServerPlaceOf, and RunServerCommand uses it
 * to start, stop or query the server. Server-layer errors are rethrown as ERendoError.
 */
#include "tools/ServerInstallation.h"

#include "core/TextRoutines.h"
#include "dataselect/ServerSettings.h"
#include "platform/AtomicFile.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "tools/Installation.h"
#include "tools/JsonPlace.h"

#include <cstdio>
#include <filesystem>
#include <iostream>

namespace shosei::rendo {
namespace {

namespace fs = std::filesystem;

std::string ServerFolder(const std::string& dir) {
    return JoinPath(dir, "server");
}
std::string ServerIni(const std::string& dir) {
    return JoinPath(ServerFolder(dir), "server.ini");
}
std::string ServerRoot(const std::string& dir) {
    return JoinPath(ServerFolder(dir), "firebird");
}

// The 12 random bytes become 24 lowercase hex characters: the byte 0xA7 gives "a7".
std::string RandomPassword() {
    unsigned char bytes[12] = {};
    FILE* random = std::fopen("/dev/urandom", "rb");
    // A short read counts as failure, like a missing /dev/urandom.
    const bool read = random != nullptr && std::fread(bytes, 1, sizeof bytes, random) == sizeof bytes;
    if (random != nullptr) std::fclose(random);
    if (!read) throw ERendoError("/dev/urandom: パスワードを作れませんでした。");
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

int ParsePort(const std::string& text) {
    // Only 1 to 5 digits get through, so stoi can neither throw nor overflow. "70000" passes here
    // and is refused below, and so is "0".
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
        throw ERendoError(text + ": ポート番号は 1 から 65535 の数字で指定して下さい。");
    const int port = std::stoi(text);
    if (port < 1 || port > 65535)
        throw ERendoError(text + ": ポート番号は 1 から 65535 の数字で指定して下さい。");
    return port;
}

std::string AbsoluteDir(const std::string& dir) {
    std::error_code ec;
    const fs::path path = fs::absolute(dir, ec);
    // An empty argument is refused even though fs::absolute would resolve it to the current
    // folder.
    if (ec || dir.empty()) throw ERendoError(dir + ": フォルダの場所を決められませんでした。");
    // "x/../y/" under /work becomes "/work/y": the dot components are removed as text, and the
    // trailing delimiter is stripped, so "y/" and "y" give the same path.
    return ExcludeTrailingDelimiter(path.lexically_normal().string());
}

} // namespace

TServerChoice ParseServerChoice(const std::vector<std::string>& options) {
    TServerChoice choice;
    bool hostGiven = false, portGiven = false;
    // The options may come in any order. A --host or --port with no value after it falls to the
    // last branch and is refused as an unknown option.
    for (size_t i = 0; i < options.size(); ++i) {
        const std::string& option = options[i];
        if (option == "--server") {
            choice.enabled = true;
        } else if ((option == "--host" || option == "--port") && i + 1 < options.size()) {
            const std::string& value = options[++i];
            if (option == "--host") {
                if (value.find('/') != std::string::npos || !IsValidHostName(value))
                    throw ERendoError(value + ": ホスト名またはIPアドレスとして使えません。");
                choice.host = value;
                hostGiven = true;
            } else {
                choice.port = ParsePort(value);
                portGiven = true;
            }
        } else {
            throw ERendoError(option + ": 分からないオプションです。");
        }
    }
    // This is checked after the loop, so "--port 3050 --server" is accepted.
    if ((hostGiven || portGiven) && !choice.enabled)
        throw ERendoError("--host と --port は --server と一緒に指定して下さい。");
    return choice;
}

std::string ServerDataRoot(const std::string& dir) {
    return JoinPath(ServerFolder(dir), "data");
}

std::string ServerSystemFolder(const std::string& dir) {
    return JoinPath(ServerDataRoot(dir), "sys");
}

TFbServerPlace CreateServerPart(const std::string& dir, const TServerChoice& choice,
                                const TInstallation& inst, const TProgramPlaces& places, TUndoList& undo) {
    TFbServerSetup setup;
    try {
        // A port of 0 takes a port that FreeTcpPort finds free on the host at this moment.
        setup.place = {ServerRoot(dir), choice.host,
                       choice.port != 0 ? choice.port : FreeTcpPort(choice.host)};
    } catch (const EFbServerError& e) {
        throw ERendoError(e.what());
    }
    setup.sysdbaPassword = RandomPassword();
    // The clients send the password as their settings file holds it: in lower case.
    setup.users = {{AsciiUpper(inst.dbUser), AsciiLower(inst.dbPassword)}};
    setup.udrModule = places.udrModule;
    setup.dataRoots = {ServerDataRoot(dir)};

    // The server folder is private to the owner (0700), server.ini is readable by all (0644), and
    // the password file is owner-only (0600).
    undo.MakeFolder(ServerFolder(dir), 0700);
    TIniFile ini(ServerIni(dir));
    ini.WriteString("SERVER", "ADDRESS", setup.place.bindAddress);
    ini.WriteInteger("SERVER", "PORT", setup.place.port);
    // Each path is added to the undo list before it is written.
    undo.Add(ServerIni(dir));
    ini.Save(0644);
    const std::string passwordFile = JoinPath(ServerFolder(dir), "sysdba.password");
    undo.Add(passwordFile);
    WriteFileAtomic(passwordFile, setup.sysdbaPassword + "\n", 0600);
    // The root is listed before CreateFbServerRoot, so it is on the list even when that call
    // throws.
    undo.Add(setup.place.root);
    try {
        CreateFbServerRoot(setup);
    } catch (const EFbServerError& e) {
        throw ERendoError(std::string("サーバーを用意できませんでした。") + e.what());
    }
    return setup.place;
}

void AddServerProcedures(const std::string& dir, const TInstallation& inst, const TProgramPlaces& places) {
    try {
        RunIsqlInRoot(ServerRoot(dir), {"-user", AsciiUpper(inst.dbUser), inst.systemDatabase},
                      "input '" + JoinPath(places.sqlFolder, "server.sql") + "';\n");
    } catch (const EFbServerError& e) {
        throw ERendoError(inst.systemDatabase + ": サーバーのプロシージャを登録できませんでした。" +
                          e.what());
    }
}

TFbServerPlace ServerPlaceOf(const std::string& dirArg) {
    const std::string dir = AbsoluteDir(dirArg);
    if (!FileExists(ServerIni(dir)))
        throw ERendoError(dir + ": サーバーのインストールではありません (" + ServerIni(dir) +
                          " がありません)。\"rendo init DIR --server\" で作って下さい。");
    const TIniFile ini(ServerIni(dir));
    TFbServerPlace place{ServerRoot(dir), ini.ReadString("SERVER", "ADDRESS"),
                         ini.ReadInteger("SERVER", "PORT", 0)};
    // A missing PORT reads as 0, so a server.ini that lacks either value is refused here.
    if (place.bindAddress.empty() || place.port <= 0)
        throw ERendoError(ServerIni(dir) + ": [SERVER] ADDRESS と PORT が必要です。");
    return place;
}

int RunServerCommand(const std::vector<std::string>& args) {
    if (args.size() != 2 || (args[0] != "start" && args[0] != "stop" && args[0] != "status"))
        throw ERendoError("使い方: rendo server start|stop|status DIR");
    const std::string dir = AbsoluteDir(args[1]);
    const TFbServerPlace place = ServerPlaceOf(dir);
    try {
        if (args[0] == "start") {
            // The state is read first so that the message can tell whether the server was already
            // running. The module is installed only when the server is not running.
            const TFbServerStatus before = QueryFbServer(place);
            if (before.state != TFbServerState::Running) {
                // The module of this program goes in, so that a rebuilt module is the one that runs.
                const TProgramPlaces places = LoadProgramPlaces();
                InstallUdrModule(place.root, places.udrModule, {ServerDataRoot(dir)});
            }
            // StartFbServer is called in both cases, and its PID is printed.
            const int pid = StartFbServer(place);
            std::cout << (before.state == TFbServerState::Running ? "サーバーは既に起動しています: "
                                                                  : "サーバーを起動しました: ")
                      << place.Host() << " (PID " << pid << ")\n";
            return 0;
        }
        if (args[0] == "stop") {
            // StopFbServer's result chooses the message: true means a running server was stopped.
            std::cout << (StopFbServer(place) ? "サーバーを停止しました: " : "サーバーは起動していません: ")
                      << place.Host() << "\n";
            return 0;
        }
        const TFbServerStatus status = QueryFbServer(place);
        switch (status.state) {
        case TFbServerState::Running:
            std::cout << "起動しています: " << place.Host() << " (PID " << status.pid << ")\n";
            return 0;
        case TFbServerState::Stopped:
            std::cout << "停止しています: " << place.Host() << "\n";
            return 3;
        case TFbServerState::Unknown:
            // Unknown leaves the switch and ends with code 4 and the detail. Any state the switch
            // does not name ends the same way.
            break;
        }
        std::cout << "状態を確認できません: " << place.Host() << " " << status.detail << "\n";
        return 4;
    } catch (const EFbServerError& e) {
        throw ERendoError(e.what());
    }
}

} // namespace shosei::rendo
