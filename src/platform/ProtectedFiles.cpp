#include "platform/ProtectedFiles.h"

#include "platform/AppSettings.h"
#include "platform/MessageService.h"

#include <filesystem>
#include <vector>

namespace shosei {
namespace {

namespace fs = std::filesystem;

// The path with every link resolved, as far as it exists; the missing rest is appended as written.
// Throws fs::filesystem_error when the path cannot be resolved (a link loop, a name too long).
fs::path Resolved(const std::string& path) {
    fs::path p = fs::absolute(fs::path(path));
    return fs::weakly_canonical(p).lexically_normal();
}

bool IsInside(const fs::path& path, const fs::path& folder) {
    auto f = folder.begin(), p = path.begin();
    for (; f != folder.end(); ++f, ++p) {
        if (f->empty()) continue; // a trailing separator
        if (p == path.end() || *p != *f) return false;
    }
    return true;
}

} // namespace

std::string ProtectedTargetReason(const std::string& target, const std::string& dataSetFolder) {
    const TAppSettings& s = AppSettings();
    const std::vector<std::string> folders = {s.programFolder, s.appDataFolder, s.systemFolder,
                                              dataSetFolder};
    try {
        const fs::path resolved = Resolved(target);
        for (const std::string& folder : folders) {
            if (folder.empty()) continue;
            if (IsInside(resolved, Resolved(folder)))
                return "指定されたファイルは会計データまたはアプリケーションのフォルダの中にあるため、"
                       "中間ファイルとして作成できません。\r" +
                       resolved.string() + "\r別の場所を指定して下さい。";
        }
    } catch (const fs::filesystem_error&) {
        return "中間ファイルの場所を確かめられません (リンクが循環しているか、名前が長すぎます)。\r" +
               target + "\r別の場所を指定して下さい。";
    }
    return {};
}

bool RefuseProtectedTarget(const std::string& target, const std::string& dataSetFolder) {
    const std::string reason = ProtectedTargetReason(target, dataSetFolder);
    if (reason.empty()) return false;
    MessageDlg(reason, TMsgDlgType::Warning, {TMsgDlgBtn::OK});
    return true;
}

} // namespace shosei
