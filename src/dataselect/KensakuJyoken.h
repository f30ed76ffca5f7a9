#pragma once
// The operator's search conditions of a data list (table KENSAKUJYOKEN of the system database): the
// filter the lists apply and the column they are sorted by, one record per operator and list.
#include <cstdint>
#include <string>

namespace shosei {

// Version condition modes; only a caller's parameters set a mode other than equal, it is never stored.
enum TKensakuVerMode { kVerEqual = 0, kVerMajorEqual = 1, kVerAtLeast = 2 };

// The data-kind condition of the link wizard: corporations and medical corporations.
inline constexpr int32_t kKensakuCorporateKinds = -13;

struct TDataKensakuRec {
    int32_t OPCODE = 0;
    int32_t LISTTYPE = 0; // 0 the data selection list, 1 the shared-data chooser's list
    int32_t JYOKENUSE = 0;
    int32_t DATATYPE = 0;
    int32_t CODETYPE = 0;
    std::string DATACODE;
    std::string DATANAME;
    int32_t TANTO = 0;
    std::string DATAVER;
    int32_t VerMode = kVerEqual;
    std::string SEIHINNAME;
    int32_t SORTCOL = 0;  // grid column of the list (-1 none, 0..6)
    int32_t SORTTYPE = 0; // 0 ascending, other descending
};

// A data-kind choice of the search conditions: its name and the kinds it keeps.
struct TKensakuKind {
    const char* name;
    int32_t dataType;
    int32_t codeType;
};
// The choices by item index: "選択なし", "法人", "個人(一般)", "個人(不動産)", "医療法人",
// "個人(クリニック)", "個人(農業)".
inline constexpr TKensakuKind kKensakuKinds[] = {
    {"選択なし", 0, 0},     {"法人", 1, 1},     {"個人(一般)", 2, 1},
    {"個人(不動産)", 2, 2}, {"医療法人", 3, 1}, {"個人(クリニック)", 2, 3},
    {"個人(農業)", 2, 4},
};
// The choice a stored record shows: DATATYPE 1 is "法人" whatever its code kind, DATATYPE 3 "医療法人";
// (2, 1..4) their items; anything else "選択なし" (0).
int KensakuKindIndex(int32_t dataType, int32_t codeType);

// Empties the filter fields (kinds, code, name, person in charge, version) and keeps the rest.
void ClearKensakuFilter(TDataKensakuRec& rec);

// The stored form of a grid sort column and back (grid 1 code ↔ 6, 2 name ↔ 1, 3 year ↔ 2,
// 4 period ↔ 3, 5 folder ↔ 4, 6 version ↔ 5; anything else ↔ 0).
int32_t StoredSortCol(int32_t gridColumn);
int32_t GridSortCol(int32_t storedColumn);

// Reads and writes the records of one list of the logged-on operator.
class TDataListKensaku {
public:
    int32_t listType = 0;

    // The empty record of the logged-on operator for this list.
    TDataKensakuRec InitRecord() const;
    // Loads the stored record; an operator without one gets the empty record, which is stored. False
    // after a reported failure (the record is then the empty one).
    bool SelectRecord(TDataKensakuRec& rec);
    bool UpdateRecord(const TDataKensakuRec& rec);
    // Stores the sort column and direction only.
    bool UpdateRecordSortField(const TDataKensakuRec& rec);
};

} // namespace shosei
