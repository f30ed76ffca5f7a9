/*
 * Holds the single process-wide settings record, created on first use, and derives the workplace
 * name from it.
 */
#include "platform/AppSettings.h"

namespace shosei {

TAppSettings& AppSettings() {
    static TAppSettings settings;
    return settings;
}

std::string WorkplaceName() {
    const TAppSettings& s = AppSettings();
    if (s.connectionKind == kConnectSbc) return s.userName.empty() ? "ANONYMOUS" : s.userName;
    return s.computerName.empty() ? "PCNAME-ERROR" : s.computerName;
}

} // namespace shosei
