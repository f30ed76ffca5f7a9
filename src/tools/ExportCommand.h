#pragma once
// rendo export: the wizard's finish step without the window, for one data set of the installation the
// environment names. Accountants with many client companies make their files in batch with it.
#include <string>
#include <vector>

namespace shosei::rendo {

// Runs the export with the command-line arguments after "export"; returns the exit code: 0 the file
// was made, 1 the export stopped with a notice, 2 it failed (messages on standard error).
int RunExportCommand(const std::vector<std::string>& args);

} // namespace shosei::rendo
