#pragma once
// New database files for the tool. A new database receives its whole schema (each definition committed
// on its own) and then its rows; with forced writes on every commit waits for the disk, which makes a
// data set take seconds. The files are therefore made with forced writes off and switched back on, as
// every database of an installation has them, once they are complete.
#include <string>

namespace shosei::rendo {

// Creates the file with the embedded engine: default character set SJIS_0208, dialect 3, forced writes
// off. Throws EFbError.
void CreateDatabaseFile(const std::string& path, const std::string& user, const std::string& password);

// Switches forced writes of a database file nobody else has open. Throws EFbError.
void SetForcedWrites(const std::string& path, const std::string& user, const std::string& password, bool on);

} // namespace shosei::rendo
