#pragma once
// The rules of the shared-data chooser ("共有データの選択") without widgets: which drive it opens at,
// when it lists a drive from its folders rather than from the mirror, which data sets a computer holds,
// whether a row may be chosen or edited, and what the details dialog's answer changes.
#include "dataselect/DataSentakuList.h"

#include <set>
#include <string>
#include <vector>

namespace shosei {

class TDataInfomation;
struct TSharedDrive;
struct TSyosaiResult;

// The drive the chooser opens at: the one whose letter the last shared drive setting names (its first
// character, either case), else the first; -1 when there is none.
int PreselectedDriveIndex(const std::vector<TSharedDrive>& drives, const std::string& lastDrive);
// The setting text of a drive ("S:").
std::string DriveSettingText(char letter);

// The list is read again from the drive's folders when the automatic update flag is on or the mirror
// of the drive has no rows.
bool ServerListRebuildWanted(bool autoUpdate, int mirroredRows);

// The shared folders (parents and children) of the listing that a computer holds acquired: the share
// marker is there, or the information file says acquired. A marker that can't be read counts as held.
std::set<std::string> HeldSharedFolders(const std::vector<TDataSentakuRec>& list);

// F12 on a parent row: true when it may be chosen. Refused with their messages: a shared folder that is
// gone (or can't be looked at), an empty area that a computer holds (data may be being made there), a
// hold that can't be read, and a consolidated data set with a damaged child.
bool CheckServerChoice(const TDataSentakuRec& row);

// The check before a row of the chooser is deleted: its data status must be 1 or 10 (shown otherwise in
// the box "選択データの状態"), and no computer may hold it acquired (its work would be lost).
bool CheckServerEditStatus(const TDataListRec& rec);

// Writes back what the details dialog settled for a row of the chooser: a cleared status sets STATUS 1
// in the shared folder, a rebuild clears the damage mark; the mirror row follows. True when anything
// changed.
bool ApplyServerSyosaiResult(TDataSentakuListCtl& list, TDataInfomation& info, const TSyosaiResult& result,
                             TDataListRec& rec);

} // namespace shosei
