// The company information of the open data set and the small readers of the user database: data and code
// types, total names, facilities, database version, table and column existence, journal counts, system
// accounts and communication identities.
#include "db/AccInfo.h"
#include "db/DM.h"
#include "db/ErrorReport.h"

#include "core/Periods.h"
#include "core/TextRoutines.h"
#include "core/Version.h"
#include "platform/AppSettings.h"

#include <cstdio>

namespace shosei {
namespace {

// A text counts as blank when nothing is left of it after TrimWide, so a value made only of spaces
// that TrimWide removes is treated the same as an empty one.
bool IsBlank(const std::string& s) {
    return TrimWide(s).empty();
}

// Reads an ACCREG setting through GetAccReg with the type "整数" and the default "0". std::get
// throws std::bad_variant_access when the value holds another alternative. The 64-bit value is
// narrowed to int.
int RegInt(const std::string& group, const std::string& code) {
    return static_cast<int>(std::get<int64_t>(GetAccReg(group, code, "整数", "0")));
}
// Reads a text setting ("文字"). The caller's default is passed on to GetAccReg, and the variant
// must hold a std::string or std::get throws.
std::string RegText(const std::string& group, const std::string& code, const std::string& defaultText) {
    return std::get<std::string>(GetAccReg(group, code, "文字", defaultText));
}
// Reads a date setting ("日付") with the default text "0". The variant must hold a TDate or std::get
// throws.
TDate RegDate(const std::string& group, const std::string& code) {
    return std::get<TDate>(GetAccReg(group, code, "日付", "0"));
}

// The colour of a facility from the key=value lines of its XSTR: 0 for an empty XSTR, 16756608 when
// COLOR is not set (or not a number).
int SisetuColor(const std::string& xstr) {
    // The lines are split at '\n' and a trailing '\r' is dropped. Only the first line whose key,
    // trimmed and ASCII upper-cased, reads COLOR decides. For example "Color = 255\r\nX=1" gives
    // 255. "COLOR=12ab" gives kUnsetColor, because stoi uses 2 of the 4 characters.
    constexpr int kUnsetColor = 16756608;
    if (IsBlank(xstr)) return 0;
    size_t pos = 0;
    // Testing pos <= size lets a last line without a newline be read. After that line pos becomes
    // size+1 and the loop ends. A text ending in '\n' gets one extra, empty pass.
    while (pos <= xstr.size()) {
        size_t end = xstr.find('\n', pos);
        if (end == std::string::npos) end = xstr.size();
        std::string line = xstr.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t eq = line.find('=');
        if (eq != std::string::npos && AsciiUpper(TrimWide(line.substr(0, eq))) == "COLOR") {
            const std::string value = TrimWide(line.substr(eq + 1));
            if (value.empty()) return kUnsetColor;
            // std::stoi throws invalid_argument for a value with no leading digits and
            // out_of_range for one beyond int. Both of these give kUnsetColor, as does trailing
            // text after the number.
            try {
                size_t used = 0;
                const int color = std::stoi(value, &used);
                return used == value.size() ? color : kUnsetColor;
            } catch (const std::exception&) {
                return kUnsetColor;
            }
        }
        pos = end + 1;
    }
    // The text is not blank but has no COLOR line.
    return kUnsetColor;
}

// The columns of ACCTOTALNAME: the only texts fnGetAccTotalName puts into its statement.
constexpr const char* kAccTotalNameColumns[] = {"ARRAYNUM",    "KGROUP",   "PLUSNAME",
                                                "MINUSNAME",   "MODIFY",   "KESSAN_USE",
                                                "KESSAN_TEXT", "KESKUBUN", "MB_JIGYOU"};

constexpr const char* kDataTypeRefused = "このプログラムでは、該当のデータタイプを処理することが出来ません。";
constexpr const char* kCodeTypeRefused = "このプログラムでは、該当のコードタイプを処理することが出来ません。";

// Appends the formatted number to the message. For example kDataTypeRefused with "(DataType=%d)"
// and 7 gives the message followed by "(DataType=7)". The 48-byte buffer holds these formats with
// any int.
std::string WithNumber(const char* message, const char* format, int value) {
    char buf[48];
    std::snprintf(buf, sizeof buf, format, value);
    return std::string(message) + buf;
}

} // namespace

// Every facility is open to the operator when the first reserved entry of its facility restriction
// is 1, when allData is set, or when the job level in AppSettings is 9. fnGetExistsOpeDefSisetu
// and GetOpeDefSisetu branch on this.
bool AllSisetuOpen() {
    const TSysDefRec& op = SysDef();
    return op.sisetuSeigen.reserve[0] == 1 || op.allData || AppSettings().jobLevel == 9;
}

// ---------------------------------------------------------------------------------------------------
// Data and code types

std::string TDM::GetDataTypeName(int dataType) {
    // Only the three known data types have a name. Any other value throws EDataTypeError, with the
    // number appended to the message.
    switch (dataType) {
    case kDataTypeHoujin:
        return "法人";
    case kDataTypeKojin:
        return "個人";
    case kDataTypeIryouHoujin:
        return "医療法人";
    default:
        throw EDataTypeError(WithNumber(kDataTypeRefused, "(DataType=%d)", dataType));
    }
}

// Corporations and medical corporations accept only code type 1 and give it an empty name.
// Individuals accept 1 to 4. A data type that is not handled is refused here as well, so the
// function can be called without checking dataType first.
std::string TDM::GetCodeTypeName(int dataType, int codeType) {
    switch (dataType) {
    case kDataTypeHoujin:
        // Corporations know a single code type; the accounting programs word this refusal as a data type.
        if (codeType != 1) throw EDataTypeError(WithNumber(kDataTypeRefused, "(CodeType=%d)", codeType));
        return {};
    case kDataTypeKojin:
        switch (codeType) {
        case 1:
            return "一般";
        case 2:
            return "不動産";
        case 3:
            return "クリニック";
        case 4:
            return "農業";
        default:
            throw EDataTypeError(WithNumber(kCodeTypeRefused, "(CodeType=%d)", codeType));
        }
    case kDataTypeIryouHoujin:
        if (codeType != 1) throw EDataTypeError(WithNumber(kCodeTypeRefused, "(CodeType=%d)", codeType));
        return {};
    default:
        throw EDataTypeError(WithNumber(kDataTypeRefused, "(DataType=%d)", dataType));
    }
}

// An empty code type name leaves the data type name alone. For example (kDataTypeKojin, 2) gives
// "個人／不動産" and (kDataTypeHoujin, 1) gives "法人". Either call may throw EDataTypeError, and that
// propagates.
std::string TDM::GetDataTypeName(int dataType, int codeType) {
    const std::string dataName = GetDataTypeName(dataType);
    const std::string codeName = GetCodeTypeName(dataType, codeType);
    return codeName.empty() ? dataName : dataName + "／" + codeName;
}

// Reads AccInfo(), so the answer reflects the data set only after ReadAccDef1 has filled dataType
// and codeType. Before that it reflects the reset record.
bool TDM::IsIryouHoujinData() const {
    return AccInfo().dataType == kDataTypeIryouHoujin && AccInfo().codeType == 1;
}

// ---------------------------------------------------------------------------------------------------
// fnGetAccInfo

void TDM::ReadAccDef1() {
    // The caller must have IBTransactionDAT active. Only the first row of ACCDEF1 is read. A
    // missing row, an unknown data or code type, or a failed read throws, and fnGetAccInfo reports
    // it.
    TAccInfo& info = AccInfo();
    TFbQuery q(IBTransactionDAT);
    q.SetSQL("SELECT * FROM ACCDEF1");
    q.Open();
    if (q.Eof()) throw std::runtime_error("基本設定(ACCDEF1)のレコードが見つかりませんでした。");

    // Shorthand readers for the current ACCDEF1 row. They throw for a missing column, unlike OptI
    // and OptS below, which give 0 or an empty text.
    auto I = [&](const char* name) { return q.FieldByName(name).AsInteger(); };
    auto S = [&](const char* name) { return q.FieldByName(name).AsString(); };
    auto D = [&](const char* name) { return q.FieldByName(name).AsDate(); };
    // Columns that older databases lack.
    auto OptI = [&](const char* name) { return q.HasField(name) ? I(name) : 0; };
    auto OptS = [&](const char* name) { return q.HasField(name) ? S(name) : std::string(); };

    info.groupId = I("GROUPID");
    info.tantou = I("TANTOU");
    info.gyoushu = I("GYOUSHU");
    info.entText = S("ENTTEXT");
    info.serial = S("SERIAL");
    info.dataType = I("DATATYPE");
    info.codeType = I("CODETYPE");
    // The names are resolved here, so a data set of a type this program cannot handle stops the
    // whole load with EDataTypeError.
    info.dataTypeName = GetDataTypeName(info.dataType);
    info.codeTypeName = GetCodeTypeName(info.dataType, info.codeType);
    info.scode1 = S("SCODE1");
    info.scode2 = S("SCODE2");
    info.skana = S("SKANA");
    info.shougou = S("SHOUGOU");
    info.post = S("POST");
    info.add1 = S("ADD1");
    info.add2 = S("ADD2");
    info.tel = S("TEL");
    info.aoAdd1 = S("AO_ADD1");
    info.aoAdd2 = S("AO_ADD2");
    info.aoKana = S("AO_KANA");
    info.aoSimei = S("AO_SIMEI");
    info.aoGyoushu = S("AO_GYOUSHU");
    info.aoYago = S("AO_YAGO");
    info.aoKanyu = S("AO_KANYU");
    info.aoTel = S("AO_TEL");
    info.aoShokugyo1 = S("AO_SHOKUGYO1");
    info.aoShokugyo2 = S("AO_SHOKUGYO2");
    info.mail = S("MAIL");
    info.zzKishu = D("ZZKISHU");
    info.zKishu = D("ZKISHU");
    info.nendo = I("NENDO");
    info.kishu = D("KISHU");
    info.kimatu = D("KIMATU");
    info.kaisi = D("KAISI");
    info.sime = I("SIME");
    info.kaisiNo = I("KAISINO");
    info.gengouFlg = I("GENGOU_FLG");
    info.gengouHosei = I("GENGOU_HOSEI");
    info.gengouName = S("GENGOU_NAME");
    for (int i = 0; i < 3; ++i)
        info.yakumei[i] = S(("YAKUMEI" + std::to_string(i + 1)).c_str());
    for (int i = 0; i < 5; ++i) {
        const std::string n = std::to_string(i + 1);
        // The tax rate columns are currency values. They are rounded to whole yen and then stored
        // as int.
        info.oldTaxRate[i] = static_cast<int>(q.FieldByName("OLD_TAX_RATE" + n).AsCurrency().RoundedYen());
        info.newTaxRate[i] = static_cast<int>(q.FieldByName("NEW_TAX_RATE" + n).AsCurrency().RoundedYen());
        info.chgDays[i] = D(("CHG_DAYS" + n).c_str());
    }
    info.kansaFixDate = D("KANSA_FIXDATE");
    info.kansaDate = D("KANSA_DATE");
    info.calcu = I("CALCU");
    info.taxuHasuu = I("TAXU_HASUU");
    info.taxhHasuu = I("TAXH_HASUU");
    info.taxDefUH = I("TAXDEFUH");
    info.taxKanni = I("TAXKANNI");
    info.taxJigyou = I("TAXJIGYOU");
    info.genkaPrint = I("GENKAPRINT");
    info.kansaLock = I("KANSA_LOCK");
    info.tegataDicSw = I("TEGATADICSW");
    info.cashflowSw = I("CASHFLOWSW");
    info.sdaiHasuu1 = I("SDAI_HASUU1");
    info.sdaiHasuu2 = I("SDAI_HASUU2");
    info.convert = I("CONVERT");
    info.shouhyou = I("SHOUHYOU");
    info.siten = I("SITEN");
    info.bumon = I("BUMON");
    info.dataLock = I("DATALOCK");
    info.genkaUse = I("GENKA_USE");
    info.kessanKikan = OptI("KESSAN_KIKAN");
    info.cashflowKikan1 = OptI("CASHFLOW_KIKAN1");
    info.cashflowKikan2 = OptI("CASHFLOW_KIKAN2");
    info.sdaiHasuu3 = OptI("SDAI_HASUU3");
    // The carry-over switches follow the tax-inclusive default unless the database keeps its own.
    info.kurikosi.fill(info.taxDefUH);
    if (q.HasField("KURIKOSI1")) info.kurikosi[0] = I("KURIKOSI1");
    if (q.HasField("KURIKOSI2")) info.kurikosi[1] = I("KURIKOSI2");
    info.fumeiKCode = S("FUMEI_KCODE");
    for (int i = 0; i < 5; ++i)
        info.genkaHWord[i] = S(("GENKA_HWORD" + std::to_string(i + 1)).c_str());
    info.genkaHWord[5] = OptS("GENKA_HWORD6");
    info.pasword = S("PASWORD");
    info.webHolder = OptS("WEB_HOLDER");
    q.Close();

    // Runs after q.Close. fnGetAccTotalName joins the active transaction and catches its own
    // failures, so a missing name is reported there, becomes an empty text and does not stop the
    // load.
    for (size_t i = 0; i < TAccInfo::kGenkaTotalCodes.size(); ++i) {
        info.genkaTotalName[i] = fnGetAccTotalName(std::string(TAccInfo::kGenkaTotalCodes[i]), "PLUSNAME");
    }
    // Must follow the reads of DATATYPE and CODETYPE above, because IsIryouHoujinData reads them
    // back from AccInfo().
    info.iryouHoujin = IsIryouHoujinData();
}

void TDM::ReadAccRegSettings() {
    TAccInfo& info = AccInfo();
    const std::string kihon = "基本設定";
    // Every read here except 合算データ区分 lets its exception propagate, so fnGetAccInfo fails on a
    // missing or mistyped setting.
    info.kakoMeisaiTorikomi = RegInt(kihon, "過去明細取り込み");
    try {
        // Any failure of this one setting gives 0 rather than failing the load.
        info.gassanDataKbn = RegInt(kihon, "合算データ区分");
    } catch (const std::exception&) {
        info.gassanDataKbn = 0; // older data sets: not a consolidated one
    }
    info.gassanDataCount = RegInt(kihon, "合算データ数");
    info.ikkatuZeinuki = RegInt(kihon, "一括税抜処理");
    info.kamokuCodeKeta = RegInt(kihon, "科目コード桁数");
    info.hojoCodeKeta = RegInt(kihon, "補助コード桁数");
    info.bumonCodeKeta = RegInt(kihon, "部門コード桁数");
    info.teiritu250Keika = RegInt("減価償却設定", "250%定率法で償却する経過措置");
    info.teiritu200Keika = RegInt("減価償却設定", "200%定率法で償却する経過措置");
    info.insatuKikanKbn = RegInt(kihon, "印刷用期間使用区分");
    info.insatuKishu = RegDate(kihon, "印刷用期間（期首）");
    info.insatuKimatu = RegDate(kihon, "印刷用期間（期末）");
    info.kobetuGenkaKbn = RegInt(kihon, "個別原価使用区分");
    info.kobetuGenkaName = RegText(kihon, "個別原価別名", "個別原価");
    info.kobetuGenkaCodeKeta = RegInt(kihon, "個別原価コード桁数");
    info.myNumberUse = RegInt(kihon, "＃USE");
    // "＃KEY" and "＃VALUE" are stored scrambled with the accounting application's own routine, which this
    // program does not have: a stored value is unavailable here and the texts stay empty.
    const bool keyStored = !TrimWide(RegText(kihon, "＃KEY", "")).empty();
    const bool valueStored = !TrimWide(RegText(kihon, "＃VALUE", "")).empty();
    info.myNumberKey.clear();
    info.myNumberValue.clear();
    info.myNumberKeyUnavailable = keyStored || valueStored;
}

// AccInfo() is reset before anything is read, so nothing of a previously open data set survives.
// After a failure the fields read before it stay filled. Reads from SetSystemCode,
// GetKamokuUserCode and ReadAccRegSettings throw into the catch below, because they join the
// transaction started here.
bool TDM::fnGetAccInfo() {
    TFbTransaction& tr = IBTransactionDAT;
    const bool started = !tr.InTransaction();
    AccInfo() = TAccInfo{};
    TAccInfo& info = AccInfo();
    try {
        if (started) tr.StartTransaction();
        // Must come first: the periods, the system accounts, the communication identity and the
        // password branch below all use fields it fills (kishu, dataType, iryouHoujin, fumeiKCode,
        // webHolder).
        ReadAccDef1();

        // Periods of the fiscal year.
        info.startPeriodIndex = MonthNoToPeriodIndex(info.kaisiNo);
        // When KISHU or KIMATU is null the period count and the month count keep their reset
        // values. When KAISI is null the same holds for kaisiMonths.
        if (!info.kishu.IsNull() && !info.kimatu.IsNull()) {
            info.lastPeriodNo = DateToPeriod(info.sime, 0, info.kimatu, info.kimatu, info.kishu);
            info.yearMonths = MonthsBetween(info.sime, info.kimatu, info.kishu);
        }
        if (!info.kishu.IsNull() && !info.kaisi.IsNull())
            info.kaisiMonths = MonthsBetween(info.sime, info.kaisi, info.kishu);

        // System accounts.
        info.genkin = SetSystemCode("現金");
        info.kariHaraiShouhizei = SetSystemCode("仮払消費税");
        info.kariUkeShouhizei = SetSystemCode("仮受消費税");
        // The retained earnings account is looked up under a different ACCDEF2 name for a medical
        // corporation.
        info.kurikosiRiekiJouyokin = SetSystemCode(info.iryouHoujin ? "前期繰越利益" : "繰越利益剰余金");
        info.shokuchi = SetSystemCode("諸口");
        // Accounts that exist only for one kind of data set are looked up for that kind alone. The
        // others keep an empty TSystemKamoku.
        if (info.dataType == kDataTypeHoujin) {
            info.uketoriTegata = SetSystemCode("受取手形");
            info.waribikiTegata = SetSystemCode("割引手形");
            info.uragakiTegata = SetSystemCode("裏書手形");
        }
        if (info.dataType == kDataTypeKojin) {
            info.jigyounushiKasi = SetSystemCode("事業主貸");
            info.jigyounushiKari = SetSystemCode("事業主借");
            info.motoireKin = SetSystemCode("元入金");
        }
        if (info.iryouHoujin) {
            info.kyuuryou = SetSystemCode("給料");
            info.shouyo = SetSystemCode("賞与");
            info.shouyoHikiateKinKurire = SetSystemCode("賞与引当金繰入額");
            info.taishokuKyuufuHiyou = SetSystemCode("退職給付費用");
        }
        info.fumeiUserCode = GetKamokuUserCode(info.fumeiKCode);
        // Slot 0 comes from ACCDEF1's WEB_HOLDER and PASWORD, and slot 1 from row 1 of TUSIN_ID.
        // When the table is missing or its existence cannot be read, slot 1 stays empty.
        info.tusinId[0] = TTusinIdRec{info.webHolder, info.pasword};
        GetTusinId(1, 1);

        // The current and the two previous fiscal years.
        info.curKishu = info.kishu;
        info.curKimatu = info.kimatu;
        // A null stored start of a previous year is derived from the next year's start 12 months
        // back, through AddMonthsClamped. Each year's end is the day before the following year's
        // start.
        info.zenKishu = !info.zKishu.IsNull() ? info.zKishu : AddMonthsClamped(-12, info.kishu);
        info.zenKimatu = info.kishu.AddDays(-1);
        info.zenzenKishu = !info.zzKishu.IsNull() ? info.zzKishu : AddMonthsClamped(-12, info.zenKishu);
        info.zenzenKimatu = info.zenKishu.AddDays(-1);

        ReadAccRegSettings();

        // Departments are counted only when the data set uses them, and rows with a blank code are
        // not counted.
        if (info.bumon != 0) {
            TFbQuery q(tr);
            q.SetSQL("SELECT COUNT(BCODE) AS RECCNT FROM BUMONMST");
            q.AddSQL("WHERE BCODE<>''");
            q.Open();
            info.bumonCount = q.FieldByName("RECCNT").AsInteger();
        }

        {
            TFbQuery q(tr);
            // Sorting descending makes the first row the highest version. An empty ACCVERSION
            // leaves 0.0.0, which takes the pre-7 password branch below.
            q.SetSQL("SELECT MAJOR,MINOR1,MINOR2 FROM ACCVERSION");
            q.AddSQL("ORDER BY MAJOR DESC,MINOR1 DESC,MINOR2 DESC");
            q.Open();
            if (!q.Eof()) {
                info.verMajor = q.FieldByName("MAJOR").AsInteger();
                info.verMinor1 = q.FieldByName("MINOR1").AsInteger();
                info.verMinor2 = q.FieldByName("MINOR2").AsInteger();
            }
        }
        // The data password. From major version 7 on it is kept scrambled ("データパスワードV2") with the
        // accounting application's own routine, which this program does not have: a stored password is
        // then unavailable, the text stays empty and the flag says so.
        if (info.verMajor > 6) {
            const bool stored = !TrimWide(RegText("基本設定", "データパスワードV2", "")).empty();
            info.dataPassword.clear();
            info.dataPasswordUnavailable = stored;
        } else {
            info.dataPassword = TrimWide(RegText("基本設定", "データパスワード", ""));
        }
        // Read in the same transaction as the rest: each transaction costs the database a synchronous write.
        if (started) tr.Commit();
        return true;
    } catch (const std::exception& e) {
        // The work was only reads, so the transaction this call started is ended by CommitQuietly
        // rather than rolled back. A transaction the caller had started is left open for the
        // caller.
        if (started) tr.CommitQuietly();
        ReportFbError(e, "TDM.fnGetAccInfo", "基本情報の取得に失敗しました。\r", true);
        return false;
    }
}

// ---------------------------------------------------------------------------------------------------
// Small readers of the user database

std::string TDM::fnGetAccTotalName(const std::string& kgroup, const std::string& column) {
    TFbTransaction& tr = IBTransactionDAT;
    const bool started = !tr.InTransaction();
    std::string result;
    try {
        const char* allowed = nullptr;
        // The column is matched against kAccTotalNameColumns ignoring ASCII case. The statement is
        // built from the list's own text, so the caller's text never enters the SQL. A column not
        // on the list is refused before any transaction is started.
        const std::string wanted = AsciiUpper(column);
        for (const char* name : kAccTotalNameColumns)
            if (wanted == name) allowed = name;
        if (!allowed) throw std::invalid_argument("集計名称の列名が正しくありません。(" + column + ")");

        if (started) tr.StartTransaction();
        TFbQuery q(tr);
        q.SetSQL(std::string("SELECT ") + allowed + " FROM ACCTOTALNAME");
        q.AddSQL("WHERE KGROUP=:KGROUP");
        q.ParamByName("KGROUP").SetString(kgroup);
        q.Open();
        // Every matching row overwrites the result, so the last row read wins. When no row matches
        // the result stays empty.
        while (!q.Eof()) {
            result = q.FieldByName(allowed).AsString();
            q.Next();
        }
        q.Close();
        if (started) tr.Commit();
    } catch (const std::exception& e) {
        if (started) tr.CommitQuietly();
        ReportFbError(e, "TDM.fnGetAccTotalName", "集計名称の取得に失敗しました。", true);
    }
    return result;
}

bool TDM::fnGetExistsOpeDefSisetu() {
    // When every facility is open, the answer is true without a query.
    if (AllSisetuOpen()) return true;
    try {
        // True when the operator has at least one OPDEFSISETU row that also has an OPLICENSE row.
        // A failure is reported and gives false.
        return InTransaction(IBTransactionDAT, [&] {
            TFbQuery q(IBTransactionDAT);
            q.SetSQL("SELECT OD.OPCODE,OD.SCODE FROM OPDEFSISETU OD");
            q.AddSQL("INNER JOIN OPLICENSE OL ON (OD.OPCODE=OL.OPCODE)");
            q.AddSQL("WHERE OD.OPCODE=:OPCODE");
            q.ParamByName("OPCODE").SetInteger(AppSettings().opCode);
            q.Open();
            return !q.Eof();
        });
    } catch (const std::exception& e) {
        ReportFbError(e, "TDM.fnGetExistsOpeDefSisetu", "", true);
        return false;
    }
}

std::string TDM::GetOpeDefSisetu() {
    TFbTransaction& tr = IBTransactionDAT;
    const bool started = !tr.InTransaction();
    TAccInfo& info = AccInfo();
    const bool allOpen = AllSisetuOpen();
    const bool iryou = IsIryouHoujinData();
    std::string result;
    try {
        if (started) tr.StartTransaction();
        TFbQuery q(tr);
        // With every facility open, a data set that is not a medical corporation works in its
        // lowest non-blank facility. Without facility management (siten 0) it works in the company
        // itself, named by SHOUGOU with the code ' '.
        if (allOpen && !iryou) {
            if (info.siten != 0) {
                q.SetSQL("SELECT SCODE,SNAME,1 AS JIGYOKBN,XSTR FROM SISETUMST");
                q.AddSQL("WHERE SCODE=(SELECT MIN(SCODE) FROM SISETUMST WHERE SCODE<>'')");
            } else {
                q.SetSQL("SELECT ' ' AS SCODE,SHOUGOU AS SNAME,1 AS JIGYOKBN,0 AS XSTR FROM ACCDEF1");
            }
        } else if (allOpen) {
            if (info.siten == 0)
                throw std::runtime_error(
                    "このデータは医療法人データですが、施設管理がおこなわれていません。\r"
                    "データが損傷している可能性があります。");
            q.SetSQL("SELECT SCODE,SNAME,MB_JIGYOU AS JIGYOKBN,XSTR FROM SISETUMST");
            q.AddSQL("WHERE SCODE=(SELECT MIN(SCODE) FROM SISETUMST WHERE (SCODE<>'') AND (SCODE<>'00'))");
        } else {
            // Otherwise the operator's own facilities are read. The business kind comes from
            // MB_JIGYOU only for a medical corporation and is 1 for others.
            q.SetSQL(iryou ? "SELECT O.SCODE,S.SNAME,S.MB_JIGYOU AS JIGYOKBN,S.XSTR FROM OPDEFSISETU O"
                           : "SELECT O.SCODE,S.SNAME,1 AS JIGYOKBN,S.XSTR FROM OPDEFSISETU O");
            q.AddSQL("INNER JOIN SISETUMST S ON (O.SCODE=S.SCODE)");
            q.AddSQL("WHERE OPCODE=:OPCODE");
            q.ParamByName("OPCODE").SetInteger(AppSettings().opCode);
        }
        // Each row overwrites the facility fields of AccInfo(), so with several rows the last one
        // read is kept. An empty code is stored as " ". The return value tells the caller whether
        // any row was read.
        auto readRows = [&](TFbQuery& rows) {
            bool any = false;
            rows.Open();
            while (!rows.Eof()) {
                any = true;
                const std::string code = rows.FieldByName("SCODE").AsString();
                info.sisetuCode = code.empty() ? " " : code;
                info.sisetuJigyoKbn = rows.FieldByName("JIGYOKBN").AsInteger();
                info.sisetuColor = SisetuColor(rows.FieldByName("XSTR").AsString());
                info.sisetuName = rows.FieldByName("SNAME").AsString();
                result = info.sisetuName;
                rows.Next();
            }
            rows.Close();
            return any;
        };
        // A medical corporation whose query found nothing falls back to facility '00'. When that
        // is missing too, the result is empty and AccInfo() keeps its earlier facility fields.
        if (!readRows(q) && iryou) {
            // Without a facility of its own the medical corporation works in its head office.
            TFbQuery head(tr);
            head.SetSQL("SELECT SCODE,SNAME,MB_JIGYOU AS JIGYOKBN,XSTR FROM SISETUMST");
            head.AddSQL("WHERE SCODE='00'");
            readRows(head);
        }
        if (started) tr.Commit();
    } catch (const std::exception& e) {
        if (started) tr.CommitQuietly();
        ReportFbError(e, "TDM.GetOpeDefSisetu", "通常使用するデータ（本・支店）の取得に失敗しました。", true);
    }
    return result;
}

std::string TDM::fnGetDataBaseVer() {
    TFbTransaction& tr = IBTransactionDAT;
    std::string version = "0.0.0";
    try {
        // The version is read in a transaction of its own: whatever was open is committed first.
        if (tr.InTransaction()) tr.Commit();
        tr.StartTransaction();
        TFbQuery q(tr);
        // Only the row with REC=1 is read; a missing row leaves "0.0.0".
        q.SetSQL("SELECT MAJOR,MINOR1,MINOR2 FROM ACCVERSION WHERE REC=1");
        q.Open();
        if (!q.Eof())
            version = VersionText(q.FieldByName("MAJOR").AsInteger(), q.FieldByName("MINOR1").AsInteger(),
                                  q.FieldByName("MINOR2").AsInteger());
        q.Close();
        tr.Commit();
    } catch (const std::exception& e) {
        // On failure the transaction is rolled back and "0.0.0" is returned after the report.
        tr.RollbackQuietly();
        ReportFbError(e, "TDM.fnGetDataBaseVer", "データベースのバージョンの取得に失敗しました。", true);
    }
    return version;
}

bool TDM::fnExistence_Table(const std::string& table) {
    try {
        // A table exists when RDB$RELATION_FIELDS has at least one column row under that name; the
        // name is compared as given. Only EFbError is caught here, so any other exception
        // propagates to the caller.
        return InTransaction(IBTransactionDAT, [&] {
            TFbQuery q(IBTransactionDAT);
            q.SetSQL("SELECT Count(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME=:Table_NAME");
            q.ParamByName("Table_NAME").SetString(table);
            q.Open();
            return q.Field(0).AsInteger() > 0;
        });
    } catch (const EFbError& e) {
        ReportFbError(e, "TDM.fnExistence_Table", "テーブルの存在情報の取得に失敗しました。", true);
        return false;
    }
}

bool TDM::fnExistence_Field(const std::string& table, const std::string& field) {
    try {
        // The same count narrowed to one column of the table; it is true when the count is above
        // zero.
        return InTransaction(IBTransactionDAT, [&] {
            TFbQuery q(IBTransactionDAT);
            q.SetSQL("SELECT count(*) FROM RDB$RELATION_FIELDS WHERE (RDB$RELATION_NAME=:TABLE_NAME) AND "
                     "(RDB$FIELD_NAME=:FIELD_NAME )");
            q.ParamByName("TABLE_NAME").SetString(table);
            q.ParamByName("FIELD_NAME").SetString(field);
            q.Open();
            return q.Field(0).AsInteger() > 0;
        });
    } catch (const EFbError& e) {
        ReportFbError(e, "TDM.fnExistence_Field", "テーブル項目の存在情報の取得に失敗しました。", true);
        return false;
    }
}

// One journal count. A transaction this call starts is committed, also after a failure, which is logged
// and gives -1; with the caller's transaction active the failure goes to the caller.
int TDM::CountSiwake(const std::string& tag, const std::string& scode, bool yukou) {
    TFbTransaction& tr = IBTransactionDAT;
    const bool started = !tr.InTransaction();
    try {
        if (started) tr.StartTransaction();
        TFbQuery q(tr);
        // A blank facility code counts the whole company. Both the SQL and the parameter binding
        // below depend on the same test, so the :SCODE parameter exists exactly when it is bound.
        const bool blank = IsBlank(scode);
        if (yukou) {
            // Valid entries are counted per facility by the journal's trigger.
            if (blank) {
                // Valid entries are summed from the per-facility counters rather than counted in
                // SIWAKE. A facility with no SISETUMST row gives Eof and so 0.
                q.SetSQL("SELECT SUM(SIWAKECOUNT) AS SWKCNT FROM SISETUMST");
            } else {
                q.SetSQL("SELECT SIWAKECOUNT AS SWKCNT FROM SISETUMST");
                q.AddSQL("WHERE (SCODE=:SCODE)");
            }
        } else {
            // The condition is the expression of the journal's index IX_SIWAKE_UPDEL, so that the
            // count reads those rows only (a data set without the index counts them by a scan).
            q.SetSQL("SELECT COUNT(REC) AS SWKCNT FROM SIWAKE");
            q.AddSQL("WHERE IIF(DELFLG IN (1, 2) AND TAISHAKU = 1, 1, 0) = 1");
            if (!blank) q.AddSQL("AND (SCODE=:SCODE)");
        }
        if (!blank) q.ParamByName("SCODE").SetString(scode);
        q.Open();
        const int count = q.Eof() ? 0 : q.FieldByName("SWKCNT").AsInteger();
        q.Close();
        if (started) tr.Commit();
        return count;
    } catch (const std::exception& e) {
        // With the caller's transaction active the failure is rethrown untouched, leaving the
        // caller to roll back. Only a transaction started here is committed, and only then is the
        // failure reported and -1 returned.
        if (!started) throw;
        tr.CommitQuietly();
        ReportFbError(e, tag, "", true);
        return -1;
    }
}

int TDM::GetYukouSiwakeCount(const std::string& scode) {
    return CountSiwake("TDM.GetYukouSiwakeCount", scode, true);
}

int TDM::GetUpDelSiwakeCount(const std::string& scode) {
    return CountSiwake("TDM.GetUpDelSiwakeCount", scode, false);
}

// Both counts run separately, each in its own transaction when none is active. For example 120
// valid and 5 corrected or deleted entries give 125. Either count failing gives -1.
int TDM::GetSiwakeCount(const std::string& scode) {
    const int yukou = GetYukouSiwakeCount(scode);
    const int upDel = GetUpDelSiwakeCount(scode);
    return yukou < 0 || upDel < 0 ? -1 : yukou + upDel;
}

TSystemKamoku TDM::SetSystemCode(const std::string& name) {
    // Finds the ACCDEF2 row with the role name, joined to KAMOKUMST for its user code. No match
    // leaves both codes empty. Failures are not caught here: they propagate, after a rollback when
    // the transaction was started here.
    return InTransaction(IBTransactionDAT, [&] {
        TSystemKamoku kamoku;
        TFbQuery q(IBTransactionDAT);
        q.SetSQL("SELECT A.KCODE,K.USERCODE FROM ACCDEF2 A");
        q.AddSQL("INNER JOIN KAMOKUMST K ON (A.KCODE=K.KCODE)");
        q.AddSQL("WHERE A.KNAME=:NAME");
        q.ParamByName("NAME").SetString(name);
        q.Open();
        if (!q.Eof()) {
            kamoku.kcode = q.FieldByName("KCODE").AsString();
            kamoku.userCode = q.FieldByName("USERCODE").AsString();
        }
        return kamoku;
    });
}

std::string TDM::GetKamokuUserCode(const std::string& kcode) {
    // No matching account gives an empty text. A failure propagates to the caller in the same way
    // as in SetSystemCode.
    return InTransaction(IBTransactionDAT, [&] {
        TFbQuery q(IBTransactionDAT);
        q.SetSQL("SELECT USERCODE FROM KAMOKUMST");
        q.AddSQL("WHERE KCODE=:KCODE");
        q.ParamByName("KCODE").SetString(kcode);
        q.Open();
        return q.Eof() ? std::string() : q.FieldByName("USERCODE").AsString();
    });
}

void TDM::GetTusinId(int rec, int slot) {
    // std::array::at throws std::out_of_range for a slot outside the array. The slot is cleared
    // before any check, so a missing table or row leaves it empty rather than holding older
    // values.
    TTusinIdRec& id = AccInfo().tusinId.at(static_cast<size_t>(slot));
    id = TTusinIdRec{};
    // fnExistence_Table reports its own failure and gives false, so a failed existence check also
    // just leaves the slot empty.
    if (!fnExistence_Table("TUSIN_ID")) return;
    InTransaction(IBTransactionDAT, [&] {
        TFbQuery q(IBTransactionDAT);
        q.SetSQL("SELECT REC,HOLDER,PASWORD FROM TUSIN_ID");
        q.AddSQL("WHERE REC=:REC");
        q.ParamByName("REC").SetInteger(rec);
        q.Open();
        if (!q.Eof()) {
            id.holder = q.FieldByName("HOLDER").AsString();
            id.pasword = q.FieldByName("PASWORD").AsString();
        }
    });
}

} // namespace shosei
