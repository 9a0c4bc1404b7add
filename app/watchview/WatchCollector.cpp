/*
 * Sits between the watch's thread and the window's thread. On the watch's thread, show queues
 * events, heard marks traffic, and refresh runs when nextRefresh falls due, copying the changed
 * source rows into a map keyed by source. take empties that map, the events and the flags on the
 * window's thread. Everything both threads touch is guarded by mutex_. tell coalesces
 * notifications through told_, so notify runs at most once per take.
 */
#include "app/watchview/WatchCollector.h"

#include "platform/CancelSignal.h"

namespace app {

SourceRow rowOf(const watch::SourceRecord& record)
{
    return SourceRow{record.source, record.fields, record.lastHeard, record.state, record.messages, record.classes};
}

WatchCollector::WatchCollector(platform::CancelSignal& wake, std::function<void()> notify)
    : wake_(wake), notify_(std::move(notify))
{}

void WatchCollector::show(std::span<const watch::Event> events)
{
    {
        const std::lock_guard lock(mutex_);
        events_.insert(events_.end(), events.begin(), events.end());
    }
    eventsWaiting_ = true;
}

std::optional<watch::TimePoint> WatchCollector::nextRefresh() const
{
    // Before the first refresh the earliest time point is returned, so the watch refreshes at
    // once.
    if (!lastRefresh_)
        return watch::TimePoint::min();
    // Example: with the last refresh at t and traffic heard since, the next one is due at t+250
    // ms; with nothing heard and no events, at t+1 s.
    return *lastRefresh_ + ((heard_ || eventsWaiting_)
                                ? std::chrono::duration_cast<watch::TimePoint::duration>(kUpdateGap)
                                : std::chrono::duration_cast<watch::TimePoint::duration>(kIdleGap));
}

void WatchCollector::refresh(const watch::SourceTable& table, const watch::NetworkTotals& totals, watch::TimePoint now)
{
    // Copied outside the lock, so that the window never waits for a walk over the table.
    std::vector<SourceRow> changed;
    // A changed forgotten count means the table dropped sources, so a full list is sent and the
    // window replaces its rows.
    const bool complete = table.forgotten() != forgotten_;
    if (complete) {
        forgotten_ = table.forgotten();
        changed.reserve(table.size());
        table.forEach([&](const watch::SourceRecord& record) { changed.push_back(rowOf(record)); });
    } else if (lastRefresh_) {
        table.forEachHeardSince(*lastRefresh_,
                                [&](const watch::SourceRecord& record) { changed.push_back(rowOf(record)); });
    } else {
        table.forEach([&](const watch::SourceRecord& record) { changed.push_back(rowOf(record)); });
    }
    const watch::Summary counts = table.stateCounts();
    // Read before the flags are cleared below.
    const bool news = heard_ || eventsWaiting_ || complete;
    heard_ = false;
    eventsWaiting_ = false;
    lastRefresh_ = now;
    {
        const std::lock_guard lock(mutex_);
        // A full list supersedes any rows the window has not taken yet, so those are dropped
        // first.
        if (complete) {
            rows_.clear();
            complete_ = true;
        }
        for (SourceRow& row : changed) {
            // The key is copied before the move, because row.source would be moved-from if read in
            // the same call.
            std::string key = row.source;
            rows_.insert_or_assign(std::move(key), std::move(row));
        }
        const bool rateMoved = totals.messagesPerSecond != totals_.messagesPerSecond;
        totals_ = totals;
        counts_ = counts;
        // The rows and totals are stored either way; only the notification is skipped when nothing
        // happened and the rate is unchanged.
        if (!news && !rateMoved)
            return;
    }
    tell();
}

bool WatchCollector::input()
{
    // Lowered first: a command given after this raises it again and is seen on the next wake.
    wake_.reset();
    return true;
}

// Stores the result so that the next take reports finished, then notifies even if nothing else
// changed.
void WatchCollector::finish(const watch::WatchResult& result)
{
    {
        const std::lock_guard lock(mutex_);
        result_ = result;
    }
    tell();
}

void WatchCollector::tell()
{
    {
        const std::lock_guard lock(mutex_);
        if (told_)
            return;
        told_ = true;
    }
    if (notify_)
        notify_();
}

// Each take hands over and clears what gathered since the last take, and resets told_ so the next
// tell notifies again.
WatchUpdate WatchCollector::take()
{
    WatchUpdate update;
    const std::lock_guard lock(mutex_);
    update.rows.reserve(rows_.size());
    for (auto& [source, row] : rows_)
        update.rows.push_back(std::move(row));
    rows_.clear();
    update.complete = complete_;
    complete_ = false;
    // Cleared after the move, so that events_ is known to be empty for the next show.
    update.events = std::move(events_);
    events_.clear();
    update.totals = totals_;
    update.counts = counts_;
    update.finished = result_.has_value();
    update.result = result_;
    told_ = false;
    return update;
}

} // namespace app
