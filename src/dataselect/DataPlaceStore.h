#pragma once
// The data places of a server installation, as the system database keeps them in DATAPLACEMAN: 100 rows,
// REC 0..99, place 0 the standard place (the system folder, data sets in DATALIST), every other place a
// folder of its own whose data sets are registered in DATALIST_EX under its number. A place is in use
// while its NAME is not empty.
//
// These are the statements on a transaction of the system database that the caller runs; the dialog's
// list (DataPlaceList) and the rendo tool both use them, so a place named by a script is named exactly as
// one named in the dialog.
#include <cstdint>
#include <string>
#include <vector>

namespace shosei {

class TFbTransaction;

inline constexpr int kStandardDataPlace = 0;
inline constexpr int kDataPlaceCount = 100;
// A place name may be at most this many characters long.
inline constexpr int kDataPlaceNameMax = 20;

// What a save does with an entry.
enum TDataPlaceState : int32_t {
    psUnchanged = 0,
    psNamed = 1,   // newly named: its data-list slots are made
    psChanged = 2, // name changed or moved
    psRemoved = 9, // name emptied: its data-list rows are deleted
};

struct TDataPlaceRec {
    int32_t REC = 0;
    int32_t state = psUnchanged;
    int32_t ORDERKBN = 0;
    std::string PATH;
    std::string NAME;
};

// The folder of place `rec`: the system folder followed directly by the two digits of the number.
std::string DataPlacePath(const std::string& systemFolder, int rec);
// The name of the standard place in a new table: the system folder, or "標準の場所" when that is longer
// than 40 characters.
std::string StandardDataPlaceName(const std::string& systemFolder);

// Fills an empty DATAPLACEMAN with its 100 rows; a table that has rows is left as it is.
void FillDataPlaces(TFbTransaction& tr, const std::string& systemFolder);
// The rows in display order (ORDERKBN, REC), all or only the named ones, every entry unchanged.
std::vector<TDataPlaceRec> ReadDataPlaces(TFbTransaction& tr, bool namedOnly);
// Writes every entry whose state is not psUnchanged: order and name; a newly named place gets its
// `slotCount` data-list slots of `groupId` below its folder, a removed one loses its data-list rows.
// Afterwards every state is psUnchanged. Database errors propagate.
void SaveDataPlaces(TFbTransaction& tr, std::vector<TDataPlaceRec>& places, int slotCount, int groupId);
// The registered data folders of a place (DATALIST_EX, in REC order).
std::vector<std::string> DataPlaceFolders(TFbTransaction& tr, int rec);

} // namespace shosei
