#pragma once
// The intermediate file's name as the user types it on the file page: where it leads, and why it can't
// be used.
#include <string>

namespace shosei {

// The full path the intermediate file named `text` is written to: "~" stands for the home folder, any
// other name without a leading "/" lies below the documents folder; "." and ".." are resolved.
std::string IntermediateFilePath(const std::string& text, const std::string& documentFolder);

// The warning the file page shows for the name `text`, or "" when the file can be written there: no
// file name, a file in the root of the system drive (`systemDrive`), a folder that is missing or that
// can't be written.
std::string FileNameProblem(const std::string& text, const std::string& documentFolder,
                            const std::string& systemDrive);

} // namespace shosei
