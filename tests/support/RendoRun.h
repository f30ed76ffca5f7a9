#pragma once
// The rendo tool built with the tests, run as a process the way a script or a person runs it.
#include "support/ProcessRun.h"

#include <string>
#include <utility>
#include <vector>

namespace shosei::test {

// The path of the rendo program of this build.
std::string RendoPath();

// Runs rendo with the arguments; its output is kept in "<folder>/rendo-<n>.out" and ".err", n counting the
// runs of the test program. With `envFile` it starts as a script of an installation would (". envFile"
// first); `extraEnv` is added to its environment.
TProcessRun RunRendo(const std::string& folder, const std::vector<std::string>& args,
                     const std::string& envFile = {},
                     const std::vector<std::pair<std::string, std::string>>& extraEnv = {});

} // namespace shosei::test
