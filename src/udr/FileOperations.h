#pragma once
// The file and folder operations the database server performs for its clients, each confined to the
// installation's data roots. Every operation answers true only when it was done (or, for the tests,
// when the answer is yes); a refused path answers false and touches nothing.
//
//   FEXIST  path 1 is a regular file          DEXIST  path 1 is a folder
//   FDEL    delete the regular file path 1     MKDIR   make folder path 1 with missing parents
//   FCOPY   copy the regular file path 1 to    RMDIR   remove the empty folder path 1
//           path 2, replacing a regular file
//           there; written under a temporary
//           name and renamed into place
#include <string>
#include <vector>

namespace shosei::udr {

// Modes of FILEOPERATION; an unknown mode answers false.
bool RunFileOperation(const std::vector<std::string>& roots, const std::string& mode,
                      const std::string& path1, const std::string& path2);
// Modes of DIRECTORYTEST; an unknown mode answers false.
bool RunDirectoryTest(const std::vector<std::string>& roots, const std::string& mode,
                      const std::string& path);

} // namespace shosei::udr
