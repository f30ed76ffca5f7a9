// Company information and operator settings against real databases made from the schema scripts with
// the embedded engine.
#include "db/AccInfo.h"
#include "core/Periods.h"
#include "db/DM.h"
#include "platform/AppInfo.h"
#include "support/AccountingDbFixture.h"

#include <gtest/gtest.h>

namespace shosei {
namespace {

// The operator codes below are built from the group id times 10000.
constexpr int kGroupId = 10000;
// 10000 × 10000 + 11 = 100000011, the operator every fixture read and write uses.
constexpr int kOpCode = kGroupId * 10000 + 11;
// 100009999 is the code under which a group-wide setting is stored, as the data-damage check below
// shows.
constexpr int kGroupCode = kGroupId * 10000 + 9999;

using test::Exec;

// The first column of the first row as text; "<none>" without a row.
std::string Scalar(TFbDatabase& db, const std::string& sql) {
    // Reads in a transaction of its own and commits it, so checks do not depend on DM's
    // transactions being open or closed.
    TFbTransaction tr(db);
    tr.StartTransaction();
    TFbQuery q(tr);
    q.SetSQL(sql);
    q.Open();
    std::string value = q.Eof() ? "<none>" : q.Field(0).AsString();
    q.Close();
    tr.Commit();
    return value;
}

// Builds the expected text of a load-failure box: the message, two carriage returns, the detail
// heading, another carriage return, then the detail.
std::string ErrorBox(const std::string& message, const std::string& detail) {
    return message + "\r\r[詳細情報]\r" + detail;
}

class AccInfoTest : public test::AccountingDbTest {
protected:
    // Group and operator are fixed before the databases open, so rows the code creates on first
    // read carry these codes.
    void SetUp() override {
        AccountingDbTest::SetUp();
        TAppSettings& s = UseEmbeddedEngine();
        s.groupId = kGroupId;
        s.opCode = kOpCode;
        ASSERT_NO_FATAL_FAILURE(OpenSystemAndUserData());
    }
    // Resets the global era list, era display and OEM edition, which some tests change.
    void TearDown() override {
        AccountingDbTest::TearDown();
        SetGengoList({});
        EraSettings().showEra = false;
        SetOemEdition(false);
    }

    TFbDatabase& Sys() { return DM().IBDatabaseDEF; }
    TFbDatabase& Dat() { return DM().IBDatabaseDAT; }

    // A corporation's company row as an accounting program writes it, with its chart of accounts.
    void InsertCompany(int dataType, int codeType) {
        // Writes one ACCDEF1 row (REC 1, group 10000) with the given data and code types. The
        // rates 7.5, 10 and 8.4999 test rounding. ZKISHU is NULL, YAKUMEI2 and CHG_DAYS2 are not
        // set, and KURIKOSI1 and KURIKOSI2 are 0 and 1. It also writes a chart of accounts, role
        // names in ACCDEF2 (one pointing at the missing K152), two total names, a TUSIN_ID row,
        // three departments, version row 2 at 8.1.3 and several ACCREG settings.
        Exec(
            Dat(),
            {
                "INSERT INTO ACCDEF1 (REC, GROUPID, ENTTEXT, SERIAL, DATATYPE, CODETYPE, TANTOU, GYOUSHU, "
                "SCODE1, SCODE2, "
                "SKANA, SHOUGOU, POST, ADD1, ADD2, TEL, MAIL, AO_SIMEI, NENDO, KISHU, KIMATU, KAISI, SIME, "
                "KAISINO, "
                "ZKISHU, ZZKISHU, GENGOU_FLG, GENGOU_NAME, YAKUMEI1, YAKUMEI3, OLD_TAX_RATE1, NEW_TAX_RATE1, "
                "NEW_TAX_RATE2, CHG_DAYS1, CALCU, TAXDEFUH, SITEN, BUMON, DATALOCK, KESSAN_KIKAN, "
                "CASHFLOW_KIKAN1, "
                "CASHFLOW_KIKAN2, SDAI_HASUU3, KURIKOSI1, KURIKOSI2, FUMEI_KCODE, GENKA_HWORD1, "
                "GENKA_HWORD6, PASWORD, "
                "WEB_HOLDER) VALUES (1, 10000, '第12期', 'SN-0042', " +
                    std::to_string(dataType) + ", " + std::to_string(codeType) +
                    ", 11, 7, 'C001', 'C001-2', 'ｶﾌﾞｼｷｶﾞｲｼｬﾐﾅﾄ', '㈱みなと商会', '100-0001', "
                    "'東京都千代田区①', '２階', '03-0000-0000', 'info@example.jp', '山田太郎', 12, "
                    "'2023-04-01', "
                    "'2024-03-31', '2023-07-01', 99, 4, NULL, '2021-05-01', 1, '令和', '代表取締役', "
                    "'監査役', 7.5, "
                    "10, 8.4999, '2019-10-01', 1, 1, 0, 1, 0, 3, 4, 5, 2, 0, 1, 'K999', '材料費', '外注費', "
                    "'pw-0', "
                    "'web-holder')",
                "INSERT INTO KAMOKUMST (KCODE, USERCODE, KNAME, TAISHAKU) VALUES ('K100', '100', '現金', 1)",
                "INSERT INTO KAMOKUMST (KCODE, USERCODE, KNAME, TAISHAKU) VALUES ('K150', '150', '受取手形', "
                "1)",
                "INSERT INTO KAMOKUMST (KCODE, USERCODE, KNAME, TAISHAKU) VALUES ('K151', '151', '割引手形', "
                "3)",
                "INSERT INTO KAMOKUMST (KCODE, USERCODE, KNAME, TAISHAKU) VALUES ('K190', '190', "
                "'仮払消費税', 1)",
                "INSERT INTO KAMOKUMST (KCODE, USERCODE, KNAME, TAISHAKU) VALUES ('K290', '290', "
                "'仮受消費税', 2)",
                "INSERT INTO KAMOKUMST (KCODE, USERCODE, KNAME, TAISHAKU) VALUES ('K330', '330', "
                "'繰越利益剰余金', 2)",
                "INSERT INTO KAMOKUMST (KCODE, USERCODE, KNAME, TAISHAKU) VALUES ('K331', '331', "
                "'前期繰越利益', 2)",
                "INSERT INTO KAMOKUMST (KCODE, USERCODE, KNAME, TAISHAKU) VALUES ('K410', '410', '事業主貸', "
                "1)",
                "INSERT INTO KAMOKUMST (KCODE, USERCODE, KNAME, TAISHAKU) VALUES ('K610', '610', '給料', 1)",
                "INSERT INTO KAMOKUMST (KCODE, USERCODE, KNAME, TAISHAKU) VALUES ('K999', '999', '諸口', 1)",
                "INSERT INTO ACCDEF2 (KNAME, KCODE) VALUES ('現金', 'K100')",
                "INSERT INTO ACCDEF2 (KNAME, KCODE) VALUES ('受取手形', 'K150')",
                "INSERT INTO ACCDEF2 (KNAME, KCODE) VALUES ('割引手形', 'K151')",
                "INSERT INTO ACCDEF2 (KNAME, KCODE) VALUES ('仮払消費税', 'K190')",
                "INSERT INTO ACCDEF2 (KNAME, KCODE) VALUES ('仮受消費税', 'K290')",
                "INSERT INTO ACCDEF2 (KNAME, KCODE) VALUES ('繰越利益剰余金', 'K330')",
                "INSERT INTO ACCDEF2 (KNAME, KCODE) VALUES ('前期繰越利益', 'K331')",
                "INSERT INTO ACCDEF2 (KNAME, KCODE) VALUES ('事業主貸', 'K410')",
                "INSERT INTO ACCDEF2 (KNAME, KCODE) VALUES ('給料', 'K610')",
                "INSERT INTO ACCDEF2 (KNAME, KCODE) VALUES ('諸口', 'K999')",
                // An account role whose account is missing from the chart finds nothing.
                "INSERT INTO ACCDEF2 (KNAME, KCODE) VALUES ('裏書手形', 'K152')",
                "INSERT INTO ACCTOTALNAME (ARRAYNUM, KGROUP, PLUSNAME, MINUSNAME) VALUES (1, '5880', "
                "'製造原価', '')",
                "INSERT INTO ACCTOTALNAME (ARRAYNUM, KGROUP, PLUSNAME, MINUSNAME) VALUES (2, '5688', "
                "'工事原価', '工事益')",
                "INSERT INTO TUSIN_ID (REC, HOLDER, PASWORD) VALUES (1, 'holder-1', 'secret-1')",
                "INSERT INTO BUMONMST (BCODE, BNAME) VALUES ('', '共通')",
                "INSERT INTO BUMONMST (BCODE, BNAME) VALUES ('01', '営業部')",
                "INSERT INTO BUMONMST (BCODE, BNAME) VALUES ('02', '製造部')",
                "INSERT INTO ACCVERSION (REC, MAJOR, MINOR1, MINOR2) VALUES (2, 8, 1, 3)",
                "INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES ('基本設定', '合算データ区分', "
                "'整数', '2')",
                "INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES ('基本設定', '印刷用期間（期首）', "
                "'日付', "
                "'2023/10/01')",
                "INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES ('減価償却設定', "
                "'200%定率法で償却する経過措置', "
                "'整数', '1')",
                "INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES ('基本設定', 'データパスワードV2', "
                "'文字', "
                "'Zq81#x')",
                "INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES ('基本設定', 'データパスワード', "
                "'文字', "
                "'　old ')",
            });
    }
};

// --- fnGetAccInfo ------------------------------------------------------------------------------------

TEST_F(AccInfoTest, LoadsTheCompanyInformationOfACorporation) {
    // A successful load shows no box and leaves no transaction open when none was open before it.
    InsertCompany(1, 1);
    ASSERT_TRUE(DM().fnGetAccInfo());
    EXPECT_TRUE(recorder->Boxes().empty());
    EXPECT_FALSE(DM().IBTransactionDAT.InTransaction());
    const TAccInfo& info = AccInfo();

    EXPECT_EQ(info.groupId, 10000);
    EXPECT_EQ(info.entText, "第12期");
    EXPECT_EQ(info.serial, "SN-0042");
    EXPECT_EQ(info.tantou, 11);
    EXPECT_EQ(info.gyoushu, 7);
    EXPECT_EQ(info.dataType, 1);
    EXPECT_EQ(info.dataTypeName, "法人");
    // Code type 1 of a corporation has no name of its own, so the code type text is empty.
    EXPECT_EQ(info.codeTypeName, "");
    EXPECT_EQ(info.shougou, "㈱みなと商会");
    EXPECT_EQ(info.skana, "ｶﾌﾞｼｷｶﾞｲｼｬﾐﾅﾄ");
    EXPECT_EQ(info.add1, "東京都千代田区①");
    EXPECT_EQ(info.aoSimei, "山田太郎");
    EXPECT_EQ(info.nendo, 12);
    EXPECT_EQ(info.kishu, (TDate{2023, 4, 1}));
    EXPECT_EQ(info.kimatu, (TDate{2024, 3, 31}));
    EXPECT_EQ(info.kaisi, (TDate{2023, 7, 1}));
    EXPECT_EQ(info.sime, 99);
    EXPECT_EQ(info.kaisiNo, 4);
    EXPECT_EQ(info.gengouName, "令和");
    // YAKUMEI2 is not written, so the middle title is empty.
    EXPECT_EQ(info.yakumei, (std::array<std::string, 3>{"代表取締役", "", "監査役"}));
    // Rates are kept as whole numbers, rounded half away from zero.
    EXPECT_EQ(info.oldTaxRate[0], 8);
    // 10 stays 10, and 8.4999 rounds to 8, as the old rate 7.5 rounds to 8.
    EXPECT_EQ(info.newTaxRate[0], 10);
    EXPECT_EQ(info.newTaxRate[1], 8);
    EXPECT_EQ(info.chgDays[0], (TDate{2019, 10, 1}));
    // CHG_DAYS2 is not written, so the second change date stays null.
    EXPECT_TRUE(info.chgDays[1].IsNull());
    EXPECT_EQ(info.taxDefUH, 1);
    EXPECT_EQ(info.kessanKikan, 3);
    EXPECT_EQ(info.cashflowKikan1, 4);
    EXPECT_EQ(info.cashflowKikan2, 5);
    EXPECT_EQ(info.sdaiHasuu3, 2);
    // The first two switches come from KURIKOSI1 (0) and KURIKOSI2 (1).
    EXPECT_EQ(info.kurikosi, (std::array<int, 3>{0, 1, 1}));
    EXPECT_EQ(info.genkaHWord[0], "材料費");
    EXPECT_EQ(info.genkaHWord[5], "外注費");

    EXPECT_FALSE(info.iryouHoujin);
    EXPECT_FALSE(DM().IsIryouHoujinData());
    // Total names are found by KGROUP. An unknown group such as 5580 gives an empty name.
    EXPECT_EQ(info.GenkaTotalName("5880"), "製造原価");
    EXPECT_EQ(info.GenkaTotalName("5688"), "工事原価");
    EXPECT_EQ(info.GenkaTotalName("5580"), "");

    // A twelve-month year under the month-end closing day, data from the fourth month.
    EXPECT_EQ(info.startPeriodIndex, 4);
    // KAISI July 2023 is the fourth month counted from the April 2023 start, which matches index 4
    // and the three months, April to June, before it.
    EXPECT_EQ(info.lastPeriodNo, 15);
    EXPECT_EQ(info.kaisiMonths, 3);
    EXPECT_EQ(info.yearMonths, 11);

    EXPECT_EQ(info.genkin.kcode, "K100");
    EXPECT_EQ(info.genkin.userCode, "100");
    EXPECT_EQ(info.kariHaraiShouhizei.userCode, "190");
    EXPECT_EQ(info.kariUkeShouhizei.userCode, "290");
    EXPECT_EQ(info.kurikosiRiekiJouyokin.kcode, "K330");
    // Each system account joins the role name in ACCDEF2 to KAMOKUMST, giving both the internal
    // and the user code.
    EXPECT_EQ(info.shokuchi.kcode, "K999");
    EXPECT_EQ(info.uketoriTegata.kcode, "K150");
    EXPECT_EQ(info.waribikiTegata.userCode, "151");
    EXPECT_EQ(info.uragakiTegata.kcode, "");   // its account is not in the chart
    EXPECT_EQ(info.jigyounushiKasi.kcode, ""); // individuals only
    EXPECT_EQ(info.kyuuryou.kcode, "");        // medical corporations only
    // FUMEI_KCODE K999 is turned into its user code 999.
    EXPECT_EQ(info.fumeiUserCode, "999");
    // The first pair comes from ACCDEF1's WEB_HOLDER and PASWORD, the second from TUSIN_ID REC 1.
    EXPECT_EQ(info.tusinId[0].holder, "web-holder");
    EXPECT_EQ(info.tusinId[0].pasword, "pw-0");
    EXPECT_EQ(info.tusinId[1].holder, "holder-1");
    EXPECT_EQ(info.tusinId[1].pasword, "secret-1");

    // Previous year computed from KISHU (ZKISHU not kept); the year before that as stored.
    EXPECT_EQ(info.zenKishu, (TDate{2022, 4, 1}));
    // With ZKISHU NULL, the previous year is KISHU 2023-04-01 minus one year, 2022-04-01, and ends
    // the day before KISHU, 2023-03-31. The year before that starts at the stored ZZKISHU
    // 2021-05-01 and ends the day before 2022-04-01.
    EXPECT_EQ(info.zenKimatu, (TDate{2023, 3, 31}));
    EXPECT_EQ(info.zenzenKishu, (TDate{2021, 5, 1}));
    EXPECT_EQ(info.zenzenKimatu, (TDate{2022, 3, 31}));

    // These values come from the ACCREG rows written by InsertCompany. insatuKimatu has no row, so
    // it stays null.
    EXPECT_EQ(info.gassanDataKbn, 2);
    EXPECT_EQ(info.teiritu200Keika, 1);
    EXPECT_EQ(info.insatuKishu, (TDate{2023, 10, 1}));
    EXPECT_TRUE(info.insatuKimatu.IsNull());
    EXPECT_EQ(info.kobetuGenkaName, "個別原価");
    // A missing basic setting is created with its default.
    EXPECT_EQ(
        Scalar(Dat(),
               "SELECT ATYPE || '=' || ATEXT FROM ACCREG WHERE AGROUP='基本設定' AND ACODE='合算データ数'"),
        "整数=0");

    // Three department rows are stored, and the blank-code 共通 row is not counted.
    EXPECT_EQ(info.bumonCount, 2);
    EXPECT_EQ(info.verMajor, 8);
    EXPECT_EQ(info.verMinor1, 1);
    EXPECT_EQ(info.verMinor2, 3);
    // Version 8 keeps the data password scrambled, which this program cannot read.
    EXPECT_EQ(info.dataPassword, "");
    EXPECT_TRUE(info.dataPasswordUnavailable);
}

TEST_F(AccInfoTest, OlderDatabasesReadTheDataPasswordInTheClear) {
    // Removing version row 2 and setting row 1 to 6.9 makes the load take the plain data-password
    // setting.
    InsertCompany(1, 1);
    Exec(Dat(),
         {"DELETE FROM ACCVERSION WHERE REC=2", "UPDATE ACCVERSION SET MAJOR=6, MINOR1=9 WHERE REC=1"});
    ASSERT_TRUE(DM().fnGetAccInfo());
    EXPECT_EQ(AccInfo().dataPassword, "old");
    EXPECT_FALSE(AccInfo().dataPasswordUnavailable);
}

TEST_F(AccInfoTest, OlderDatabasesWithoutTheNewerColumnsLoad) {
    InsertCompany(1, 1);
    // Drops every newer column and the TUSIN_ID table to show the load still succeeds without
    // them.
    Exec(Dat(), {"ALTER TABLE ACCDEF1 DROP KESSAN_KIKAN, DROP CASHFLOW_KIKAN1, DROP CASHFLOW_KIKAN2, "
                 "DROP SDAI_HASUU3, DROP GENKA_HWORD6, DROP WEB_HOLDER, DROP KURIKOSI1, DROP KURIKOSI2",
                 "DROP TABLE TUSIN_ID"});
    ASSERT_TRUE(DM().fnGetAccInfo()) << ::testing::PrintToString(BoxTexts());
    const TAccInfo& info = AccInfo();
    // Each missing column reads as 0 or empty, with no box.
    EXPECT_EQ(info.kessanKikan, 0);
    EXPECT_EQ(info.cashflowKikan1, 0);
    EXPECT_EQ(info.cashflowKikan2, 0);
    EXPECT_EQ(info.sdaiHasuu3, 0);
    EXPECT_EQ(info.genkaHWord[5], "");
    EXPECT_EQ(info.webHolder, "");
    EXPECT_EQ(info.tusinId[0].holder, "");
    // PASWORD is still a column, so the first pair keeps its password and loses only its holder.
    EXPECT_EQ(info.tusinId[0].pasword, "pw-0");
    EXPECT_EQ(info.tusinId[1].holder, ""); // no TUSIN_ID table
    // Without their own columns the carry-over switches follow TAXDEFUH.
    EXPECT_EQ(info.kurikosi, (std::array<int, 3>{1, 1, 1}));
    EXPECT_EQ(info.shougou, "㈱みなと商会");
    EXPECT_TRUE(recorder->Boxes().empty());
}

TEST_F(AccInfoTest, SystemAccountsFollowTheDataType) {
    // The same stored company is reloaded as each data and code type. Only the accounts that
    // depend on the type change, and cash stays K100 in every case.
    struct Case {
        int dataType, codeType;
        const char* typeName;
        bool iryou;
        const char* kurikosi; // retained earnings, or the medical corporation's brought-forward profit
        const char* uketoriTegata;
        const char* jigyounushiKasi;
        const char* kyuuryou;
    } cases[] = {
        {1, 1, "法人", false, "K330", "K150", "", ""},
        {2, 3, "個人／クリニック", false, "K330", "", "K410", ""},
        {3, 1, "医療法人", true, "K331", "", "", "K610"},
    };
    // The chart holds K330, K331, K410 and K610, so whatever a case gets empty is chosen by type,
    // not missing from the chart.
    InsertCompany(1, 1);
    for (const Case& c : cases) {
        Exec(Dat(), {"UPDATE ACCDEF1 SET DATATYPE=" + std::to_string(c.dataType) +
                     ", CODETYPE=" + std::to_string(c.codeType)});
        ASSERT_TRUE(DM().fnGetAccInfo()) << c.dataType;
        const TAccInfo& info = AccInfo();
        EXPECT_EQ(TDM::GetDataTypeName(info.dataType, info.codeType), c.typeName);
        EXPECT_EQ(info.iryouHoujin, c.iryou) << c.dataType;
        EXPECT_EQ(DM().IsIryouHoujinData(), c.iryou) << c.dataType;
        EXPECT_EQ(info.kurikosiRiekiJouyokin.kcode, c.kurikosi) << c.dataType;
        EXPECT_EQ(info.uketoriTegata.kcode, c.uketoriTegata) << c.dataType;
        EXPECT_EQ(info.jigyounushiKasi.kcode, c.jigyounushiKasi) << c.dataType;
        EXPECT_EQ(info.kyuuryou.kcode, c.kyuuryou) << c.dataType;
        EXPECT_EQ(info.genkin.kcode, "K100") << c.dataType;
    }
    EXPECT_TRUE(recorder->Boxes().empty());
}

// Checks the type names directly. A refused pair must throw EDataTypeError, whose text is compared
// whole.
TEST(AccInfoTypes, NamesAndRefusals) {
    struct Case {
        int dataType, codeType;
        const char* name; // nullptr: refused
        const char* refusal;
    } cases[] = {
        {1, 1, "法人", nullptr},
        {2, 1, "個人／一般", nullptr},
        {2, 2, "個人／不動産", nullptr},
        {2, 3, "個人／クリニック", nullptr},
        {2, 4, "個人／農業", nullptr},
        {3, 1, "医療法人", nullptr},
        {4, 1, nullptr, "このプログラムでは、該当のデータタイプを処理することが出来ません。(DataType=4)"},
        {0, 1, nullptr, "このプログラムでは、該当のデータタイプを処理することが出来ません。(DataType=0)"},
        {1, 2, nullptr, "このプログラムでは、該当のデータタイプを処理することが出来ません。(CodeType=2)"},
        {2, 5, nullptr, "このプログラムでは、該当のコードタイプを処理することが出来ません。(CodeType=5)"},
        {2, 0, nullptr, "このプログラムでは、該当のコードタイプを処理することが出来ません。(CodeType=0)"},
        {3, 2, nullptr, "このプログラムでは、該当のコードタイプを処理することが出来ません。(CodeType=2)"},
    };
    // A corporation with code type 2 is reported with the data-type text, while individuals and
    // medical corporations report a bad code type with the code-type text.
    for (const Case& c : cases) {
        if (c.name) {
            EXPECT_EQ(TDM::GetDataTypeName(c.dataType, c.codeType), c.name);
            continue;
        }
        try {
            TDM::GetDataTypeName(c.dataType, c.codeType);
            // Reached only when no exception was thrown, so an accepted refused pair fails the
            // test.
            ADD_FAILURE() << "accepted " << c.dataType << "/" << c.codeType;
        } catch (const EDataTypeError& e) {
            EXPECT_EQ(std::string(e.what()), c.refusal);
        }
    }
}

// The setups build on one another, since each case changes the row left by the one before.
TEST_F(AccInfoTest, RefusedDataAndMissingRowsFailTheLoadWithTheReason) {
    struct Case {
        std::vector<std::string> setup;
        const char* detail;
    } cases[] = {
        {{"UPDATE ACCDEF1 SET DATATYPE=2, CODETYPE=5"},
         "このプログラムでは、該当のコードタイプを処理することが出来ません。(CodeType=5)"},
        {{"UPDATE ACCDEF1 SET DATATYPE=7"},
         "このプログラムでは、該当のデータタイプを処理することが出来ません。(DataType=7)"},
        {{"DELETE FROM ACCDEF1"}, "基本設定(ACCDEF1)のレコードが見つかりませんでした。"},
    };
    InsertCompany(1, 1);
    // The second case sets DATATYPE=7 while CODETYPE is still 5, and the box names DataType=7, so
    // the data type is checked before the code type.
    for (const Case& c : cases) {
        for (const std::string& sql : c.setup)
            Exec(Dat(), {sql});
        // Cleared before each load, so the comparison sees exactly that case's single box.
        recorder->Clear();
        EXPECT_FALSE(DM().fnGetAccInfo());
        EXPECT_EQ(BoxTexts(),
                  (std::vector<std::string>{ErrorBox("基本情報の取得に失敗しました。\r", c.detail)}));
        // A failing load it started itself leaves no transaction open.
        EXPECT_FALSE(DM().IBTransactionDAT.InTransaction());
    }
}

TEST_F(AccInfoTest, AFailureKeepsTheCallersTransactionOpen) {
    // Code type 9 is refused for an individual, so the load fails.
    InsertCompany(2, 9);
    DM().IBTransactionDAT.StartTransaction();
    EXPECT_FALSE(DM().fnGetAccInfo());
    // The transaction the test opened before the call is still open after the failure and is
    // committed here.
    EXPECT_TRUE(DM().IBTransactionDAT.InTransaction());
    DM().IBTransactionDAT.Commit();
}

// --- small readers of the user database ----------------------------------------------------------

TEST_F(AccInfoTest, TotalNamesReadOnlyTheTablesOwnColumns) {
    // Column names match regardless of case, and a numeric column comes back as text ("2"). An
    // unknown KGROUP gives an empty result without a box.
    InsertCompany(1, 1);
    EXPECT_EQ(DM().fnGetAccTotalName("5688", "PLUSNAME"), "工事原価");
    EXPECT_EQ(DM().fnGetAccTotalName("5688", "minusname"), "工事益");
    EXPECT_EQ(DM().fnGetAccTotalName("5688", "ARRAYNUM"), "2");
    EXPECT_EQ(DM().fnGetAccTotalName("0000", "PLUSNAME"), "");
    EXPECT_TRUE(recorder->Boxes().empty());

    // Anything but a plain column of ACCTOTALNAME is refused: another table's column, a name
    // followed by more SQL, a subquery, or an empty name.
    for (const char* column :
         {"PASWORD", "PLUSNAME FROM ACCTOTALNAME --", "(SELECT PASWORD FROM ACCDEF1)", ""}) {
        recorder->Clear();
        EXPECT_EQ(DM().fnGetAccTotalName("5688", column), "") << column;
        ASSERT_EQ(recorder->Boxes().size(), 1u) << column;
        // rfind from position 0 equals 0 only when the box text starts with the message.
        EXPECT_EQ(recorder->Boxes()[0].text.rfind("集計名称の取得に失敗しました。", 0), 0u);
        EXPECT_FALSE(DM().IBTransactionDAT.InTransaction());
    }
}

TEST_F(AccInfoTest, DatabaseVersionIsRowOneAndEndsAnOpenTransaction) {
    InsertCompany(1, 1);
    // Version row 2 holds 8.1.3, but the text is built from row 1.
    EXPECT_EQ(DM().fnGetDataBaseVer(), "8.0.0"); // row 1, not the highest row

    // Work left open in the transaction is committed first.
    TFbTransaction& tr = DM().IBTransactionDAT;
    // An insert is left uncommitted in the shared transaction before the next version read.
    tr.StartTransaction();
    {
        TFbQuery q(tr);
        q.SetSQL("INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES ('試験', '保留', '文字', 'x')");
        q.ExecSQL();
    }
    EXPECT_EQ(DM().fnGetDataBaseVer(), "8.0.0");
    // The version read commits that work: its row is visible to a separate transaction, and no
    // transaction stays open.
    EXPECT_FALSE(tr.InTransaction());
    EXPECT_EQ(Scalar(Dat(), "SELECT ATEXT FROM ACCREG WHERE AGROUP='試験'"), "x");

    Exec(Dat(), {"DROP TABLE ACCVERSION"});
    // Without the table the version is "0.0.0" with one box, and the transaction is still closed.
    EXPECT_EQ(DM().fnGetDataBaseVer(), "0.0.0");
    ASSERT_EQ(recorder->Boxes().size(), 1u);
    EXPECT_EQ(recorder->Boxes()[0].text.rfind("データベースのバージョンの取得に失敗しました。", 0), 0u);
    EXPECT_FALSE(tr.InTransaction());
}

TEST_F(AccInfoTest, TableAndColumnExistence) {
    // A missing table or column gives false, never a box.
    EXPECT_TRUE(DM().fnExistence_Table("ACCDEF1"));
    EXPECT_TRUE(DM().fnExistence_Table("TUSIN_ID"));
    EXPECT_FALSE(DM().fnExistence_Table("NO_SUCH_TABLE"));
    EXPECT_TRUE(DM().fnExistence_Field("ACCDEF1", "KURIKOSI2"));
    EXPECT_FALSE(DM().fnExistence_Field("ACCDEF1", "NO_SUCH_COLUMN"));
    EXPECT_FALSE(DM().fnExistence_Field("NO_SUCH_TABLE", "KURIKOSI2"));
    EXPECT_TRUE(recorder->Boxes().empty());
}

TEST_F(AccInfoTest, SystemAccountLookups) {
    InsertCompany(1, 1);
    // Looked up by role name, not by account code.
    TSystemKamoku genkin = DM().SetSystemCode("現金");
    EXPECT_EQ(genkin.kcode, "K100");
    EXPECT_EQ(genkin.userCode, "100");
    EXPECT_EQ(DM().SetSystemCode("存在しない科目").kcode, "");
    // The role K152 exists, but with no account in the chart both codes come back empty.
    EXPECT_EQ(DM().SetSystemCode("裏書手形").userCode, ""); // role set, account missing
    // GetKamokuUserCode goes from internal code to user code, and an unknown code gives empty.
    EXPECT_EQ(DM().GetKamokuUserCode("K290"), "290");
    EXPECT_EQ(DM().GetKamokuUserCode("NONE"), "");
}

TEST_F(AccInfoTest, JournalCounts) {
    InsertCompany(1, 1);
    Exec(Dat(), {"INSERT INTO SISETUMST (SCODE, SNAME) VALUES ('01', '本店')",
                 "INSERT INTO SISETUMST (SCODE, SNAME) VALUES ('02', '支店')"});
    // Entries as pairs of rows: (facility, DELFLG).
    const std::pair<const char*, int> entries[] = {
        {"", 0}, {"", 0}, {"", 1}, {"01", 0}, {"01", 0}, {"01", 0}, {"01", 2}, {"01", 1}, {"02", 2},
    };
    // Each entry is two rows, debit and credit, sharing one DENNO. The counts below are entries,
    // not rows.
    int rec = 0, denno = 0;
    for (auto& [scode, delflg] : entries) {
        ++denno;
        for (int side = 1; side <= 2; ++side) {
            Exec(Dat(),
                 {"INSERT INTO SIWAKE (REC, DENNO, TAISHAKU, DELFLG, SDATE, KIKAN, KCODE, R_KCODE, SCODE, "
                  "KINGAKU) VALUES (" +
                  std::to_string(++rec) + ", " + std::to_string(denno) + ", " + std::to_string(side) + ", " +
                  std::to_string(delflg) + ", '2023-05-10', 2, '" + (side == 1 ? "K100" : "K999") + "', '" +
                  (side == 1 ? "K999" : "K100") + "', '" + scode + "', 1000)"});
        }
    }
    struct Case {
        const char* scode;
        int yukou, upDel;
    } cases[] = {{"", 5, 4}, {" ", 5, 4}, {"01", 3, 2}, {"02", 0, 1}, {"09", 0, 0}};
    // A blank or single-space code counts every facility: entries with DELFLG 0 number 5 and the
    // rest number 4, out of 9. For facility 01 the split is 3 and 2, for 02 it is 0 and 1, and the
    // unknown 09 has none.
    for (const Case& c : cases) {
        EXPECT_EQ(DM().GetYukouSiwakeCount(c.scode), c.yukou) << "[" << c.scode << "]";
        EXPECT_EQ(DM().GetUpDelSiwakeCount(c.scode), c.upDel) << "[" << c.scode << "]";
        EXPECT_EQ(DM().GetSiwakeCount(c.scode), c.yukou + c.upDel) << "[" << c.scode << "]";
    }
    EXPECT_FALSE(DM().IBTransactionDAT.InTransaction());

    // A failure in a transaction of its own counts as unknown; in the caller's transaction it goes to
    // the caller. (A facility code the database's character set cannot hold makes the statement fail.)
    const std::string unstorable = "\xF0\x9F\x98\x80";
    // Run in a transaction of their own, the two counts report -1 for a failing statement and
    // leave no transaction open.
    EXPECT_EQ(DM().GetUpDelSiwakeCount(unstorable), -1);
    EXPECT_EQ(DM().GetSiwakeCount(unstorable), -1);
    EXPECT_FALSE(DM().IBTransactionDAT.InTransaction());
    DM().IBTransactionDAT.StartTransaction();
    // In the caller's open transaction the error is thrown instead, and the transaction stays open
    // for the caller to roll back.
    EXPECT_THROW(DM().GetYukouSiwakeCount(unstorable), std::exception);
    EXPECT_TRUE(DM().IBTransactionDAT.InTransaction());
    DM().IBTransactionDAT.Rollback();
}

TEST_F(AccInfoTest, FacilityOfTheOperator) {
    InsertCompany(1, 1);
    // Facility 00 has business kind 2 and XSTR lines with COLOR=255. Facility 03 has kind 4 and an
    // empty COLOR value. The OPLICENSE row is for the fixture operator.
    Exec(Dat(), {"INSERT INTO SISETUMST (SCODE, SNAME, MB_JIGYOU, XSTR) VALUES ('00', '本院', 2, 'NAME=x' || "
                 "ASCII_CHAR(13) "
                 "|| ASCII_CHAR(10) || 'COLOR=255')",
                 "INSERT INTO SISETUMST (SCODE, SNAME, MB_JIGYOU, XSTR) VALUES ('03', '分院', 4, 'COLOR=')",
                 "INSERT INTO OPLICENSE (OPCODE) VALUES (" + std::to_string(kOpCode) + ")"});
    struct Case {
        const char* setup;
        bool allData;
        bool exists;
        const char* name;
        const char* code;
        int jigyo;
        int color;
    } cases[] = {
        // General data, every facility open, no branches: the company itself.
        {"UPDATE ACCDEF1 SET SITEN=0", true, true, "㈱みなと商会", " ", 1, 16756608},
        // With branches: the lowest facility code.
        {"UPDATE ACCDEF1 SET SITEN=1", true, true, "本院", "00", 1, 255},
        // Restricted operator without a facility of his own.
        {"UPDATE ACCDEF1 SET SITEN=1", false, false, "", "", 0, 0},
        // Medical data, all open: the lowest facility that is not the head office.
        {"UPDATE ACCDEF1 SET DATATYPE=3, SITEN=1", true, true, "分院", "03", 4, 16756608},
        // Medical data, restricted, no facility of his own: the head office.
        {"UPDATE ACCDEF1 SET DATATYPE=3, SITEN=1", false, false, "本院", "00", 2, 255},
    };
    // Each setup builds on the previous ones, and all data is set only after the load, because the
    // facility lookup reads it then.
    for (const Case& c : cases) {
        Exec(Dat(), {c.setup});
        ASSERT_TRUE(DM().fnGetAccInfo());
        SysDef().allData = c.allData;
        EXPECT_EQ(DM().fnGetExistsOpeDefSisetu(), c.exists) << c.setup << c.allData;
        EXPECT_EQ(DM().GetOpeDefSisetu(), c.name) << c.setup << c.allData;
        // For general data the business kind reads 1 even for facility 00, whose stored kind is 2.
        // Only the medical cases take the stored kind.
        EXPECT_EQ(AccInfo().sisetuCode, c.code) << c.setup << c.allData;
        EXPECT_EQ(AccInfo().sisetuJigyoKbn, c.jigyo) << c.setup << c.allData;
        // An empty COLOR value gives the same 16756608 as the company case. COLOR=255 gives 255.
        EXPECT_EQ(AccInfo().sisetuColor, c.color) << c.setup << c.allData;
    }
    // The operator's own facility.
    Exec(Dat(), {"UPDATE ACCDEF1 SET DATATYPE=1",
                 "INSERT INTO OPDEFSISETU (OPCODE, SCODE) VALUES (" + std::to_string(kOpCode) + ", '03')"});
    // With the operator's own facility 03 registered and DATATYPE back to 1, its name is used, and
    // the kind is still 1.
    ASSERT_TRUE(DM().fnGetAccInfo());
    EXPECT_TRUE(DM().fnGetExistsOpeDefSisetu());
    EXPECT_EQ(DM().GetOpeDefSisetu(), "分院");
    EXPECT_EQ(AccInfo().sisetuJigyoKbn, 1);
    EXPECT_TRUE(recorder->Boxes().empty());

    // Who may use every facility.
    Exec(Dat(), {"DELETE FROM OPDEFSISETU"});
    // Any one of the all-data flag, job level 9, or the restriction switch set to 1 opens every
    // facility. The operator then gets the lowest code, 本院.
    struct Open {
        bool allData;
        int jobLevel;
        int restrictionOff;
        bool exists;
    } opens[] = {{false, 5, 0, false}, {true, 5, 0, true}, {false, 9, 0, true}, {false, 5, 1, true}};
    for (const Open& o : opens) {
        SysDef().allData = o.allData;
        AppSettings().jobLevel = o.jobLevel;
        SysDef().sisetuSeigen.reserve[0] = o.restrictionOff;
        EXPECT_EQ(DM().fnGetExistsOpeDefSisetu(), o.exists) << o.allData << o.jobLevel << o.restrictionOff;
        EXPECT_EQ(DM().GetOpeDefSisetu(), o.exists ? "本院" : "")
            << o.allData << o.jobLevel << o.restrictionOff;
    }

    // Medical data without facility management is refused.
    Exec(Dat(), {"UPDATE ACCDEF1 SET DATATYPE=3, SITEN=0"});
    // DATATYPE 3 with SITEN 0 is refused even with all data allowed: the name is empty and one box
    // gives the reason.
    ASSERT_TRUE(DM().fnGetAccInfo());
    SysDef().allData = true;
    EXPECT_EQ(DM().GetOpeDefSisetu(), "");
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{
                              ErrorBox("通常使用するデータ（本・支店）の取得に失敗しました。",
                                       "このデータは医療法人データですが、施設管理がおこなわれていません。\r"
                                       "データが損傷している可能性があります。")}));
}

// --- operator settings -------------------------------------------------------------------------

TEST_F(AccInfoTest, FirstReadCreatesTheOperatorsRowAndSettings) {
    // Each pass uses a new operator code, so both passes create a fresh SYSDEF row. The OEM
    // edition changes only DICSWITCH (2 instead of 0) and DicTekAuto (2 instead of 1).
    for (bool oem : {false, true}) {
        SetOemEdition(oem);
        AppSettings().opCode = kOpCode + (oem ? 1 : 0);
        AppSettings().userDataFolder = "/somewhere/else";
        ASSERT_TRUE(DM().fnGetSysDef());
        const std::string where = " FROM SYSDEF WHERE OPCODE=" + std::to_string(AppSettings().opCode);
        EXPECT_EQ(
            Scalar(Sys(),
                   "SELECT SankakuPlus || ',' || NetColor1 || ',' || NetColor2 || ',' || PLineColor1 || "
                   "',' || PLineColor2 || ',' || DICSWITCH || ',' || DicTekAuto || ',' || DicTorAuto" +
                       where),
            oem ? "1,14155735,14155735,30976,30976,2,2,0" : "1,14155735,14155735,30976,30976,0,1,0");
        EXPECT_EQ(SysDef().dicSwitch, oem ? 2 : 0);
        // The folder set beforehand is replaced by the new row's DataDir, which is empty.
        EXPECT_EQ(AppSettings().userDataFolder, ""); // the new row's DataDir
    }
    const std::string settings = "SELECT COUNT(*) FROM SYSREG WHERE OPCODE=" + std::to_string(kOpCode);
    // Each of these settings is created once for the operator as type 整数 with text 0.
    for (const char* code : {"次項目移動区分", "科目コード桁数", "補助コード桁数", "部門コード桁数",
                             "仕訳日付フォーカス", "元帳最終行残高出力区", "試算表集計出力区分",
                             "元帳１行出力区分", "元帳付箋マーク出力区", "連想辞書抽出条件区分"}) {
        EXPECT_EQ(Scalar(Sys(), settings + " AND SCODE='" + code + "' AND STYPE='整数' AND STEXT='0'"), "1")
            << code;
    }
    EXPECT_EQ(Scalar(Sys(), "SELECT STEXT FROM SYSREG WHERE SCODE='試算表タイトル' AND OPCODE=" +
                                std::to_string(kOpCode)),
              "試　算　表");
    // The damage-check setting is created under the group code 100009999, not under the operator,
    // with default 1.
    EXPECT_EQ(Scalar(Sys(), "SELECT STEXT FROM SYSREG WHERE SCODE='データ破損チェック区' AND OPCODE=" +
                                std::to_string(kGroupCode)),
              "1");
    EXPECT_EQ(SysDef().sisanhyoTitle, "試　算　表");
    EXPECT_EQ(SysDef().dataHasonCheck, 1);
    EXPECT_FALSE(DM().IBTransactionDEF.InTransaction());
    EXPECT_TRUE(recorder->Boxes().empty());
}

TEST_F(AccInfoTest, OperatorSettingsAreReadAndWrittenBack) {
    ASSERT_TRUE(DM().fnGetSysDef());
    const std::string op = std::to_string(kOpCode);
    // Sets values in both tables directly, including a SYSTEMINI row, and one damage-check change
    // that hits the group's row.
    Exec(Sys(),
         {"UPDATE SYSDEF SET DataDir='/srv/qv/DATA/0003', Reserve4=512, KingakuPlus=1, ZenkaiDrive='S:', "
          "KyoyuAuto=1 WHERE OPCODE=" +
              op,
          "UPDATE SYSREG SET STEXT='残高試算表' WHERE SCODE='試算表タイトル' AND OPCODE=" + op,
          "UPDATE SYSREG SET STEXT='1' WHERE SCODE='決算書手形相殺区分' AND OPCODE=" + op,
          "UPDATE SYSREG SET STEXT='0' WHERE SCODE='データ破損チェック区'",
          "INSERT INTO SYSTEMINI (REC, RESERVE1) VALUES (20, 1)"});
    // allData is not read from either database, so the next read keeps the value set here.
    SysDef().allData = true; // not from the databases: kept
    ASSERT_TRUE(DM().fnGetSysDef());
    const TSysDefRec& rec = SysDef();
    EXPECT_EQ(AppSettings().userDataFolder, "/srv/qv/DATA/0003");
    EXPECT_TRUE(EraSettings().showEra); // display option 10
    EXPECT_EQ(rec.kingakuPlus, 1);
    EXPECT_EQ(rec.zenkaiDrive, "S:");
    EXPECT_EQ(rec.kyoyuAuto, 1);
    EXPECT_EQ(rec.sisanhyoTitle, "残高試算表");
    EXPECT_EQ(rec.tegataSousaiKbn, 1);
    EXPECT_EQ(rec.serverDataPlace, 0);
    EXPECT_EQ(rec.dataHasonCheck, 0);
    EXPECT_EQ(rec.sisetuSeigen.reserve[0], 1);
    EXPECT_TRUE(rec.allData);
    // The data-damage check asks the group's setting when it runs.
    ASSERT_TRUE(DM().damageCheckSetting);
    EXPECT_EQ(DM().damageCheckSetting(), 0);
    Exec(Sys(), {"UPDATE SYSREG SET STEXT='1' WHERE SCODE='データ破損チェック区'"});
    EXPECT_EQ(DM().damageCheckSetting(), 1);

    // Written back: the folder chosen since, the operator's own settings; never the group's setting.
    AppSettings().userDataFolder = "/srv/qv/DATA/0007";
    SysDef().sisanhyoTitle = "合計残高試算表";
    SysDef().serverDataPlace = 3;
    SysDef().formWidth = 800;
    SysDef().dataHasonCheck = 0;
    ASSERT_TRUE(DM().fnPutSysDef());
    // Writing back stores the folder chosen since and the new width, and keeps the Reserve4 it
    // read.
    EXPECT_EQ(
        Scalar(Sys(), "SELECT DataDir || ',' || FormWidth || ',' || Reserve4 FROM SYSDEF WHERE OPCODE=" + op),
        "/srv/qv/DATA/0007,800,512");
    EXPECT_EQ(Scalar(Sys(), "SELECT STEXT FROM SYSREG WHERE SCODE='試算表タイトル' AND OPCODE=" + op),
              "合計残高試算表");
    EXPECT_EQ(Scalar(Sys(), "SELECT STEXT FROM SYSREG WHERE SCODE='サーバのデータの場所' AND OPCODE=" + op),
              "3");
    // The operator's dataHasonCheck of 0 is not written, so the group row keeps 1.
    EXPECT_EQ(Scalar(Sys(), "SELECT STEXT FROM SYSREG WHERE SCODE='データ破損チェック区' AND OPCODE=" +
                                std::to_string(kGroupCode)),
              "1");
    EXPECT_TRUE(recorder->Boxes().empty());

    // A setting the column cannot hold fails the whole write: the row written before it is rolled back.
    AppSettings().userDataFolder = "/srv/qv/DATA/0009";
    // 2001 single-byte characters exceed the column. The write fails, and the DataDir written
    // before it is rolled back to the 0007 folder.
    SysDef().sisanhyoTitle = std::string(2001, 'x'); // beyond the column even as bytes
    EXPECT_FALSE(DM().fnPutSysDef());
    EXPECT_EQ(Scalar(Sys(), "SELECT DataDir FROM SYSDEF WHERE OPCODE=" + op), "/srv/qv/DATA/0007");
    ASSERT_EQ(recorder->Boxes().size(), 1u);
    EXPECT_EQ(recorder->Boxes()[0].text.rfind(
                  "システム情報の書き込みに失敗しました。\r現在のシステム設定は保存されません。", 0),
              0u);
    // The failure box is shown and no transaction is left open.
    EXPECT_FALSE(DM().IBTransactionDEF.InTransaction());
}

TEST_F(AccInfoTest, OperatorSettingsFailWithoutTheSystemTables) {
    // Without SYSDEF the read fails with one box and closes its transaction.
    Exec(Sys(), {"DROP TABLE SYSDEF"});
    EXPECT_FALSE(DM().fnGetSysDef());
    ASSERT_EQ(recorder->Boxes().size(), 1u);
    EXPECT_EQ(recorder->Boxes()[0].text.rfind(
                  "システム情報の取得に失敗しました。\rアプリケーションを終了します。", 0),
              0u);
    EXPECT_FALSE(DM().IBTransactionDEF.InTransaction());
}

TEST_F(AccInfoTest, TypedOperatorSettingsConvertByTypeName) {
    const std::string op = std::to_string(kOpCode);
    struct Case {
        const char* type;
        const char* stored;
        TRegValue expected;
    } cases[] = {
        {"整数", "", int64_t{0}},
        {"整数", "42", int64_t{42}},
        {"整数", "4x", int64_t{0}},
        {"論理", "", false},
        {"論理", "true", false}, // exact text only
        {"論理", "TRUE", true},
        {"日付", "2024/02/29", TDate{2024, 2, 29}},
        {"日付", "2023/02/29", TDate{}},
        {"金額", "-1234.5", Currency::Parse("-1234.5")},
        {"金額", "abc", Currency()},
        {"文字", "", std::string(" ")},
        {"文字", "試　算", std::string("試　算")},
        {"数値", "12", std::string("Data Type Error")},
    };
    // Each case writes a new setting code, 設定1, 設定2 and so on, so rows never collide.
    int n = 0;
    for (const Case& c : cases) {
        const std::string code = "設定" + std::to_string(++n);
        Exec(Sys(), {"INSERT INTO SYSREG (OPCODE, SCODE, STYPE, STEXT) VALUES (" + op + ", '" + code +
                     "', '" + c.type + "', '" + c.stored + "')"});
        // Conversion is chosen by the type name. 整数 needs the whole text to be a number ("4x"
        // gives 0). 論理 accepts only the exact "TRUE". An impossible date gives a null TDate.
        // Unparsable money gives zero. An empty 文字 gives one blank. An unknown type gives the text
        // "Data Type Error".
        EXPECT_EQ(DM().funcGetSysReg(c.type, code, "9"), c.expected) << c.type << " [" << c.stored << "]";
    }

    // A missing row is created with the type name and the default, under the operator code given.
    EXPECT_EQ(DM().funcGetSysReg("整数", "新規", kGroupCode, "7"), TRegValue(int64_t{7}));
    // The overload with an operator code creates the missing row under that code, here the group
    // code, with the type name and the default 7.
    EXPECT_EQ(Scalar(Sys(), "SELECT STYPE || '=' || STEXT FROM SYSREG WHERE SCODE='新規' AND OPCODE=" +
                                std::to_string(kGroupCode)),
              "整数=7");
    EXPECT_EQ(Scalar(Sys(), "SELECT COUNT(*) FROM SYSREG WHERE SCODE='新規' AND OPCODE=" + op), "0");
    // The call without an operator code creates the fixture operator's own row, with default 3.
    EXPECT_EQ(DM().funcGetSysReg("整数", "新規", "3"), TRegValue(int64_t{3})); // this operator's own row

    // Writing updates only existing rows.
    DM().funcPutSysReg("設定1", "整数", kOpCode, int64_t{-15});
    // Only existing rows are updated. True is written as "TRUE", a null date as empty text, and
    // money as its decimal text. The missing 無い設定 is not created.
    DM().funcPutSysReg("設定4", "論理", kOpCode, true);
    DM().funcPutSysReg("設定7", "日付", kOpCode, TDate{});
    DM().funcPutSysReg("設定9", "金額", kOpCode, Currency::Parse("0.25"));
    DM().funcPutSysReg("無い設定", "整数", kOpCode, int64_t{1});
    // LIST joins the rows in SCODE order, so all four written texts are compared at once.
    EXPECT_EQ(Scalar(Sys(),
                     "SELECT LIST(SCODE || '=' || STEXT, ';') FROM (SELECT SCODE, STEXT FROM SYSREG WHERE "
                     "SCODE IN ('設定1','設定4','設定7','設定9') ORDER BY SCODE)"),
              "設定1=-15;設定4=TRUE;設定7=;設定9=0.25");
    EXPECT_EQ(Scalar(Sys(), "SELECT COUNT(*) FROM SYSREG WHERE SCODE='無い設定'"), "0");
    EXPECT_TRUE(recorder->Boxes().empty());

    // A value that does not fit its type is refused, not written.
    DM().funcPutSysReg("設定1", "整数", kOpCode, std::string("abc"));
    // A text value for an 整数 setting is refused with one box, and the stored -15 stays.
    ASSERT_EQ(recorder->Boxes().size(), 1u);
    EXPECT_EQ(recorder->Boxes()[0].text.rfind("システム共通変数の保存に失敗しました。", 0), 0u);
    EXPECT_EQ(Scalar(Sys(), "SELECT STEXT FROM SYSREG WHERE SCODE='設定1'"), "-15");
}

TEST_F(AccInfoTest, SystemIniRecords) {
    TSysIniRec ini;
    ini.reserve = {9, 9, 9, 9, 9};
    ini.sstr = "stale";
    // A missing REC still reads successfully and resets every reserve to 0 and the text to empty,
    // overwriting what the record held.
    ASSERT_TRUE(DM().GetSysIni(5, ini));
    EXPECT_EQ(ini.reserve, (std::array<int, 5>{}));
    EXPECT_EQ(ini.sstr, "");

    TSysIniRec written{{1, 2, 3, 4, 5}, "設定"};
    // The first write inserts REC 5 and the second updates it, so exactly one row exists
    // afterwards.
    ASSERT_TRUE(DM().SetSysIni(5, written));
    written.reserve[4] = -5;
    ASSERT_TRUE(DM().SetSysIni(5, written)); // second write updates
    ASSERT_TRUE(DM().GetSysIni(5, ini));
    EXPECT_EQ(ini.reserve, (std::array<int, 5>{1, 2, 3, 4, -5}));
    EXPECT_EQ(ini.sstr, "設定");
    EXPECT_EQ(Scalar(Sys(), "SELECT COUNT(*) FROM SYSTEMINI WHERE REC=5"), "1");
    EXPECT_TRUE(recorder->Boxes().empty());

    // A text too long for the column: reported in a transaction of its own, the caller's failure
    // otherwise.
    TSysIniRec tooLong{{}, std::string(600, 'x')}; // beyond the column even as bytes
    // 600 single-byte characters exceed the column. In its own transaction the write returns false
    // with one box and closes the transaction.
    EXPECT_FALSE(DM().SetSysIni(5, tooLong));
    EXPECT_EQ(recorder->Boxes().size(), 1u);
    EXPECT_FALSE(DM().IBTransactionDEF.InTransaction());
    DM().IBTransactionDEF.StartTransaction();
    // In the caller's transaction the error is thrown, with no new box, and the transaction stays
    // open.
    EXPECT_THROW(DM().SetSysIni(5, tooLong), EFbError);
    EXPECT_TRUE(DM().IBTransactionDEF.InTransaction());
    DM().IBTransactionDEF.Rollback();
    EXPECT_EQ(recorder->Boxes().size(), 1u);
}

TEST_F(AccInfoTest, LogonRowOfThisOperatorIsDeleted) {
    Exec(Sys(), {"INSERT INTO LOGONUSERLIST (OPCODE, GROUPID, LOGINCODE) VALUES (" + std::to_string(kOpCode) +
                     ", 10000, 11)",
                 "INSERT INTO LOGONUSERLIST (OPCODE, GROUPID, LOGINCODE) VALUES (" +
                     std::to_string(kOpCode + 1) + ", 10000, 12)"});
    // Only the row with this operator's OPCODE is deleted. LOGINCODE 12 belongs to the next
    // operator code and stays.
    DM().DeleteLogonInfo();
    EXPECT_EQ(Scalar(Sys(), "SELECT LIST(LOGINCODE) FROM LOGONUSERLIST"), "12");
    EXPECT_TRUE(recorder->Boxes().empty());
}

TEST_F(AccInfoTest, EraListComesFromTheTableOrTheBuiltInOnes) {
    auto names = [] {
        std::vector<std::string> list;
        for (const TGengoRec& era : EraSettings().gengo)
            list.push_back(era.name);
        return list;
    };
    // Preset with one test era, so an empty table is seen to replace the list with the built-in
    // eras.
    SetGengoList({TGengoRec{"試験", "X", TDate{2000, 1, 1}, 2000}});
    DM().LoadGengo(); // empty table
    std::vector<std::string> builtIn;
    for (const TGengoRec& era : DefaultGengoList())
        builtIn.push_back(era.name);
    EXPECT_EQ(names(), builtIn);

    Exec(
        Sys(),
        {"INSERT INTO GENGO (STARTDATE, GNAME, GSIGN, YEAROFFSET) VALUES ('1989-01-08', '平成', 'H', 1989)",
         "INSERT INTO GENGO (STARTDATE, GNAME, GSIGN, YEAROFFSET) VALUES ('2031-04-01', '新元', 'N', 2031)",
         "INSERT INTO GENGO (STARTDATE, GNAME, GSIGN, YEAROFFSET) VALUES ('2019-05-01', '令和', 'R', 2019)"});
    // Rows come back newest start date first, whatever the insert order.
    DM().LoadGengo();
    EXPECT_EQ(names(), (std::vector<std::string>{"新元", "令和", "平成"}));
    const TGengoRec& newest = EraSettings().gengo.front();
    EXPECT_EQ(newest.sign, "N");
    EXPECT_EQ(newest.startDate, (TDate{2031, 4, 1}));
    EXPECT_EQ(newest.firstYear, 2031);
    // 2032-01-01 falls in the era starting 2031-04-01, so its year is 2032 - 2031 + 1 = 2.
    EXPECT_EQ(ToWareki(TDate{2032, 1, 1}).year, 2);

    Exec(Sys(), {"DROP TABLE GENGO"});
    // A missing table falls back to the built-in eras without a box.
    DM().LoadGengo(); // unreadable: the built-in eras, silently
    EXPECT_EQ(names(), builtIn);
    EXPECT_TRUE(recorder->Boxes().empty());
}

// The first component named DATA or CB_DATA, in any case, is followed by the REC component, and
// the one after that by the row number; leading zeros are allowed. A component that is not a
// number gives 0, yet the other one is still read, as "abc/3" gives 0 and 3.
TEST(AccInfoPaths, SplitDataPath) {
    struct Case {
        const char* path;
        int rec, rowNo;
    } cases[] = {
        {"/srv/qv/DATA/12/3", 12, 3},
        {"/srv/qv/data/12", 12, 0},
        {"/srv/qv/Data/0012/", 12, 0},
        {"/home/u/CB_DATA/0007/2", 7, 2},
        {"/home/u/cb_data/7/x", 7, 0},
        {"/home/u/DATA/abc/3", 0, 3},
        {"/home/u/DATA", 0, 0},
        {"/home/u/mydata/12", 0, 0},
        // Folder names with blanks stay whole: "old data" is not a component named "data".
        {"/home/u/old data/y/DATA/5/1", 5, 1},
        {"/home/u/My Documents/DATA/0004", 4, 0},
        // Only the first DATA counts.
        {"/DATA/3/DATA/4", 3, 0},
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        // Both start at -1, so every case shows that each output is written, even as 0.
        int rec = -1, rowNo = -1;
        TDM::SplitDataPath(c.path, rec, rowNo);
        EXPECT_EQ(rec, c.rec) << c.path;
        EXPECT_EQ(rowNo, c.rowNo) << c.path;
    }
}

TEST_F(AccInfoTest, DataListRowOfAFolder) {
    int rec = -1, rowNo = -1;
    // With the default connection kind the numbers come from the path alone.
    DM().GetDataListRec("/srv/qv/DATA/0012/3", rec, rowNo); // local: from the path
    EXPECT_EQ(rec, 12);
    EXPECT_EQ(rowNo, 3);
    DM().GetDataListRec("  ", rec, rowNo);
    EXPECT_EQ(rec, 0);
    EXPECT_EQ(rowNo, 0);

    // Server: the group's row whose folder matches regardless of case.
    Exec(Sys(), {"INSERT INTO DATALIST (REC, GROUPID, PASNAME) VALUES (12, 10000, '/srv/qv/Data/0012')",
                 "INSERT INTO DATALIST (REC, GROUPID, PASNAME) VALUES (77, 20000, '/srv/qv/Data/0012')",
                 "INSERT INTO DATALIST (REC, GROUPID, PASNAME) VALUES (40, 10000, '/srv/qv/Data/0040')"});
    // Connection kind 1 with a host switches to finding the row in DATALIST.
    AppSettings().connectionKind = 1;
    AppSettings().hostName = "127.0.0.1";
    struct Case {
        int groupId;
        const char* folder;
        int rec;
    } cases[] = {
        {10000, "/SRV/QV/DATA/0012", 12}, {10000, "/srv/qv/data/0040", 40}, {20000, "/srv/qv/data/0012", 77},
        {10000, "/srv/qv/data/0099", 0},  {10000, "/srv/qv/DATA/12/3", 0},
    };
    for (const Case& c : cases) {
        AppSettings().groupId = c.groupId;
        rowNo = -1;
        // The match is on the group's PASNAME regardless of case. The row number is always 0. A
        // path carrying a row suffix ("/12/3") matches no row, and neither does another group's
        // row.
        DM().GetDataListRec(c.folder, rec, rowNo);
        EXPECT_EQ(rec, c.rec) << c.folder;
        EXPECT_EQ(rowNo, 0) << c.folder;
    }
    // The lookups leave no transaction open and show no box.
    EXPECT_FALSE(DM().IBTransactionDEF.InTransaction());
    EXPECT_TRUE(recorder->Boxes().empty());
}

} // namespace
} // namespace shosei
