#pragma once
// The programs that must not run while this one starts: the accounting application, its tools, and a
// wizard already running. Each holds a named mutex while it runs.

namespace shosei {

// Shows the information box of the first such program that runs and returns true; false when none runs.
bool RefusedByRunningProgram();

} // namespace shosei
