#include "app/pages/FileName.h"

#include "platform/Paths.h"
#include "platform/SpecialFolders.h"

#include <filesystem>
#include <unistd.h>

namespace shosei {
namespace {

const char* const kNoFileName = "中間ﾌｧｲﾙが指定されていません。\r指定してから[次へ]をｸﾘｯｸしてください。\r";
const char* const kSystemRootAdvice = "別のﾄﾞﾗｲﾌﾞまたはﾌｫﾙﾀﾞを指定してから[次へ]をｸﾘｯｸしてください。";
const char* const kFolderAdvice = "書き込めるﾌｫﾙﾀﾞを指定してから[次へ]をｸﾘｯｸしてください。";

std::string SystemRootText(const std::string& drive) {
    return "ｼｽﾃﾑﾄﾞﾗｲﾌﾞ(" + drive + ")直下にﾌｧｲﾙは指定できません。";
}
std::string NoFolderText(const std::string& folder) {
    return "中間ﾌｧｲﾙの保存先ﾌｫﾙﾀﾞ(" + folder + ")がありません。";
}
std::string ReadOnlyFolderText(const std::string& folder) {
    return "中間ﾌｧｲﾙの保存先ﾌｫﾙﾀﾞ(" + folder + ")に書き込めません。";
}

std::string WithDelimiter(const std::string& name) {
    return name.ends_with('/') ? name : name + "/";
}

} // namespace

std::string IntermediateFilePath(const std::string& text, const std::string& documentFolder) {
    namespace fs = std::filesystem;
    fs::path path;
    if (text == "~" || text.starts_with("~/"))
        path = fs::path(HomeFolder() + "/" + text.substr(1));
    else if (fs::path(text).is_absolute())
        path = fs::path(text);
    else
        path = fs::path(documentFolder) / text;
    if (path.is_relative()) {
        std::error_code error;
        path = fs::current_path(error) / path;
    }
    // ".." above the root stays at the root, as the system resolves it.
    return path.lexically_normal().string();
}

std::string FileNameProblem(const std::string& text, const std::string& documentFolder,
                            const std::string& systemDrive) {
    const std::string path = IntermediateFilePath(text, documentFolder);
    std::error_code error;
    // A name that leads to a folder ("~", "sub/..") names no file either.
    if (text.empty() || ExtractFileName(text).empty() || std::filesystem::is_directory(path, error))
        return kNoFileName;
    // Ordinary users can't write into the root of the system drive.
    const std::string folder = ExtractFileDir(path);
    if (WithDelimiter(folder) == WithDelimiter(systemDrive))
        return SystemRootText(systemDrive) + "\r" + kSystemRootAdvice + "\r";
    // The file is made only at the finish; a folder that is missing or can't be written is told now,
    // while the name can still be changed.
    if (!std::filesystem::is_directory(folder, error))
        return NoFolderText(folder) + "\r" + kFolderAdvice + "\r";
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return ReadOnlyFolderText(folder) + "\r" + kFolderAdvice + "\r";
    return std::string();
}

} // namespace shosei
