#pragma once
// rendo status: the status of one data set by its name, with the operator, computer and process of an
// in-use mark and whether that mark was left by a program that has ended; with --clear such a mark is
// cleared, under the rights of the details dialog (the operator who set it, or an operator who may use
// every data set). For administrators and scripts after a crash.
#include <string>
#include <vector>

namespace shosei::rendo {

extern const char* const kStatusUsage;

// Runs the command with the arguments after "status". Exit code 0 shown (or cleared), 1 the clearing
// was refused, 2 failure.
int RunStatusCommand(const std::vector<std::string>& args);

} // namespace shosei::rendo
