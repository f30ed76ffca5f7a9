#pragma once
// The command line of a start by another application: one argument of four comma-separated fields,
// "<caller window>,<message number>,<parameter>,<intermediate file name>".
#include <cstdint>
#include <optional>
#include <string>

namespace shosei {

struct TCallerArgs {
    int64_t callerWnd = 0;
    uint32_t callerMsg = 0;
    int32_t callerParam = 0;
    std::string fileName;
};

// The three numbers must be decimal integers that fit their fields; the file name is everything after
// the third comma, so a name containing a comma stays whole and must not be empty. Nothing is returned
// for a malformed argument.
std::optional<TCallerArgs> ParseCallerArgument(const std::string& argument);

} // namespace shosei
