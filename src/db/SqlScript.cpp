#include "db/SqlScript.h"

#include "core/TextRoutines.h"
#include "db/FbQuery.h"

#include <sstream>

namespace shosei {
namespace {

std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return {};
    size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

} // namespace

std::vector<std::string> SplitSqlScript(const std::string& script) {
    std::vector<std::string> statements;
    std::istringstream in(script);
    std::string line, current;
    char terminator = ';';
    while (std::getline(in, line)) {
        const std::string trimmed = Trim(line);
        if (trimmed.empty() || trimmed.rfind("--", 0) == 0) {
            if (!current.empty()) current += '\n';
            continue;
        }
        const std::string upper = AsciiUpper(trimmed);
        if (upper.rfind("SET TERM", 0) == 0) {
            // "SET TERM ^ ;" switches to '^', "SET TERM ; ^" back to ';'.
            std::string rest = Trim(trimmed.substr(8));
            if (!rest.empty()) terminator = rest[0];
            continue;
        }
        current += line;
        current += '\n';
        const std::string body = Trim(current);
        if (!body.empty() && body.back() == terminator) {
            statements.push_back(Trim(body.substr(0, body.size() - 1)));
            current.clear();
        }
    }
    if (!Trim(current).empty()) statements.push_back(Trim(current));
    return statements;
}

void RunSqlScript(TFbDatabase& db, const std::string& script) {
    TFbTransaction tr(db, {"concurrency", "wait", "write"});
    for (const std::string& statement : SplitSqlScript(script)) {
        // Every statement is committed on its own below, so the script's own COMMITs are not run (a
        // COMMIT sent as a statement would end the transaction behind its handle's back).
        const std::string word = AsciiUpper(statement);
        if (word == "COMMIT" || word == "COMMIT WORK") continue;
        tr.StartTransaction();
        try {
            TFbQuery q(tr);
            q.ParamCheck = false;
            q.SetSQL(statement);
            q.ExecSQL();
            tr.Commit(); // each definition is committed before a later statement uses it
        } catch (const EFbError& e) {
            tr.RollbackQuietly();
            throw EFbError(std::string(e.what()) + "\n-- statement:\n" + statement.substr(0, 400),
                           e.ErrorCode(), e.SqlCode());
        }
    }
}

} // namespace shosei
