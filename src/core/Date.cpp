#include "core/Date.h"

#include <cstdio>

namespace shosei {

std::string TDate::ToYmd() const {
    if (IsNull()) return {};
    char text[16];
    std::snprintf(text, sizeof text, "%04d%02d%02d", year, month, day);
    return text;
}

} // namespace shosei
