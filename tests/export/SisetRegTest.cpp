// Facility settings of an open data set, against a user database made from the real schema.
#include "db/DM.h"
#include "db/SqlScript.h"
#include "export/ComDataExport.h"
#include "support/AccountingDbFixture.h"

#include <gtest/gtest.h>

namespace shosei {

// SET TERM lets a procedure body keep its inner semicolons as one statement. The comment, the
// terminators and the SET TERM lines themselves are dropped.
TEST(SqlScript, SplitsStatementsAndProcedureBodies) {
    const std::string script = "-- comment; with a terminator\nCREATE TABLE A (X INTEGER);\n\nSET TERM ^ ;\n"
                               "CREATE PROCEDURE P AS\nBEGIN\n  X = 1;\nEND^\nSET TERM ; ^\nCOMMIT;\n";
    EXPECT_EQ(SplitSqlScript(script),
              (std::vector<std::string>{"CREATE TABLE A (X INTEGER)",
                                        "CREATE PROCEDURE P AS\nBEGIN\n  X = 1;\nEND", "COMMIT"}));
}

class SisetRegTest : public test::AccountingDbTest {
protected:
    void SetUp() override {
        AccountingDbTest::SetUp();
        UseEmbeddedEngine();
        ASSERT_NO_FATAL_FAILURE(OpenUserData());
    }
};

// A missing setting is stored with its default, so the second call returns the stored 3 and not
// its own 9.
TEST_F(SisetRegTest, MissingSettingsAreStoredWithTheirDefaultAndTextsConvertByType) {
    EXPECT_EQ(std::get<int64_t>(GetSisetReg("", "連動", "回数", "整数", int64_t{3})), 3);
    EXPECT_EQ(std::get<int64_t>(GetSisetReg("", "連動", "回数", "整数", int64_t{9})), 3); // stored now
    EXPECT_EQ(std::get<std::string>(GetSisetReg("01", "連動", "名", "文字", std::string())),
              ""); // no space added
    EXPECT_TRUE(std::get<bool>(GetSisetReg("01", "連動", "可", "論理", true)));

    TFbTransaction& tr = DM().IBTransactionDAT;
    tr.StartTransaction();
    TFbQuery q(tr);
    q.SetSQL(
        "INSERT INTO SISETREG (SCODE, RGROUP, RCODE, RTYPE, RTEXT) VALUES ('', 'G', 'N', '整数', 'abc')");
    q.ExecSQL();
    tr.Commit();
    // Text that is not a number under 整数 reads as 0. An unknown type returns the text "Data Type
    // Error" instead of the default.
    EXPECT_EQ(std::get<int64_t>(GetSisetReg("", "G", "N", "整数", int64_t{5})), 0);
    EXPECT_EQ(std::get<std::string>(GetSisetReg("", "G", "N", "謎", std::string("x"))), "Data Type Error");
    EXPECT_FALSE(tr.InTransaction()); // each call ended the transaction it started
}

} // namespace shosei
