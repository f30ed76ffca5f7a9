#pragma once
// SIGINT and SIGTERM while a command works on a data set. The process handles them itself: the
// signals are blocked in every thread and taken by a waiting thread of its own, so that neither the
// default action nor the Firebird client's own signal handling (which shuts every connection down on
// another thread) ends the work halfway. A stop cancels the statement running on the connection named
// cancellable; the command sees the request at its next step, closes what it opened in order and ends
// with exit code 2.
namespace shosei {
class TFbDatabase;
}

namespace shosei::rendo {

// Blocks SIGINT and SIGTERM in the calling thread (and so in every thread started from it later) and
// starts the waiting thread. Call before the first database call; a second call does nothing.
void InstallStopSignals();

// True once SIGINT or SIGTERM arrived; the signal's name ("SIGINT", "SIGTERM"), empty before.
bool StopRequested();
const char* StopSignalName();

// The connection whose running statement a stop cancels; nullptr for none. Setting it waits for a
// cancel that is under way, so the connection can be closed safely afterwards.
void SetCancellableDatabase(TFbDatabase* db);

// After a stop: drops a cancel still pending on the connection, so that the closing work (the in-use
// mark, the logon row) runs on it.
void AllowClosingWork(TFbDatabase& db);

// The exit code and the line on standard error of a command that stopped on a signal.
int StoppedBySignal(const char* command);

} // namespace shosei::rendo
