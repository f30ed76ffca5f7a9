/*
 * Tests the FileRoutines helpers against a temporary tree that stands in for the environment.
 * Special folders, TEMP, the registry file, the trash and the program folder all lie inside it.
 * The fixture installs a message recorder, so each error or question box can be checked by text,
 * type and buttons, and queued answers drive the questions. Delete, copy, move and rename share
 * one guard that refuses root, system and blank paths. The guard is checked directly and through
 * each operation.
 */
#include "platform/FileRoutines.h"

#include "core/Cp932.h"
#include "platform/AppSettings.h"
#include "platform/AtomicFile.h"
#include "platform/MessageService.h"
#include "platform/Paths.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace shosei {
namespace {

using namespace FileRoutines;
using test::TempTree;

// A temporary tree as the environment (special folders, TEMP, registry, trash) and a message recorder
// that keeps every box.
class FileRoutinesTest : public ::testing::Test {
protected:
    // Each variable is set through SetEnv, so TearDown can restore its earlier value, or unset it
    // if it had none.
    void SetUp() override {
        tree.UseAsEnvironment();
        ForceDirectories(tree.Sub("documents"));
        SetEnv("XDG_DATA_HOME", tree.Sub("xdg-data"));
        SetEnv("XDG_CONFIG_HOME", tree.Sub("xdg-config"));
        SetEnv("HOME", tree.Sub("home"));
        auto recorder = std::make_unique<TMessageRecorder>();
        boxes = recorder.get();
        // SetMessageService hands back the service it replaces, which TearDown puts back. boxes
        // keeps a raw pointer to the recorder, which the service now owns.
        previous = SetMessageService(std::move(recorder));
        savedProgramFolder = AppSettings().programFolder;
        // The documents folder falls back to the program folder, so the program folder is pointed
        // into the tree and restored afterwards.
        AppSettings().programFolder = tree.Sub("program");
    }

    void TearDown() override {
        SetMessageService(std::move(previous));
        AppSettings().programFolder = savedProgramFolder;
        for (auto& [name, value] : savedEnv) {
            // A value saved as nullopt means the variable did not exist before the test, so it is
            // removed again.
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

    void SetEnv(const std::string& name, const std::string& value) {
        const char* old = std::getenv(name.c_str());
        savedEnv.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        ::setenv(name.c_str(), value.c_str(), 1);
    }

    // Collects only the box texts, in the order the boxes were shown, for comparing whole lists.
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> texts;
        for (auto& box : boxes->Boxes())
            texts.push_back(box.text);
        return texts;
    }

    TempTree tree;
    TMessageRecorder* boxes = nullptr;
    std::unique_ptr<TMessageService> previous;
    std::string savedProgramFolder;
    std::vector<std::pair<std::string, std::optional<std::string>>> savedEnv;
};

} // namespace

TEST_F(FileRoutinesTest, RootsTheSystemDirectoryAndBlankPathsAreProtected) {
    // These all count as protected: blank paths (a full-width space included), drive roots, the
    // root, and a system folder in any case or with a trailing slash, dot, parent step or
    // wildcard.
    for (const char* path : {"", "  ", "　", "c:", "C:\\", "z:/", "/usr", "/USR", "/Usr/", "/usr/./", "/",
                             "//", "/tmp/..", "/usr/bin/..", "/*", "/usr/*"})
        EXPECT_FALSE(IsUnprotectedFolder(path)) << "[" << path << "]";
    // A system subfolder, the tree itself, a drive-relative path and a bare relative name are
    // allowed while the current folder is not the root.
    for (std::string path : {std::string("/usr/bin"), tree.Path(), std::string("c:data"), std::string("usr")})
        EXPECT_TRUE(IsUnprotectedFolder(path)) << path;

    // A link is judged where it leads: "link/" to the root would be the root itself.
    std::filesystem::create_directory_symlink("/", tree.Sub("rootlink"));
    EXPECT_FALSE(IsUnprotectedFolder(tree.Sub("rootlink/")));
    EXPECT_FALSE(IsUnprotectedFolder(tree.Sub("rootlink/.")));

    // A relative path is judged where it points.
    const std::string here = std::filesystem::current_path().string();
    ASSERT_EQ(::chdir("/"), 0);
    // Both results are taken before changing back, so the current folder is restored before any
    // check can end the test.
    const bool dotIsProtected = !IsUnprotectedFolder(".");
    const bool usrIsProtected = !IsUnprotectedFolder("usr");
    ASSERT_EQ(::chdir(here.c_str()), 0);
    EXPECT_TRUE(dotIsProtected);
    EXPECT_TRUE(usrIsProtected);
}

// The operations share the check above; they are driven here with drive-letter and blank paths only,
// which name nothing on this system, so that a broken guard could never touch the real root.
TEST_F(FileRoutinesTest, ProtectedPathsAreRefusedWithTheirMessages) {
    const std::string file = tree.Write("data/a.txt", "a");
    EXPECT_FALSE(ShellDelete("C:\\", false, false));
    EXPECT_FALSE(ShellDelete("z:/*", true, false));
    EXPECT_FALSE(ShellRename("c:", tree.Sub("c2")));
    EXPECT_FALSE(ShellRename(file, "C:"));
    EXPECT_FALSE(ShellCopy(file, "D:\\"));
    EXPECT_FALSE(ShellMove(" ", tree.Sub("x")));
    // Delete and rename refusals put the path in angle brackets. Copy and move refusals join
    // source and destination with an arrow. Every text ends with a space.
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{
                              "ルート・システムディレクトリは、削除できません。<C:\\> ",
                              "ルート・システムディレクトリは、削除できません。<z:/*> ",
                              "ルート・システムディレクトリは、変更できません。<c:> ",
                              "ルート・システムディレクトリは、変更できません。<C:> ",
                              "指定ディレクトリ[" + file + "->D:\\]の複写・移動はできません。 ",
                              "指定ディレクトリ[ ->" + tree.Sub("x") + "]の複写・移動はできません。 ",
                          }));
    for (auto& box : boxes->Boxes())
        EXPECT_EQ(box.type, TMsgDlgType::Error);
    // The copy was refused before anything was touched, so the source file is still there.
    EXPECT_TRUE(FileExists(file));

    // Through a link written as a folder ("link/"), the link goes, never what it points to.
    tree.Write("target/kept.txt", "kept");
    std::filesystem::create_directory_symlink(tree.Sub("target"), tree.Sub("link"));
    EXPECT_TRUE(ShellDelete(tree.Sub("link") + "/", false, true));
    EXPECT_FALSE(std::filesystem::is_symlink(tree.Sub("link")));
    EXPECT_EQ(tree.Read("target/kept.txt"), "kept");
}

TEST_F(FileRoutinesTest, ShellDeleteRemovesTreesAndReportsFailuresOnlyWhenAsked) {
    tree.Write("data/sub/deep/x.txt", "x");
    tree.Write("data/keep.txt", "k");
    tree.Write("data/one.tmp", "1");
    tree.Write("data/two.tmp", "2");
    // Deleting a folder takes everything under it. A wildcard removes only the matching files in
    // its folder.
    EXPECT_TRUE(ShellDelete(tree.Sub("data/sub"), false, true));
    EXPECT_FALSE(DirectoryExists(tree.Sub("data/sub")));
    EXPECT_TRUE(ShellDelete(tree.Sub("data/*.tmp"), false, true));
    EXPECT_FALSE(FileExists(tree.Sub("data/one.tmp")));
    EXPECT_FALSE(FileExists(tree.Sub("data/two.tmp")));
    EXPECT_TRUE(FileExists(tree.Sub("data/keep.txt")));
    EXPECT_TRUE(boxes->Boxes().empty());

    // Deleting a missing path fails either way; the last flag only decides whether the failure is
    // shown.
    EXPECT_FALSE(ShellDelete(tree.Sub("missing"), false, false));
    EXPECT_TRUE(boxes->Boxes().empty()) << "no box without the error-box flag";
    EXPECT_FALSE(ShellDelete(tree.Sub("missing"), false, true));
    ASSERT_EQ(boxes->Boxes().size(), 1u);
    EXPECT_EQ(boxes->Boxes()[0].type, TMsgDlgType::Error);
    EXPECT_NE(boxes->Boxes()[0].text.find(tree.Sub("missing")), std::string::npos);
}

TEST_F(FileRoutinesTest, ShellDeleteWithUndoMovesIntoTheTrash) {
    tree.Write("data/report 1.txt", "first");
    // The second file with the same name is stored as report 1.txt.2, so the earlier trash entry
    // is not replaced.
    EXPECT_TRUE(ShellDelete(tree.Sub("data/report 1.txt"), true, true));
    tree.Write("data/report 1.txt", "second");
    EXPECT_TRUE(ShellDelete(tree.Sub("data/report 1.txt"), true, true));
    tree.Write("data/folder/in.txt", "in");
    EXPECT_TRUE(ShellDelete(tree.Sub("data/folder"), true, true));

    const std::string trash = TrashFolder();
    EXPECT_EQ(trash, tree.Sub("xdg-data/Trash"));
    EXPECT_FALSE(FileExists(tree.Sub("data/report 1.txt")));
    std::string first, second, info;
    ASSERT_TRUE(ReadWholeFile(trash + "/files/report 1.txt", first));
    ASSERT_TRUE(ReadWholeFile(trash + "/files/report 1.txt.2", second));
    EXPECT_EQ(first, "first");
    EXPECT_EQ(second, "second");
    EXPECT_TRUE(FileExists(trash + "/files/folder/in.txt"));
    ASSERT_TRUE(ReadWholeFile(trash + "/info/report 1.txt.trashinfo", info));
    // The info file starts with the original path, its space percent-encoded, followed by the
    // deletion date.
    EXPECT_TRUE(info.starts_with("[Trash Info]\nPath=" + tree.Sub("data/report%201.txt") + "\nDeletionDate="))
        << info;
    EXPECT_TRUE(boxes->Boxes().empty());
}

TEST_F(FileRoutinesTest, ShellCopyPutsSourcesIntoFoldersOrUnderNewNames) {
    tree.Write("src/qvacc.fdb", "db");
    tree.Write("src/qvacc.ini", "ini");
    tree.Write("src/other.txt", "other");
    tree.Write("src/sub/deep.txt", "deep");
    tree.Write("old/qvacc.fdb", "old");
    ForceDirectories(tree.Sub("into"));

    EXPECT_TRUE(ShellCopy(tree.Sub("src/other.txt"), tree.Sub("into")));        // into an existing folder
    EXPECT_TRUE(ShellCopy(tree.Sub("src/other.txt"), tree.Sub("new/a/b.txt"))); // a new name, folders made
    EXPECT_TRUE(ShellCopy(tree.Sub("src"), tree.Sub("into")));                  // a folder into a folder
    EXPECT_TRUE(ShellCopy(tree.Sub("src"), tree.Sub("copy")));                  // a folder under a new name
    EXPECT_TRUE(ShellCopy(tree.Sub("src/qvacc.*"), tree.Sub("old")));           // matches only, replacing
    EXPECT_TRUE(boxes->Boxes().empty());

    EXPECT_EQ(tree.Read("into/other.txt"), "other");
    EXPECT_EQ(tree.Read("new/a/b.txt"), "other");
    EXPECT_EQ(tree.Read("into/src/sub/deep.txt"), "deep");
    EXPECT_EQ(tree.Read("copy/sub/deep.txt"), "deep");
    EXPECT_EQ(tree.Read("old/qvacc.fdb"), "db");
    EXPECT_EQ(tree.Read("old/qvacc.ini"), "ini");
    EXPECT_FALSE(FileExists(tree.Sub("old/other.txt")));
    EXPECT_TRUE(FileExists(tree.Sub("src/qvacc.fdb"))) << "a copy keeps the source";
    // No subfolders and exactly two entries in old show that the replacing copy left no temporary
    // file or folder behind.
    EXPECT_EQ(SubFolders(tree.Sub("old"), true), std::vector<std::string>{}) << "no temporary files left";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tree.Sub("old")), {}), 2);
}

TEST_F(FileRoutinesTest, ShellCopyFailuresShowTheirText) {
    tree.Write("src/a.txt", "a");
    // Copying a folder into its own subfolder is refused before the destination is created.
    EXPECT_FALSE(ShellCopy(tree.Sub("src"), tree.Sub("src/inner"))) << "a folder into itself";
    EXPECT_FALSE(DirectoryExists(tree.Sub("src/inner")));
    EXPECT_FALSE(ShellCopy(tree.Sub("missing.txt"), tree.Sub("dst")));
    // A wildcard that matches nothing fails like a missing source.
    EXPECT_FALSE(ShellCopy(tree.Sub("src/*.none"), tree.Sub("dst")));
    ASSERT_EQ(boxes->Boxes().size(), 3u);
    for (auto& box : boxes->Boxes())
        EXPECT_EQ(box.type, TMsgDlgType::Error);
    // The second box belongs to the missing file and names its path.
    EXPECT_NE(boxes->Boxes()[1].text.find(tree.Sub("missing.txt")), std::string::npos);
}

TEST_F(FileRoutinesTest, ShellMoveAndRenameTakeTheSourceAway) {
    tree.Write("src/a.txt", "a");
    tree.Write("src/sub/b.txt", "b");
    tree.Write("dst/src/sub/c.txt", "c");
    // Moving into an existing folder merges: files already in dst/src stay beside the moved ones,
    // and the source folder is gone.
    EXPECT_TRUE(ShellMove(tree.Sub("src"), tree.Sub("dst"))); // merges into dst/src
    EXPECT_FALSE(DirectoryExists(tree.Sub("src")));
    EXPECT_EQ(tree.Read("dst/src/a.txt"), "a");
    EXPECT_EQ(tree.Read("dst/src/sub/b.txt"), "b");
    EXPECT_EQ(tree.Read("dst/src/sub/c.txt"), "c");

    EXPECT_TRUE(ShellRename(tree.Sub("dst/src"), tree.Sub("dst/renamed")));
    EXPECT_EQ(tree.Read("dst/renamed/a.txt"), "a");
    EXPECT_FALSE(ShellRename(tree.Sub("dst/src"), tree.Sub("dst/again"))) << "nothing to rename";
    tree.Write("dst/other.txt", "other");
    tree.Write("dst/mine.txt", "mine");
    // Rename refuses an existing target and leaves it untouched. Together with the missing source
    // above, this gives the two error boxes.
    EXPECT_FALSE(ShellRename(tree.Sub("dst/mine.txt"), tree.Sub("dst/other.txt"))) << "never replaces";
    EXPECT_EQ(tree.Read("dst/other.txt"), "other");
    ASSERT_EQ(boxes->Boxes().size(), 2u);
    for (auto& box : boxes->Boxes())
        EXPECT_EQ(box.type, TMsgDlgType::Error);
}

TEST_F(FileRoutinesTest, SmallFileHelpers) {
    const std::string source = tree.Write("a.txt", "hello");
    tree.Write("b.txt", "old contents");
    EXPECT_TRUE(CopyFileOver(source, tree.Sub("b.txt")));
    EXPECT_EQ(tree.Read("b.txt"), "hello");
    EXPECT_FALSE(CopyFileOver(tree.Sub("missing"), tree.Sub("b.txt")));
    EXPECT_EQ(tree.Read("b.txt"), "hello");

    // ShortPath returns an existing path unchanged. For a missing file it throws EFileError with a
    // Japanese message.
    EXPECT_EQ(ShortPath(source), source);
    try {
        ShortPath(tree.Sub("missing"));
        ADD_FAILURE() << "no error for a missing file";
    } catch (const EFileError& e) {
        EXPECT_STREQ(e.what(), "ファイルが見つかりません。");
    }

    // FileSizeOf gives 0 for a missing path and -1 for a folder.
    EXPECT_EQ(FileSizeOf(source), 5);
    EXPECT_EQ(FileSizeOf(tree.Sub("missing")), 0);
    EXPECT_EQ(FileSizeOf(tree.Path()), -1);

    EXPECT_TRUE(ForceFolder(tree.Sub("x/y/z")));
    EXPECT_TRUE(DirectoryExists(tree.Sub("x/y/z")));
    // ForceFolder succeeds again on an existing folder, but refuses blank and drive-letter paths
    // without creating anything.
    EXPECT_TRUE(ForceFolder(tree.Sub("x/y/z")));
    EXPECT_FALSE(ForceFolder(""));
    EXPECT_FALSE(ForceFolder("C:"));
    EXPECT_FALSE(DirectoryExists("C:"));

    ForceDirectories(tree.Sub("list/beta"));
    ForceDirectories(tree.Sub("list/Alpha"));
    ForceDirectories(tree.Sub("list/.hidden"));
    tree.Write("list/afile", "");
    // Only folders are listed, hidden ones included, in byte order, so an uppercase initial sorts
    // first. With false, full paths are returned instead of names.
    EXPECT_EQ(SubFolders(tree.Sub("list"), true), (std::vector<std::string>{".hidden", "Alpha", "beta"}));
    EXPECT_EQ(
        SubFolders(tree.Sub("list"), false),
        (std::vector<std::string>{tree.Sub("list/.hidden"), tree.Sub("list/Alpha"), tree.Sub("list/beta")}));
    EXPECT_TRUE(SubFolders(tree.Sub("missing"), true).empty());
}

TEST_F(FileRoutinesTest, SpecialFoldersComeWithoutTrailingDelimiterAndFallBackToTheProgramFolder) {
    EXPECT_EQ(SystemFolder(), "/usr");
    EXPECT_EQ(DocumentsFolder(), tree.Sub("documents"));
    EXPECT_EQ(SpecialFolder("mydocument"), tree.Sub("documents"));
    EXPECT_EQ(AppDataFolder(true), tree.Sub("appdata"));
    EXPECT_EQ(AppDataFolder(false), tree.Sub("xdg-data"));
    // Without a user-dirs file, the desktop is HOME/Desktop. The file's entry wins, with $HOME
    // expanded and the trailing slash dropped. An unknown name gives an empty string.
    EXPECT_EQ(SpecialFolder("desktop"), tree.Sub("home/Desktop"));
    tree.Write("xdg-config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/デスクトップ/\"\n");
    EXPECT_EQ(SpecialFolder("desktop"), tree.Sub("home/デスクトップ"));
    EXPECT_EQ(SpecialFolder("printers"), "");

    // A documents folder that does not exist falls back to the program folder set in SetUp.
    SetEnv("SHOSEI_DOCUMENTS", tree.Sub("no-such-documents"));
    EXPECT_EQ(DocumentsFolder(), tree.Sub("program"));
    EXPECT_EQ(SpecialFolder("mydocument"), tree.Sub("program"));
}

TEST_F(FileRoutinesTest, TempFolderIsTempOnlyWhenItIsAPrivateExistingFolder) {
    // A trailing slash is dropped. A missing folder, or one writable by others such as mode 1777,
    // gives the fallback.
    SetEnv("TEMP", tree.Sub("temp") + "/");
    EXPECT_EQ(TempFolder("/fallback"), tree.Sub("temp"));
    SetEnv("TEMP", tree.Sub("no-such-temp"));
    EXPECT_EQ(TempFolder("/fallback"), "/fallback");
    ForceDirectories(tree.Sub("shared"));
    ::chmod(tree.Sub("shared").c_str(), 01777);
    SetEnv("TEMP", tree.Sub("shared"));
    EXPECT_EQ(TempFolder("/fallback"), "/fallback") << "others could plant files there";
}

TEST_F(FileRoutinesTest, UncPathNamesPathsOnNetworkFileSystemsByTheirShare) {
    // Each row follows the mountinfo layout: the root within the source in the fourth field, the
    // mount point in the fifth with spaces escaped as \040, and the type and source after the
    // dash.
    const std::string table =
        tree.Write("mountinfo", "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                                "30 22 0:40 / /mnt rw,relatime shared:2 - ext4 /dev/sdb1 rw\n"
                                "31 30 0:41 / /mnt/share rw,relatime shared:3 - cifs //srv/data rw,vers=3.0\n"
                                "32 30 0:42 /sub /mnt/my\\040share rw,relatime - cifs //srv/other rw\n"
                                "33 22 0:43 / /net/home rw - nfs4 srv:/export/home rw\n");
    // A network mount maps to its source plus the rest of the path, with the mount's root inserted
    // when it is not slash, as /sub shows. The path is normalised first, and a mount point matches
    // only at a folder boundary.
    const std::pair<std::string, std::string> cases[] = {
        {"/mnt/share/a b/qvacc.fdb", "//srv/data/a b/qvacc.fdb"},
        {"/mnt/share", "//srv/data"},
        {"/mnt/my share/x", "//srv/other/sub/x"},
        {"/net/home/u/../v", "srv:/export/home/v"},
        {"/mnt/shared/x", "/mnt/shared/x"}, // not below /mnt/share
        {"/mnt/local", "/mnt/local"},
        {"/home/user", "/home/user"},
    };
    for (auto& [path, unc] : cases)
        EXPECT_EQ(UncPath(path, table), unc) << path;
    // An unreadable table throws EFileError rather than treating the path as local.
    EXPECT_THROW(UncPath("/mnt/share", tree.Sub("no-table")), EFileError);
    EXPECT_EQ(UncPath(tree.Path()), tree.Path()) << "the temporary tree is local";
}

TEST_F(FileRoutinesTest, SavingAtTheRootAsksForTheDocumentsFolderWhenAccountControlIsOn) {
    const std::string question =
        "この場所に保存するアクセス許可がありません。\r管理者に連絡してアクセス許可を取得してください。"
        "\r\r代わりに［ドキュメント］フォルダに保存しますか？\r";
    std::string folder = tree.Sub("out");
    // Before the registry file turns account control on, a folder is accepted and only gains a
    // trailing slash.
    EXPECT_TRUE(CheckSaveFolder(folder));
    EXPECT_EQ(folder, tree.Sub("out") + "/");

    // The registry is an INI file inside the tree. EnableLUA=1 under this key turns on the
    // question for saving at the root.
    tree.Write("registry.ini",
               "[SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System]\r\nEnableLUA=1\r\n");
    folder = "/";
    // An answer is queued before each call. No keeps the folder and fails; Yes swaps in the
    // documents folder with a trailing slash.
    boxes->QueueAnswer(mrNo);
    EXPECT_FALSE(CheckSaveFolder(folder));
    EXPECT_EQ(folder, "/");
    folder = "/";
    boxes->QueueAnswer(mrYes);
    EXPECT_TRUE(CheckSaveFolder(folder));
    EXPECT_EQ(folder, tree.Sub("documents") + "/");
    // For a file path, only the folder part is replaced and the name link.xml is kept.
    std::string file = "/link.xml";
    boxes->QueueAnswer(mrYes);
    EXPECT_TRUE(CheckSaveFilePath(file));
    EXPECT_EQ(file, tree.Sub("documents/link.xml"));
    ASSERT_EQ(boxes->Boxes().size(), 3u);
    EXPECT_EQ(boxes->Boxes()[0].text, question);
    EXPECT_EQ(boxes->Boxes()[0].type, TMsgDlgType::Warning);
    EXPECT_EQ(boxes->Boxes()[0].buttons, (std::vector<TMsgDlgBtn>{TMsgDlgBtn::Yes, TMsgDlgBtn::No}));

    file = tree.Sub("out/link.xml");
    EXPECT_TRUE(CheckSaveFilePath(file));
    EXPECT_EQ(file, tree.Sub("out/link.xml"));
    // A path outside the root asks nothing, so the box count stays at three.
    EXPECT_EQ(boxes->Boxes().size(), 3u);
}

TEST_F(FileRoutinesTest, WritingAnIniSectionReplacesOnlyThatSection) {
    const std::string ini = tree.Write("link.ini", "[A]\r\nold=1\r\ngone=2\r\n[B]\r\nkeep=会社\r\n", true);
    // Of the four lines, the one without an equals sign and the one with an empty name are
    // dropped. Section B keeps its line untouched.
    WriteIniSection(ini, "A", {"名前=株式会社テスト", "x=1", "no name line", "=skipped"});
    EXPECT_EQ(ReadIniSection(ini, "A"), (std::vector<std::string>{"名前=株式会社テスト", "x=1"}));
    EXPECT_EQ(ReadIniSection(ini, "B"), (std::vector<std::string>{"keep=会社"}));
    EXPECT_TRUE(ReadIniSection(ini, "C").empty());
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(ini, bytes));
    // The stored bytes are CP932, so the search uses the encoded form of the text.
    EXPECT_NE(bytes.find(ToCp932("名前=株式会社テスト")), std::string::npos) << "stored as CP932";
    // A folder that does not exist is not created, and the write throws EFileError.
    EXPECT_THROW(WriteIniSection(tree.Sub("no/such/folder/x.ini"), "A", {"a=1"}), EFileError);
}

} // namespace shosei
