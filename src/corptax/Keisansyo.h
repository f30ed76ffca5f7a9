#pragma once
// The assignments of the statement of changes in net assets. The tax program's form has fixed columns
// (its accounts) and fixed change reasons; the company's data has its own net-assets accounts and its
// own change-reason texts. The assignment set lists the company's accounts and reasons, holds the form
// name the user chose for each, keeps the choices in the link-settings file "SsRendo.ini", and knows
// which form reasons each form account may take.
#include <string>
#include <vector>

namespace shosei {

// The entry of both form lists that means "do not assign" (full-width spaces around the text).
inline constexpr const char* kWariateSinai = "※※　割り当てしない　※※";
inline constexpr int kHojinZeiKamokuCount = 76;
inline constexpr int kHojinZeiJiyuuCount = 110;
inline constexpr int kKamokuWariateSinaiIndex = 75;
inline constexpr int kJiyuuWariateSinaiIndex = 109;

// The form's accounts (76 names) and change reasons (110 names), in the form's order; the last entry
// of each is kWariateSinai.
const std::vector<std::string>& HojinZeiKamokuList();
const std::vector<std::string>& HojinZeiJiyuuList();
// Position of the first entry equal to the name (exact comparison), -1 when there is none.
int IndexOfHojinZeiKamoku(const std::string& name);
int IndexOfHojinZeiJiyuu(const std::string& name);

// One of the company's net-assets accounts or change reasons with its assignment.
struct THojinZeiWariateItem {
    std::string Key;        // account: group code + SUBREC ("3340" and 1 -> "33401"); reason: REC
    std::string PrintName;  // account: its name without spaces; reason: the text as stored
    std::string AssignName; // the assigned form name; empty when unassigned
    int AssignIndex = -1;   // its position in the form list; -1 when unassigned
    std::string DisplayKey; // account: group code + ordinal within the group (1, 2, ...); reason: empty
    std::string KGroup;     // account: KGROUP; reason: empty
    int SubRec = 0;         // account: SUBREC; reason: 0
};

class THojinZeiKabunusiSihonHendouKeisansyo {
public:
    static constexpr const char* kSection = "HJ_株主資本等変動計算書";
    static constexpr const char* kSakuseiKubunKey = "SakuseiKubun";
    static constexpr const char* kKamokuKeyPrefix = "HJ21_Kamoku_";
    static constexpr const char* kJiyuuKeyPrefix = "HJ21_Jiyuu_";
    // Accounts a company usually has; the list grows beyond this when it has more.
    static constexpr size_t kKamokuRoom = 50;

    int SakuseiKubun = 1; // 1: make the statement, 0: don't
    std::vector<THojinZeiWariateItem> KamokuItems;
    std::vector<THojinZeiWariateItem> JiyuuItems;

    // Rebuild the items from the open user database (unassigned). False after a failure, which has
    // been shown ("ﾃﾞｰﾀﾍﾞｰｽ ｴﾗｰ" or "例外エラー"); the items read before it stay.
    bool LoadKamokuList();
    bool LoadJiyuuList();
    // Both lists, read in one transaction; false as soon as one of them fails.
    bool LoadLists();

    // Reads the create flag and the assignments of the current items from "SsRendo.ini" (call after the
    // list loaders). A missing or unreadable file, key or value leaves the defaults: create flag 1,
    // items as they are. A stored name that is not in the form list is ignored.
    void LoadAssignments();
    // Writes the create flag and every assigned item into "SsRendo.ini"; other keys of the file, also
    // those of items that are unassigned now, stay as they were. An item whose index lies outside its
    // form list counts as unassigned. Throws EFileError when the file can't be written (also when no
    // temporary folder is set).
    void SaveAssignments() const;

    // True for the form accounts that take every change reason (kWariateSinai is one of them).
    static bool IsFreeAccount(const std::string& kamoku);
    // May the form account take the form reason. A reason the rules don't know (an empty text, say)
    // goes only with the free accounts.
    static bool IsAllowedJiyuu(const std::string& kamoku, const std::string& jiyuu);
};

} // namespace shosei
