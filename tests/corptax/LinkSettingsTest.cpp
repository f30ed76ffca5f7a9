// The link settings between the data set's database and the working file.
#include "corptax/LinkSettings.h"
#include "corptax/CorptaxUserDb.h"

namespace shosei {

// The fixture supplies the database, tree, WorkingFile and DM used unqualified below.
class LinkSettingsTest : public test::CorptaxUserDb {};

TEST_F(LinkSettingsTest, SettingsRoundTripThroughTheDataSet) {
    LoadLinkSettings(); // nothing stored yet
    EXPECT_EQ(tree.Read(WorkingFile()), "");
    const std::string ini = "[KAMOKU]\r\n繰越利益=3\r\n[JIYUU]\r\n4=当期純利益\r\n";
    // The four bytes are written with an explicit length so the round trip is compared byte for
    // byte, with no conversion of the ini text.
    WriteFileAtomic(SsRendoIniFileName(),
                    std::string("\x8c\x4a\x89\x7a", 4) + ini); // CP932 bytes kept as they are
    EXPECT_TRUE(StoreLinkSettings());
    // Overwriting the file after storing shows that the next load takes its content from the data
    // set, not from the file left on disk.
    WriteFileAtomic(SsRendoIniFileName(), "overwritten");
    LoadLinkSettings();
    EXPECT_EQ(tree.Read(WorkingFile()), std::string("\x8c\x4a\x89\x7a", 4) + ini);
}

TEST_F(LinkSettingsTest, WithoutTheWholeCompanyRowNothingIsInvented) {
    TFbTransaction& tr = DM().IBTransactionDAT;
    tr.StartTransaction();
    TFbQuery del(tr);
    // Removing the SCODE ' ' row leaves the table without the row the settings are stored in.
    del.SetSQL("DELETE FROM SISETUMST WHERE SCODE=' '");
    del.ExecSQL();
    tr.Commit();
    WriteFileAtomic(SsRendoIniFileName(), "[KAMOKU]\r\n");
    EXPECT_FALSE(StoreLinkSettings());
    LoadLinkSettings();
    EXPECT_EQ(tree.Read(WorkingFile()), "");
    tr.StartTransaction();
    TFbQuery count(tr);
    count.SetSQL("SELECT COUNT(*) AS N FROM SISETUMST");
    count.Open();
    // A count of zero shows that the failed store added no row of its own in place of the deleted
    // one.
    EXPECT_EQ(count.FieldByName("N").AsInteger(), 0);
    tr.Commit();
}

} // namespace shosei
