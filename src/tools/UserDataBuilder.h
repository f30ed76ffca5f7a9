#pragma once
// Fills a new user database (schema already created) from a data-set description, and reads back the
// information the data list and the data information file show.
#include "db/FbDatabase.h"
#include "tools/DataDescription.h"

#include <string>

namespace shosei::rendo {

// Writes every table the description speaks of in one transaction. Throws ERendoError naming the place
// of the value that the database refused.
void FillUserDatabase(TFbDatabase& db, const TDataDescription& description);

// What the data list and the information file "qvacc.ini" show of a data set, read from its database.
struct TDataSetInfo {
    std::string dataName; // ENTTEXT as stored (may be empty)
    std::string code;     // SCODE1
    int dataType = 0, codeType = 0;
    std::string companyName, kana;
    int nendo = 0;
    TDate kishu, kimatu;
    int tantou = 0;
    int siten = 0, sitenCount = 0;
    int bumon = 0, bumonCount = 0;
    int updateLock = 0; // ACCDEF1.DATALOCK
    int journalCount = 0, totalJournalCount = 0;
    int major = 0, minor1 = 0, minor2 = 0;
    std::string versionText;
    int gassan = 0, useMyNumber = 0;
};

TDataSetInfo ReadDataSetInfo(TFbDatabase& db);

// The product-version name of a database version: "評価版" for major 0 with a minor above 0, the
// names of the first editions ("09版", "10版", "11版" for 1.0, 2.0, 3.0), else "major.minor".
std::string VersionText(int major, int minor);

// Writes the data information file (sections "DATASTS" and "DATAINFO") of a data set.
void WriteDataInfoFile(const std::string& path, const TDataSetInfo& info);

// The tax contained in an amount that includes tax at `rate` percent, in whole yen, rounded by `mode`
// (0 toward zero, 1 half away from zero, 2 away from zero whenever a fraction is left).
Currency IncludedTax(Currency amount, Currency rate, int mode);

} // namespace shosei::rendo
