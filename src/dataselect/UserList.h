#pragma once
// The operators of the logged-on operator's group, for the choice of a person in charge: one entry per
// operator (codes below 10 are never listed), with "<code>:<name>" items for a list box.
#include <cstdint>
#include <string>
#include <vector>

namespace shosei {

struct TUserListRec {
    int32_t groupId = 0;
    int32_t opCode = 0;
    std::string opName;
    int32_t jobLevel = 0;
    std::string levelName;
    // Operator flags (data password, office, favourites, auditor, individual-number administrator).
    int32_t dataPas = 0, jimusho = 0, okiniiri = 0, kansa = 0, myNumberAdm = 0;
};

class TUserList {
public:
    // An optional first entry (operator code 0) with this text, put before the operators.
    std::string firstItem;

    // Reads the operators of the group. A system database without the column MYNUMBER_ADM is read
    // without it. False after a reported failure (the list is then empty, or the first entry only).
    bool Execute(int32_t groupId);

    const std::vector<TUserListRec>& Items() const { return items_; }
    // "<operator code>:<name>" of every entry, the first entry as its text.
    const std::vector<std::string>& Texts() const { return texts_; }
    int Count() const { return static_cast<int>(items_.size()); }
    // The index of the entry with the operator code; -1 when none has it.
    int IndexOfCode(int32_t opCode) const;

private:
    std::vector<TUserListRec> items_;
    std::vector<std::string> texts_;
};

} // namespace shosei
