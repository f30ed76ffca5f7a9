#pragma once
// The connection settings file of the installation (application data folder + AppName + ".ini"):
// where the system database lives and with which database login it is opened, one section per
// connection kind (LOCAL, SERVER, SBC), and the kind used last (APPLICATION/CONNECT). The file holds
// the database password because the accounting programs read the same file; it is written readable
// by its owner only, and the password is never logged or shown.
#include <string>

namespace shosei {

// Sets the process-wide host name, GOGLOBAL flag, system folder, database user and password from the
// section of the kind (0 LOCAL, 1 SERVER, 2 SBC); clears the group flag. An empty or missing USER or
// PASSWORD gives the default login. Throws EFileError / ECp932Error when the file can't be read.
void ReadServerSettings(int kind);
// Writes the default file: APPLICATION with the window defaults and CONNECT 0, LOCAL from the current
// process-wide values, an empty SERVER; the sections DATABASE and MAINFORM are erased.
bool WriteDefaultSettings();
// Writes the section of the kind from the current process-wide values.
void WriteServerSettings(int kind);
void SaveConnectKind(int kind);
int ReadConnectKind();

// Reads the LOCAL section at start-up: host name as written, GOGLOBAL/GROUP when the upper-cased value
// is "YES", system folder, user (upper case) and password (lower case). A missing file or an empty
// LOCAL section is first (re)written with the defaults. The connection kind becomes LOCAL, or SBC when
// APPLICATION/CONNECT is 2. Throws std::runtime_error with the user's message when that is impossible.
void LoadStartupConnectionSettings();

// True when the text can stand as the host part of a database connection string: a host name, an IPv4
// address or a bracketed IPv6 address, optionally followed by "/port". Anything else could change what
// the connection string names.
bool IsValidHostName(const std::string& host);

const char* SectionOfKind(int kind);

} // namespace shosei
