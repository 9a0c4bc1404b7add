// The live watch of the Zav network: joins it through the hub as the Firewall and scan tests do,
// keeps the hub relaying with a heartbeat every five minutes, feeds what arrives to the source
// table and the network totals, and leaves with an end heartbeat so that the hub forgets us at
// once.
//
// One thread, no busy polling: between messages it sleeps in the transport's wait until a
// datagram, the next timer (a state change, the front end's next redraw, the next heartbeat, the
// end of the watch) or the wake handle (the cancel signal, and whatever input the front end
// watches) wakes it.
#pragma once

#include "platform/WaitHandle.h"
#include "watch/Clock.h"
#include "watch/Event.h"
#include "watch/SourceTable.h"
#include "watch/TrafficCounter.h"
#include "zav/zavUDP.h"

#include <chrono>
#include <optional>
#include <span>

namespace platform {
struct Services;
}

namespace watch {

struct WatchOptions {
    bool sendRequest = true;                           // one heartbeat request at the start
    std::optional<std::chrono::milliseconds> duration; // the watch ends after this long
    std::size_t maxSources = kDefaultMaxSources;
};

// How often the watch repeats its heartbeat: its announced interval, so the hub keeps relaying.
inline constexpr std::chrono::minutes kHeartbeatRepeat{5};

// What shows the watch: a stream of events, a live table, a window.
class WatchFrontEnd {
public:
    virtual ~WatchFrontEnd() = default;
    // New events, in the order they happened; the summary comes last, alone.
    virtual void show(std::span<const Event> events) = 0;
    // A datagram was read (a message of any source, or one passed over): the counts changed.
    virtual void heard() {}
    // When the front end wants refresh() called next; none: no wish.
    virtual std::optional<TimePoint> nextRefresh() const { return std::nullopt; }
    virtual void refresh(const SourceTable& /*table*/, const NetworkTotals& /*totals*/, TimePoint /*now*/) {}
    // The wake handle is ready and the watch is not cancelled: the front end's input waits to be
    // read (a key, a resize). False ends the watch.
    virtual bool input() { return true; }
    // Asked after input(): true when the front end wants a heartbeat request sent now, so that
    // every application answers at once (a button in a window).
    virtual bool takeRequest() { return false; }
    // False once the output is gone (a pipe closed by its reader): the watch ends.
    virtual bool good() const { return true; }
};

struct WatchResult {
    bool joined = false; // false: no transport could be had, or it was lost; `failure` says why
    zav::UDPFailure failure;
};

class WatchSession {
public:
    WatchSession(const platform::Services& services, const Clock& clock, WatchOptions options);

    // Joins the network and watches until the cancel signal, the front end or the duration ends
    // it. `wake` is a handle ready while the watch should look up from its wait: at least the
    // cancel signal's.
    WatchResult run(WatchFrontEnd& frontEnd, platform::WaitHandle wake);

private:
    // What one receive gave; false when the watch must end.
    bool take(zav::zavUDP& transport, const zav::Ref<zav::zavMsg>& msg, WatchFrontEnd& frontEnd, WatchResult& result);
    void announce(zav::zavUDP& transport, bool end);
    void request(zav::zavUDP& transport);
    void deliver(WatchFrontEnd& frontEnd);

    const platform::Services& services_;
    const Clock& clock_;
    WatchOptions options_;
    SourceTable table_;
    std::optional<TrafficCounter> traffic_; // from the start of the watch
};

} // namespace watch
