// The operator's settings and the readers of the system database: SYSDEF, the typed operator settings
// of SYSREG, SYSTEMINI records, the logon row, the era table and the data-list row of a data folder.
#include "db/AccInfo.h"
#include "db/DM.h"
#include "db/ErrorReport.h"

#include "core/Periods.h"
#include "core/TextRoutines.h"
#include "platform/AppInfo.h"
#include "platform/AppSettings.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <thread>

namespace shosei {
namespace {

// The insert of an operator's settings row met the same row made by another program: committed (a
// duplicate key) or not yet (a lock conflict of the no-wait transaction).
bool IsRowMadeByAnother(int64_t code) {
    // These three status codes are compared exactly; any other code makes the caller rethrow, so
    // only a conflict with a row another session is inserting, or has already committed, is
    // tolerated.
    constexpr int64_t kLockConflict = 335544345, kNoDup = 335544349, kUniqueViolation = 335544665;
    return code == kLockConflict || code == kNoDup || code == kUniqueViolation;
}

// How long (in steps of 50 ms) a row made by another program may take to be committed.
constexpr int kOtherInsertWaits = 100;

// Blank means nothing left once TrimWide has trimmed the text, so a folder made only of blanks is
// treated like an empty one.
bool IsBlank(const std::string& s) {
    return TrimWide(s).empty();
}

// Operator settings that the accounting programs keep beside a new SYSDEF row: the entry screens'
// switches and code widths. The wizard uses none of them; they start at 0.
constexpr const char* kSysRegDefaults[] = {
    "次項目移動区分",       "科目コード桁数",       "補助コード桁数",     "部門コード桁数",
    "仕訳日付フォーカス",   "元帳最終行残高出力区", "試算表集計出力区分", "元帳１行出力区分",
    "元帳付箋マーク出力区", "連想辞書抽出条件区分",
};

// Colours of a new SYSDEF row (Windows colour values, blue in the high byte).
constexpr int kColHeaderColor = 0xF0F0F0;
constexpr int kColHeaderGradColor1 = 0xFFFFFF;
constexpr int kColHeaderGradColor2 = 0xE0E0E0;
constexpr int kClientColor = 0xFFFFFF;
constexpr int kClientColor1 = 0xFFFFFF;
constexpr int kClientColor2 = 0xF0FFFF;
constexpr int kTotalColor = 0xD0F0FF;
constexpr int kActiveColor = 0xC0FFFF;
// Given in decimal rather than hex; fnGetSysDef writes this one value to both NetColor1 and
// NetColor2, and kPLineColor to both PLineColor columns.
constexpr int kNetColor = 14155735;
constexpr int kPLineColor = 30976;

// Reads a TRegValue as an integer: if the variant does not hold its int64_t alternative (a string,
// say), the result is 0, and a held value is narrowed to int by the cast.
int IntOf(const TRegValue& value) {
    const auto* i = std::get_if<int64_t>(&value);
    return i ? static_cast<int>(*i) : 0;
}

// The text counterpart of IntOf: any non-string alternative gives an empty string.
std::string TextOf(const TRegValue& value) {
    const auto* s = std::get_if<std::string>(&value);
    return s ? *s : std::string();
}

} // namespace

// The SYSREG operator code for settings shared by the whole group rather than one operator, e.g.
// groupId 3 gives 3*10000+9999 = 39999.
int TDM::SysRegGroupCode() const {
    return AppSettings().groupId * 10000 + 9999;
}

// ---------------------------------------------------------------------------------------------------
// SYSREG

TRegValue TDM::GetSysRegRaw(const std::string& typeName, const std::string& code, int opCode,
                            const std::string& defaultText) {
    // One description of the SYSREG table handed to ReadOrAddRegText: its select by OPCODE and
    // SCODE, the insert that creates a row, and the names of the type and text columns.
    static constexpr TRegTable kSysReg{
        "SELECT STEXT FROM SYSREG WHERE OPCODE=:OPCODE AND SCODE=:SCODE ",
        "INSERT INTO SYSREG(OPCODE,SCODE,STYPE,STEXT) VALUES(:OPCODE,:SCODE,:STYPE,:STEXT )", "STYPE",
        "STEXT"};
    // InTransaction returns what the lambda returns; the text read here is decoded only after the
    // transaction step has finished.
    std::string text = InTransaction(IBTransactionDEF, [&] {
        return ReadOrAddRegText(
            IBTransactionDEF, kSysReg,
            [&](TFbQuery& q) {
                // The row key is the pair OPCODE and SCODE; the callback binds both for the select
                // and the insert alike.
                q.ParamByName("OPCODE").SetInteger(opCode);
                q.ParamByName("SCODE").SetString(code);
            },
            typeName, defaultText);
    });
    // An empty stored text is replaced by one blank before decoding, the same substitution the
    // fallback in funcGetSysReg makes for an empty default.
    if (text.empty()) text = " ";
    return DecodeRegValue(typeName, text, false);
}

TRegValue TDM::funcGetSysReg(const std::string& typeName, const std::string& code, int opCode,
                             const std::string& defaultText) {
    try {
        // Any exception is reported through ReportFbError and the decoded default is returned, so
        // callers receive a value instead of an exception.
        return GetSysRegRaw(typeName, code, opCode, defaultText);
    } catch (const std::exception& e) {
        ReportFbError(e, "TDM.funcGetSysReg", "システム共通変数の取得に失敗しました。", true);
        return DecodeRegValue(typeName, defaultText.empty() ? " " : defaultText, false);
    }
}

TRegValue TDM::funcGetSysReg(const std::string& typeName, const std::string& code,
                             const std::string& defaultText) {
    // Shorthand for the logged-on operator's own row, using AppSettings().opCode.
    return funcGetSysReg(typeName, code, AppSettings().opCode, defaultText);
}

void TDM::PutSysRegRaw(const std::string& code, const std::string& typeName, int opCode,
                       const TRegValue& value) {
    std::string text;
    // The value is encoded before any database work, so a value that does not fit the named type
    // throws invalid_argument without touching SYSREG.
    if (!EncodeRegValue(typeName, value, text))
        throw std::invalid_argument("設定「" + code + "」の値を型「" + typeName + "」で書き込めません。");
    InTransaction(IBTransactionDEF, [&] {
        TFbQuery q(IBTransactionDEF);
        // Only an UPDATE: when no row exists for this OPCODE and SCODE the statement changes no
        // row and nothing is stored.
        q.SetSQL("UPDATE SYSREG SET STEXT=:STEXT WHERE OPCODE=:OPCODE AND SCODE=:SCODE ");
        q.ParamByName("STEXT").SetString(text);
        q.ParamByName("OPCODE").SetInteger(opCode);
        q.ParamByName("SCODE").SetString(code);
        q.ExecSQL();
    });
}

void TDM::funcPutSysReg(const std::string& code, const std::string& typeName, int opCode,
                        const TRegValue& value) {
    try {
        // Failures are reported and swallowed; the caller gets no sign that the value was not
        // written.
        PutSysRegRaw(code, typeName, opCode, value);
    } catch (const std::exception& e) {
        ReportFbError(e, "TDM.funcPutSysReg", "システム共通変数の保存に失敗しました。", true);
    }
}

// ---------------------------------------------------------------------------------------------------
// SYSDEF

void TDM::InstallDamageCheckSetting() {
    // The data-damage check asks the group's setting at the time of the check; without the system
    // database it keeps the value read with the operator's settings.
    damageCheckSetting = [this] {
        // Without a connection to the system database the value read by fnGetSysDef is used, so
        // the check still has an answer.
        if (!IBDatabaseDEF.Connected()) return SysDef().dataHasonCheck;
        // Read from the group's row (SysRegGroupCode), with "1" as the default when the setting is
        // missing.
        return IntOf(funcGetSysReg("整数", "データ破損チェック区", SysRegGroupCode(), "1"));
    };
}

bool TDM::fnGetSysDef() {
    TFbTransaction& tr = IBTransactionDEF;
    const int opCode = AppSettings().opCode;
    try {
        // Starts from the current record so that fields this read does not cover keep what the
        // logon set; the result is stored back only at the end.
        TSysDefRec rec = SysDef(); // keeps what the logon set
        std::string dataDir;
        InTransaction(tr, [&] {
            TFbQuery q(tr);
            q.SetSQL("SELECT * FROM SYSDEF WHERE OPCODE=:OPCODE");
            q.ParamByName("OPCODE").SetInteger(opCode);
            q.Open();
            // No SYSDEF row for this operator yet: one is created with the defaults below and then
            // read like an existing one.
            if (q.Eof()) {
                q.Close();
                const int oem = IsOemEdition() ? 1 : 0;
                TFbQuery ins(tr);
                ins.SetSQL(
                    "INSERT INTO "
                    "SYSDEF(OPCODE,SankakuPlus,ColHeaderColor,ColHeaderGradColor1,ColHeaderGradColor2,");
                ins.AddSQL("ClientColor,ClientColor1,ClientColor2,TotalColor,ActiveColor,NetColor1,NetColor2,"
                           "PLineColor1,"
                           "PLineColor2,DICSWITCH,DicTekAuto,DicTorAuto)");
                ins.AddSQL(
                    "VALUES(:OPCODE,:SankakuPlus,:ColHeaderColor,:ColHeaderGradColor1,:ColHeaderGradColor2,");
                ins.AddSQL(
                    ":ClientColor,:ClientColor1,:ClientColor2,:TotalColor,:ActiveColor,:NetColor1,:NetColor2,"
                    ":PLineColor1,:PLineColor2,:DICSWITCH,:DicTekAuto,:DicTorAuto)");
                ins.ParamByName("OPCODE").SetInteger(opCode);
                ins.ParamByName("SankakuPlus").SetInteger(1);
                ins.ParamByName("ColHeaderColor").SetInteger(kColHeaderColor);
                ins.ParamByName("ColHeaderGradColor1").SetInteger(kColHeaderGradColor1);
                ins.ParamByName("ColHeaderGradColor2").SetInteger(kColHeaderGradColor2);
                ins.ParamByName("ClientColor").SetInteger(kClientColor);
                ins.ParamByName("ClientColor1").SetInteger(kClientColor1);
                ins.ParamByName("ClientColor2").SetInteger(kClientColor2);
                ins.ParamByName("TotalColor").SetInteger(kTotalColor);
                ins.ParamByName("ActiveColor").SetInteger(kActiveColor);
                ins.ParamByName("NetColor1").SetInteger(kNetColor);
                ins.ParamByName("NetColor2").SetInteger(kNetColor);
                ins.ParamByName("PLineColor1").SetInteger(kPLineColor);
                ins.ParamByName("PLineColor2").SetInteger(kPLineColor);
                // The OEM edition starts with 2 in DICSWITCH and DicTekAuto; other editions start
                // with 0 and 1.
                ins.ParamByName("DICSWITCH").SetInteger(oem ? 2 : 0);
                ins.ParamByName("DicTekAuto").SetInteger(oem ? 2 : 1);
                ins.ParamByName("DicTorAuto").SetInteger(0);
                bool inserted = false;
                try {
                    ins.ExecSQL();
                    inserted = true;
                } catch (const EFbError& e) {
                    // Another program logging on as the same operator at the same moment made the row
                    // first (with the same defaults): its row is read instead, once it is committed.
                    if (!IsRowMadeByAnother(e.ErrorCode())) throw;
                }
                // Only the program that made the row seeds the companion SYSREG settings, each
                // with "0"; the one that lost the race reads the row the other made.
                if (inserted)
                    for (const char* code : kSysRegDefaults)
                        GetSysRegRaw("整数", code, opCode, "0");
                q.Open();
                // Runs only when the insert was taken by another session: up to 100 polls 50 ms
                // apart, about 5 seconds, for that row to become visible.
                for (int wait = 0; !inserted && q.Eof() && wait < kOtherInsertWaits; ++wait) {
                    q.Close();
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    q.Open();
                }
            }
            // Still no row after the wait: the throw reaches the catch below, which reports it and
            // returns false.
            if (q.Eof()) throw std::runtime_error("SYSDEF row missing after insert");

            auto I = [&](const char* name) { return q.FieldByName(name).AsInteger(); };
            auto S = [&](const char* name) { return q.FieldByName(name).AsString(); };
            dataDir = S("DataDir");
            rec.printerName = S("PrinterName");
            rec.formTop = I("FormTop");
            rec.formLeft = I("FormLeft");
            rec.formWidth = I("FormWidth");
            rec.formHeight = I("FormHeight");
            rec.lastMenu = S("LastMenu");
            rec.fontName = S("FontName");
            rec.fontSize = I("FontSize");
            rec.gridFontName = S("GridFontName");
            rec.gridFontSize = I("GridFontSize");
            rec.sankakuPlus = I("SankakuPlus");
            rec.kingakuPlus = I("KingakuPlus");
            rec.colHeaderColor = I("ColHeaderColor");
            rec.colHeaderGradColor1 = I("ColHeaderGradColor1");
            rec.colHeaderGradColor2 = I("ColHeaderGradColor2");
            rec.clientColor = I("ClientColor");
            rec.clientColor1 = I("ClientColor1");
            rec.clientColor2 = I("ClientColor2");
            rec.totalColor = I("TotalColor");
            rec.activeColor = I("ActiveColor");
            rec.netColor1 = I("NetColor1");
            rec.netColor2 = I("NetColor2");
            rec.pLineColor1 = I("PLineColor1");
            rec.pLineColor2 = I("PLineColor2");
            rec.dicSwitch = I("DICSWITCH");
            rec.dicTekAuto = I("DicTekAuto");
            rec.dicTorAuto = I("DicTorAuto");
            rec.zenkaiDrive = S("ZenkaiDrive");
            rec.kyoyuAuto = I("KyoyuAuto");
            rec.kyoyuListAuto = I("KyoyuListAuto");
            // Columns Reserve1..Reserve5 fill reserve[0..4], and ReserveStr1..ReserveStr3 fill
            // reserveStr[0..2]; fnPutSysDef writes them back with the same numbering.
            for (int i = 0; i < 5; ++i)
                rec.reserve[i] = I(("Reserve" + std::to_string(i + 1)).c_str());
            for (int i = 0; i < 3; ++i)
                rec.reserveStr[i] = S(("ReserveStr" + std::to_string(i + 1)).c_str());
            q.Close();

            // The first three settings are the operator's own rows; データ破損チェック区 is read from the
            // group's row.
            rec.sisanhyoTitle = TextOf(GetSysRegRaw("文字", "試算表タイトル", opCode, "試　算　表"));
            rec.tegataSousaiKbn = IntOf(GetSysRegRaw("整数", "決算書手形相殺区分", opCode, "0"));
            rec.serverDataPlace = IntOf(GetSysRegRaw("整数", "サーバのデータの場所", opCode, "0"));
            rec.dataHasonCheck = IntOf(GetSysRegRaw("整数", "データ破損チェック区", SysRegGroupCode(), "1"));
            // With the transaction active a failure here ends the whole read.
            GetSysIni(kSysIniSisetuSeigen, rec.sisetuSeigen);
        });
        // The shared record, data folder and era option change only after the whole transaction
        // step succeeded; a failure anywhere leaves them as they were.
        SysDef() = rec;
        AppSettings().userDataFolder = dataDir;
        // reserve[3], the Reserve4 column, selects how eras are shown.
        EraSettings().showEra = EraDisplayOption(rec.reserve[3]);
        InstallDamageCheckSetting();
        return true;
    } catch (const std::exception& e) {
        ReportFbError(e, "TDM.fnGetSysDef",
                      "システム情報の取得に失敗しました。\rアプリケーションを終了します。", true);
        return false;
    }
}

bool TDM::fnPutSysDef() {
    TFbTransaction& tr = IBTransactionDEF;
    const int opCode = AppSettings().opCode;
    // A reference to the shared record, so what gets written is whatever SysDef holds at the time
    // of this call.
    const TSysDefRec& rec = SysDef();
    try {
        InTransaction(tr, [&] {
            TFbQuery q(tr);
            // An UPDATE of the existing row only; the row itself is created by fnGetSysDef.
            q.SetSQL("UPDATE SYSDEF SET");
            q.AddSQL("DataDir=:DataDir,PrinterName=:PrinterName,FormTop=:FormTop,FormLeft=:FormLeft,"
                     "FormWidth=:FormWidth,FormHeight=:FormHeight,LastMenu=:LastMenu,");
            q.AddSQL(
                "FontName=:FontName,FontSize=:FontSize,GridFontName=:GridFontName,GridFontSize=:GridFontSize,"
                "SankakuPlus=:SankakuPlus,KingakuPlus=:KingakuPlus,");
            q.AddSQL("ColHeaderColor=:ColHeaderColor,ColHeaderGradColor1=:ColHeaderGradColor1,"
                     "ColHeaderGradColor2=:ColHeaderGradColor2,ClientColor=:ClientColor,ClientColor1=:"
                     "ClientColor1,"
                     "ClientColor2=:ClientColor2,TotalColor=:TotalColor,ActiveColor=:ActiveColor,");
            q.AddSQL(
                "NetColor1=:NetColor1,NetColor2=:NetColor2,PLineColor1=:PLineColor1,PLineColor2=:PLineColor2,"
                "DICSWITCH=:DICSWITCH,DicTekAuto=:DicTekAuto,DicTorAuto=:DicTorAuto,");
            q.AddSQL("ZenkaiDrive=:ZenkaiDrive,KyoyuAuto=:KyoyuAuto,KyoyuListAuto=:KyoyuListAuto,");
            q.AddSQL("Reserve1=:Reserve1,Reserve2=:Reserve2,Reserve3=:Reserve3,Reserve4=:Reserve4,Reserve5=:"
                     "Reserve5,"
                     "ReserveStr1=:ReserveStr1,ReserveStr2=:ReserveStr2,ReserveStr3=:ReserveStr3");
            q.AddSQL("WHERE OPCODE=:OPCODE");
            auto I = [&](const char* name, int value) { q.ParamByName(name).SetInteger(value); };
            auto S = [&](const char* name, const std::string& value) {
                q.ParamByName(name).SetString(value);
            };
            // DataDir comes from AppSettings().userDataFolder, the mirror of fnGetSysDef, which
            // copies that column there rather than into the record.
            S("DataDir", AppSettings().userDataFolder);
            S("PrinterName", rec.printerName);
            I("FormTop", rec.formTop);
            I("FormLeft", rec.formLeft);
            I("FormWidth", rec.formWidth);
            I("FormHeight", rec.formHeight);
            S("LastMenu", rec.lastMenu);
            S("FontName", rec.fontName);
            I("FontSize", rec.fontSize);
            S("GridFontName", rec.gridFontName);
            I("GridFontSize", rec.gridFontSize);
            I("SankakuPlus", rec.sankakuPlus);
            I("KingakuPlus", rec.kingakuPlus);
            I("ColHeaderColor", rec.colHeaderColor);
            I("ColHeaderGradColor1", rec.colHeaderGradColor1);
            I("ColHeaderGradColor2", rec.colHeaderGradColor2);
            I("ClientColor", rec.clientColor);
            I("ClientColor1", rec.clientColor1);
            I("ClientColor2", rec.clientColor2);
            I("TotalColor", rec.totalColor);
            I("ActiveColor", rec.activeColor);
            I("NetColor1", rec.netColor1);
            I("NetColor2", rec.netColor2);
            I("PLineColor1", rec.pLineColor1);
            I("PLineColor2", rec.pLineColor2);
            I("DICSWITCH", rec.dicSwitch);
            I("DicTekAuto", rec.dicTekAuto);
            I("DicTorAuto", rec.dicTorAuto);
            S("ZenkaiDrive", rec.zenkaiDrive);
            I("KyoyuAuto", rec.kyoyuAuto);
            I("KyoyuListAuto", rec.kyoyuListAuto);
            for (int i = 0; i < 5; ++i)
                I(("Reserve" + std::to_string(i + 1)).c_str(), rec.reserve[i]);
            for (int i = 0; i < 3; ++i)
                S(("ReserveStr" + std::to_string(i + 1)).c_str(), rec.reserveStr[i]);
            I("OPCODE", opCode);
            q.ExecSQL();

            // Only the operator's own settings go back; the group's settings (データ破損チェック区) belong
            // to whoever administers the group and are never overwritten from here.
            PutSysRegRaw("試算表タイトル", "文字", opCode, rec.sisanhyoTitle);
            // Cast so the TRegValue holds its int64_t alternative, the one IntOf reads back.
            PutSysRegRaw("決算書手形相殺区分", "整数", opCode, static_cast<int64_t>(rec.tegataSousaiKbn));
            PutSysRegRaw("サーバのデータの場所", "整数", opCode, static_cast<int64_t>(rec.serverDataPlace));
        });
        // Reached only when the SYSDEF update and all three SYSREG writes went through; any
        // exception from them, including a failed encoding, leads to the report and false.
        return true;
    } catch (const std::exception& e) {
        ReportFbError(e, "TDM.fnPutSysDef",
                      "システム情報の書き込みに失敗しました。\r現在のシステム設定は保存されません。", true);
        return false;
    }
}

void TDM::DeleteLogonInfo() {
    try {
        InTransaction(IBTransactionDEF, [&] {
            TFbQuery q(IBTransactionDEF);
            // Removes every LOGONUSERLIST row of the logged-on operator; errors are reported and
            // not passed on.
            q.SetSQL("DELETE FROM LOGONUSERLIST WHERE OPCODE=:OPCODE");
            q.ParamByName("OPCODE").SetInteger(AppSettings().opCode);
            q.ExecSQL();
        });
    } catch (const std::exception& e) {
        ReportFbError(e, "TDM.DeleteLogonInfo", "ログイン情報の削除に失敗しました。", true);
    }
}

// ---------------------------------------------------------------------------------------------------
// SYSTEMINI

bool TDM::GetSysIni(int rec, TSysIniRec& ini) {
    TFbTransaction& tr = IBTransactionDEF;
    // Noted before the call: when the caller already runs IBTransactionDEF, as fnGetSysDef does, a
    // failure is rethrown so that the caller's whole step fails instead of being reported here.
    const bool callersTransaction = tr.InTransaction();
    try {
        // ini is assigned only when the read succeeds; with no row for REC it receives a
        // default-constructed TSysIniRec.
        ini = InTransaction(tr, [&] {
            TSysIniRec read;
            TFbQuery q(tr);
            q.SetSQL("SELECT RESERVE1,RESERVE2,RESERVE3,RESERVE4,RESERVE5,SSTR FROM SYSTEMINI");
            q.AddSQL("WHERE REC=:REC");
            q.ParamByName("REC").SetInteger(rec);
            q.Open();
            if (!q.Eof()) {
                for (int i = 0; i < 5; ++i)
                    read.reserve[i] = q.FieldByName("RESERVE" + std::to_string(i + 1)).AsInteger();
                read.sstr = q.FieldByName("SSTR").AsString();
            }
            return read;
        });
        return true;
    } catch (const std::exception& e) {
        if (callersTransaction) throw;
        ReportFbError(e, "TDM.GetSysIni",
                      "システム情報の取得に失敗しました。\rアプリケーションを終了します。", true);
        return false;
    }
}

// The row is looked up first and then updated or inserted; both statements use the same parameter
// names, so one set of bindings serves either.
bool TDM::SetSysIni(int rec, const TSysIniRec& ini) {
    TFbTransaction& tr = IBTransactionDEF;
    const bool callersTransaction = tr.InTransaction();
    try {
        InTransaction(tr, [&] {
            TFbQuery count(tr);
            count.SetSQL("SELECT COUNT(REC) AS RECCNT FROM SYSTEMINI");
            count.AddSQL("WHERE REC=:REC");
            count.ParamByName("REC").SetInteger(rec);
            count.Open();
            const bool exists = count.FieldByName("RECCNT").AsInteger() > 0;
            count.Close();
            TFbQuery q(tr);
            if (exists) {
                q.SetSQL("UPDATE SYSTEMINI SET RESERVE1=:RESERVE1,RESERVE2=:RESERVE2,RESERVE3=:RESERVE3,"
                         "RESERVE4=:RESERVE4,RESERVE5=:RESERVE5,SSTR=:SSTR");
                q.AddSQL("WHERE REC=:REC");
            } else {
                q.SetSQL("INSERT INTO SYSTEMINI(REC,RESERVE1,RESERVE2,RESERVE3,RESERVE4,RESERVE5,SSTR)");
                q.AddSQL("VALUES(:REC,:RESERVE1,:RESERVE2,:RESERVE3,:RESERVE4,:RESERVE5,:SSTR)");
            }
            q.ParamByName("REC").SetInteger(rec);
            for (int i = 0; i < 5; ++i)
                q.ParamByName("RESERVE" + std::to_string(i + 1)).SetInteger(ini.reserve[i]);
            q.ParamByName("SSTR").SetString(ini.sstr);
            q.ExecSQL();
        });
        return true;
    } catch (const std::exception& e) {
        // As in GetSysIni, failures inside a caller's transaction are rethrown for the caller to
        // handle.
        if (callersTransaction) throw;
        ReportFbError(e, "TDM.SetSysIni",
                      "システム情報の書き込みに失敗しました。\r現在のシステム設定は保存されません。", true);
        return false;
    }
}

bool TDM::LoadOperatorSettings() {
    // One transaction instead of two: every transaction the database starts and ends costs it a
    // synchronous write of its header page.
    TFbTransaction& tr = IBTransactionDEF;
    try {
        return InTransaction(tr, [&] {
            // fnGetSysDef reports its own failures and returns false instead of throwing, so the
            // transaction is rolled back here before returning false.
            if (!fnGetSysDef()) {
                tr.RollbackQuietly();
                return false;
            }
            // The era table is read in the same transaction as the operator's settings.
            LoadGengo();
            return true;
        });
    } catch (const std::exception& e) {
        ReportFbError(e, "TDM.fnGetSysDef",
                      "システム情報の取得に失敗しました。\rアプリケーションを終了します。", true);
        return false;
    }
}

// ---------------------------------------------------------------------------------------------------
// Eras and the data list

void TDM::LoadGengo() {
    TGengoList eras;
    try {
        InTransaction(IBTransactionDEF, [&] {
            TFbQuery count(IBTransactionDEF);
            count.SetSQL("SELECT COUNT(*) AS RECCNT FROM GENGO");
            count.Open();
            // The count only sizes the reservation, a negative count being clamped to 0; the loop
            // below adds whatever rows the select returns.
            eras.reserve(static_cast<size_t>(std::max(0, count.FieldByName("RECCNT").AsInteger())));
            count.Close();
            TFbQuery q(IBTransactionDEF);
            q.SetSQL("SELECT GNAME,GSIGN,STARTDATE,YEAROFFSET FROM GENGO");
            // Eras come sorted by YEAROFFSET, highest first.
            q.AddSQL("ORDER BY YEAROFFSET DESC");
            q.Open();
            while (!q.Eof()) {
                eras.push_back(TGengoRec{q.FieldByName("GNAME").AsString(), q.FieldByName("GSIGN").AsString(),
                                         q.FieldByName("STARTDATE").AsDate(),
                                         q.FieldByName("YEAROFFSET").AsInteger()});
                q.Next();
            }
        });
    } catch (const std::exception&) {
        // An unreadable era table leaves the built-in eras in use.
        eras.clear();
    }
    // Called on success and failure alike; after a failure the list is empty.
    SetGengoList(std::move(eras)); // an empty list brings back the built-in one
}

// Finds the first component named DATA or CB_DATA, in any letter case, and takes the next two as
// record and row numbers: "C:/App/Data/12/3" gives rec 12 and rowNo 3, while "C:/App/Data" leaves
// both 0.
void TDM::SplitDataPath(const std::string& path, int& rec, int& rowNo) {
    rec = 0;
    rowNo = 0;
    // Components between "/" exactly as they stand: a folder name may hold blanks.
    std::vector<std::string> parts;
    size_t pos = 0;
    while (true) {
        const size_t slash = path.find('/', pos);
        // Only "/" separates; empty components between two slashes are kept, so positions are not
        // shifted.
        parts.push_back(path.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos));
        if (slash == std::string::npos) break;
        pos = slash + 1;
    }
    auto number = [](const std::string& text) {
        // Accepts only 1 to 9 decimal digits, which always fit an int, so stoi cannot throw;
        // anything else counts as 0.
        if (text.empty() || text.size() > 9) return 0;
        for (unsigned char c : text)
            if (!std::isdigit(c)) return 0;
        return std::stoi(text);
    };
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string name = AsciiUpper(parts[i]);
        if (name != "DATA" && name != "CB_DATA") continue;
        if (i + 1 < parts.size()) rec = number(parts[i + 1]);
        if (i + 2 < parts.size()) rowNo = number(parts[i + 2]);
        return;
    }
}

void TDM::GetDataListRec(const std::string& folder, int& rec, int& rowNo) {
    rec = 0;
    rowNo = 0;
    if (IsBlank(folder)) return;
    // Kind 0 takes the numbers from the folder path alone, without asking the database.
    if (AppSettings().connectionKind == 0) {
        SplitDataPath(folder, rec, rowNo);
        return;
    }
    try {
        rec = InTransaction(IBTransactionDEF, [&] {
            int found = 0;
            TFbQuery q(IBTransactionDEF);
            q.SetSQL("SELECT REC FROM DATALIST");
            // Both sides are upper-cased, so the folder name matches whatever the letter case of
            // PASNAME.
            q.AddSQL("WHERE (GROUPID=:GROUPID) AND (UPPER(PASNAME)=:PASNAME)");
            q.ParamByName("GROUPID").SetInteger(AppSettings().groupId);
            q.ParamByName("PASNAME").SetString(AsciiUpper(folder));
            q.Open();
            // When several rows match, the REC of the last one read is kept; with none, 0.
            while (!q.Eof()) {
                found = q.FieldByName("REC").AsInteger();
                q.Next();
            }
            return found;
        });
    } catch (const EFbError& e) {
        // Firebird errors are logged without a message of their own and leave rec at 0.
        ReportFbError(e, "TDM.GetDataListRec", "", true); // logged; the row stays unknown
        rec = 0;
    } catch (const std::exception&) {
        rec = 0; // a folder name the database cannot hold names no row
    }
}

} // namespace shosei
