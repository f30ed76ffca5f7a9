#include "app/pages/FileName.h"

#include "platform/Paths.h"
#include "platform/SpecialFolders.h"

#include <filesystem>
#include <unistd.h>

namespace shosei {
namespace {

const char* const kNoFileName = "中間ﾌｧｲﾙが指定されていません。\r指定してから[次へ]をｸﾘｯｸしてください。\r";
const char* const kSystemRootFormat = "ｼｽﾃﾑﾄﾞﾗｲﾌﾞ(%s)直下にﾌｧｲﾙは指定できません。";
const char* const kSystemRootAdvice = "別のﾄﾞﾗｲﾌﾞまたはﾌｫﾙﾀﾞを指定してから[次へ]をｸﾘｯｸしてください。";
const char* const kNoFolderFormat = "中間ﾌｧｲﾙの保存先ﾌｫﾙﾀﾞ(%s)がありません。";
const char* const kReadOnlyFolderFormat = "中間ﾌｧｲﾙの保存先ﾌｫﾙﾀﾞ(%s)に書き込めません。";
const char* const kFolderAdvice = "書き込めるﾌｫﾙﾀﾞを指定してから[次へ]をｸﾘｯｸしてください。";

std::string ReplaceFirst(std::string text, const std::string& what, const std::string& with) {
    size_t pos = text.find(what);
    if (pos != std::string::npos) text.replace(pos, what.size(), with);
    return text;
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
        return ReplaceFirst(kSystemRootFormat, "%s", systemDrive) + "\r" + kSystemRootAdvice + "\r";
    // The file is made only at the finish; a folder that is missing or can't be written is told now,
    // while the name can still be changed.
    const char* folderProblem = nullptr;
    if (!std::filesystem::is_directory(folder, error))
        folderProblem = kNoFolderFormat;
    else if (::access(folder.c_str(), W_OK | X_OK) != 0)
        folderProblem = kReadOnlyFolderFormat;
    if (folderProblem) return ReplaceFirst(folderProblem, "%s", folder) + "\r" + kFolderAdvice + "\r";
    return std::string();
}

} // namespace shosei
