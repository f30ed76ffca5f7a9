#pragma once
// Adding a data set to an installation: the next free data-list slot receives a user database made
// from a description, its data information file, and finally its data-list row.
#include "tools/Installation.h"

#include <string>

namespace shosei::rendo {

// Returns the folder of the new data set. The data set is made in a temporary folder beside the slots
// and moved into its slot only when complete; the data-list row is written last. On any failure
// nothing of the data set is left behind and ERendoError is thrown. `place` 0 is the standard data
// place; any other names a data place of a server installation, whose free slots are used.
// With a shared drive letter the data set is made in a new "sv%.4d" folder of that drive's shared root
// instead, and the slot becomes its shared row (NETDRIVE 1, PASNAME the shared folder; the slot's own
// folder stays empty as the place of the working copy); the shared folder is returned.
std::string AddDataSet(const TInstallation& inst, const TProgramPlaces& places,
                       const std::string& descriptionFile, int place = 0,
                       const std::string& sharedDrive = {});

} // namespace shosei::rendo
