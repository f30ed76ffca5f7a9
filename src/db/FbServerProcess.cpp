/*
 * Runs a private Firebird server out of one root folder: it builds the folder, the server's
 * configuration, security database and users, and it starts, inspects and stops the server
 * process. A server's state comes from three checks that QueryFbServer combines: the pid file in
 * the root, whether that PID is the server binary started with FIREBIRD=<root>, and whether
 * anything accepts TCP connections at the place's address and port. CreateFbServerRoot has to run
 * first, because StartFbServer refuses a root without firebird.conf. StartFbServer spawns the
 * server detached, records its PID and polls until both checks hold. StopFbServer sends SIGTERM,
 * then SIGKILL, and removes the pid file. Child programs go through TChildProgram, which lays out
 * argv and the environment before fork.
 */
#include "db/FbServerProcess.h"

#include "platform/AtomicFile.h"
#include "platform/Paths.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace shosei {
namespace {

// Where the distribution installs the server and its files.
const char* const kFirebirdLib = "/usr/lib/x86_64-linux-gnu/firebird/3.0";
const char* const kFirebirdEtc = "/etc/firebird/3.0";
const char* const kServerBinary = "/usr/sbin/firebird";
const char* const kIsql = "/usr/bin/isql-fb";
const char* const kSecuritySql = "/usr/share/firebird/3.0/security.sql";
// How long a starting server may take before it answers, and a stopping one before it is gone.
constexpr auto kStartWait = std::chrono::seconds(30);
constexpr auto kStopWait = std::chrono::seconds(30);
// Interval between checks while waiting for a server to answer or to exit.
constexpr auto kPoll = std::chrono::milliseconds(50);
// Upper bound, in milliseconds, on the poll for a pending connect in Answering.
constexpr int kConnectWaitMs = 5000;

// StartFbServer writes this file as the decimal PID plus a newline. QueryFbServer and StopFbServer
// read it back through ReadPid.
std::string PidFile(const std::string& root) {
    return JoinPath(root, "firebird.pid");
}
// The server's standard output and errors, appended to across starts (see SpawnServer). Its tail
// is shown when a start fails.
std::string LogFile(const std::string& root) {
    return JoinPath(root, "server.log");
}

// Builds an SQL string literal by doubling each single quote: O'Neil becomes 'O''Neil'. Paths and
// passwords pass through this before going into isql input.
std::string SqlText(const std::string& text) {
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("''") : std::string(1, c);
    return quoted + "'";
}

// CreateFbServerRoot pastes user names unquoted into CREATE USER and mapping statements. Only 1 to
// 31 characters of letters, digits or underscore are accepted.
bool IsPlainUserName(const std::string& name) {
    if (name.empty() || name.size() > 31) return false;
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    return true;
}

// The last lines of the server's log, to show why it did not start.
std::string LogTail(const std::string& root) {
    std::string text;
    ReadWholeFile(LogFile(root), text);
    // A log of 1000 bytes keeps its last 600, prefixed with an ellipsis. The read result is
    // ignored, so a missing log gives an empty tail.
    if (text.size() > 600) text = "…" + text.substr(text.size() - 600);
    return text;
}

struct TAddress {
    sockaddr_storage addr{};
    socklen_t length = 0;
    // Overwritten by ResolveAddress with the family of the address it found.
    int family = AF_INET;
};

// The socket address of the place; false when the address can't be resolved.
bool ResolveAddress(const std::string& host, int port, TAddress& out) {
    // Any family is allowed, so IPv4 and IPv6 both resolve. AI_NUMERICSERV keeps the port from
    // being looked up as a service name. Only the first result is used.
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || found == nullptr)
        return false;
    std::memcpy(&out.addr, found->ai_addr, found->ai_addrlen);
    out.length = found->ai_addrlen;
    out.family = found->ai_family;
    ::freeaddrinfo(found);
    return true;
}

// Uncertain checks return CannotTell rather than No, so QueryFbServer reports them as not
// determinable instead of "stopped".
enum class TAnswer { Yes, No, CannotTell };

// Whether something accepts connections at the place.
TAnswer Answering(const TFbServerPlace& place) {
    TAddress address;
    if (!ResolveAddress(place.bindAddress, place.port, address)) return TAnswer::CannotTell;
    // The socket is non-blocking, so connect returns EINPROGRESS at once, and the wait is bounded
    // by the poll below.
    const int fd = ::socket(address.family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return TAnswer::CannotTell;
    int error =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address.addr), address.length) == 0 ? 0 : errno;
    if (error == EINPROGRESS) {
        // A listener that does not take the connection leaves the answer open, not "no".
        pollfd wait{fd, POLLOUT, 0};
        socklen_t length = sizeof error;
        // On a timeout, poll returns 0 and error stays EINPROGRESS, which yields CannotTell.
        // Otherwise SO_ERROR holds the connect's outcome.
        if (::poll(&wait, 1, kConnectWaitMs) == 1) ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
    }
    ::close(fd);
    if (error == 0) return TAnswer::Yes;
    // Only a refused connection proves that nothing listens there.
    return error == ECONNREFUSED ? TAnswer::No : TAnswer::CannotTell;
}

// Alive and not a zombie.
bool ProcessAlive(int pid) {
    std::string stat;
    // Without /proc/<pid>/stat, kill with signal 0 probes existence. EPERM means the process
    // exists but belongs to someone else.
    if (!ReadWholeFile("/proc/" + std::to_string(pid) + "/stat", stat))
        return ::kill(pid, 0) == 0 || errno == EPERM;
    // The state letter follows "pid (comm) ". rfind is used because comm may itself contain ')'.
    // For "1234 (firebird) S ..." the character at close+2 is 'S', so the process is alive.
    const auto close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

// Whether the process is the server of this root: the server binary, started with FIREBIRD=<root>.
TAnswer ServerOfRoot(int pid, const std::string& root) {
    const std::string proc = "/proc/" + std::to_string(pid);
    char exe[4096];
    // readlink does not terminate the buffer, so n bounds the string. ENOENT or ESRCH means the
    // process is gone.
    const ssize_t n = ::readlink((proc + "/exe").c_str(), exe, sizeof exe - 1);
    if (n < 0) return errno == ENOENT || errno == ESRCH ? TAnswer::No : TAnswer::CannotTell;
    // Prefix comparison with the server binary path: any other executable is not our server.
    if (std::string(exe, static_cast<size_t>(n)).rfind(kServerBinary, 0) != 0) return TAnswer::No;
    std::string environ;
    // Another user's environ is unreadable. That is a CannotTell while the process lives, and a No
    // once it has exited.
    if (!ReadWholeFile(proc + "/environ", environ))
        return ProcessAlive(pid) ? TAnswer::CannotTell : TAnswer::No;
    const std::string wanted = "FIREBIRD=" + root;
    for (size_t start = 0; start < environ.size();) {
        const size_t end = environ.find('\0', start);
        // Each NUL-separated entry is compared whole. With root /a, the entry FIREBIRD=/a/b does
        // not match.
        if (environ.compare(start, (end == std::string::npos ? environ.size() : end) - start, wanted) == 0)
            return TAnswer::Yes;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return TAnswer::No;
}

// The PID the pid file names: 0 when there is none; -1 when it can't be read.
int ReadPid(const std::string& root) {
    struct stat st {};
    // stat separates a missing pid file (0, no server recorded) from one that exists but can't be
    // read (-1).
    if (::stat(PidFile(root).c_str(), &st) != 0) return errno == ENOENT ? 0 : -1;
    std::string text;
    if (!ReadWholeFile(PidFile(root), text)) return -1;
    try {
        // stoi skips leading blanks and stops at the trailing newline. A value of 0, 1 or a
        // negative number counts as unreadable, so init or a process group is never signalled.
        const int pid = std::stoi(text);
        return pid > 1 ? pid : -1;
    } catch (const std::exception&) {
        return -1;
    }
}

// A program with its arguments and environment laid out before fork: the child of a process with
// threads (the database client's) may only call what is safe between fork and exec.
class TChildProgram {
public:
    TChildProgram(const std::vector<std::string>& argv,
                  const std::vector<std::pair<std::string, std::string>>& extraEnv, const std::string& output,
                  int outputFlags)
        : args_(argv), output_(output), outputFlags_(outputFlags) {
        // Copies the caller's environment, dropping each entry whose name extraEnv overrides. The
        // overrides are appended afterwards.
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            const bool replaced = std::any_of(extraEnv.begin(), extraEnv.end(), [&](const auto& v) {
                // Matching "NAME=" keeps FIREBIRD from also removing FIREBIRD_LOCK=... entries.
                return entry.compare(0, v.first.size() + 1, v.first + "=") == 0;
            });
            if (!replaced) env_.push_back(entry);
        }
        for (const auto& [name, value] : extraEnv)
            env_.push_back(name + "=" + value);
        // argp_ and envp_ point into the strings of args_ and env_, so those vectors must not
        // change after construction.
        for (auto& a : args_)
            argp_.push_back(a.data());
        argp_.push_back(nullptr);
        for (auto& e : env_)
            envp_.push_back(e.data());
        envp_.push_back(nullptr);
    }

    // In the child: standard input from /dev/null, output and errors to the output file, every other
    // descriptor of the caller (a test runner's pipes, say) closed, then the program.
    [[noreturn]] void Exec() const {
        // A created output file gets mode 0600. Exit code 126 means a file could not be opened,
        // and 127, below, means execve failed.
        const int out = ::open(output_.c_str(), outputFlags_, 0600);
        const int in = ::open("/dev/null", O_RDONLY);
        if (out < 0 || in < 0) ::_exit(126);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(out, 2);
        ::close_range(3, ~0U, 0);
        ::execve(argp_[0], argp_.data(), envp_.data());
        ::_exit(127);
    }

private:
    std::vector<std::string> args_, env_;
    std::vector<char*> argp_, envp_;
    std::string output_;
    int outputFlags_;
};

// Runs the program and returns its exit code (-1 when it did not exit normally).
int RunProgram(const TChildProgram& program) {
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) program.Exec();
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// FIREBIRD makes the server and isql-fb use this root for configuration and security database.
// FIREBIRD_LOCK points at the lock folder made by PrepareFbRoot.
std::vector<std::pair<std::string, std::string>> RootEnvironment(const std::string& root) {
    return {{"FIREBIRD", root}, {"FIREBIRD_LOCK", JoinPath(root, "lock")}};
}

// Refuses an address this computer does not have or a port somebody else holds.
void CheckBindable(const TFbServerPlace& place) {
    // Tries a real bind so that an unusable address or a taken port is reported in words before
    // the server is spawned.
    TAddress address;
    if (!ResolveAddress(place.bindAddress, place.port, address))
        throw EFbServerError(place.bindAddress +
                             ": アドレスが分かりません。ホスト名またはIPアドレスを確認して下さい。");
    const int fd = ::socket(address.family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw EFbServerError(std::string("ソケットを作れませんでした (") + std::strerror(errno) + ")。");
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    const int result = ::bind(fd, reinterpret_cast<const sockaddr*>(&address.addr), address.length);
    // errno is saved before close, which may overwrite it.
    const int error = errno;
    ::close(fd);
    if (result == 0) return;
    if (error == EADDRINUSE)
        throw EFbServerError(place.Host() +
                             ": このポートは別のプログラムが使っています。別のポートを指定して下さい。");
    if (error == EADDRNOTAVAIL)
        throw EFbServerError(place.bindAddress + ": このコンピューターのアドレスではありません。");
    throw EFbServerError(place.Host() + ": このアドレスで待ち受けできません (" + std::strerror(error) +
                         ")。");
}

// Starts the server detached from the caller (its own session, parent init), so that it outlives the
// command that started it. Returns its PID.
int SpawnServer(const std::string& root) {
    // Built before any fork, as TChildProgram requires. The log is opened for append so earlier
    // runs stay.
    const TChildProgram server({kServerBinary}, RootEnvironment(root), LogFile(root),
                               O_WRONLY | O_CREAT | O_APPEND);
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0) throw EFbServerError("サーバーを起動できませんでした (pipe)。");
    // Double fork. The first child starts a new session, forks the server and reports its PID
    // through the pipe. Once it exits, the server is reparented to init.
    const pid_t first = ::fork();
    if (first < 0) throw EFbServerError("サーバーを起動できませんでした (fork)。");
    if (first == 0) {
        ::setsid();
        const pid_t pid = ::fork();
        if (pid == 0) server.Exec();
        (void)!::write(channel[1], &pid, sizeof pid);
        ::_exit(pid > 0 ? 0 : 1);
    }
    ::close(channel[1]);
    pid_t pid = -1;
    // If the first child dies before writing, read returns 0, which is shorter than a pid_t, and
    // the start fails.
    const ssize_t got = ::read(channel[0], &pid, sizeof pid);
    ::close(channel[0]);
    int status = 0;
    ::waitpid(first, &status, 0);
    if (got != sizeof pid || pid <= 0) throw EFbServerError("サーバーを起動できませんでした (fork)。");
    return pid;
}

} // namespace

void PrepareFbRoot(const std::string& root, const std::string& firebirdConf) {
    try {
        // copy_file and create_symlink fail on existing targets, so PrepareFbRoot expects fresh
        // folders. Every filesystem error becomes an EFbServerError.
        fs::create_directories(JoinPath(root, "intl"));
        fs::create_directories(JoinPath(root, "plugins/udr"));
        fs::create_directories(JoinPath(root, "lock"));
        // The engine refuses character-set files reached through links: real copies.
        fs::copy_file(std::string(kFirebirdLib) + "/intl/libfbintl.so", JoinPath(root, "intl/libfbintl.so"));
        fs::copy_file(std::string(kFirebirdEtc) + "/fbintl.conf", JoinPath(root, "intl/fbintl.conf"));
        fs::copy_file(std::string(kFirebirdLib) + "/firebird.msg", JoinPath(root, "firebird.msg"));
        // Plugin files are linked, not copied. Subfolders of the plugin folder are skipped.
        for (const auto& entry : fs::directory_iterator(std::string(kFirebirdLib) + "/plugins"))
            if (!entry.is_directory())
                fs::create_symlink(entry.path(),
                                   JoinPath(root, "plugins/" + entry.path().filename().string()));
    } catch (const fs::filesystem_error& e) {
        throw EFbServerError(root + ": Firebird のフォルダを作れませんでした (" + e.what() + ")。");
    }
    // The distribution's plugins.conf names the UDR folder of the installed server; this root's own
    // folder is named instead.
    WriteFileAtomic(JoinPath(root, "plugins.conf"), "Plugin = UDR {\n"
                                                    "\tModule = $(dir_plugins)/udr_engine\n"
                                                    "\tConfig = UDR_config\n"
                                                    "}\n\n"
                                                    "Config = UDR_config {\n"
                                                    "\tpath = " +
                                                        JoinPath(root, "plugins/udr") + "\n}\n");
    // An empty databases.conf defines no aliases in this root.
    WriteFileAtomic(JoinPath(root, "databases.conf"), "");
    WriteFileAtomic(JoinPath(root, "firebird.conf"), firebirdConf);
}

void CreateFbServerRoot(const TFbServerSetup& setup) {
    const std::string& root = setup.place.root;
    // Nothing is created for an existing root. User names are checked before any folder is made,
    // so a bad name leaves nothing behind.
    if (fs::exists(root)) throw EFbServerError(root + ": 既にあります。");
    for (const auto& user : setup.users)
        if (!IsPlainUserName(user.name))
            throw EFbServerError(user.name + ": データベースのユーザー名に使えない文字があります。");
    const std::string security = JoinPath(root, "security3.fdb");
    // The IpcName includes the port, so two roots on one machine with different ports get
    // different local IPC names.
    PrepareFbRoot(root, "RemoteBindAddress = " + setup.place.bindAddress + "\n" +
                            "RemoteServicePort = " + std::to_string(setup.place.port) + "\n" +
                            "ServerMode = Super\n"
                            "SecurityDatabase = " +
                            security + "\n" +
                            "AuthServer = Srp\nAuthClient = Srp\nUserManager = Srp\n"
                            "IpcName = shosei_" +
                            std::to_string(setup.place.port) + "\n");
    ::chmod(root.c_str(), 0700);

    // Creates the security database, then fills it with the installed security.sql. Users can only
    // be created after both steps.
    RunIsqlInRoot(root, {"-user", "SYSDBA"}, "create database " + SqlText(security) + ";\n");
    RunIsqlInRoot(root, {"-user", "SYSDBA", security}, "input " + SqlText(kSecuritySql) + ";\n");
    std::string users =
        "create user SYSDBA password " + SqlText(setup.sysdbaPassword) + " using plugin Srp;\n";
    // The users make their databases, and they ask the server which databases are attached (the in-use
    // check). Firebird 3 answers that list to the administrator only, and a service connection counts
    // as the administrator only through a server-wide mapping to RDB$ADMIN (the user's admin flag in the
    // security database is not enough): the users get that mapping. It makes them administrators of
    // this server's databases too, which on a server of one installation are theirs anyway.
    for (size_t i = 0; i < setup.users.size(); ++i) {
        const TFbServerUser& user = setup.users[i];
        // Mapping names are numbered by position, so the second user's mapping is SHOSEI_ADMIN_2.
        users += "create user " + user.name + " password " + SqlText(user.password) + " using plugin Srp;\n" +
                 "grant create database to user " + user.name + ";\n" +
                 "create global mapping SHOSEI_ADMIN_" + std::to_string(i + 1) +
                 " using plugin Srp from user " + user.name + " to role RDB$ADMIN;\n";
    }
    // All users and mappings go in one isql run, ended by a commit. Because of -bail, the first
    // failing statement stops it.
    RunIsqlInRoot(root, {"-user", "SYSDBA", security}, users + "commit;\n");
    // The UDR module is installed only when one is named.
    if (!setup.udrModule.empty()) InstallUdrModule(root, setup.udrModule, setup.dataRoots);
}

void InstallUdrModule(const std::string& root, const std::string& module,
                      const std::vector<std::string>& dataRoots) {
    // This is the folder that plugins.conf, written by PrepareFbRoot, names for UDR modules.
    const std::string folder = JoinPath(root, "plugins/udr");
    std::string bytes;
    if (!ReadWholeFile(module, bytes))
        throw EFbServerError(module + ": サーバーのプロシージャのモジュール (" + kUdrModuleFile +
                             ") がありません。");
    std::string conf = "# The folders the server's file procedures may touch, one a line.\n";
    for (const auto& dataRoot : dataRoots)
        conf += "DataRoot = " + dataRoot + "\n";
    try {
        fs::create_directories(folder);
        // The module is written executable (0755). Its configuration lists one DataRoot line per
        // data folder.
        WriteFileAtomic(JoinPath(folder, kUdrModuleFile), bytes, 0755);
        WriteFileAtomic(JoinPath(folder, "shosei_udr.conf"), conf, 0644);
    } catch (const std::exception& e) {
        throw EFbServerError(folder + ": モジュールを置けませんでした (" + e.what() + ")。");
    }
}

void RunIsqlInRoot(const std::string& root, const std::vector<std::string>& args,
                   const std::string& statements) {
    // The statements may hold passwords: readable by the owner only, removed afterwards.
    const std::string input = JoinPath(root, "isql-input.sql");
    // The input file is written at mode 0600.
    WriteFileAtomic(input, statements, 0600);
    // -q suppresses the prompts. -bail stops at the first failing statement.
    std::vector<std::string> argv = {kIsql, "-q", "-bail"};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.insert(argv.end(), {"-i", input});
    const std::string log = JoinPath(root, "isql.log");
    const int code =
        RunProgram(TChildProgram(argv, RootEnvironment(root), log, O_WRONLY | O_CREAT | O_TRUNC));
    ::unlink(input.c_str());
    std::string output;
    ReadWholeFile(log, output);
    // A failed statement is detected by its text in the output as well as by a nonzero exit code.
    if (code != 0 || output.find("Statement failed") != std::string::npos)
        throw EFbServerError("isql-fb がエラーで終わりました: " + output);
}

int FreeTcpPort(const std::string& bindAddress) {
    TAddress address;
    // Port 0 makes the kernel choose a free port for the bind.
    if (!ResolveAddress(bindAddress, 0, address))
        throw EFbServerError(bindAddress +
                             ": アドレスが分かりません。ホスト名またはIPアドレスを確認して下さい。");
    const int fd = ::socket(address.family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address.addr), address.length) != 0) {
        const int error = errno;
        if (fd >= 0) ::close(fd);
        throw EFbServerError(bindAddress + ": このアドレスで待ち受けできません (" + std::strerror(error) +
                             ")。");
    }
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length);
    ::close(fd);
    // getsockname gives the port the kernel chose. It is read from the IPv4 or IPv6 layout
    // according to the family.
    return bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port)
                                       : ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
}

TFbServerStatus QueryFbServer(const TFbServerPlace& place) {
    TFbServerStatus status;
    const int pid = ReadPid(place.root);
    // Each early return leaves state at its default and sets only the reason in detail.
    if (pid < 0) {
        status.detail = PidFile(place.root) + ": 読めません。";
        return status;
    }
    const TAnswer ours = pid > 0 ? ServerOfRoot(pid, place.root) : TAnswer::No;
    if (ours == TAnswer::CannotTell) {
        status.detail = "プロセス " + std::to_string(pid) + " を調べられません。";
        return status;
    }
    const TAnswer answering = Answering(place);
    if (answering == TAnswer::CannotTell) {
        status.detail = place.Host() + ": 応答を確かめられません。";
        return status;
    }
    if (ours == TAnswer::Yes) {
        status.pid = pid;
        if (answering == TAnswer::Yes) {
            status.state = TFbServerState::Running;
        } else {
            // Our process exists but does not answer, so the PID is reported while state stays at
            // its default.
            status.detail = "サーバーのプロセス " + std::to_string(pid) + " はありますが、" + place.Host() +
                            " で応答しません (起動中か停止中です)。";
        }
        return status;
    }
    // Something answers that is not this root's server, so the place is taken.
    if (answering == TAnswer::Yes) {
        status.detail = place.Host() + ": このサーバーではないプログラムが応答しています。";
        return status;
    }
    status.state = TFbServerState::Stopped;
    return status;
}

int StartFbServer(const TFbServerPlace& place) {
    // An already running server is reused, and its PID is returned.
    const TFbServerStatus before = QueryFbServer(place);
    if (before.state == TFbServerState::Running) return before.pid;
    if (before.state == TFbServerState::Unknown)
        throw EFbServerError("サーバーの状態が分からないため起動しません。" + before.detail);
    if (!FileExists(JoinPath(place.root, "firebird.conf")))
        throw EFbServerError(place.root + ": サーバーの設定 (firebird.conf) がありません。");
    // Checked after the status, so a port held by our own running server never reaches here.
    CheckBindable(place);

    const int pid = SpawnServer(place.root);
    // Written before waiting, so StopFbServer can find the process even if the start times out.
    WriteFileAtomic(PidFile(place.root), std::to_string(pid) + "\n", 0644);
    const auto deadline = std::chrono::steady_clock::now() + kStartWait;
    while (std::chrono::steady_clock::now() < deadline) {
        // Both checks must hold, so another program taking the port in the meantime does not count
        // as a start.
        if (Answering(place) == TAnswer::Yes && ServerOfRoot(pid, place.root) == TAnswer::Yes) return pid;
        // A process that exits early loses its pid file, and the log tail explains why.
        if (!ProcessAlive(pid)) {
            ::unlink(PidFile(place.root).c_str());
            throw EFbServerError("サーバーが起動直後に終了しました。" + LogFile(place.root) + ":\n" +
                                 LogTail(place.root));
        }
        std::this_thread::sleep_for(kPoll);
    }
    // After a timeout, the half-started server is stopped before throwing.
    StopFbServer(place);
    throw EFbServerError("サーバーが " + place.Host() + " で応答しません。" + LogFile(place.root) + ":\n" +
                         LogTail(place.root));
}

bool StopFbServer(const TFbServerPlace& place) {
    const int pid = ReadPid(place.root);
    // No pid file returns false, and a stale pid file is removed and also returns false. An
    // unreadable one, or a process that can't be inspected, throws instead.
    if (pid < 0) throw EFbServerError(PidFile(place.root) + ": 読めません。");
    if (pid == 0) return false;
    const TAnswer ours = ServerOfRoot(pid, place.root);
    if (ours == TAnswer::CannotTell)
        throw EFbServerError("プロセス " + std::to_string(pid) + " を調べられないため停止できません。");
    if (ours == TAnswer::No) {
        // A pid file left by a server that is gone.
        ::unlink(PidFile(place.root).c_str());
        return false;
    }
    ::kill(pid, SIGTERM);
    // SIGTERM, then polling every 50 ms for up to 30 seconds. After that, SIGKILL, with an
    // unlimited wait until the process is gone. ProcessAlive counts a zombie as gone.
    const auto deadline = std::chrono::steady_clock::now() + kStopWait;
    while (ProcessAlive(pid) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(kPoll);
    if (ProcessAlive(pid)) {
        ::kill(pid, SIGKILL);
        while (ProcessAlive(pid))
            std::this_thread::sleep_for(kPoll);
    }
    ::unlink(PidFile(place.root).c_str());
    return true;
}

} // namespace shosei
