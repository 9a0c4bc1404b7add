#include "watch/WatchSession.h"

#include "diagnostics/OwnIdentity.h"
#include "platform/CancelSignal.h"
#include "platform/Services.h"
#include "watch/Observation.h"
#include "zav/zavMsg.h"

#include <algorithm>
#include <climits>

namespace watch {

namespace {

namespace own = diagnostics::own_identity;

// The wait until `at`, in whole milliseconds rounded up, so that a timer never fires early.
int millisecondsUntil(TimePoint at, TimePoint now)
{
    if (at <= now)
        return 0;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(at - now).count();
    return static_cast<int>(std::min<std::int64_t>(left, INT_MAX));
}

} // namespace

WatchSession::WatchSession(const platform::Services& services, const Clock& clock, WatchOptions options)
    : services_(services), clock_(clock), options_(options), table_(options.maxSources)
{}

void WatchSession::announce(zav::zavUDP& transport, bool end)
{
    transport.sendHeartbeat(own::ownSource, own::ownInterval, own::ownVersion, false, end);
}

void WatchSession::request(zav::zavUDP& transport)
{
    const zav::Ref<zav::zavMsg> message =
        zav::createMessage(zav::msgTypeCommand, own::ownSource, zav::wildcardTarget, "hbeat", "request");
    message->addValue("command", "request", ',');
    transport.send(*message);
}

void WatchSession::deliver(WatchFrontEnd& frontEnd)
{
    if (table_.hasEvents()) {
        const std::vector<Event> events = table_.takeEvents();
        frontEnd.show(events);
    }
}

WatchResult WatchSession::run(WatchFrontEnd& frontEnd, platform::WaitHandle wake)
{
    WatchResult result;
    zav::CreateUDPResult made = zav::createUDP(true, services_);
    if (!made.transport) {
        result.failure = made.failure;
        return result;
    }
    result.joined = true;
    zav::zavUDP& transport = *made.transport;

    const TimePoint start = clock_.now();
    traffic_.emplace(start);
    TrafficCounter& traffic = *traffic_;
    // Our heartbeat first: it tells the hub where to pass everything on to.
    announce(transport, false);
    std::uint16_t announcedPort = transport.getLocalPort();
    if (options_.sendRequest)
        request(transport);
    TimePoint nextBeat = start + kHeartbeatRepeat;
    const std::optional<TimePoint> end =
        options_.duration ? std::optional<TimePoint>(start + *options_.duration) : std::nullopt;

    const auto totalsAt = [&](TimePoint now) {
        if (platform::UdpSocket::countsDrops())
            traffic.systemDrops(transport.droppedDatagrams());
        return traffic.totals(now, table_.forgotten());
    };

    for (;;) {
        TimePoint now = clock_.now();
        table_.advance(now);
        deliver(frontEnd);
        // A re-open may have taken another port: the hub must learn it at once.
        if (now >= nextBeat || transport.getLocalPort() != announcedPort) {
            announce(transport, false);
            announcedPort = transport.getLocalPort();
            nextBeat = now + kHeartbeatRepeat;
        }
        if (const auto refresh = frontEnd.nextRefresh(); refresh && *refresh <= now)
            frontEnd.refresh(table_, totalsAt(now), now);
        if (!frontEnd.good() || services_.cancel.isRaised() || (end && now >= *end))
            break;

        TimePoint wakeAt = nextBeat;
        for (const std::optional<TimePoint> timer : {table_.nextChange(), frontEnd.nextRefresh(), end})
            if (timer)
                wakeAt = std::min(wakeAt, *timer);
        const zav::Ref<zav::zavMsg> msg = transport.receive(wake.wakeEvent(), millisecondsUntil(wakeAt, now));
        if (!take(transport, msg, frontEnd, result))
            break;
    }

    if (transport.opened())
        announce(transport, true); // the hub forgets us at once
    const TimePoint now = clock_.now();
    table_.advance(now);
    deliver(frontEnd);
    Event summary;
    summary.kind = EventKind::Summary;
    summary.at = now;
    summary.summary = table_.stateCounts();
    summary.summary->totals = totalsAt(now);
    summary.summary->seconds = std::chrono::duration<double>(now - start).count();
    frontEnd.show(std::span<const Event>(&summary, 1));
    return result;
}

bool WatchSession::take(zav::zavUDP& transport, const zav::Ref<zav::zavMsg>& msg, WatchFrontEnd& frontEnd,
                        WatchResult& result)
{
    using Status = zav::ReceiveStatus;
    const Status status = transport.lastReceiveStatus();
    if (status == Status::Received || status == Status::Filtered || status == Status::NotAMessage ||
        status == Status::TooLong)
        frontEnd.heard();
    switch (status) {
    case Status::Received: {
        const TimePoint now = clock_.now();
        // Our own heartbeat, passed back by the hub, shows that the hub relays to us; it is not a
        // source of the network.
        const bool own = msg->getSource() == own::ownSource;
        traffic_->message(now, own);
        if (!own)
            table_.heard(observationOf(*msg), now);
        return true;
    }
    case Status::Filtered:
        traffic_->refused();
        return true;
    case Status::NotAMessage:
        traffic_->notZav();
        return true;
    case Status::TooLong:
        traffic_->tooLong();
        return true;
    case Status::TimedOut:
        return true;
    case Status::Woken:
        // The loop ends a cancelled watch; anything else woke us for the front end's input.
        if (services_.cancel.isRaised())
            return true;
        if (!frontEnd.input())
            return false;
        if (frontEnd.takeRequest())
            request(transport);
        return true;
    case Status::WaitFailed:
        // Logged by the transport; waiting again at once would fail alike, so pause a little.
        return !services_.cancel.waitFor(std::chrono::seconds(1));
    case Status::ReadFailed:
    case Status::NotOpen:
        if (transport.opened())
            return true; // re-opened: the loop announces the new port
        result.joined = false;
        result.failure = transport.lastOpenFailure();
        return false;
    }
    return true;
}

} // namespace watch
