/*
 * Keeps the company information and operator settings as function-local statics, created on first
 * use and shared by every caller, and finds a cost-section total group's name by its code.
 */
#include "db/AccInfo.h"

namespace shosei {

TAccInfo& AccInfo() {
    static TAccInfo info;
    return info;
}

TSysDefRec& SysDef() {
    static TSysDefRec rec;
    return rec;
}

std::string TAccInfo::GenkaTotalName(std::string_view code) const {
    for (size_t i = 0; i < kGenkaTotalCodes.size(); ++i)
        if (kGenkaTotalCodes[i] == code) return genkaTotalName[i];
    return {};
}

} // namespace shosei
