#pragma once
// Runs a program the way a script or a user's shell would, and keeps its exit code and output.
#include <string>
#include <utility>
#include <vector>

namespace shosei::test {

struct TProcessRun {
    int code = -1; // exit code; -1 when it did not exit normally
    std::string out, err;
};

// Runs argv (argv[0] a path) with the extra environment variables; standard output and error go to
// "<folder>/<stem>.out" and ".err" and are read back.
TProcessRun RunProcess(const std::string& folder, const std::string& stem,
                       const std::vector<std::string>& argv,
                       const std::vector<std::pair<std::string, std::string>>& extraEnv = {});

// A program started in the background; Wait() collects it like RunProcess.
struct TStartedProcess {
    int pid = -1;
    std::string outPath, errPath;
    TProcessRun Wait() const;
};
TStartedProcess StartProcess(const std::string& folder, const std::string& stem,
                             const std::vector<std::string>& argv,
                             const std::vector<std::pair<std::string, std::string>>& extraEnv = {});

// The command line that runs argv after ". envFile", as a script of an installation would.
std::vector<std::string> ThroughEnvFile(const std::string& envFile, const std::vector<std::string>& argv);

// Takes over into this process the variables an installation's env.sh exports ("export NAME='value'").
void UseInstallationEnvironment(const std::string& envFile);

} // namespace shosei::test
