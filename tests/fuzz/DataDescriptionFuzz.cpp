// The data-set description reader on any file, completed from the real standard templates.
#include "FuzzTargets.h"

#include "tools/DataDescription.h"

#include <fstream>

namespace shosei::fuzz {

void FuzzDataDescription(std::string_view input) {
    const std::string path = ScratchFolder() + "/fuzz.json";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << input;
    try {
        const rendo::TDataDescription d = rendo::LoadDataDescription(path, SHOSEI_DATA_DIR);
        Require(rendo::FiscalMonthOffset(d, d.kishu) == 0, "the first day is not in the first month");
        rendo::LinkSettingsText(d);
    } catch (const rendo::ERendoError& e) {
        RequireJapaneseMessage(e);
    }
}

} // namespace shosei::fuzz
