#include "db/QueryReadAhead.h"

#include "db/FbApi.h"
#include "db/FbDatabase.h"
#include "db/StopSignals.h"

#include <ibase.h>

#include <chrono>

namespace shosei {

TQueryReadAhead::TQueryReadAhead(std::string databaseName, std::vector<std::string> connectParams,
                                 std::string sql)
    : databaseName_(std::move(databaseName)), sql_(std::move(sql)) {
    thread_ = std::thread(&TQueryReadAhead::Work, this, std::move(connectParams));
}

TQueryReadAhead::~TQueryReadAhead() {
    Cancel();
    if (thread_.joinable()) thread_.join();
}

bool TQueryReadAhead::Run(TIntegerParams params) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (params_ || cancelled_) return false;
        params_ = std::move(params);
    }
    changed_.notify_all();
    return true;
}

void TQueryReadAhead::Work(std::vector<std::string> connectParams) {
    TFbDatabase db;
    db.DatabaseName = databaseName_;
    db.Params = std::move(connectParams);
    try {
        db.Open();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            attachment_ = db.Attachment();
        }
        TFbTransaction tr(db);
        TFbQuery q(tr);
        tr.StartTransaction();
        q.SetSQL(sql_);
        q.Prepare();
        tr.Commit();
        TIntegerParams params;
        bool run = false;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [&] { return params_ || cancelled_; });
            run = !cancelled_;
            if (run) params = *params_;
        }
        if (run) {
            // The same snapshot transaction the program reads its trial balance in.
            tr.Params = {"concurrency", "nowait"};
            tr.StartTransaction();
            for (const auto& [name, value] : params)
                q.ParamByName(name).SetInteger(value);
            // The rows are handed over as soon as they are all read: ending the transaction and the
            // connection (the engine frees the statement's memory) goes on meanwhile.
            Publish(q.FetchAll());
            tr.Commit();
        }
    } catch (const std::exception&) {
        // The program runs the statement itself and meets the error there, where it is reported.
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        attachment_ = nullptr; // no cancel reaches the connection once it closes
    }
    db.Close();
    Publish(nullptr); // nothing, when the rows were not handed over above
}

void TQueryReadAhead::Publish(std::shared_ptr<const TFbFetchedRows> rows) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (done_) return;
        if (!cancelled_) rows_ = std::move(rows);
        done_ = true;
    }
    changed_.notify_all();
}

void TQueryReadAhead::Cancel() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        cancelled_ = true;
        if (attachment_) {
            fbapi::TStatus status;
            attachment_->cancelOperation(&status, fb_cancel_raise);
            // A failed cancel leaves the read to end by itself; the waiter then waits for it.
        }
    }
    changed_.notify_all();
}

std::shared_ptr<const TFbFetchedRows> TQueryReadAhead::Take(const std::string& sql,
                                                            const TIntegerParams& params) {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!taken_ && sql == sql_ && params_ && params == *params_) {
            taken_ = true;
            // A stop of the program is seen within a moment, also while the read still runs.
            while (!done_ && !StopRequested())
                changed_.wait_for(lock, std::chrono::milliseconds(20));
            if (done_ && !StopRequested() && rows_) {
                handedOn_ = true;
                return std::move(rows_);
            }
        }
    }
    // Not what the program needs (or it is stopping): the read only costs from here on.
    Cancel();
    return nullptr;
}

bool TQueryReadAhead::Taken() {
    std::lock_guard<std::mutex> lock(mutex_);
    return handedOn_;
}

} // namespace shosei
