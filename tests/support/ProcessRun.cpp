/*
 * Starts programs as child processes with fork and execv, with their standard output and error
 * sent to files that Wait reads back once waitpid has collected the child. RunProcess is
 * StartProcess followed at once by Wait. ThroughEnvFile wraps a command so that a shell sources an
 * env file first, and UseInstallationEnvironment copies that file's export lines into this process
 * instead.
 */
#include "support/ProcessRun.h"

#include "platform/AtomicFile.h"
#include "platform/Paths.h"

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace shosei::test {

TStartedProcess StartProcess(const std::string& folder, const std::string& stem,
                             const std::vector<std::string>& argv,
                             const std::vector<std::pair<std::string, std::string>>& extraEnv) {
    TStartedProcess started;
    started.outPath = JoinPath(folder, stem + ".out");
    started.errPath = JoinPath(folder, stem + ".err");
    // Only the child sets extraEnv, after the fork, so the test process's own environment stays as
    // it was.
    const pid_t pid = ::fork();
    if (pid == 0) {
        for (const auto& [name, value] : extraEnv)
            ::setenv(name.c_str(), value.c_str(), 1);
        // O_TRUNC makes a reused stem replace the earlier run's output rather than append to it.
        const int out = ::open(started.outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(started.errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, 1);
        ::dup2(err, 2);
        // execv needs non-const char pointers, so argv is copied, and the copies must live until
        // execv runs.
        std::vector<std::string> args = argv;
        std::vector<char*> raw;
        for (auto& a : args)
            raw.push_back(a.data());
        // The list ends with a null pointer as execv requires; execv returns only on failure, and
        // the child then leaves with 127 through _exit, which skips the parent's exit handlers.
        raw.push_back(nullptr);
        ::execv(raw[0], raw.data());
        ::_exit(127);
    }
    started.pid = pid;
    return started;
}

TProcessRun TStartedProcess::Wait() const {
    int status = 0;
    ::waitpid(pid, &status, 0);
    TProcessRun run;
    // A child ended by a signal, such as SIGKILL, is reported as -1.
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    ReadWholeFile(outPath, run.out);
    ReadWholeFile(errPath, run.err);
    return run;
}

TProcessRun RunProcess(const std::string& folder, const std::string& stem,
                       const std::vector<std::string>& argv,
                       const std::vector<std::pair<std::string, std::string>>& extraEnv) {
    return StartProcess(folder, stem, argv, extraEnv).Wait();
}

std::vector<std::string> ThroughEnvFile(const std::string& envFile, const std::vector<std::string>& argv) {
    // "sh" becomes $0, so $1 is envFile; after sourcing it, shift drops it and exec replaces the
    // shell with argv, e.g. {"/x/rendo", "list"} runs as /x/rendo list.
    std::vector<std::string> shell{"/bin/sh", "-c", ". \"$1\" && shift && exec \"$@\"", "sh", envFile};
    shell.insert(shell.end(), argv.begin(), argv.end());
    return shell;
}

void UseInstallationEnvironment(const std::string& envFile) {
    std::ifstream in(envFile);
    std::string line;
    while (std::getline(in, line)) {
        // For "export FOO='bar'", the name is taken from after the seven characters of "export "
        // up to '=', and the surrounding single quotes are stripped, giving FOO=bar.
        if (!line.starts_with("export ")) continue;
        const size_t equals = line.find('=');
        std::string value = line.substr(equals + 1);
        if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'')
            value = value.substr(1, value.size() - 2);
        ::setenv(line.substr(7, equals - 7).c_str(), value.c_str(), 1);
    }
}

} // namespace shosei::test
