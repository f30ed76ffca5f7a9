/*
 * Tests TIniFile, an INI reader and writer that stores CP932 bytes with CRLF line ends while
 * callers use UTF-8, together with the atomic save beneath it. Small helpers list a folder, read a
 * file's permission bits and swap one substring. With them, each expected file is stated as the
 * original plus one change. Cases cover case-blind lookups by CP932 character, edits that keep
 * every other byte, and saves that keep owner, group and mode. They also cover refused
 * line-breaking text, errors naming file and line, and cleanup of temporary files left by ended
 * writers.
 */
#include "platform/IniFile.h"

#include "core/Cp932.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace shosei {
namespace {

namespace fs = std::filesystem;
using test::TempTree;

// Returns names only, without paths, so a set comparison shows exactly which files remain in a
// folder, temporary ones included.
std::set<std::string> FilesIn(const std::string& folder) {
    std::set<std::string> names;
    for (auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Masks to the permission, set-id and sticky bits, so the file type stays out of comparisons. A
// failing stat reports the path and yields 0 from the zeroed struct.
unsigned ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// Replaces only the first occurrence. A missing substring fails the calling test and returns the
// text unchanged.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

} // namespace

TEST(IniFile, StoresJapaneseAsCp932WithCrlfAndReadsItBack) {
    TempTree tree;
    const std::string path = tree.Sub("new.ini");
    TIniFile ini(path);
    ini.WriteString("会社", "名前", "株式会社ソポ");
    ini.WriteInteger("会社", "値", -12);
    ini.Save();

    // The expected bytes are the CP932 form of section, key and value, each line ending in CRLF.
    EXPECT_EQ(tree.Read("new.ini"), "[\x89\xef\x8e\xd0]\r\n"
                                    "\x96\xbc\x91\x4f=\x8a\x94\x8e\xae\x89\xef\x8e\xd0\x83\x5c\x83\x7c\r\n"
                                    "\x92\x6c=-12\r\n");
    TIniFile again(path);
    EXPECT_EQ(again.ReadString("会社", "名前"), "株式会社ソポ");
    EXPECT_EQ(again.ReadInteger("会社", "値", 0), -12);
}

TEST(IniFile, MissingFileSectionOrKeyReadsAsEmpty) {
    TempTree tree;
    TIniFile missing(tree.Sub("absent.ini"));
    // For a missing file every read behaves as empty, and a given default is returned.
    EXPECT_EQ(missing.ReadString("Any", "Key"), "");
    EXPECT_EQ(missing.ReadString("Any", "Key", "既定"), "既定");
    EXPECT_FALSE(missing.SectionExists("Any"));
    EXPECT_TRUE(missing.ReadSectionValues("Any").empty());
    EXPECT_FALSE(FileExists(tree.Sub("absent.ini"))) << "reading must not create the file";

    tree.Write("some.ini", "[Section]\r\nKey=value\r\n");
    TIniFile some(tree.Sub("some.ini"));
    EXPECT_EQ(some.ReadString("Section", "Other"), "");
    EXPECT_EQ(some.ReadString("Elsewhere", "Key"), "");
    EXPECT_FALSE(some.ValueExists("Section", "Other"));
}

TEST(IniFile, SectionsAndKeysIgnoreCaseAndTheFirstOccurrenceWins) {
    TempTree tree;
    const std::string text =
        "[Dup]\r\nKey=first\r\nkey=second\r\n[Other]\r\nx=1\r\n[DUP]\r\nKey=third\r\nOnlyInSecond=yes\r\n";
    tree.Write("dup.ini", text);
    TIniFile ini(tree.Sub("dup.ini"));
    // Lookups ignore case, the first of two matching keys in a section wins, and a later section
    // with the same name is not read.
    EXPECT_EQ(ini.ReadString("dup", "KEY"), "first");
    EXPECT_EQ(ini.ReadString("DUP", "onlyinsecond"), "") << "a repeated section is not read";
    EXPECT_EQ(ini.ReadString("OTHER", "X"), "1");

    ini.WriteString("dUp", "kEY", "changed");
    ini.Save();
    // The write lands on the first Key of the first section. The key keeps the spelling from the
    // file, and nothing else in the text changes.
    EXPECT_EQ(tree.Read("dup.ini"), Replaced(text, "Key=first", "Key=changed"));
}

TEST(IniFile, DoubleByteTrailBytesAreNotCaseFolded) {
    // ア is 83 41 and ヂ is 83 61, セ is 83 5A and ホ is 83 7A: folding the trail byte would merge them.
    // ｱ is a single byte, so the letter after it is folded as usual.
    TempTree tree;
    tree.Write(
        "kana.ini",
        "[ア]\r\nセ=ア節のセ\r\nホ=ア節のホ\r\nアB=mixed\r\nｱB=half\r\nソ=so\r\n[ヂ]\r\nセ=ヂ節のセ\r\n",
        true);
    TIniFile ini(tree.Sub("kana.ini"));
    EXPECT_EQ(ini.ReadString("ア", "セ"), "ア節のセ");
    EXPECT_EQ(ini.ReadString("ア", "ホ"), "ア節のホ");
    EXPECT_EQ(ini.ReadString("ヂ", "セ"), "ヂ節のセ");
    EXPECT_EQ(ini.ReadString("ア", "アb"), "mixed");
    EXPECT_EQ(ini.ReadString("ア", "ｱb"), "half");
    EXPECT_EQ(ini.ReadString("ア", "ソ"), "so");

    // Adding ホ to ヂ must not find the ホ of ア: after saving and reloading, the two sections still
    // hold their own values.
    ini.WriteString("ヂ", "ホ", "new");
    ini.Save();
    TIniFile again(tree.Sub("kana.ini"));
    EXPECT_EQ(again.ReadString("ア", "ホ"), "ア節のホ");
    EXPECT_EQ(again.ReadString("ヂ", "ホ"), "new");
}

TEST(IniFile, ReadSectionValuesGivesNameValueLinesInFileOrder) {
    TempTree tree;
    tree.Write("values.ini",
               "[S]\r\n  Name = 値  \r\n; Note=comment\r\n\r\nQuoted=\"a b\"\r\nNoEquals\r\nEmpty=\r\n"
               "[T]\r\nOther=1\r\n",
               true);
    TIniFile ini(tree.Sub("values.ini"));
    // Names and values are trimmed and surrounding double quotes are dropped. Comments, blank
    // lines and lines without an equals sign are skipped, and an empty value stays as Name=.
    EXPECT_EQ(ini.ReadSectionValues("s"), (std::vector<std::string>{"Name=値", "Quoted=a b", "Empty="}));
    EXPECT_EQ(ini.ReadSection("S"), (std::vector<std::string>{"Name", "Quoted", "Empty"}));
}

// Sibling programs keep their own sections in the same file: a change touches only the line concerned.
TEST(IniFile, ChangesKeepEveryOtherByteOfTheFile) {
    const std::string original = "; 設定ファイル\r\n"
                                 "\r\n"
                                 "[Other]\r\n"
                                 "Keep=そのまま\r\n"
                                 "\n"
                                 "[Target]\n"
                                 "  ; 説明\r\n"
                                 "Name = 旧値\r\n"
                                 "Count=3\n"
                                 "\r\n"
                                 "[Last]\r\n"
                                 "Tail=end";
    // The exact text of the Target section, from its header to the next header with its mixed line
    // ends, which erasing must remove in full.
    const std::string targetSection = "[Target]\n  ; 説明\r\nName = 旧値\r\nCount=3\n\r\n";
    struct Case {
        const char* what;
        std::function<void(TIniFile&)> change;
        std::string from, to;
    };
    // Each case is the file with one substring changed. A value changes in place as Name=value
    // with CRLF. A new key follows the last key of its section, even before a blank line. A new
    // section goes at the end, and a last line without an end first gains CRLF.
    const Case cases[] = {
        {"value in place", [](TIniFile& ini) { ini.WriteString("target", "NAME", "新しい値"); },
         "Name = 旧値\r\n", "Name=新しい値\r\n"},
        {"last line without end", [](TIniFile& ini) { ini.WriteString("LAST", "tail", "changed"); },
         "Tail=end", "Tail=changed"},
        {"new key in a middle section", [](TIniFile& ini) { ini.WriteString("Target", "New", "値"); },
         "Count=3\n", "Count=3\nNew=値\r\n"},
        {"new key in the last section", [](TIniFile& ini) { ini.WriteInteger("Last", "Added", 1); },
         "Tail=end", "Tail=end\r\nAdded=1\r\n"},
        {"new section", [](TIniFile& ini) { ini.WriteString("新規", "Key", "v"); }, "Tail=end",
         "Tail=end\r\n[新規]\r\nKey=v\r\n"},
        {"erase section", [](TIniFile& ini) { ini.EraseSection("TARGET"); }, targetSection, ""},
    };
    for (auto& c : cases) {
        // A fresh tree for each case, so no change sees a file another case saved.
        TempTree tree;
        tree.Write("shared.ini", original, true);
        TIniFile ini(tree.Sub("shared.ini"));
        c.change(ini);
        ini.Save();
        // The original is written as CP932 and compared as CP932, so every byte outside the
        // changed part must match.
        EXPECT_EQ(tree.Read("shared.ini"), ToCp932(Replaced(original, c.from, c.to))) << c.what;
    }
}

TEST(IniFile, SaveReplacesTheFileAtomicallyAndKeepsItsPermissions) {
    TempTree tree;
    const std::string folder = tree.Sub("out");
    ASSERT_TRUE(ForceDirectories(folder));
    const std::string path = tree.Sub("out/a.ini");

    TIniFile fresh(path);
    fresh.WriteString("S", "K", "1");
    fresh.Save();
    // Only a.ini remains, so the temporary file used for the replace is gone. The new file gets
    // 0644 by default.
    EXPECT_EQ(FilesIn(folder), std::set<std::string>{"a.ini"});
    EXPECT_EQ(ModeOf(path), 0644u);

    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    TIniFile existing(path);
    existing.WriteString("S", "K", "2");
    existing.Save();
    EXPECT_EQ(FilesIn(folder), std::set<std::string>{"a.ini"});
    // A file that already exists keeps its own mode instead of the default.
    EXPECT_EQ(ModeOf(path), 0600u);
    EXPECT_EQ(tree.Read("out/a.ini"), "[S]\r\nK=2\r\n");

    TIniFile secret(tree.Sub("out/secret.ini"));
    secret.WriteString("S", "K", "1");
    // The mode argument applies to a file that is created by the save.
    secret.Save(0600);
    EXPECT_EQ(ModeOf(tree.Sub("out/secret.ini")), 0600u);
}

TEST(IniFile, AnotherUserOfTheInstallationRewritesTheFileKeepingOwnerGroupAndMode) {
    if (::geteuid() != 0) GTEST_SKIP() << "acting as another user needs an administrator";
    // Plain numeric ids for the owner, a second user and the shared group; chown and setuid take
    // them without matching accounts.
    constexpr uid_t kOwner = 4200, kOtherUser = 4201;
    constexpr gid_t kInstallationGroup = 4202;
    // The folder lets the group create files, or only its owner may.
    for (unsigned folderMode : {02775u, 0755u}) {
        TempTree tree;
        ASSERT_EQ(::chmod(tree.Path().c_str(), 0755), 0);
        const std::string folder = tree.Sub("inst");
        ASSERT_TRUE(ForceDirectories(folder));
        ASSERT_EQ(::chown(folder.c_str(), 0, kInstallationGroup), 0);
        ASSERT_EQ(::chmod(folder.c_str(), folderMode), 0);
        const std::string path = tree.Write("inst/QvAcc.ini", "[LOCAL]\r\nUSER=A\r\n");
        ASSERT_EQ(::chown(path.c_str(), kOwner, kInstallationGroup), 0);
        ASSERT_EQ(::chmod(path.c_str(), 0660), 0);

        // The write runs in a child that drops to the other user, so the test process keeps its
        // rights. Exit code 3 marks a failed switch and 1 a thrown error.
        const pid_t pid = ::fork();
        if (pid == 0) {
            const gid_t groups[] = {kInstallationGroup};
            if (::setgroups(1, groups) != 0 || ::setgid(kInstallationGroup) != 0 || ::setuid(kOtherUser) != 0)
                ::_exit(3);
            try {
                TIniFile ini(path);
                ini.WriteString("LOCAL", "USER", "B");
                ini.Save(0640);
            } catch (const std::exception&) {
                ::_exit(1);
            }
            ::_exit(0);
        }
        int status = -1;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << std::oct << folderMode;
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, kOwner) << std::oct << folderMode;
        EXPECT_EQ(st.st_gid, kInstallationGroup) << std::oct << folderMode;
        // The rewrite keeps owner, group and 0660 although the save asked for 0640. This must hold
        // both when the group may create files in the folder and when it may not.
        EXPECT_EQ(st.st_mode & 07777, 0660u) << std::oct << folderMode;
        EXPECT_EQ(tree.Read("inst/QvAcc.ini"), "[LOCAL]\r\nUSER=B\r\n") << std::oct << folderMode;
        EXPECT_EQ(FilesIn(folder), std::set<std::string>{"QvAcc.ini"}) << "no temporary file is left";
    }
}

TEST(IniFile, NewFileTakesTheGroupOfItsFolderAndTheRequestedMode) {
    if (::geteuid() != 0) GTEST_SKIP() << "a folder of another group needs an administrator";
    TempTree tree;
    const std::string folder = tree.Sub("inst");
    ASSERT_TRUE(ForceDirectories(folder));
    ASSERT_EQ(::chown(folder.c_str(), 0, 4302), 0);
    TIniFile ini(tree.Sub("inst/QvAcc.ini"));
    ini.WriteString("LOCAL", "PASSWORD", "x");
    ini.Save(0640);
    struct stat st {};
    ASSERT_EQ(::stat(tree.Sub("inst/QvAcc.ini").c_str(), &st), 0);
    // A new file takes the group of its folder and the requested 0640 mode.
    EXPECT_EQ(st.st_gid, 4302u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(IniFile, FailedSaveThrowsAndLeavesNothingBehind) {
    TempTree tree;
    TIniFile inMissingFolder(tree.Sub("missing/a.ini"));
    inMissingFolder.WriteString("S", "K", "1");
    // A missing folder is not created: the save throws and the tree stays empty.
    EXPECT_THROW(inMissingFolder.Save(), EFileError);
    EXPECT_TRUE(FilesIn(tree.Path()).empty());

    // The rename fails when a folder stands where the file should go; the temporary file must go away.
    ASSERT_TRUE(ForceDirectories(tree.Sub("blocked.ini")));
    TIniFile blocked(tree.Sub("blocked.ini"));
    blocked.WriteString("S", "K", "1");
    EXPECT_THROW(blocked.Save(), EFileError);
    // Only the blocking folder remains, and it is still empty, so the temporary file went away
    // after the failed rename.
    EXPECT_EQ(FilesIn(tree.Path()), std::set<std::string>{"blocked.ini"});
    EXPECT_TRUE(FilesIn(tree.Sub("blocked.ini")).empty());
}

// A value, key or section with a line break or NUL would put lines of its own into the file (a company
// name "x\r\nEXPORTFILE=..." once set the file name the next run wrote to): such texts are refused and
// the file keeps its lines.
TEST(IniFile, TextsThatWouldBreakTheLineAreRefused) {
    TempTree tree;
    const std::string path = tree.Write("a.ini", "[RENKETUNOUZEI]\r\nEXPORTFILE=/home/u/out.xml\r\n");
    TIniFile ini(path);
    struct Case {
        // Besides line breaks, the last two cases put an equals sign or brackets into a key, which
        // would read back as another key or a section header.
        const char *section, *key, *value;
    } cases[] = {
        {"RENKETUNOUZEI", "KOMONSAKI", "山川\r\nEXPORTFILE=/etc/x"},
        {"RENKETUNOUZEI", "KOMONSAKI", "山川\nEXPORTFILE=/etc/x"},
        {"RENKETUNOUZEI", "KOMONSAKI", "山川\rEXPORTFILE"},
        {"RENKETUNOUZEI", "KOMONSAKI\r\nEXPORTFILE", "/etc/x"},
        {"RENKETUNOUZEI]\r\n[X", "K", "1"},
        {"RENKETUNOUZEI", "EXPORTFILE=/etc/x;", "1"},
        {"RENKETUNOUZEI", "[X]", "1"},
    };
    for (const Case& c : cases) {
        try {
            ini.WriteString(c.section, c.key, c.value);
            ADD_FAILURE() << "accepted " << c.key << "=" << c.value;
        } catch (const EFileError& e) {
            // The refusal names the file path in its message.
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
    }
    // A NUL inside a value is refused as well; the explicit length keeps the NUL in the
    // std::string.
    EXPECT_THROW(ini.WriteString("RENKETUNOUZEI", "KOMONSAKI", std::string("a\0b", 3)), EFileError);
    // A tab is accepted. After the refusals, the file holds only the original key and this one.
    ini.WriteString("RENKETUNOUZEI", "KOMONSAKI", "山川\t商店");
    ini.Save();
    const TIniFile again(path);
    EXPECT_EQ(again.ReadString("RENKETUNOUZEI", "EXPORTFILE"), "/home/u/out.xml");
    EXPECT_EQ(again.ReadSection("RENKETUNOUZEI"), (std::vector<std::string>{"EXPORTFILE", "KOMONSAKI"}));
}

// Found by fuzzing: a name written with blanks around it, or spelt in the file with the other CP932 code
// of one of its characters, could not be found again; a key " [X]" became a section header; a refusal
// quoted bytes that are not UTF-8 in its message.
TEST(IniFile, NamesAreFoundAsTheyAreReadWhateverTheirSpelling) {
    TempTree tree;
    // "纊" is ED 40 in the NEC selection of IBM's extension and FA 5C in IBM's own.
    const std::string path = tree.Write("a.ini", "[\xed\x40]\r\n\xed\x40=1\r\n");
    TIniFile ini(path);
    // Listing decodes the name to UTF-8, and the UTF-8 form finds both the section and the key
    // written with that code.
    EXPECT_EQ(ini.SectionNames(), std::vector<std::string>{"纊"});
    EXPECT_TRUE(ini.SectionExists("纊"));
    EXPECT_EQ(ini.ReadString("纊", "纊"), "1");

    // Blanks and tabs around a section or key are trimmed on write and on lookup, so both
    // spellings find the value.
    ini.WriteString(" New ", "  Key\t", "v");
    ini.Save();
    const TIniFile again(path);
    EXPECT_EQ(again.ReadString("New", "Key"), "v");
    EXPECT_EQ(again.ReadString(" New ", " Key "), "v");
    // A key that begins with a bracket after blanks is refused, since once trimmed it would read
    // as a header.
    EXPECT_THROW(ini.WriteString("New", " [X]", "1"), EFileError);
    try {
        ini.WriteString("New", "K", "\xff\r\n");
        ADD_FAILURE() << "accepted a value that is not UTF-8";
    } catch (const ECp932Error& e) {
        // Invalid UTF-8 raises ECp932Error, and its message leaves out the raw byte.
        EXPECT_EQ(std::string(e.what()).find('\xff'), std::string::npos);
    }
}

// Bytes that are not CP932 are reported with the file and the line, in Japanese, by every reading call.
TEST(IniFile, UndecodableBytesNameTheFileAndLine) {
    TempTree tree;
    const std::string path =
        tree.Write("qvacc.ini", "[STATUS]\r\nSTATUS=0\r\nOPERATOR=\x82\x20\r\n[\xFF]\r\n");
    const TIniFile ini(path);
    // A line that decodes reads normally; only reads that reach the bad bytes throw.
    EXPECT_EQ(ini.ReadInteger("STATUS", "STATUS", -1), 0);
    const std::vector<std::function<void()>> reads = {
        [&] { ini.ReadString("STATUS", "OPERATOR"); },
        [&] { ini.ReadSectionValues("STATUS"); },
        [&] { ini.SectionNames(); },
    };
    for (const auto& read : reads) {
        try {
            read();
            ADD_FAILURE() << "read undecodable bytes";
        } catch (const ECp932Error& e) {
            const std::string text = e.what();
            EXPECT_NE(text.find(path), std::string::npos) << text;
            // The third line holds the bad value and the fourth the bad header, and each call
            // reaches one of them first.
            EXPECT_TRUE(text.find("3行目") != std::string::npos || text.find("4行目") != std::string::npos)
                << text;
            EXPECT_NE(text.find("Shift_JIS(CP932)として読めない"), std::string::npos) << text;
        }
    }
}

// A process killed between writing and renaming leaves its temporary file; the next write into that
// folder removes it when its writer has ended, and leaves everything else.
TEST(IniFile, StaleTemporaryFilesOfEndedWritersAreRemoved) {
    TempTree tree;
    const pid_t ended = ::fork();
    // A child that exits at once gives a process id known to have ended.
    if (ended == 0) ::_exit(0);
    ASSERT_GT(ended, 0);
    ::waitpid(ended, nullptr, 0);
    const std::string host = [] {
        char name[256] = {};
        ::gethostname(name, sizeof name - 1);
        return std::string(name);
    }();
    // Temporary names are a dot, the target name, .shosei-tmp., the host, a process id and a
    // random suffix. Only the name with this host and an ended process counts as stale.
    const std::string stale = ".QvAcc.ini.shosei-tmp." + host + "." + std::to_string(ended) + ".a1B2c3";
    const std::string live = ".QvAcc.ini.shosei-tmp." + host + "." + std::to_string(::getpid()) + ".x9Y8z7";
    const std::string otherHost = ".QvAcc.ini.shosei-tmp.elsewhere." + std::to_string(ended) + ".q1w2e3";
    // Written plainly: a write through WriteFileAtomic would already clear the stale one away.
    auto plainWrite = [&](const std::string& name) { std::ofstream(tree.Sub(name)) << "PASSWORD=secret"; };
    for (const std::string& name :
         {stale, live, otherHost, std::string(".QvAcc.ini.Xy12ab"), std::string("keep.txt")})
        plainWrite(name);

    // The live writer, the other host and the name without host and id are all kept, so only one
    // file goes.
    EXPECT_EQ(RemoveStaleTemporaryFiles(tree.Path()), 1);
    EXPECT_EQ(FilesIn(tree.Path()),
              (std::set<std::string>{live, otherHost, ".QvAcc.ini.Xy12ab", "keep.txt"}));

    // Saving into the folder also clears a stale temporary file and leaves none of its own behind.
    plainWrite(stale);
    TIniFile ini(tree.Sub("QvAcc.ini"));
    ini.WriteString("S", "K", "1");
    ini.Save(0600);
    EXPECT_EQ(FilesIn(tree.Path()),
              (std::set<std::string>{live, otherHost, ".QvAcc.ini.Xy12ab", "keep.txt", "QvAcc.ini"}));
}

} // namespace shosei
