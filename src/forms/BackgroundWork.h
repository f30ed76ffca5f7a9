#pragma once
// Long work off the GUI thread. The work runs on a thread of its own while the GUI thread waits for it in
// an event loop, so the windows repaint, the progress indicator moves and a Cancel button can be pressed.
// What only the GUI thread may do happens there on the work's behalf: the work's message boxes are shown
// by the GUI thread, which hands back the answer, and RunOnGuiThread passes any other step over.
//
// While the work runs, the GUI thread must leave alone what the work uses (its database connections
// above all: a connection is never used by two threads at once). The window that starts the work stays
// disabled behind the progress dialog meanwhile.
#include <functional>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <utility>

namespace shosei {

class TxAnimeProgressDialog;

// Runs `work` on a worker thread and returns once it has ended, processing the GUI thread's events
// meanwhile; an exception of the work is thrown again here, on the GUI thread. `progress` (none allowed)
// is the dialog shown during the work: its animation stops while a box of the work is open, and its
// Cancel button asks the work to stop through the token (the work decides where it can stop; a
// std::stop_callback can interrupt a call that blocks). Called on any other thread, or without a GUI
// application, the work runs right there.
void RunWorkInBackground(const std::function<void(std::stop_token)>& work,
                         TxAnimeProgressDialog* progress = nullptr);

// The same for work that returns a result; the work may take the stop token or nothing.
template <class TWork> auto RunInBackground(TWork work, TxAnimeProgressDialog* progress = nullptr) {
    constexpr bool takesToken = std::is_invocable_v<TWork&, std::stop_token>;
    const auto call = [&work](std::stop_token token) -> decltype(auto) {
        if constexpr (takesToken)
            return work(std::move(token));
        else
            return work();
    };
    using TResult = std::invoke_result_t<decltype(call), std::stop_token>;
    if constexpr (std::is_void_v<TResult>) {
        RunWorkInBackground(call, progress);
    } else {
        std::optional<TResult> result;
        RunWorkInBackground([&](std::stop_token token) { result.emplace(call(std::move(token))); }, progress);
        return std::move(*result);
    }
}

// Runs `step` on the GUI thread and waits for it: at once when called there (or without a GUI
// application), else through the GUI thread's event loop. For work on a worker thread that must touch a
// widget. An exception of the step is thrown again to the caller.
void RunOnGuiThread(const std::function<void()>& step);

} // namespace shosei
