#include "platform/IniFile.h"

#include "core/Cp932.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"

#include <algorithm>
#include <climits>
#include <string_view>

namespace shosei {
namespace {

bool IsLeadByte(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// ASCII-only case folding that steps over double-byte characters, whose second byte may look like a
// Latin letter.
std::string FoldCase(std::string_view cp932) {
    std::string out(cp932);
    for (size_t i = 0; i < out.size(); ++i) {
        auto b = static_cast<unsigned char>(out[i]);
        if (IsLeadByte(b)) {
            ++i;
        } else if (b >= 'A' && b <= 'Z') {
            out[i] = static_cast<char>(b - 'A' + 'a');
        }
    }
    return out;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// The section name of a header line "[name]", or nothing for other lines.
std::optional<std::string> HeaderName(std::string_view line) {
    line = Trim(line);
    if (line.size() < 2 || line.front() != '[') return std::nullopt;
    size_t close = line.rfind(']');
    if (close == std::string_view::npos || close == 0) return std::nullopt;
    return std::string(Trim(line.substr(1, close - 1)));
}

std::string Encode(const std::string& utf8) {
    return ToCp932(utf8);
}

// The bytes of a name as the encoder writes it. CP932 has two codes for some characters (the NEC
// selection of IBM's extension and IBM's own), and a name read from the file must still match when it
// is asked for by the text it reads as. Bytes that are not CP932 stay as they are.
std::string Canonical(std::string_view cp932) {
    if (std::all_of(cp932.begin(), cp932.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::string(cp932);
    try {
        return ToCp932(FromCp932(cp932));
    } catch (const ECp932Error&) {
        return std::string(cp932);
    }
}

// A line break or NUL in a name or value would end its line early, and the rest would be read as lines
// of their own (another key, another section).
bool BreaksLine(const std::string& text) {
    return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

} // namespace

TIniFile::TIniFile(std::string path) : path_(std::move(path)) {
    std::string bytes;
    if (!FileExists(path_)) return;
    if (!ReadWholeFile(path_, bytes)) throw EFileError("設定ファイルを読み込めません: " + path_);
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t nl = bytes.find('\n', pos);
        Line line;
        if (nl == std::string::npos) {
            line.text = bytes.substr(pos);
            pos = bytes.size();
        } else {
            size_t end = nl;
            if (end > pos && bytes[end - 1] == '\r') {
                --end;
                line.ending = "\r\n";
            } else {
                line.ending = "\n";
            }
            line.text = bytes.substr(pos, end - pos);
            pos = nl + 1;
        }
        lines_.push_back(std::move(line));
    }
}

std::optional<size_t> TIniFile::FindSection(const std::string& sectionCp932) const {
    // Names in the file are read without the blanks around them, so the asked name is taken so too.
    const std::string wanted = FoldCase(Trim(sectionCp932));
    for (size_t i = 0; i < lines_.size(); ++i) {
        auto name = HeaderName(lines_[i].text);
        if (name && FoldCase(Canonical(*name)) == wanted) return i;
    }
    return std::nullopt;
}

size_t TIniFile::SectionEnd(size_t header) const {
    size_t i = header + 1;
    while (i < lines_.size() && !HeaderName(lines_[i].text))
        ++i;
    return i;
}

std::vector<TIniFile::Entry> TIniFile::Entries(size_t header) const {
    std::vector<Entry> entries;
    const size_t end = SectionEnd(header);
    for (size_t i = header + 1; i < end; ++i) {
        std::string_view text = Trim(lines_[i].text);
        if (text.empty() || text.front() == ';') continue;
        size_t eq = text.find('=');
        if (eq == std::string_view::npos) continue;
        std::string_view value = Trim(text.substr(eq + 1));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        entries.push_back({i, std::string(Trim(text.substr(0, eq))), std::string(value)});
    }
    return entries;
}

std::optional<TIniFile::Entry> TIniFile::FindEntry(const std::string& section, const std::string& key) const {
    auto header = FindSection(Encode(section));
    if (!header) return std::nullopt;
    const std::string wanted = FoldCase(Trim(Encode(key)));
    for (auto& entry : Entries(*header))
        if (FoldCase(Canonical(entry.name)) == wanted) return entry;
    return std::nullopt;
}

std::string TIniFile::Decode(const std::string& bytes, size_t line) const {
    try {
        return FromCp932(bytes);
    } catch (const ECp932Error&) {
        throw ECp932Error("設定ファイル " + path_ + " の" + std::to_string(line + 1) +
                          "行目にShift_JIS(CP932)として読めない文字があります。ファイルを直して下さい。");
    }
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& def) const {
    auto entry = FindEntry(section, key);
    return entry ? Decode(entry->value, entry->line) : def;
}

int TIniFile::ReadInteger(const std::string& section, const std::string& key, int def) const {
    std::string text = ReadString(section, key);
    if (text.empty()) return def;
    try {
        size_t used = 0;
        long long value = std::stoll(text, &used, 10);
        if (used != text.size() || value < INT32_MIN || value > INT32_MAX) return def;
        return static_cast<int>(value);
    } catch (const std::exception&) {
        return def;
    }
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

std::vector<std::string> TIniFile::SectionNames() const {
    std::vector<std::string> names;
    for (size_t i = 0; i < lines_.size(); ++i)
        if (auto name = HeaderName(lines_[i].text)) names.push_back(Decode(*name, i));
    return names;
}

bool TIniFile::SectionExists(const std::string& section) const {
    return FindSection(Encode(section)).has_value();
}

bool TIniFile::ValueExists(const std::string& section, const std::string& key) const {
    return FindEntry(section, key).has_value();
}

std::vector<std::string> TIniFile::ReadSection(const std::string& section) const {
    std::vector<std::string> names;
    if (auto header = FindSection(Encode(section)))
        for (auto& entry : Entries(*header))
            names.push_back(Decode(entry.name, entry.line));
    return names;
}

std::vector<std::string> TIniFile::ReadSectionValues(const std::string& section) const {
    std::vector<std::string> values;
    if (auto header = FindSection(Encode(section)))
        for (auto& entry : Entries(*header))
            values.push_back(Decode(entry.name, entry.line) + "=" + Decode(entry.value, entry.line));
    return values;
}

void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    // Encoded first: text that is not UTF-8 is refused before any message quotes it.
    // Names are written as they are read back: without the blanks around them.
    const std::string sectionBytes(Trim(Encode(section)));
    const std::string keyBytes(Trim(Encode(key)));
    const std::string valueBytes = Encode(value);
    if (BreaksLine(section) || BreaksLine(key) || BreaksLine(value))
        throw EFileError("設定ファイル " + path_ + " の [" + section + "] " + key +
                         " に改行などの書けない文字を含む値は書き込めません。");
    if (keyBytes.find('=') != std::string::npos || keyBytes.starts_with('[') || keyBytes.starts_with(';'))
        throw EFileError("設定ファイル " + path_ + " に「" + key + "」という名前の項目は書き込めません。");
    if (auto entry = FindEntry(section, key)) {
        // Keep the key as it is spelt in the file; only the value changes.
        lines_[entry->line].text = entry->name + "=" + valueBytes;
        return;
    }
    Line newLine{keyBytes + "=" + valueBytes, "\r\n"};
    auto header = FindSection(sectionBytes);
    if (!header) {
        if (!lines_.empty() && lines_.back().ending.empty()) lines_.back().ending = "\r\n";
        lines_.push_back({"[" + sectionBytes + "]", "\r\n"});
        lines_.push_back(std::move(newLine));
        return;
    }
    // Insert after the last non-blank line of the section, so blank separator lines stay below it.
    size_t insertAt = SectionEnd(*header);
    while (insertAt > *header + 1 && Trim(lines_[insertAt - 1].text).empty())
        --insertAt;
    if (insertAt > 0 && lines_[insertAt - 1].ending.empty()) lines_[insertAt - 1].ending = "\r\n";
    if (insertAt == lines_.size() && !lines_.empty() && lines_.back().ending.empty())
        lines_.back().ending = "\r\n";
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt), std::move(newLine));
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
    WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

void TIniFile::EraseSection(const std::string& section) {
    const std::string sectionBytes = Encode(section);
    while (auto header = FindSection(sectionBytes)) {
        size_t end = SectionEnd(*header);
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*header),
                     lines_.begin() + static_cast<std::ptrdiff_t>(end));
    }
}

void TIniFile::DeleteKey(const std::string& section, const std::string& key) {
    if (auto entry = FindEntry(section, key))
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(entry->line));
}

void TIniFile::Save(unsigned newFileMode) const {
    std::string bytes;
    for (auto& line : lines_) {
        bytes += line.text;
        bytes += line.ending;
    }
    WriteFileAtomic(path_, bytes, newFileMode);
}

} // namespace shosei
