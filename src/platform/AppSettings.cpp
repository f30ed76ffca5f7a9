#include "platform/AppSettings.h"

namespace shosei {

TAppSettings& AppSettings() {
    static TAppSettings settings;
    return settings;
}

} // namespace shosei
