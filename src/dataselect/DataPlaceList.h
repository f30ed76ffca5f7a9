#pragma once
// The list of data places that the data place dialog shows and changes, and that the selection dialog's
// place chooser reads. Changes are saved as they are made (there is nothing to confirm or cancel); each
// operation answers whether it changed the list, shows its own messages, and leaves the list as the
// database holds it after a save that failed.
#include "dataselect/DataPlaceStore.h"

#include <string>
#include <vector>

namespace shosei {

class TDataPlaceList {
public:
    // Reads the places (all 100, or only the named ones) in display order, filling an empty table first.
    // False after a database error, with an empty list.
    bool ListPlaces(bool namedOnly);
    // The named places' names, each followed by "\r" (lists the named places first).
    std::string PlaceNames();

    int Count() const { return static_cast<int>(items_.size()); }
    const std::vector<TDataPlaceRec>& Items() const { return items_; }
    // -1 / empty outside the list or for a place not listed.
    int RecOfIndex(int index) const;
    std::string PathOfIndex(int index) const;
    int IndexOfRec(int rec) const;
    std::string PathOfRec(int rec) const;

    // What the dialog's keys may do with the entry at `index`.
    bool CanName(int index) const;   // an unnamed place
    bool CanRename(int index) const; // a named place
    bool CanRemove(int index) const; // a named place other than the standard one

    // Names an unnamed place after making its folder on the data server (a folder already there is
    // used as it is, after telling so). False when nothing changed.
    bool NamePlace(int index, const std::string& enteredName);
    bool RenamePlace(int index, const std::string& enteredName);
    // Removes a named place (not the standard one) after asking; refused while any of its registered
    // data folders is on the data server, or when that can't be found out. The folder itself stays.
    bool RemovePlace(int index);
    // Moves the entry one row up (delta -1) or down (+1); its new index, or -1 when it can't move.
    int MovePlace(int index, int delta);

private:
    bool Valid(int index) const { return index >= 0 && index < Count(); }
    // A trimmed name, or empty after telling that none was entered.
    static std::string AcceptedName(const std::string& enteredName);
    bool Save();

    bool namedOnly_ = false;
    std::vector<TDataPlaceRec> items_;
};

} // namespace shosei
