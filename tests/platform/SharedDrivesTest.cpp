// The shared drives: network mounts of a mount table and declared folders, with their letters.
#include "platform/SharedDrives.h"

#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace shosei {
namespace {

class SharedDrivesTest : public ::testing::Test {
protected:
    // A mount table line in the mountinfo format (blanks in the point escaped as the kernel does).
    static std::string Line(int id, const std::string& point, const std::string& type,
                            const std::string& source) {
        std::string escaped;
        for (char c : point)
            escaped += c == ' ' ? std::string("\\040") : std::string(1, c);
        return std::to_string(id) + " 1 0:" + std::to_string(id) + " / " + escaped + " rw,relatime - " +
               type + " " + source + " rw\n";
    }
    // A folder with the shared root below it.
    std::string Mount(const std::string& name) {
        ForceDirectories(JoinPath(tree.Sub(name), "QvShare"));
        return tree.Sub(name);
    }
    static std::string Letters(const std::vector<TSharedDrive>& drives) {
        std::string letters;
        for (const auto& d : drives)
            letters +=
                std::string(1, d.letter) + "=" + d.mountPoint.substr(d.mountPoint.rfind('/') + 1) + " ";
        return letters;
    }
    test::TempTree tree;
};

TEST_F(SharedDrivesTest, NetworkMountsWithASharedRootAndDeclaredFoldersAreDrives) {
    const std::string office = Mount("office"), backup = Mount("back up"), home = Mount("home");
    const std::string sshfs = tree.Sub("sshfs"); // mounted, but without a shared root
    ForceDirectories(sshfs);
    const std::string local = Mount("local");
    const std::string table =
        tree.Write("mountinfo",
                   Line(20, "/", "ext4", "/dev/sda1") + Line(21, office, "nfs4", "srv:/office") +
                       Line(22, backup, "cifs", "//nas/backup") + Line(23, sshfs, "fuse.sshfs", "me@host:") +
                       Line(24, home, "ext4", "/dev/sda2") + Line(25, office, "nfs4", "srv:/office"));

    const auto drives = SharedDrives("QvShare", "S=" + local + ";T=" + tree.Sub("missing"), table);
    // The mounts in the order of their points get Z, Y, …; a local file system only when declared; a
    // declared folder without a shared root is no drive; a mount listed twice is one drive.
    EXPECT_EQ(Letters(drives), "S=local Y=office Z=back up ");
    ASSERT_EQ(drives.size(), 3u);
    EXPECT_EQ(drives[1].root, JoinPath(office, "QvShare"));

    // A declared letter is not given to a mount, and a declared mount point keeps its declared letter.
    EXPECT_EQ(Letters(SharedDrives("QvShare", "Z=" + local, table)), "X=office Y=back up Z=local ");
    EXPECT_EQ(Letters(SharedDrives("QvShare", "o=" + office, table)), "O=office Z=back up ");
}

TEST_F(SharedDrivesTest, FoldersAreFoundOnTheirDrive) {
    const std::string office = Mount("office"), other = Mount("office2");
    const auto drives = SharedDrives("QvShare", "S=" + office + ";T=" + other, tree.Write("mountinfo", ""));
    ASSERT_EQ(drives.size(), 2u);
    struct Case {
        std::string path;
        char letter;
    } cases[] = {
        {JoinPath(office, "QvShare"), 'S'},       {JoinPath(office, "QvShare/sv0001/child"), 'S'},
        {JoinPath(other, "QvShare/sv0001"), 'T'}, // not S although its name begins the same
        {JoinPath(office, "sv0001"), 0},          // beside the shared root, not below it
        {JoinPath(office, "QvShare2/sv0001"), 0},
    };
    for (const Case& c : cases) {
        const TSharedDrive* drive = DriveOfPath(drives, c.path);
        EXPECT_EQ(drive ? drive->letter : 0, c.letter) << c.path;
    }
    ASSERT_NE(DriveOfLetter(drives, 't'), nullptr);
    EXPECT_EQ(DriveOfLetter(drives, 't')->mountPoint, other);
    EXPECT_EQ(DriveOfLetter(drives, 'U'), nullptr);
}

TEST_F(SharedDrivesTest, AnUnreadableTableOrAWrongDeclarationIsAFailureNotNoDrives) {
    const std::string office = Mount("office");
    EXPECT_THROW(SharedDrives("QvShare", "S=" + office, tree.Sub("no-table")), EFileError);
    const std::string table = tree.Write("mountinfo", "");
    for (const std::string& wrong :
         std::vector<std::string>{"S", "SS=" + office, "S=relative/path", "1=" + office})
        EXPECT_THROW(SharedDrives("QvShare", wrong, table), EFileError) << wrong;
    EXPECT_EQ(SharedDrives("QvShare", " ; S=" + office + " ;", table).size(), 1u);
}

} // namespace
} // namespace shosei
