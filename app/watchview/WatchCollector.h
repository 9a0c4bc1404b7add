// The window's front end of the watch, on the watch's thread: gathers the sources that changed,
// the events and the totals under a lock, for the window's thread to take at most four times a
// second, and passes the window's commands (a heartbeat request) to the watch.
#pragma once

#include "app/watchview/WatchUpdate.h"
#include "watch/WatchSession.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

namespace platform {
class CancelSignal;
}

namespace app {

class WatchCollector final : public watch::WatchFrontEnd {
public:
    // The least time between two updates the window is told of.
    static constexpr std::chrono::milliseconds kUpdateGap{250};
    // While nothing happens, the totals (the rate falls) are looked at this often.
    static constexpr std::chrono::seconds kIdleGap{1};

    // `wake` is the signal the watch waits on beside its socket, raised for a command; `notify` is
    // called on the watch's thread when an update waits and the window took the last one.
    WatchCollector(platform::CancelSignal& wake, std::function<void()> notify);

    // On the watch's thread.
    void show(std::span<const watch::Event> events) override;
    void heard() override { heard_ = true; }
    std::optional<watch::TimePoint> nextRefresh() const override;
    void refresh(const watch::SourceTable& table, const watch::NetworkTotals& totals, watch::TimePoint now) override;
    bool input() override;
    bool takeRequest() override { return requestWanted_.exchange(false); }
    // The watch has ended; `result` says whether it could join.
    void finish(const watch::WatchResult& result);

    // On any thread: asks the watch to send a heartbeat request (the caller raises the wake).
    void wantRequest() noexcept { requestWanted_ = true; }
    // On the window's thread: what changed since the last take.
    WatchUpdate take();

private:
    void tell(); // calls notify unless the window has yet to take the last update

    platform::CancelSignal& wake_;
    std::function<void()> notify_;
    std::atomic<bool> requestWanted_{false};

    // The watch thread's own.
    bool heard_ = true;
    bool eventsWaiting_ = false;
    std::optional<watch::TimePoint> lastRefresh_;
    std::uint64_t forgotten_ = 0;

    std::mutex mutex_; // guards what follows
    std::unordered_map<std::string, SourceRow> rows_;
    bool complete_ = false;
    std::vector<watch::Event> events_;
    watch::NetworkTotals totals_;
    watch::Summary counts_;
    std::optional<watch::WatchResult> result_;
    bool told_ = false; // notify was called and the window has not taken the update yet
};

} // namespace app
