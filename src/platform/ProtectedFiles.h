#pragma once
// Guards the files a written output must never replace: the programs, the installation's settings,
// logs and system database, and the files of the data set being exported. A target is judged by the
// place it resolves to, so a symbolic link or ".." cannot lead the output onto such a file.
#include <string>

namespace shosei {

// Empty when `target` may be written; otherwise the Japanese message that refuses it. The installation's
// folders come from AppSettings(); `dataSetFolder` (may be empty) is the folder of the data set in use.
std::string ProtectedTargetReason(const std::string& target, const std::string& dataSetFolder);

// Shows the refusal in a warning box and returns true when `target` must not be written.
bool RefuseProtectedTarget(const std::string& target, const std::string& dataSetFolder);

} // namespace shosei
