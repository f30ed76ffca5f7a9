#pragma once
// Runs a schema script of the kind kept in sql/: statements ended by ";", and procedure or trigger
// bodies between "SET TERM ^ ;" and "SET TERM ; ^" ended by "^". Whole-line "--" comments are skipped.
#include "db/FbDatabase.h"

#include <string>
#include <vector>

namespace shosei {

// The statements of a script, in order, without their terminators.
std::vector<std::string> SplitSqlScript(const std::string& script);

// Runs every statement of the script in one transaction (DDL committed before the data that needs it);
// throws EFbError naming the statement that failed.
void RunSqlScript(TFbDatabase& db, const std::string& script);

} // namespace shosei
