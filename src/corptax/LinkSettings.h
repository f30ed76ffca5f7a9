#pragma once
// The link settings of a data set (the assignments of the net-assets statement) travel between the
// data set's database, where they are kept in SISETUMST.XSTR7 of the whole-company row (SCODE ' '),
// and the working file "SsRendo.ini" in the private temporary folder. The working file is the process's
// own ("SsRendo-<process id>.ini"), so that a wizard and exports running at once never share it.
#include <string>

namespace shosei {

// The working file's path: the private temporary folder + "/SsRendo-<process id>.ini".
std::string SsRendoIniFileName();
// Removes the working file when the process is done with it (nothing happens when there is none).
void RemoveSsRendoIniFile();

// Copies the stored settings of the open data set into "SsRendo.ini" (an empty file when the data set
// keeps none). A database failure is shown ("ﾃﾞｰﾀﾍﾞｰｽ ｴﾗｰ") and passed on.
void LoadLinkSettings();

// Copies "SsRendo.ini" into the open data set. Returns false when the data set has no whole-company
// row to keep them in (nothing is invented). A database failure is shown and passed on.
bool StoreLinkSettings();

} // namespace shosei
