#pragma once
// One long read run ahead of the moment the program needs it: on a connection of its own to the same
// database, in a thread of its own, while the program does its other work on its own connection. The
// program later takes the rows if the read-ahead was for exactly the statement and parameter values it
// is about to run; otherwise (or when the read-ahead failed or was stopped) it runs the statement itself,
// so every error still comes from where it always came.
#include "db/FbQuery.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace Firebird {
class IAttachment;
}

namespace shosei {

class TFbDatabase;

class TQueryReadAhead {
public:
    using TIntegerParams = std::vector<std::pair<std::string, int64_t>>;

    // Starts reading at once: connects as `like` is connected (same database name and parameters),
    // runs `sql` with the integer parameters in a snapshot transaction and keeps every row.
    TQueryReadAhead(const TFbDatabase& like, std::string sql, TIntegerParams params);
    // Stops a read still running (the engine cancels its statement) and waits for its thread.
    ~TQueryReadAhead();
    TQueryReadAhead(const TQueryReadAhead&) = delete;
    TQueryReadAhead& operator=(const TQueryReadAhead&) = delete;

    // The rows, when this read-ahead is for `sql` with exactly these parameters and it ended without
    // error; waits for it to end. Null otherwise, and when the program is asked to stop meanwhile (the
    // read is then cancelled). Hands the rows on once.
    std::shared_ptr<const TFbFetchedRows> Take(const std::string& sql, const TIntegerParams& params);
    // Whether Take handed the rows on.
    bool Taken();

private:
    void Run(std::string databaseName, std::vector<std::string> connectParams);
    void Cancel();

    const std::string sql_;
    const TIntegerParams params_;
    std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;                           // guarded by mutex_
    bool taken_ = false;                          // guarded by mutex_
    bool cancelled_ = false;                      // guarded by mutex_
    bool handedOn_ = false;                       // guarded by mutex_
    Firebird::IAttachment* attachment_ = nullptr; // guarded by mutex_, while the read runs
    std::shared_ptr<const TFbFetchedRows> rows_;  // guarded by mutex_, set when the read succeeded
    std::thread thread_;
};

} // namespace shosei
