#pragma once
// rendo export: the wizard's finish step without the window, for one data set of the installation the
// environment names. Accountants with many client companies make their files in batch with it.
#include <string>
#include <vector>

namespace shosei::rendo {

enum class TExportAction {
    Write, // make the file
    Check, // build and check the statements only (rendo check)
};

// Runs the export with the command-line arguments after "export"; returns the exit code: 0 the file
// was made, 1 the export stopped with a notice (also findings of the self-check under --strict), 2 it
// failed (messages on standard error). With the action Check the same session checks the statements
// and writes nothing; the exit code is then that of the check.
int RunExportCommand(const std::vector<std::string>& args, TExportAction action = TExportAction::Write);

} // namespace shosei::rendo
