#pragma once
// New database files for the tool. A new database receives its whole schema (each definition committed
// on its own) and then its rows; with forced writes on every commit waits for the disk, which makes a
// data set take seconds. The files are therefore made with forced writes off and switched back on, as
// every database of an installation has them, once they are complete.
#include <string>

namespace shosei::rendo {

// Creates the database: default character set SJIS_0208, dialect 3, forced writes off. `name` is a
// plain path (made with the embedded engine) or "host/port:path" (made by that server). Throws EFbError.
void CreateDatabaseFile(const std::string& name, const std::string& user, const std::string& password);

// Switches forced writes of a database nobody else has open (named as above). Throws EFbError.
void SetForcedWrites(const std::string& name, const std::string& user, const std::string& password, bool on);

} // namespace shosei::rendo
