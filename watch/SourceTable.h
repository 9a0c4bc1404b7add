// The sources the watch has heard, one record per source address, with the state each is in and
// the events that the messages and the passing of time cause.
//
// Bounded: at most `maxSources` records. A new source beyond that makes the table forget the
// source heard longest ago, and count it. Everything is reckoned in the times its callers pass
// (a Clock's), never in a clock of its own; the time of the next state change is known, so a
// caller can sleep until then.
#pragma once

#include "watch/Clock.h"
#include "watch/Event.h"
#include "watch/Observation.h"
#include "watch/SourceIndex.h"
#include "watch/SourceRecord.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

namespace watch {

inline constexpr std::size_t kDefaultMaxSources = 10000;

class SourceTable {
public:
    explicit SourceTable(std::size_t maxSources = kDefaultMaxSources);
    SourceTable(const SourceTable&) = delete;
    SourceTable& operator=(const SourceTable&) = delete;

    // A message of `seen.source` arrived at `now` (never earlier than the time of the last call).
    // State changes due before `now` are made first.
    void heard(const Observation& seen, TimePoint now);
    // Makes the state changes due by `now`, each event with the time it fell due.
    void advance(TimePoint now);
    // When the next state change falls due; none while no source can change by time alone.
    std::optional<TimePoint> nextChange();

    // The events since the last take, in the order they happened.
    std::vector<Event> takeEvents();
    bool hasEvents() const noexcept { return !events_.empty(); }

    const SourceRecord* find(std::string_view source) const;
    std::size_t size() const noexcept { return entries_.size(); }
    std::size_t maxSources() const noexcept { return maxSources_; }
    std::uint64_t forgotten() const noexcept { return forgotten_; }
    // Every record, the one heard longest ago first.
    template <typename Visit>
    void forEach(Visit visit) const
    {
        for (const Entry& entry : entries_)
            visit(entry.record);
    }
    // The records heard at `since` or later, the one heard last first: what changed since a front
    // end last looked, without a walk over the whole table.
    template <typename Visit>
    void forEachHeardSince(TimePoint since, Visit visit) const
    {
        for (auto entry = entries_.rbegin(); entry != entries_.rend() && entry->record.lastHeard >= since; ++entry)
            visit(entry->record);
    }
    // The summary's counts of sources per state; its totals are the caller's.
    Summary stateCounts() const;

private:
    struct Entry {
        SourceRecord record;
        std::optional<TimePoint> deadline; // its place in deadlines_: no later than the next change
    };
    using Entries = std::list<Entry>;

    Entry& entryFor(const std::string& source, TimePoint now, bool& isNew);
    void forgetLongestUnheard();
    // When the entry's next state change falls due, from its record; none when never.
    static std::optional<TimePoint> dueTime(const SourceRecord& record);
    // Keeps the entry's place in `deadlines_` no later than its due time. A heartbeat only moves
    // the due time later, so the place stays as it is and is put right when it comes first: one
    // change of the ordered set per interval of a source, not one per message.
    void reschedule(Entry& entry);
    // Puts right the first places whose sources have been heard since they were placed.
    void settle();
    void unschedule(Entry& entry);
    void addEvent(EventKind kind, const SourceRecord& record, TimePoint at, std::vector<FieldChange> changes = {});

    std::size_t maxSources_;
    Entries entries_;                      // in the order last heard: the front was heard longest ago
    SourceIndex<Entries::iterator> index_; // keys view the records' sources
    std::set<std::pair<TimePoint, Entry*>> deadlines_;
    std::uint64_t forgotten_ = 0;
    std::vector<Event> events_;
};

// What a heartbeat's items announce, the numbers read as numbers.
SourceFields fieldsOf(const Observation& seen);
// The fields that differ, in the order schema, address, port, interval_minutes, version.
std::vector<FieldChange> changesBetween(const SourceFields& before, const SourceFields& after);

} // namespace watch
