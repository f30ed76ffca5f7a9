// The rebuild of a data set's database file on the embedded engine: a sound file comes out with the same
// rows, a file with a damaged index comes out sound, and a restore that fails for real (its backup file
// cut short) leaves the data set byte for byte as it was.
#include "dataselect/DataRebuild.h"
#include "dataselect/DataInfomation.h"
#include "db/DM.h"
#include "db/FbQuery.h"
#include "platform/AppSettings.h"
#include "platform/AtomicFile.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "support/AccountingDbFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace shosei {
namespace {

namespace fs = std::filesystem;

constexpr int kBumonRows = 3000;

std::string FileBytes(const std::string& path) {
    std::string bytes;
    EXPECT_TRUE(ReadWholeFile(path, bytes)) << path;
    return bytes;
}

// Every department code and name in code order, joined: the rows a rebuild must keep.
std::string BumonRows(const std::string& database) {
    TFbDatabase db;
    test::OpenAsDbUser(db, database);
    TFbTransaction tr(db);
    tr.StartTransaction();
    TFbQuery q(tr);
    q.SetSQL("SELECT BCODE, BNAME FROM BUMONMST ORDER BY BCODE");
    q.Open();
    std::string rows;
    for (; !q.Eof(); q.Next())
        rows += q.FieldByName("BCODE").AsString() + "=" + q.FieldByName("BNAME").AsString() + "\n";
    tr.Commit();
    return rows;
}

int OpinfRows(const std::string& database) {
    TFbDatabase db;
    test::OpenAsDbUser(db, database);
    TFbTransaction tr(db);
    tr.StartTransaction();
    TFbQuery q(tr);
    q.SetSQL("SELECT COUNT(*) AS N FROM OPINF");
    q.Open();
    const int n = q.FieldByName("N").AsInteger();
    tr.Commit();
    return n;
}

// Damages the file the way a crash in the middle of an index write does: a leaf page of the primary key
// index of BUMONMST is overwritten with the page type of a data page. The rows themselves stay readable.
void DamageBumonIndex(const std::string& database) {
    TFbDatabase db;
    test::OpenAsDbUser(db, database);
    TFbTransaction tr(db);
    tr.StartTransaction();
    TFbQuery q(tr);
    q.SetSQL("SELECT RDB$RELATION_ID AS ID FROM RDB$RELATIONS WHERE RDB$RELATION_NAME='BUMONMST'");
    q.Open();
    const int relation = q.FieldByName("ID").AsInteger();
    tr.Commit();
    db.Close();

    std::fstream file(database, std::ios::in | std::ios::out | std::ios::binary);
    unsigned char header[64] = {};
    file.read(reinterpret_cast<char*>(header), sizeof header);
    const size_t pageSize = header[16] | (header[17] << 8);
    ASSERT_GE(pageSize, 1024u);
    const size_t pages = fs::file_size(database) / pageSize;
    std::vector<unsigned char> page(pageSize);
    for (size_t n = 1; n < pages; ++n) {
        file.seekg(static_cast<std::streamoff>(n * pageSize));
        file.read(reinterpret_cast<char*>(page.data()), static_cast<std::streamsize>(pageSize));
        const int type = page[0];
        const int pageRelation = page[28] | (page[29] << 8);
        const int level = page[33];
        if (type != 7 || pageRelation != relation || level != 0) continue; // a b-tree leaf of the table
        page[0] = 5;
        file.seekp(static_cast<std::streamoff>(n * pageSize));
        file.write(reinterpret_cast<const char*>(page.data()), static_cast<std::streamsize>(pageSize));
        return;
    }
    FAIL() << "no index leaf page of BUMONMST found";
}

class DataRebuildTest : public test::AccountingDbTest {
protected:
    void SetUp() override {
        AccountingDbTest::SetUp();
        TAppSettings& s = UseEmbeddedEngine();
        s.appDataFolder = tree.Sub("appdata");
        s.appTempFolder = tree.Sub("appdata/temp");
        s.opCode = 10012;
        s.opNumber = 12;
        s.opName = "佐藤　一郎";
        folder = tree.Sub("appdata/data/0001");
        database = JoinPath(folder, "qvacc.fdb");
        test::MakeUserDatabase(database);
        // Department codes 000000 .. 002999 from the digits 0..9 taken four times.
        const std::string bumon = "INSERT INTO BUMONMST (BCODE, BNAME) WITH RECURSIVE D (N) AS (SELECT 0 "
                                  "FROM RDB$DATABASE UNION ALL "
                                  "SELECT N + 1 FROM D WHERE N < 9), C (N) AS (SELECT A.N * 1000 + B.N * 100 "
                                  "+ E.N * 10 + F.N FROM D A "
                                  "CROSS JOIN D B CROSS JOIN D E CROSS JOIN D F) SELECT LPAD(N, 6, '0'), "
                                  "'部門' || N FROM C WHERE N < " +
                                  std::to_string(kBumonRows);
        test::ExecOn(database,
                     {"INSERT INTO ACCDEF1 (REC, DATATYPE, CODETYPE, ENTTEXT, SHOUGOU, NENDO) VALUES "
                      "(1, 1, 1, 'みなと', 'みなと商会', 3)",
                      bumon, "INSERT INTO OPINF (OPCODE, PCNAME) VALUES (10013, 'PC-2')"});
        CreateDM();
        request.folder = folder;
        rowsBefore = BumonRows(database);
    }
    void TearDown() override {
        DestroyDM();
        AccountingDbTest::TearDown();
    }

    void SetIniStatus(int status) {
        TIniFile ini(JoinPath(folder, "qvacc.ini"));
        ini.WriteString("DATASTS", "STATUS", std::to_string(status));
        ini.Save();
    }
    int IniStatus() {
        TIniFile ini(JoinPath(folder, "qvacc.ini"));
        return ini.ReadInteger("DATASTS", "STATUS", -1);
    }
    TReply Validation() { return DM().ValidateAccDat(3, "", database); }
    // No file of the rebuild is left behind, in the data folder or the temp folder.
    void ExpectNoLeftovers() {
        const TRebuildFiles f = RebuildFilesOf(request);
        EXPECT_FALSE(FileExists(f.safety));
        EXPECT_FALSE(FileExists(f.backup));
        EXPECT_FALSE(FileExists(f.backup + ".tmp"));
    }

    std::string folder, database, rowsBefore;
    TRebuildRequest request;
};

TEST_F(DataRebuildTest, SoundDataSetKeepsItsRowsAndLosesTheLogonMarks) {
    std::vector<TRebuildStep> steps;
    ASSERT_TRUE(RebuildDataSet(request, [&](TRebuildStep s) { steps.push_back(s); }))
        << ::testing::PrintToString(BoxTexts());
    EXPECT_EQ(steps, (std::vector<TRebuildStep>{TRebuildStep::SafetyCopy, TRebuildStep::Backup,
                                                TRebuildStep::Restore}));
    EXPECT_EQ(BumonRows(database), rowsBefore);
    EXPECT_EQ(OpinfRows(database), 0);
    EXPECT_TRUE(Validation().IsYes());
    EXPECT_EQ(IniStatus(), dsFree);
    EXPECT_TRUE(BoxTexts().empty());
    ExpectNoLeftovers();
    // The service's log is kept in the work folder.
    EXPECT_NE(FileBytes(tree.Sub("appdata/temp/gbak.log")).find("BUMONMST"), std::string::npos);
}

TEST_F(DataRebuildTest, DamagedIndexComesOutSoundAndTheDamageMarkGoes) {
    DamageBumonIndex(database);
    const TReply damaged = Validation();
    ASSERT_TRUE(damaged.IsNo()) << "the damage must be one the verification finds: " << damaged.Message();
    SetIniStatus(dsDamaged);

    ASSERT_TRUE(RebuildDataSet(request)) << ::testing::PrintToString(BoxTexts());
    EXPECT_TRUE(Validation().IsYes());
    EXPECT_EQ(BumonRows(database), rowsBefore);
    EXPECT_EQ(IniStatus(), dsFree);
    ExpectNoLeftovers();
}

TEST_F(DataRebuildTest, FailedRestoreLeavesTheDataSetAsItWas) {
    SetIniStatus(dsDamaged);
    const std::string bytesBefore = FileBytes(database);
    const std::string backup = RebuildFilesOf(request).backup;
    // The backup is cut to half its length as the restore begins: the restore replaces the database and
    // then fails part-way, leaving a database without most of its rows.
    const bool rebuilt = RebuildDataSet(request, [&](TRebuildStep s) {
        if (s != TRebuildStep::Restore) return;
        fs::resize_file(backup, fs::file_size(backup) / 2);
    });
    EXPECT_FALSE(rebuilt) << FileBytes(tree.Sub("appdata/temp/gbak.log"));
    EXPECT_TRUE(FileBytes(database) == bytesBefore) << "the database file is not what it was";
    EXPECT_EQ(BumonRows(database), rowsBefore);
    EXPECT_EQ(IniStatus(), dsDamaged);
    ExpectNoLeftovers();
    // The restore said what went wrong; the rebuild added nothing of its own.
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_EQ(BoxTexts()[0].rfind("レストア中にエラーが発生しました。\r", 0), 0u) << BoxTexts()[0];
}

TEST_F(DataRebuildTest, MissingDatabaseStopsBeforeAnythingIsTouched) {
    fs::remove(database);
    EXPECT_FALSE(RebuildDataSet(request));
    EXPECT_EQ(BoxTexts(),
              (std::vector<std::string>{"データ再構築の前処理（会計データのコピー）に失敗しました。"}));
    EXPECT_FALSE(FileExists(database));
    ExpectNoLeftovers();
}

} // namespace
} // namespace shosei
