// The watch off the window's thread: a worker thread runs the watch session with a collector as
// its front end; the window takes what changed when it is told, sends commands, and ends it. The
// watch leaves the hub with its end heartbeat when it ends, however it ends.
#pragma once

#include "app/watchview/WatchCollector.h"
#include "app/watchview/WatchUpdate.h"
#include "platform/CancelSignal.h"
#include "platform/Services.h"
#include "watch/Clock.h"
#include "watch/WatchSession.h"

#include <functional>
#include <thread>

namespace app {

class WatchThread {
public:
    // Starts the watch. `notify` is called on the watch's thread, at most four times a second and
    // once when the watch has ended, when an update waits: a window posts itself a message and
    // calls take() on its own thread. `base` gives the watch what it needs but its cancel signal,
    // which is the thread's own.
    WatchThread(const platform::Services& base, const watch::Clock& clock, watch::WatchOptions options,
                std::function<void()> notify);
    // Ends the watch and waits for it.
    ~WatchThread();
    WatchThread(const WatchThread&) = delete;
    WatchThread& operator=(const WatchThread&) = delete;

    // Sends a heartbeat request: every application answers with its heartbeat.
    void requestHeartbeats() noexcept;
    // Ends the watch: it sends its end heartbeat and stops. It does not wait; take() gives
    // `finished` when it is over.
    void stop() noexcept;
    // Waits until the watch has ended.
    void join();

    WatchUpdate take() { return collector_.take(); }

private:
    platform::CancelSignal stop_;
    platform::CancelSignal wake_; // the watch looks up from its wait: a command, or stop
    platform::Services services_;
    WatchCollector collector_;
    watch::WatchSession session_;
    std::thread thread_;
};

} // namespace app
