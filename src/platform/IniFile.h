#pragma once
// Windows-style ini files as the accounting programs share them: CP932 bytes, CRLF line ends,
// sections and keys compared without regard to ASCII case, the first occurrence of a section or key
// wins. Writing changes only the line of the key concerned; every other byte of the file stays as it
// was, because sibling programs keep their own sections in the same file. Save() replaces the file
// atomically.
#include <optional>
#include <string>
#include <vector>

namespace shosei {

class TIniFile {
public:
    // Loads the file; a missing file is an empty ini. Throws EFileError when it exists but can't be read.
    explicit TIniFile(std::string path);

    const std::string& FileName() const { return path_; }

    // Texts are UTF-8; a missing section or key gives `def`. Throws ECp932Error, with a Japanese message
    // that names the file and the line, on bytes that are not CP932.
    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& def = {}) const;
    int ReadInteger(const std::string& section, const std::string& key, int def) const;
    bool ReadBool(const std::string& section, const std::string& key, bool def) const;
    bool SectionExists(const std::string& section) const;
    // Names of every section header, in file order (duplicates included).
    std::vector<std::string> SectionNames() const;
    bool ValueExists(const std::string& section, const std::string& key) const;
    // Key names of the section, in file order.
    std::vector<std::string> ReadSection(const std::string& section) const;
    // The section's entries as "name=value" lines, in file order.
    std::vector<std::string> ReadSectionValues(const std::string& section) const;

    // Changes are kept in memory until Save(). Throws ECp932Error when a text has no CP932 form, and
    // EFileError for a text with a line break or NUL, or a key that would not read back as the same key.
    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, int value);
    void WriteBool(const std::string& section, const std::string& key, bool value);
    void EraseSection(const std::string& section);
    void DeleteKey(const std::string& section, const std::string& key);

    // Writes the file atomically (temporary file in the same folder, then rename). A new file is
    // created with `newFileMode`; an existing file keeps its permissions. Throws EFileError.
    void Save(unsigned newFileMode = 0644) const;

private:
    struct Line {
        std::string text;   // the bytes of the line without its end
        std::string ending; // "\r\n", "\n" or "" for a last line without end
    };
    struct Entry {
        size_t line;
        std::string name;  // CP932 bytes, trimmed
        std::string value; // CP932 bytes, trimmed and unquoted
    };

    std::optional<size_t> FindSection(const std::string& sectionCp932) const;
    // Line range [first, last) of the section body that starts after header line `header`.
    size_t SectionEnd(size_t header) const;
    std::vector<Entry> Entries(size_t header) const;
    std::optional<Entry> FindEntry(const std::string& section, const std::string& key) const;
    // The UTF-8 form of CP932 bytes read from line `line` (from 0).
    std::string Decode(const std::string& bytes, size_t line) const;

    std::string path_;
    std::vector<Line> lines_;
};

} // namespace shosei
