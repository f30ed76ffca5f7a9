/*
 * Runs the rendo program whose path the build supplies as SHOSEI_RENDO_PATH, naming each run's
 * output files by a counter shared across the process.
 */
#include "support/RendoRun.h"

#include <atomic>

namespace shosei::test {

std::string RendoPath() {
    return SHOSEI_RENDO_PATH;
}

TProcessRun RunRendo(const std::string& folder, const std::vector<std::string>& args,
                     const std::string& envFile,
                     const std::vector<std::pair<std::string, std::string>>& extraEnv) {
    // Atomic so that concurrent calls get distinct numbers; the first run is rendo-1.
    static std::atomic<int> runs{0};
    std::vector<std::string> argv{RendoPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    if (!envFile.empty()) argv = ThroughEnvFile(envFile, argv);
    return RunProcess(folder, "rendo-" + std::to_string(++runs), argv, extraEnv);
}

} // namespace shosei::test
