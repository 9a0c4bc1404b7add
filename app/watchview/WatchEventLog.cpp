/*
 * Keeps a window's watch events in one bounded vector, lists the latest events of one source, and
 * saves them all through a JSON EventStream.
 */
#include "app/watchview/WatchEventLog.h"

#include "app/watchview/EventStream.h"

#include <algorithm>

namespace app {

void WatchEventLog::add(std::span<const watch::Event> events)
{
    events_.insert(events_.end(), events.begin(), events.end());
    if (events_.size() > kMaxEvents) {
        // Trims past the limit plus a tenth, so trimming is rare: at 100005 events, 10005 go and
        // 90000 remain.
        const std::size_t let = events_.size() - kMaxEvents + kMaxEvents / 10;
        events_.erase(events_.begin(), events_.begin() + static_cast<std::ptrdiff_t>(let));
        dropped_ += let;
    }
}

std::vector<const watch::Event*> WatchEventLog::eventsOf(std::string_view source, std::size_t most) const
{
    std::vector<const watch::Event*> found;
    // Walks newest first so the search can stop at `most`, skips Summary events, then reverses to
    // give the oldest first.
    for (auto event = events_.rbegin(); event != events_.rend() && found.size() < most; ++event)
        if (event->kind != watch::EventKind::Summary && event->source == source)
            found.push_back(&*event);
    std::reverse(found.begin(), found.end());
    return found;
}

bool WatchEventLog::save(std::ostream& out, const watch::Clock& clock) const
{
    EventStream stream(out, clock, true);
    stream.show(events_);
    return stream.good();
}

} // namespace app
