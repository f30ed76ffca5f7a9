#include "support/FbTestServer.h"

#include "platform/AtomicFile.h"
#include "platform/Paths.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace shosei::test {
namespace {

const char* const kFirebirdLib = "/usr/lib/x86_64-linux-gnu/firebird/3.0";

int FreePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

bool Listening(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

// Runs isql-fb with the private root and the statements on standard input.
void Isql(const std::string& root, const std::string& args, const std::string& statements) {
    const std::string script = root + "/isql-input.sql";
    WriteFileAtomic(script, statements);
    const std::string command = "FIREBIRD='" + root + "' FIREBIRD_LOCK='" + root + "/lock' isql-fb -q " + args +
                                " -i '" + script + "' >'" + root + "/isql.log' 2>&1";
    if (std::system(command.c_str()) != 0) {
        std::string log;
        ReadWholeFile(root + "/isql.log", log);
        throw std::runtime_error("isql-fb failed: " + log);
    }
}

// The files of a private Firebird root: the character sets as real copies (the engine refuses links),
// the messages, the plugins and an empty database list.
void PrepareRoot(const std::string& root) {
    fs::create_directories(root + "/intl");
    fs::create_directories(root + "/plugins");
    fs::create_directories(root + "/lock");
    fs::copy_file(std::string(kFirebirdLib) + "/intl/libfbintl.so", root + "/intl/libfbintl.so");
    fs::copy_file("/etc/firebird/3.0/fbintl.conf", root + "/intl/fbintl.conf");
    fs::copy_file(std::string(kFirebirdLib) + "/firebird.msg", root + "/firebird.msg");
    fs::copy_file("/etc/firebird/3.0/plugins.conf", root + "/plugins.conf");
    for (auto& entry : fs::directory_iterator(std::string(kFirebirdLib) + "/plugins"))
        fs::create_symlink(entry.path(), root + "/plugins/" + entry.path().filename().string());
    WriteFileAtomic(root + "/databases.conf", "");
}

} // namespace

std::string MakeClassicEngineRoot(const std::string& folder) {
    const std::string root = JoinPath(folder, "fbclassic");
    PrepareRoot(root);
    WriteFileAtomic(root + "/firebird.conf", "ServerMode = Classic\n");
    return root;
}

FbTestServer::FbTestServer(const std::string& folder, const std::string& user, const std::string& password)
    : root_(JoinPath(folder, "fbroot")), port_(FreePort()) {
    PrepareRoot(root_);
    const std::string security = root_ + "/security3.fdb";
    WriteFileAtomic(root_ + "/firebird.conf",
                    "RemoteBindAddress = 127.0.0.1\n"
                    "RemoteServicePort = " + std::to_string(port_) + "\n"
                    "ServerMode = Super\n"
                    "SecurityDatabase = " + security + "\n"
                    "AuthServer = Srp\nAuthClient = Srp\nUserManager = Srp\n"
                    "IpcName = shosei_test_" + std::to_string(port_) + "\n");

    Isql(root_, "-user SYSDBA", "create database '" + security + "';\n");
    Isql(root_, "-user SYSDBA '" + security + "'", "input '/usr/share/firebird/3.0/security.sql';\n");
    Isql(root_, "-user SYSDBA '" + security + "'",
         std::string("create user SYSDBA password '") + SysdbaPassword() + "' using plugin Srp;\n" +
             "create user " + user + " password '" + password + "' using plugin Srp;\n" +
             "grant create database to user " + user + ";\ncommit;\n");

    pid_ = ::fork();
    if (pid_ == 0) {
        ::setenv("FIREBIRD", root_.c_str(), 1);
        ::setenv("FIREBIRD_LOCK", (root_ + "/lock").c_str(), 1);
        std::freopen((root_ + "/server.log").c_str(), "w", stdout);
        std::freopen((root_ + "/server.log").c_str(), "a", stderr);
        ::execl("/usr/sbin/firebird", "firebird", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    for (int i = 0; i < 200 && !Listening(port_); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!Listening(port_)) throw std::runtime_error("the test Firebird server did not start");
}

FbTestServer::~FbTestServer() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        for (int i = 0; i < 100; ++i) {
            if (::waitpid(pid_, &status, WNOHANG) == pid_) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
    }
}

std::string FbTestServer::Host() const { return "127.0.0.1/" + std::to_string(port_); }

} // namespace shosei::test
