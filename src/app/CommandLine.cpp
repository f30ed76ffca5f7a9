#include "app/CommandLine.h"
#include "core/TextRoutines.h"

namespace shosei {

std::optional<TCallerArgs> ParseCallerArgument(const std::string& argument) {
    // Fields 1 to 3 end at a comma; a missing field reads as empty (and so is not a number).
    std::string fields[3];
    size_t start = 0;
    bool more = true;
    for (auto& field : fields) {
        if (!more) break;
        size_t comma = argument.find(',', start);
        field = argument.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        more = comma != std::string::npos;
        start = more ? comma + 1 : argument.size();
    }
    auto wnd = ParseDecimalAs<int32_t>(fields[0]);
    auto msg = ParseDecimalAs<uint32_t>(fields[1]);
    auto param = ParseDecimalAs<int32_t>(fields[2]);
    if (!wnd || !msg || !param) return std::nullopt;
    // The caller names the file the wizard makes; without one the wizard could only fail at its end.
    const std::string fileName = more ? argument.substr(start) : std::string();
    if (fileName.find_first_not_of(' ') == std::string::npos) return std::nullopt;
    return TCallerArgs{*wnd, *msg, *param, fileName};
}

} // namespace shosei
