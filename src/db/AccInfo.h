#pragma once
// What the program knows about the open company and the logged-on operator.
//
// TAccInfo is the company information: the basic settings row ACCDEF1 of the open data set, the values
// derived from it (periods, previous years, system accounts), the basic settings kept as typed rows and
// the database version. TDM::fnGetAccInfo fills it when a data set is opened.
//
// TSysDefRec is the operator's settings: the display settings row SYSDEF, the typed operator settings of
// SYSREG and the facility restriction of SYSTEMINI. TDM::fnGetSysDef fills it after the logon. The
// operator's data folder (SYSDEF.DataDir) is not kept here: it is the user data folder of AppSettings().
#include "core/Date.h"

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>

namespace shosei {

// A data type or code type that this program cannot handle.
class EDataTypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Data types of ACCDEF1.DATATYPE.
constexpr int kDataTypeHoujin = 1;      // corporation
constexpr int kDataTypeKojin = 2;       // individual
constexpr int kDataTypeIryouHoujin = 3; // medical corporation

// An account with a fixed role (ACCDEF2): its account code and the code the user sees.
struct TSystemKamoku {
    std::string kcode;
    std::string userCode;
};

// A communication identity. The password is a secret: never log or show it.
struct TTusinIdRec {
    std::string holder;
    std::string pasword;
};

// One SYSTEMINI record: five integers and a text.
struct TSysIniRec {
    std::array<int, 5> reserve{};
    std::string sstr;
};

// SYSTEMINI record whose RESERVE1 = 1 turns the per-operator facility restriction off.
constexpr int kSysIniSisetuSeigen = 20;

struct TAccInfo {
    // --- ACCDEF1 ---
    int groupId = 0;
    int tantou = 0;
    int gyoushu = 0;
    std::string entText;
    std::string serial;
    int dataType = 0;
    std::string dataTypeName;
    int codeType = 0;
    std::string codeTypeName;
    std::string scode1, scode2, skana, shougou, post, add1, add2, tel;
    std::string aoAdd1, aoAdd2, aoKana, aoSimei, aoGyoushu, aoYago, aoKanyu, aoTel, aoShokugyo1, aoShokugyo2;
    std::string mail;
    TDate zzKishu; // start of the year before last as stored (null: not kept)
    TDate zKishu;  // start of the previous year as stored (null: not kept)
    int nendo = 0;
    TDate kishu, kimatu, kaisi;
    int sime = 0;    // closing day: 1..28, or 99 for the month end
    int kaisiNo = 0; // month of the fiscal year (1..12) at which the data begins
    int gengouFlg = 0;
    int gengouHosei = 0;
    std::string gengouName;
    std::array<std::string, 3> yakumei;
    std::array<int, 5> oldTaxRate{}; // rounded to whole numbers
    std::array<int, 5> newTaxRate{};
    std::array<TDate, 5> chgDays;
    TDate kansaFixDate, kansaDate;
    int calcu = 0, taxuHasuu = 0, taxhHasuu = 0, taxDefUH = 0, taxKanni = 0, taxJigyou = 0;
    int genkaPrint = 0, kansaLock = 0, tegataDicSw = 0, cashflowSw = 0, sdaiHasuu1 = 0, sdaiHasuu2 = 0;
    int convert = 0, shouhyou = 0, siten = 0, bumon = 0, dataLock = 0, genkaUse = 0;
    // Columns that older databases lack (0 when missing).
    int kessanKikan = 0, cashflowKikan1 = 0, cashflowKikan2 = 0, sdaiHasuu3 = 0;
    // The carry-over switches: all three start as TAXDEFUH; the first two take KURIKOSI1 and KURIKOSI2
    // where the database has them.
    std::array<int, 3> kurikosi{};
    std::string fumeiKCode;
    std::string fumeiUserCode;
    std::array<std::string, 6> genkaHWord; // the sixth only where the column exists
    std::string pasword;                   // ACCDEF1.PASWORD, a secret
    std::string webHolder;

    // --- derived ---
    bool iryouHoujin = false; // medical-corporation data (DATATYPE 3, CODETYPE 1)
    // PLUSNAME of the total groups of the cost sections, in the order of kGenkaTotalCodes.
    static constexpr std::array<std::string_view, 5> kGenkaTotalCodes{"5880", "5580", "5680", "5780", "5688"};
    std::array<std::string, 5> genkaTotalName;
    std::string GenkaTotalName(std::string_view code) const;

    // System accounts. For medical-corporation data kurikosiRiekiJouyokin holds "前期繰越利益".
    TSystemKamoku genkin, kariHaraiShouhizei, kariUkeShouhizei, kurikosiRiekiJouyokin, shokuchi;
    TSystemKamoku uketoriTegata, waribikiTegata, uragakiTegata;                  // corporations only
    TSystemKamoku jigyounushiKasi, jigyounushiKari, motoireKin;                  // individuals only
    TSystemKamoku kyuuryou, shouyo, shouyoHikiateKinKurire, taishokuKyuufuHiyou; // medical only

    // Communication identities: slot 0 from ACCDEF1 (WEB_HOLDER, PASWORD), slot 1 row 1 of TUSIN_ID.
    std::array<TTusinIdRec, 2> tusinId;

    // Periods (numbered 1..16, 4/8/12/16 the adjustments).
    int startPeriodIndex = 0; // 0-based period index (cell) of the month KAISINO
    int lastPeriodNo = 0;     // period number of the last month of the fiscal year
    int kaisiMonths = 0;      // months from KISHU to KAISI
    int yearMonths = 0;       // months from KISHU to KIMATU
    // The current, previous and second previous fiscal years.
    TDate curKishu, curKimatu, zenKishu, zenKimatu, zenzenKishu, zenzenKimatu;

    // The facility the operator works in (TDM::GetOpeDefSisetu).
    std::string sisetuCode;
    std::string sisetuName;
    int sisetuJigyoKbn = 0;
    int sisetuColor = 0;

    // --- basic settings (ACCREG) ---
    int kakoMeisaiTorikomi = 0; // 過去明細取り込み
    int gassanDataKbn = 0;      // 合算データ区分
    int gassanDataCount = 0;    // 合算データ数
    int ikkatuZeinuki = 0;      // 一括税抜処理
    int kamokuCodeKeta = 0;     // 科目コード桁数
    int hojoCodeKeta = 0;       // 補助コード桁数
    int bumonCodeKeta = 0;      // 部門コード桁数
    int teiritu250Keika = 0;    // 250%定率法で償却する経過措置
    int teiritu200Keika = 0;    // 200%定率法で償却する経過措置
    int insatuKikanKbn = 0;     // 印刷用期間使用区分
    TDate insatuKishu, insatuKimatu;
    int kobetuGenkaKbn = 0;      // 個別原価使用区分
    std::string kobetuGenkaName; // 個別原価別名
    int kobetuGenkaCodeKeta = 0; // 個別原価コード桁数
    int myNumberUse = 0;         // ＃USE
    // "＃KEY" and "＃VALUE" are stored scrambled by the accounting application with a routine of its own
    // that this program does not have. They are therefore unavailable and stay empty; the flag tells a
    // caller that a stored value exists which could not be read.
    std::string myNumberKey, myNumberValue;
    bool myNumberKeyUnavailable = false;

    int bumonCount = 0;                             // departments, when departments are used
    int verMajor = 0, verMinor1 = 0, verMinor2 = 0; // highest version of the database

    // The data password (a secret). From major version 7 on it is stored scrambled ("データパスワードV2")
    // and cannot be read by this program: it stays empty and dataPasswordUnavailable tells that a password
    // is set which is unknown here, so that nobody takes the empty text for "no password".
    std::string dataPassword;
    bool dataPasswordUnavailable = false;
};

// The company information of the open data set.
TAccInfo& AccInfo();

struct TSysDefRec {
    // --- SYSDEF ---
    std::string printerName;
    int formTop = 0, formLeft = 0, formWidth = 0, formHeight = 0;
    std::string lastMenu;
    std::string fontName;
    int fontSize = 0;
    std::string gridFontName;
    int gridFontSize = 0;
    int sankakuPlus = 1;
    int kingakuPlus = 0;
    int colHeaderColor = 0, colHeaderGradColor1 = 0, colHeaderGradColor2 = 0;
    int clientColor = 0, clientColor1 = 0, clientColor2 = 0, totalColor = 0, activeColor = 0;
    int netColor1 = 14155735, netColor2 = 14155735, pLineColor1 = 30976, pLineColor2 = 30976;
    int dicSwitch = 0, dicTekAuto = 1, dicTorAuto = 0;
    std::string zenkaiDrive;      // last shared drive
    int kyoyuAuto = 0;            // automatic acquisition and storage of shared data
    int kyoyuListAuto = 0;        // automatic update of the shared data list
    std::array<int, 5> reserve{}; // reserve[3] (Reserve4) holds the display option bits
    std::array<std::string, 3> reserveStr;

    // --- SYSREG, this operator ---
    std::string sisanhyoTitle; // 試算表タイトル
    int tegataSousaiKbn = 0;   // 決算書手形相殺区分
    int serverDataPlace = 0;   // サーバのデータの場所
    // --- SYSREG, the whole group (operator code GROUPID × 10000 + 9999) ---
    int dataHasonCheck = 1; // データ破損チェック区

    // --- SYSTEMINI ---
    TSysIniRec sisetuSeigen; // record 20: RESERVE1 = 1 turns the facility restriction off

    // --- not kept in the databases read here ---
    // The operator may use every data set and facility. Set by whoever establishes it for the logged-on
    // operator; fnGetSysDef leaves it as it is. (The operator's kind is AppSettings().jobLevel.)
    bool allData = false;
};

// The logged-on operator's settings.
TSysDefRec& SysDef();
// Every facility (and every data set) is open to the operator: the installation does not restrict
// facilities per operator, the operator may use all data, or the operator is of kind 9.
bool AllSisetuOpen();

} // namespace shosei
