#pragma once

namespace shosei {

// The whole life of the wizard process: the single-instance guard, the main window, the start-up
// initialisation and the message loop. Returns the process exit code, which is the result posted to
// a calling application: 0 file made, 1 cancelled, 2 failed or not finished (refusals included).
int RunApplication(int argc, char** argv);

} // namespace shosei
