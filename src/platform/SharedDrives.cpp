/*
 * Builds the list of shared drives from two sources: letter=folder pairs declared in a semicolon
 * list, and network mounts read from the mount table. Declared drives keep their letters. The
 * other mounts are sorted and get free letters counted down from Z. The combined list is then
 * sorted by letter, and DriveOfPath and DriveOfLetter search it.
 */
#include "platform/SharedDrives.h"

#include "core/TextRoutines.h"
#include "platform/AtomicFile.h"
#include "platform/MountTable.h"
#include "platform/Paths.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>

namespace shosei {
namespace {

bool SameOrBelow(const std::string& path, const std::string& folder) {
    const std::string p = ExcludeTrailingDelimiter(path), f = ExcludeTrailingDelimiter(folder);
    // Checking the next character keeps "/mnt/ab" from counting as below "/mnt/a".
    return p == f || (p.size() > f.size() && p.compare(0, f.size(), f) == 0 && p[f.size()] == '/');
}

// "S=/mnt/office;T=/srv/share" → letter → mount point.
std::map<char, std::string> ParseDeclared(const std::string& declared) {
    std::map<char, std::string> drives;
    for (const std::string& item : SplitText(declared, ";")) {
        const std::string entry = TrimWide(item);
        if (entry.empty()) continue;
        const size_t eq = entry.find('=');
        // An entry without "=" keeps its whole text as the letter and gets an empty folder, so the
        // check below rejects it.
        const std::string letter = eq == std::string::npos ? entry : TrimWide(entry.substr(0, eq));
        const std::string folder = eq == std::string::npos ? "" : TrimWide(entry.substr(eq + 1));
        if (letter.size() != 1 || !std::isalpha(static_cast<unsigned char>(letter[0])) || folder.empty() ||
            folder[0] != '/')
            throw EFileError("SHOSEI_SHARED_DRIVES: \"" + entry +
                             "\" は「ドライブ文字=フォルダ」ではありません。");
        // Letters are upper-cased, and a later declaration of the same letter replaces the earlier
        // one.
        drives[static_cast<char>(std::toupper(static_cast<unsigned char>(letter[0])))] =
            ExcludeTrailingDelimiter(folder);
    }
    return drives;
}

} // namespace

std::vector<TSharedDrive> SharedDrives(const std::string& shareDir) {
    const char* declared = std::getenv("SHOSEI_SHARED_DRIVES");
    return SharedDrives(shareDir, declared ? declared : "", "/proc/self/mountinfo");
}

std::vector<TSharedDrive> SharedDrives(const std::string& shareDir, const std::string& declared,
                                       const std::string& mountTable) {
    const std::map<char, std::string> named = ParseDeclared(declared);
    auto rootOf = [&](const std::string& point) { return JoinPath(point, shareDir); };
    std::vector<TSharedDrive> drives;
    // A declared drive whose shared root is missing is left out, not reported.
    for (const auto& [letter, point] : named)
        if (DirectoryExists(rootOf(point))) drives.push_back(TSharedDrive{letter, point, rootOf(point)});

    // Network mounts with a shared root, each mount point once, in the order of their mount points.
    std::vector<std::string> points;
    for (const TMountEntry& entry : ReadMountTable(mountTable)) {
        const std::string point = ExcludeTrailingDelimiter(entry.point);
        if (!IsNetworkFileSystem(entry.type) || !DirectoryExists(rootOf(point))) continue;
        // A mount point already declared under a letter is not given a second letter.
        const bool isNamed =
            std::any_of(named.begin(), named.end(), [&](const auto& drive) { return drive.second == point; });
        if (!isNamed && std::find(points.begin(), points.end(), point) == points.end())
            points.push_back(point);
    }
    std::sort(points.begin(), points.end());
    char next = 'Z';
    for (const std::string& point : points) {
        // Example: with S declared and four mounts, the mounts get Z, Y, X, W. If Y were declared
        // instead, they would get Z, X, W, V.
        while (next >= 'A' && named.count(next))
            --next;
        if (next < 'A') break; // more mounts than letters: the rest have none to show
        drives.push_back(TSharedDrive{next--, point, rootOf(point)});
    }
    std::sort(drives.begin(), drives.end(),
              [](const TSharedDrive& a, const TSharedDrive& b) { return a.letter < b.letter; });
    return drives;
}

const TSharedDrive* DriveOfPath(const std::vector<TSharedDrive>& drives, const std::string& path) {
    const TSharedDrive* best = nullptr;
    for (const TSharedDrive& drive : drives)
        if (SameOrBelow(path, drive.root) && (!best || drive.root.size() > best->root.size())) best = &drive;
    return best;
}

const TSharedDrive* DriveOfLetter(const std::vector<TSharedDrive>& drives, char letter) {
    // Letters are stored upper-case, so the argument is upper-cased before comparing.
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    for (const TSharedDrive& drive : drives)
        if (drive.letter == upper) return &drive;
    return nullptr;
}

} // namespace shosei
