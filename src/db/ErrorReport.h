#pragma once
// Reporting of database failures: the support logs ("ErrFbAccess" in the log folder, "FB_ERROR" next to
// the installation), the Japanese explanation of Firebird status codes, the message the user sees, and
// the two failures after which the application cannot go on (a lost connection that cannot be restored
// and an internal consistency failure of the server). Two plain message routines complete the set.
//
// The reporter never throws: a failure while writing a log is written to standard error and, where a box
// with a detail section is shown, mentioned there; the operation being reported keeps its own result.
#include "db/FbError.h"
#include "platform/MessageService.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <string>

namespace shosei {

// What the reporter needs from the database module. Installed once by the module; every member may be
// left empty, and an empty member behaves as noted.
struct TFbErrorContext {
    // Texts for the logs; empty member: empty text.
    std::function<std::string()> userDatabaseName; // current name of the user database connection
    std::function<std::string()> dataVersion;      // data version text of the user database
    std::function<std::string()> serial;           // serial text of the installation
    std::function<std::string()> programVersion;

    // Reconnection after a lost network connection. Empty open checks answer false; an empty force-close
    // does nothing; an empty reconnect answers false (the connection counts as lost), so without an
    // installed context a lost connection ends the application. A force-close may throw; the reporter
    // ignores it and asks the open state again. The reconnect operations show their own errors and answer
    // whether the connection is back; one that throws counts as failed, a check that throws as false.
    std::function<bool()> systemDbOpen;
    std::function<void()> forceCloseSystemDb;
    std::function<bool()> reconnectSystemDb; // fnAccDefConnected with the host of the settings
    std::function<bool()> userDbOpen;
    std::function<bool()> userDbHasParams; // the user database connection has connection parameters
    std::function<void()> forceCloseUserDb;
    std::function<bool()> reconnectUserDb; // fnAccDatConnected: settings' host, default user data folder

    // Ends the application after a fatal failure. Empty: a clean quit request (see RequestApplicationQuit).
    std::function<void()> terminateApplication;
};

// Installs the context (replacing the one before); a default-constructed context uninstalls it.
void SetFbErrorContext(TFbErrorContext context);

// Logs a database failure under the tag of the failing operation ("TDM." + operation name), shows the
// caller's message (nothing when it is empty) with the error as detail, recognises the fatal failures,
// and with `reconnect` re-establishes both connections after a lost network connection.
void ReportFbError(const EFbError& error, const std::string& tag, const std::string& message, bool reconnect);
// The same for a failure caught as any exception: a database error goes the way above; any other failure
// is not logged and shows the message with the failure's text as detail.
void ReportFbError(const std::exception& error, const std::string& tag, const std::string& message,
                   bool reconnect);

// The detailed report of the trial-balance and statement readers: an error box and the "FB_ERROR.TXT"
// and "FB_ERROR.LOG" files in the folder above the program folder.
void ReportFbErrorDetail(const EFbError& error, const std::string& context);

// A box with the message and, when given, a "[詳細情報]" section with the detail. Nothing happens when
// both are empty. Single OK button.
void ShowErrorDetail(const std::string& message, const std::string& detail, TMsgDlgType type);

// A box showing each comma-separated part of the text on its own line; everything from the first "//"
// on is left out. Single OK button.
void ShowCommaMessage(const std::string& text, TMsgDlgType type);

// The Japanese explanation of a Firebird status code in full-width parentheses, or a single space for a
// code without one. Two codes are explained only together with a given SQL code.
std::string GetFbErrorText(int64_t errorCode, int sqlCode);

// True once a fatal failure has been shown; from then on the reporter does nothing.
bool FbErrorFatal();

// The default way to end the application after a fatal failure: a process that handles its stop signals
// (see StopSignals.h) is asked for the same orderly stop a signal starts, so its connections are closed
// by its own closing work and the caller gets its reply; any other process exits with status 2.
void RequestApplicationQuit();

// Tests only: clears the fatal flag and uninstalls the context. The program never clears the flag.
void ResetFbErrorReporterForTest();

} // namespace shosei
