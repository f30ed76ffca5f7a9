// The ini reader and writer on any file. The input is the file's bytes, optionally followed by 0xFF and
// three UTF-8 fields: a section, a key and a value to write into it.
#include "FuzzTargets.h"

#include "core/Cp932.h"
#include "platform/AtomicFile.h"
#include "platform/IniFile.h"

#include <fstream>
#include <map>

namespace shosei::fuzz {
namespace {

using TValues = std::map<std::pair<std::string, std::string>, std::string>;

// Every value the file shows through its section and key names, by the names as listed. Nothing when a
// text of the file is not CP932 (the reader's error must then name the file).
std::optional<TValues> ReadAll(const TIniFile& ini) {
    TValues values;
    try {
        for (const auto& section : ini.SectionNames()) {
            Require(ini.SectionExists(section), "listed section not found: " + section);
            const auto keys = ini.ReadSection(section);
            Require(ini.ReadSectionValues(section).size() == keys.size(),
                    "keys and values of a section differ");
            for (const auto& key : keys) {
                Require(ini.ValueExists(section, key), "listed key not found: [" + section + "] " + key);
                values.try_emplace({section, key}, ini.ReadString(section, key));
                ini.ReadInteger(section, key, 0);
            }
        }
    } catch (const ECp932Error& e) {
        RequireJapaneseMessage(e);
        Require(std::string(e.what()).find(ini.FileName()) != std::string::npos,
                "ini error without the file name");
        return std::nullopt;
    }
    return values;
}

bool WrittenAsIs(const std::string& value) {
    if (value.empty()) return true;
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    if (blank(value.front()) || blank(value.back())) return false;
    return !(value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
             value.back() == value.front());
}

} // namespace

void FuzzIniFile(std::string_view input) {
    const auto fields = SplitFields(input);
    const std::string path = ScratchFolder() + "/fuzz.ini";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << fields[0];

    TIniFile ini(path);
    const auto before = ReadAll(ini);
    if (!before || fields.size() < 4) return;

    const std::string &section = fields[1], &key = fields[2], &value = fields[3];
    try {
        ini.WriteString(section, key, value);
    } catch (const EFileError& e) {
        RequireJapaneseMessage(e);
        return;
    } catch (const ECp932Error& e) {
        RequireJapaneseMessage(e);
        return;
    }
    ini.Save();

    // The written value reads back, from memory and from the file, and every other value stays.
    const TIniFile reloaded(path);
    const auto after = ReadAll(reloaded);
    Require(after.has_value(), "a written file cannot be read");
    Require(reloaded.ValueExists(section, key), "written key not found: [" + section + "] " + key);
    if (WrittenAsIs(value)) {
        Require(ini.ReadString(section, key) == value, "written value does not read back");
        Require(reloaded.ReadString(section, key) == value, "saved value does not read back");
    }
    const std::string written = reloaded.ReadString(section, key);
    for (const auto& [place, text] : *before) {
        Require(reloaded.ValueExists(place.first, place.second),
                "writing lost [" + place.first + "] " + place.second);
        // Only the written key itself may change (under whatever spelling the file lists it).
        const std::string now = reloaded.ReadString(place.first, place.second);
        Require(now == text || now == written,
                "writing changed another value: [" + place.first + "] " + place.second);
    }
}

} // namespace shosei::fuzz
