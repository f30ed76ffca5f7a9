#pragma once
// rendo share: shared data on a shared drive, acquired, stored and listed for scripts and tests through
// the implementation the data selection uses.
//
//   rendo share acquire SHARED_FOLDER --operator N   registers the folder in a free slot when this
//                                                     installation does not list it yet, acquires it and
//                                                     prints the working folder as its last line
//   rendo share store SHARED_FOLDER --operator N     stores it back
//   rendo share clear SHARED_FOLDER --operator N     clears the hold of a computer that can't store any more
//   rendo share list [DRIVE]                         rebuilds and prints the mirror of the drives
//
// Exit codes: 0 done, 1 refused (the message on standard error), 2 failure.
#include <string>
#include <vector>

namespace shosei::rendo {

extern const char* const kShareUsage;

// The arguments after "share"; returns the exit code.
int RunShareCommand(const std::vector<std::string>& args);

} // namespace shosei::rendo
