#pragma once
// The operator's logon: connects the system database of the chosen connection kind and lets the
// database server check the operator (LOGONUSERTEST), which also records the logon so that the same
// operator can't be logged on from two computers at once.
#include <string>

namespace shosei {

struct TLogonInput {
    bool clientServer = false; // "クライアント(C/S)" checked
    bool sbc = false;          // the installation runs as a remote-desktop (SBC) client
    std::string code;          // operator code as typed
    std::string password;      // never logged or shown
    std::string group;         // group number as typed (SBC with group operation)
};

enum class TLogonOutcome {
    Accepted,  // logged on; the operator values are set
    StayOpen,  // refused with a message; the dialog stays open
    FocusCode, // refused; the focus goes back to the code field
    Cancelled, // the logon query failed; the dialog ends with cancel
};

// Runs the logon with its messages. On success the process-wide settings hold the connection kind,
// operator code (group id × 10000 + login code), operator name and the operator flags.
TLogonOutcome RunLogon(const TLogonInput& input);

// The connection kind the input selects: 2 SBC, 1 client/server, 0 stand-alone.
int ConnectionKindOf(const TLogonInput& input);

// For a logon without the dialog (rendo, the unattended wizard): the kind the dialog would preselect —
// SBC when the start-up chose it, client/server when the settings file's CONNECT names a server kind,
// else stand-alone — and the group from SHOSEI_GROUP.
void PreselectConnectionKind(TLogonInput& input);

} // namespace shosei
