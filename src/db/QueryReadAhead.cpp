#include "db/QueryReadAhead.h"

#include "db/FbApi.h"
#include "db/FbDatabase.h"
#include "db/StopSignals.h"

#include <ibase.h>

#include <chrono>

namespace shosei {

TQueryReadAhead::TQueryReadAhead(const TFbDatabase& like, std::string sql, TIntegerParams params)
    : sql_(std::move(sql)), params_(std::move(params)) {
    thread_ = std::thread(&TQueryReadAhead::Run, this, like.DatabaseName, like.Params);
}

TQueryReadAhead::~TQueryReadAhead() {
    Cancel();
    if (thread_.joinable()) thread_.join();
}

void TQueryReadAhead::Run(std::string databaseName, std::vector<std::string> connectParams) {
    std::shared_ptr<const TFbFetchedRows> rows;
    TFbDatabase db;
    db.DatabaseName = std::move(databaseName);
    db.Params = std::move(connectParams);
    try {
        db.Open();
        bool cancelled = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            cancelled = cancelled_;
            if (!cancelled) attachment_ = db.Attachment();
        }
        if (!cancelled) {
            // The same snapshot transaction the program reads its trial balance in.
            TFbTransaction tr(db, {"concurrency", "nowait"});
            tr.StartTransaction();
            {
                TFbQuery q(tr);
                q.SetSQL(sql_);
                for (const auto& [name, value] : params_)
                    q.ParamByName(name).SetInteger(value);
                rows = q.FetchAll();
            }
            tr.Commit();
        }
    } catch (const std::exception&) {
        // The program runs the statement itself and meets the error there, where it is reported.
        rows.reset();
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        attachment_ = nullptr; // no cancel reaches the connection once it closes
    }
    db.Close();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        rows_ = std::move(rows);
        done_ = true;
    }
    ended_.notify_all();
}

void TQueryReadAhead::Cancel() {
    std::lock_guard<std::mutex> lock(mutex_);
    cancelled_ = true;
    if (!attachment_) return;
    fbapi::TStatus status;
    attachment_->cancelOperation(&status, fb_cancel_raise);
    // A failed cancel leaves the read to end by itself; the waiter then waits for it.
}

std::shared_ptr<const TFbFetchedRows> TQueryReadAhead::Take(const std::string& sql,
                                                            const TIntegerParams& params) {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!taken_ && sql == sql_ && params == params_) {
            taken_ = true;
            // A stop of the program is seen within a moment, also while the read still runs.
            while (!done_ && !StopRequested())
                ended_.wait_for(lock, std::chrono::milliseconds(20));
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
