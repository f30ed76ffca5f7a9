#pragma once
#include <string>

namespace shosei {

// Fills the folder settings of the installation from the program folder and the product constants
// (application data, ini, log and temp folders, documents, settings file, default system folder, the
// default database login) and creates the folders that are missing. Throws std::runtime_error with the
// user's message when the application data folder can't be had.
void InitFolderSettings(const std::string& programFolder);

} // namespace shosei
