#pragma once
// SIGINT, SIGTERM and SIGHUP while the process works on its databases. The process handles them itself: the
// signals are blocked in every thread and taken by a waiting thread of its own, so that neither the
// default action nor the Firebird client's own signal handling (which shuts every connection down on
// another thread) ends the work halfway. A stop cancels the statement running on the connection named
// cancellable and tells the stop listener; the program sees the request at its next step, closes what
// it opened in order and ends with exit code 2. A fatal database failure asks for the same stop.
#include <functional>

namespace shosei {

class TFbDatabase;

// Blocks SIGINT, SIGTERM and SIGHUP in the calling thread (and so in every thread started from it later) and
// starts the waiting thread. Call before the first database call and before any other thread starts;
// a second call does nothing.
void InstallStopSignals();
// True once InstallStopSignals ran.
bool StopSignalsInstalled();

// Asks for the orderly stop without a signal (a failure after which the work cannot go on): the same
// as a signal, except that no statement is cancelled.
void RequestOrderlyStop();

// True once a stop was asked for; the signal's name ("SIGINT", "SIGTERM"), empty before and for a stop
// asked for without a signal.
bool StopRequested();
const char* StopSignalName();

// Called once, on the thread that asked for the stop (the waiting thread for a signal), right after the
// request; called at once by SetStopListener when the stop came before. It must only hand the stop over to
// the thread doing the work. An empty function removes the listener.
void SetStopListener(std::function<void()> listener);

// The connection whose running statement a stop cancels; nullptr for none. Setting it waits for a
// cancel that is under way, so the connection can be closed safely afterwards.
void SetCancellableDatabase(TFbDatabase* db);

// After a stop: drops a cancel still pending on the connection, so that the closing work (the in-use
// mark, the logon row) runs on it.
void AllowClosingWork(TFbDatabase& db);

} // namespace shosei
