// bench_floor: the least work any export of a data set must do, for comparison with "rendo export".
//
//   bench_floor DATA_FOLDER [--tax 0|1]
//
// Opens the data set's user database the way the programs do (embedded engine, or the installation's
// server when its env.sh names one in SHOSEI_SERVER_HOST; the installation's login, Shift_JIS
// connection), sums the valid journal rows by account, period and side in one grouped
// query, fetches every row, and closes. The installation comes from the environment (". DIR/env.sh").
// Prints the rows, a check that debits equal credits, and the times of the steps on standard error;
// the process's own run time is what the benchmark compares.
//
// The consumption-tax treatment decides what the least work is, as it decides the export's: with tax
// included (--tax 0) the sums by account, period and side are all any export needs; with tax excluded
// (--tax 1) the tax of sales and purchase kinds moves to the consumption-tax accounts and the rest stays
// with its account, so an export must also tell the tax kinds apart, and the floor groups by the kind
// too. Without --tax the data set's own default treatment (ACCDEF1.TAXDEFUH) decides, as for the export.
#include "core/Currency.h"
#include "db/FbDatabase.h"
#include "db/FbQuery.h"
#include "platform/Paths.h"
#include "tools/Installation.h"
#include "tools/JsonPlace.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>

namespace {

using namespace shosei;
using namespace shosei::rendo;

double Millis(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

// The data set's default treatment: 1 without tax, 0 with tax.
int DefaultTax(TFbTransaction& tr) {
    TFbQuery q(tr);
    q.SetSQL("SELECT TAXDEFUH FROM ACCDEF1 WHERE REC = 1");
    q.Open();
    return !q.Eof() && q.Field(0).AsInteger() == 1 ? 1 : 0;
}

int Run(const std::string& folder, std::optional<int> askedTax) {
    const auto start = std::chrono::steady_clock::now();
    const TProgramPlaces places = LoadProgramPlaces();
    const TInstallation inst = OpenInstallation(places);
    TFbDatabase db;
    // A server installation's data set is read through its server (the installation names it), as its
    // clients read it.
    OpenDatabase(db, JoinPath(folder, places.info.dataFile), inst);
    const double attached = Millis(start);

    TFbTransaction tr(db, {"read_committed", "rec_version", "nowait", "read"});
    tr.StartTransaction();
    const int tax = askedTax ? *askedTax : DefaultTax(tr);
    TFbQuery q(tr);
    if (tax == 1)
        q.SetSQL("SELECT KCODE, KIKAN, TAISHAKU, SUM(KINGAKU) AS KINGAKU, SUM(ZEIGAKU) AS ZEIGAKU, ZEIKBN "
                 "FROM SIWAKE WHERE DELFLG = 0 GROUP BY KCODE, KIKAN, ZEIKBN, TAISHAKU");
    else
        q.SetSQL(
            "SELECT KCODE, KIKAN, TAISHAKU, SUM(KINGAKU) AS KINGAKU, SUM(ZEIGAKU) AS ZEIGAKU FROM SIWAKE "
            "WHERE DELFLG = 0 GROUP BY KCODE, KIKAN, TAISHAKU");
    const auto queryStart = std::chrono::steady_clock::now();
    int64_t rows = 0;
    Currency debit, credit;
    for (q.Open(); !q.Eof(); q.Next()) {
        const Currency amount = q.Field(3).AsCurrency() + q.Field(4).AsCurrency();
        (q.Field(2).AsInteger() == 1 ? debit : credit) += amount;
        ++rows;
    }
    q.Close();
    const double queried = Millis(queryStart);
    tr.Commit();
    db.Close();
    std::cerr << "bench_floor: " << (tax == 1 ? "tax excluded (grouped by tax kind too), " : "tax included, ")
              << rows << " groups, debits " << debit.ToText() << ", credits " << credit.ToText()
              << (debit == credit ? " (equal)" : " (NOT EQUAL)") << "; attach " << attached << " ms, query "
              << queried << " ms, total " << Millis(start) << " ms\n";
    return debit == credit ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    std::optional<int> tax;
    if (argc == 4 && std::string(argv[2]) == "--tax" &&
        (std::string(argv[3]) == "0" || std::string(argv[3]) == "1"))
        tax = std::stoi(argv[3]);
    else if (argc != 2) {
        std::cerr
            << "usage: bench_floor DATA_FOLDER [--tax 0|1]   (with the installation's env.sh sourced)\n";
        return 2;
    }
    try {
        return Run(argv[1], tax);
    } catch (const std::exception& e) {
        std::cerr << "bench_floor: " << e.what() << "\n";
        return 1;
    }
}
