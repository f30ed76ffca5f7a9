#pragma once
// Naming a data place of a server installation from a script: the same rows, folder and data-list slots
// as naming it in the data place dialog.
#include "tools/Installation.h"

#include <string>

namespace shosei::rendo {

// Names the unnamed place `rec` (1..99) of the installation: its folder (the system folder followed by
// the two digits of the number) is made when missing, and its data-list slots are made. Returns the
// place's folder. Throws ERendoError when the installation is not a server installation, the number or
// the name can't be used, or the place is named already.
std::string NameDataPlace(const TInstallation& inst, int rec, const std::string& name);

// Reads a place number (1..99) given on the command line; throws ERendoError otherwise.
int ParseDataPlace(const std::string& text);

} // namespace shosei::rendo
