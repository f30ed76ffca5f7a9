/*
 * Checks a place number and a name, then names an unnamed data place inside one write transaction
 * on the system database. The place rows are read, the matching row gets the name and the named
 * state, its folder is made, and the rows are saved back before the commit. A Firebird error rolls
 * back and becomes an ERendoError that names the system database. Any other exception rolls back
 * and passes on unchanged.
 */
#include "tools/PlaceCommand.h"

#include "core/TextRoutines.h"
#include "dataselect/DataPlaceStore.h"
#include "db/FbError.h"
#include "db/FbQuery.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "tools/JsonPlace.h"

namespace shosei::rendo {

int ParseDataPlace(const std::string& text) {
    const auto number = ParseDecimalAs<int>(text);
    // Text that is not a decimal number is refused, and so is any number outside 1 up to
    // kDataPlaceCount - 1.
    if (!number || *number < 1 || *number >= kDataPlaceCount)
        throw ERendoError(text + ": データの場所は 1 から 99 の番号で指定して下さい。");
    return *number;
}

std::string NameDataPlace(const TInstallation& inst, int rec, const std::string& enteredName) {
    // Data places exist only when the settings file holds "1" for CONNECT under APPLICATION; any
    // other value is refused before the database is opened.
    if (TIniFile(inst.settingsFile).ReadString("APPLICATION", "CONNECT") != "1")
        throw ERendoError(inst.settingsFile + ": データの場所はサーバーのインストールにだけあります。");
    if (rec < 1 || rec >= kDataPlaceCount)
        throw ERendoError(std::to_string(rec) + ": データの場所は 1 から 99 の番号で指定して下さい。");
    const std::string name = TrimWide(enteredName);
    if (name.empty()) throw ERendoError("名称が入力されていません。");
    if (CharacterCount(name) > kDataPlaceNameMax)
        throw ERendoError(name + ": 名称は " + std::to_string(kDataPlaceNameMax) + " 文字までです。");

    TFbDatabase sys;
    ConnectSystemDatabase(inst, sys);
    // With nowait, a lock conflict fails at once as an EFbError instead of waiting, and the catch
    // below rolls back.
    TFbTransaction tr(sys, {"concurrency", "nowait", "write"});
    tr.StartTransaction();
    try {
        FillDataPlaces(tr, inst.systemFolder);
        std::vector<TDataPlaceRec> places = ReadDataPlaces(tr, false);
        TDataPlaceRec* place = nullptr;
        // If two rows carry the same number, the last one wins.
        for (TDataPlaceRec& p : places)
            if (p.REC == rec) place = &p;
        if (place == nullptr) throw ERendoError(std::to_string(rec) + ": データの場所がありません。");
        if (!place->NAME.empty())
            throw ERendoError(std::to_string(rec) + ": データの場所は既に「" + place->NAME +
                              "」の名前で使われています。");
        // An ERendoError thrown here, or on the two checks above, reaches catch (...), so the
        // transaction is rolled back and nothing is saved.
        if (!ForceDirectories(place->PATH))
            throw ERendoError(place->PATH + ": データの場所のフォルダを作れませんでした。");
        place->NAME = name;
        place->state = psNamed;
        // `place` points into `places`, so the list that is saved carries the new name and state.
        SaveDataPlaces(tr, places, inst.dataListCount, kGroupId);
        tr.Commit();
        return place->PATH;
    } catch (const EFbError& e) {
        tr.RollbackQuietly();
        throw ERendoError(inst.systemDatabase + ": データの場所を登録できませんでした。(" +
                          std::string(e.what()) + ")");
    } catch (...) {
        tr.RollbackQuietly();
        throw;
    }
}

} // namespace shosei::rendo
