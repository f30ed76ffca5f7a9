#pragma once
// Paths given to the server's file procedures, held inside the installation's data roots.
//
// The procedures run with the rights of the database server, so a client must not reach anything
// outside the folders the server installation names. A path is accepted only when it is absolute, has
// no ".." part, lies below one of the roots as written or as the roots resolve, and every existing
// folder on its way below the root is a real folder: the walk never follows a symbolic link, so a link
// cannot lead out of the root, not even one changed while the walk runs.
#include <optional>
#include <string>
#include <vector>

namespace shosei::udr {

// A file descriptor closed when it goes out of scope.
class TUniqueFd {
public:
    TUniqueFd() = default;
    explicit TUniqueFd(int fd) : fd_(fd) {}
    ~TUniqueFd();
    TUniqueFd(TUniqueFd&& other) noexcept : fd_(other.Release()) {}
    TUniqueFd& operator=(TUniqueFd&& other) noexcept;
    TUniqueFd(const TUniqueFd&) = delete;
    TUniqueFd& operator=(const TUniqueFd&) = delete;
    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    int Release();

private:
    int fd_ = -1;
};

// The place a confined path names: the open folder that holds it and the last part of the name, or the
// root itself (then `leaf` is empty).
struct TConfinedPath {
    TUniqueFd folder;
    std::string leaf;
    bool isRoot = false;
};

enum class TMissingFolders { Refuse, Create };

// Confines `path` to one of `roots` (absolute folder names). Returns nothing when the path is refused or
// a folder on its way is missing (and `missing` is Refuse) or can't be opened. With Create, missing
// folders on the way are made; nothing is made when the path is refused.
std::optional<TConfinedPath> ConfinePath(const std::vector<std::string>& roots, const std::string& path,
                                         TMissingFolders missing = TMissingFolders::Refuse);

} // namespace shosei::udr
