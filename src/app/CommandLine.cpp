#include "app/CommandLine.h"

#include <charconv>
#include <limits>

namespace shosei {
namespace {

template <typename T>
std::optional<T> DecimalField(const std::string& text) {
    long long value = 0;
    if (text.empty()) return std::nullopt;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
    if (value < static_cast<long long>(std::numeric_limits<T>::min()) ||
        value > static_cast<long long>(std::numeric_limits<T>::max()))
        return std::nullopt;
    return static_cast<T>(value);
}

} // namespace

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
    auto wnd = DecimalField<int32_t>(fields[0]);
    auto msg = DecimalField<uint32_t>(fields[1]);
    auto param = DecimalField<int32_t>(fields[2]);
    if (!wnd || !msg || !param) return std::nullopt;
    return TCallerArgs{*wnd, *msg, *param, more ? argument.substr(start) : std::string()};
}

} // namespace shosei
