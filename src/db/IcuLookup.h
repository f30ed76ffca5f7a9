#pragma once
// Where the embedded Firebird engine finds its ICU libraries.
//
// At its first attachment the engine (and again its character-set module) looks for the ICU conversion
// library by name, trying one version after another from the oldest it knows: on Debian 12 about 470
// names each ("libicuuc.so.4_19", "libicuuc.so.419", ... until "libicuuc.so.72"). For every name the
// dynamic loader maps its cache and probes each library folder, which made this search about a quarter
// of the processor time of exporting a small company. No setting of the engine changes that order.
//
// This program runs with one ICU already loaded (the CP932 codec uses it). The engine's look-ups of ICU
// library names are therefore made in that ICU's folder only: a name that is not there fails at once
// with the loader's own error, the installed version is found where it is, and every other library is
// loaded as before.
#include <string>

namespace shosei::fbapi {

// The folder of the ICU common library loaded in this process ("" when none is loaded; the engine's
// look-ups then take the loader's usual path).
const std::string& IcuLibraryFolder();

// Whether a library name asked for is one of the ICU libraries the engine searches by version.
bool IsIcuLibraryName(const char* name);

} // namespace shosei::fbapi
