#pragma once

namespace shosei {

// The whole life of the wizard process: the single-instance guard, the main window, the start-up
// initialisation and the message loop. Returns the process exit code.
int RunApplication(int argc, char** argv);

} // namespace shosei
