/*
 * Creates, reads and saves the rows of DATAPLACEMAN, and reads a place's registered folders from
 * DATALIST_EX, on a transaction the caller owns. FillDataPlaces seeds an empty table once.
 * ReadDataPlaces then yields the entries, and the caller marks each one with a TDataPlaceState.
 * SaveDataPlaces writes only the marked entries and then clears every mark. The folder a place
 * gets is derived from the system folder by DataPlacePath, so the fill and any later naming agree
 * on it.
 */
#include "dataselect/DataPlaceStore.h"

#include "core/TextRoutines.h"
#include "db/FbQuery.h"

#include <cstdio>

namespace shosei {
namespace {

// Character count, not byte count, as measured by CharacterCount; a longer system folder is
// replaced by the fixed name.
constexpr int kStandardNameMax = 40;

// Uses the same NAME filter as ReadDataPlaces, so the count matches the rows that listing reads;
// an empty result gives 0.
int CountPlaces(TFbTransaction& tr, bool namedOnly) {
    TFbQuery q(tr);
    q.SetSQL("SELECT COUNT(REC) AS RECCNT FROM DATAPLACEMAN");
    if (namedOnly) q.AddSQL("WHERE NAME<>''");
    q.Open();
    const int count = q.Eof() ? 0 : q.FieldByName("RECCNT").AsInteger();
    q.Close();
    return count;
}

} // namespace

// "%.2d" pads to two digits: rec 5 gives "05", appended with no separator, so the folder is the
// system folder's path plus "05".
std::string DataPlacePath(const std::string& systemFolder, int rec) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%.2d", rec);
    return systemFolder + digits;
}

std::string StandardDataPlaceName(const std::string& systemFolder) {
    return CharacterCount(systemFolder) > kStandardNameMax ? "標準の場所" : systemFolder;
}

// Returns at once when any row exists, so calling it on every open never duplicates or rewrites
// rows.
void FillDataPlaces(TFbTransaction& tr, const std::string& systemFolder) {
    if (CountPlaces(tr, false) != 0) return;
    TFbQuery q(tr);
    q.SetSQL("INSERT INTO DATAPLACEMAN(REC,ORDERKBN,NAME,PATH)");
    q.AddSQL("VALUES(:REC,:ORDERKBN,:NAME,:PATH)");
    for (int rec = 0; rec < kDataPlaceCount; ++rec) {
        q.ParamByName("REC").SetInteger(rec);
        // ORDERKBN starts at REC+1 (place 0 gets 1, place 99 gets 100), so the first listing shows
        // the places in number order.
        q.ParamByName("ORDERKBN").SetInteger(rec + 1);
        // Only the standard place starts named and with the system folder itself as PATH; every
        // other place starts unnamed with its numbered folder.
        q.ParamByName("NAME").SetString(rec == kStandardDataPlace ? StandardDataPlaceName(systemFolder) : "");
        q.ParamByName("PATH").SetString(rec == kStandardDataPlace ? systemFolder
                                                                  : DataPlacePath(systemFolder, rec));
        q.ExecSQL();
    }
}

std::vector<TDataPlaceRec> ReadDataPlaces(TFbTransaction& tr, bool namedOnly) {
    std::vector<TDataPlaceRec> places;
    // The count only sizes the reservation; rows are pushed as read, so a count that differs from
    // the rows still gives every row.
    places.reserve(static_cast<size_t>(CountPlaces(tr, namedOnly)));
    TFbQuery q(tr);
    q.SetSQL("SELECT REC,ORDERKBN,NAME,PATH FROM DATAPLACEMAN");
    if (namedOnly) q.AddSQL("WHERE NAME<>''");
    q.AddSQL("ORDER BY ORDERKBN,REC");
    for (q.Open(); !q.Eof(); q.Next()) {
        TDataPlaceRec place;
        place.REC = q.FieldByName("REC").AsInteger();
        place.ORDERKBN = q.FieldByName("ORDERKBN").AsInteger();
        place.NAME = q.FieldByName("NAME").AsString();
        place.PATH = q.FieldByName("PATH").AsString();
        places.push_back(place);
    }
    q.Close();
    return places;
}

void SaveDataPlaces(TFbTransaction& tr, std::vector<TDataPlaceRec>& places, int slotCount, int groupId) {
    TFbQuery update(tr);
    update.SetSQL("UPDATE DATAPLACEMAN SET ORDERKBN=:ORDERKBN,NAME=:NAME");
    update.AddSQL("WHERE REC=:REC");
    for (const TDataPlaceRec& place : places) {
        // Entries left unchanged issue no statement at all.
        if (place.state == psUnchanged) continue;
        update.ParamByName("ORDERKBN").SetInteger(place.ORDERKBN);
        update.ParamByName("NAME").SetString(place.NAME);
        update.ParamByName("REC").SetInteger(place.REC);
        update.ExecSQL();
        // A place being named or renamed gets its order and name from the UPDATE above; only a
        // newly named place also gets slots.
        if (place.state == psNamed) {
            // The slots are made for the installation's group; the procedure's answer (the slots it made)
            // is read to the end and not needed.
            TFbQuery slots(tr);
            slots.SetSQL("SELECT REC FROM SP_DATALIST_INSERT(:REC,:PATH,:MAXCNT,:GROUPID)");
            slots.ParamByName("REC").SetInteger(place.REC);
            slots.ParamByName("PATH").SetString(place.PATH);
            slots.ParamByName("MAXCNT").SetInteger(slotCount);
            slots.ParamByName("GROUPID").SetInteger(groupId);
            for (slots.Open(); !slots.Eof(); slots.Next()) {
            }
            slots.Close();
        } else if (place.state == psRemoved) {
            TFbQuery remove(tr);
            remove.SetSQL("DELETE FROM DATALIST_EX");
            remove.AddSQL("WHERE DATAPLACEREC=:REC");
            remove.ParamByName("REC").SetInteger(place.REC);
            remove.ExecSQL();
        }
    }
    // Reached only when every statement succeeded; an exception leaves the states as they were, so
    // a later save can write the same entries again.
    for (TDataPlaceRec& place : places)
        place.state = psUnchanged;
}

std::vector<std::string> DataPlaceFolders(TFbTransaction& tr, int rec) {
    std::vector<std::string> folders;
    TFbQuery q(tr);
    q.SetSQL("SELECT PASNAME FROM DATALIST_EX");
    q.AddSQL("WHERE (DATAPLACEREC=:REC)");
    q.AddSQL("ORDER BY REC");
    q.ParamByName("REC").SetInteger(rec);
    for (q.Open(); !q.Eof(); q.Next())
        folders.push_back(q.FieldByName("PASNAME").AsString());
    q.Close();
    return folders;
}

} // namespace shosei
