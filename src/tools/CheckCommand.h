#pragma once
// rendo check: the statements of one data set built as `rendo export` builds them, checked, and
// nothing written: neither the file nor the link settings. For batches that want to know before they
// file.
#include <string>
#include <vector>

namespace shosei {
class THojinZeiDataExport;
}

namespace shosei::rendo {

const char* CheckUsage();

// Runs the check with the command-line arguments after "check" (those of the export; --out is not
// needed and is ignored). Exit code 0 nothing found, 1 findings, 2 failure.
int RunCheckCommand(const std::vector<std::string>& args);

// The check on an export object whose session is open: prints the key figures and the result on
// standard output, one finding a line; returns the exit code as above.
int ReportStatementCheck(THojinZeiDataExport& exp);

} // namespace shosei::rendo
