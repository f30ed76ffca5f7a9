#pragma once
// One long read run ahead of the moment the program needs it: on a connection of its own to the same
// database, in a thread of its own, while the program does its other work on its own connection. The
// connection and the statement's preparation (which reads only the database's metadata) can be made
// before the program has checked the data set; the statement runs only when the program gives its
// parameter values, once it may. The program later takes the rows if the read-ahead was for exactly the
// statement and values it is about to run; otherwise (or when the read-ahead failed or was stopped) it
// runs the statement itself, so every error still comes from where it always came.
#include "db/FbQuery.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace Firebird {
class IAttachment;
}

namespace shosei {

class TQueryReadAhead {
public:
    using TIntegerParams = std::vector<std::pair<std::string, int64_t>>;

    // Connects at once, in its thread, to `databaseName` with the connection parameter lines
    // ("user_name=…", as TFbDatabase::Params), and prepares `sql`.
    TQueryReadAhead(std::string databaseName, std::vector<std::string> connectParams, std::string sql);
    // Stops a read still running (the engine cancels its statement) and waits for its thread.
    ~TQueryReadAhead();
    TQueryReadAhead(const TQueryReadAhead&) = delete;
    TQueryReadAhead& operator=(const TQueryReadAhead&) = delete;

    const std::string& DatabaseName() const { return databaseName_; }

    // Runs the statement with these integer parameters in a snapshot transaction and keeps every row.
    // False when it was run before or stopped: only the first call counts.
    bool Run(TIntegerParams params);

    // The rows, when the read-ahead runs `sql` with exactly these parameters and it ended without
    // error; waits for it to end. Null otherwise, and when the program is asked to stop meanwhile (the
    // read is then cancelled). Hands the rows on once.
    std::shared_ptr<const TFbFetchedRows> Take(const std::string& sql, const TIntegerParams& params);
    // Whether Take handed the rows on.
    bool Taken();

private:
    void Work(std::vector<std::string> connectParams);
    // Ends the read with these rows (null: none), once.
    void Publish(std::shared_ptr<const TFbFetchedRows> rows);
    void Cancel();

    const std::string databaseName_;
    const std::string sql_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<TIntegerParams> params_;        // guarded by mutex_, set by Run
    bool done_ = false;                           // guarded by mutex_
    bool taken_ = false;                          // guarded by mutex_
    bool cancelled_ = false;                      // guarded by mutex_
    bool handedOn_ = false;                       // guarded by mutex_
    Firebird::IAttachment* attachment_ = nullptr; // guarded by mutex_, while connected
    std::shared_ptr<const TFbFetchedRows> rows_;  // guarded by mutex_, set when the read succeeded
    std::thread thread_;
};

} // namespace shosei
