#include "watch/SourceTable.h"

#include "common/Text.h"

#include <algorithm>

namespace watch {

namespace {

using std::chrono::minutes;

// Intervals beyond this (about two years) are reckoned as this, so that no time overflows.
constexpr std::uint32_t kLongestInterval = 1'000'000;

minutes intervalOf(std::uint32_t announced)
{
    return minutes(std::min(announced, kLongestInterval));
}

FieldValue valueOf(const std::string& text)
{
    return text.empty() ? FieldValue() : FieldValue(text);
}

template <typename Number>
FieldValue valueOf(const std::optional<Number>& number)
{
    return number ? FieldValue(static_cast<std::uint32_t>(*number)) : FieldValue();
}

void countClass(SourceRecord& record, const std::string& schemaClass)
{
    auto counted = std::find_if(record.classes.begin(), record.classes.end(),
                                [&](const ClassCount& count) { return count.schemaClass == schemaClass; });
    if (counted == record.classes.end()) {
        // The last place is kept for the classes beyond the bound.
        const bool room = record.classes.size() + 1 < kCountedClasses;
        const std::string_view name = room ? std::string_view(schemaClass) : kOtherClasses;
        counted = std::find_if(record.classes.begin(), record.classes.end(),
                               [&](const ClassCount& count) { return count.schemaClass == name; });
        if (counted == record.classes.end())
            counted = record.classes.insert(record.classes.end(), ClassCount{std::string(name), 0});
    }
    ++counted->messages;
}

} // namespace

std::string_view stateName(SourceState state)
{
    switch (state) {
    case SourceState::Alive:
        return "alive";
    case SourceState::Late:
        return "late";
    case SourceState::Silent:
        return "silent";
    case SourceState::Ended:
        return "ended";
    }
    return "alive";
}

std::string_view eventName(EventKind kind)
{
    switch (kind) {
    case EventKind::Appeared:
        return "appeared";
    case EventKind::Changed:
        return "changed";
    case EventKind::Late:
        return "late";
    case EventKind::Silent:
        return "silent";
    case EventKind::Ended:
        return "ended";
    case EventKind::Returned:
        return "returned";
    case EventKind::Summary:
        return "summary";
    }
    return "summary";
}

SourceFields fieldsOf(const Observation& seen)
{
    SourceFields fields;
    fields.schema = seen.schemaClass + "." + seen.schemaType;
    fields.address = seen.address;
    if (const auto port = common::wholeNumber<std::uint32_t>(common::trim(seen.port)); port && *port <= 65535)
        fields.port = static_cast<std::uint16_t>(*port);
    fields.intervalMinutes = common::wholeNumber<std::uint32_t>(common::trim(seen.interval));
    fields.version = seen.version;
    return fields;
}

std::vector<FieldChange> changesBetween(const SourceFields& before, const SourceFields& after)
{
    std::vector<FieldChange> changes;
    if (before.schema != after.schema)
        changes.push_back({"schema", valueOf(before.schema), valueOf(after.schema)});
    if (before.address != after.address)
        changes.push_back({"address", valueOf(before.address), valueOf(after.address)});
    if (before.port != after.port)
        changes.push_back({"port", valueOf(before.port), valueOf(after.port)});
    if (before.intervalMinutes != after.intervalMinutes)
        changes.push_back({"interval_minutes", valueOf(before.intervalMinutes), valueOf(after.intervalMinutes)});
    if (before.version != after.version)
        changes.push_back({"version", valueOf(before.version), valueOf(after.version)});
    return changes;
}

SourceTable::SourceTable(std::size_t maxSources) : maxSources_(std::max<std::size_t>(maxSources, 1))
{}

void SourceTable::heard(const Observation& seen, TimePoint now)
{
    advance(now);
    bool isNew = false;
    Entry& entry = entryFor(seen.source, now, isNew);
    SourceRecord& record = entry.record;
    record.lastHeard = now;
    ++record.messages;
    countClass(record, seen.schemaClass);

    const bool heartbeat = isHeartbeat(seen);
    if (heartbeat) {
        SourceFields fields = fieldsOf(seen);
        if (isNew) {
            record.fields = std::move(fields);
        } else if (record.state != SourceState::Alive) {
            // Back first, with what was known of it; then what its heartbeat changed.
            record.state = SourceState::Alive;
            addEvent(EventKind::Returned, record, now);
        }
        if (!isNew && record.heartbeatSeen && fields != record.fields) {
            std::vector<FieldChange> changes = changesBetween(record.fields, fields);
            record.fields = std::move(fields);
            addEvent(EventKind::Changed, record, now, std::move(changes));
        } else if (!isNew) {
            record.fields = std::move(fields);
        }
        record.heartbeatSeen = true;
        record.lastSign = now;
    }
    if (isNew)
        addEvent(EventKind::Appeared, record, now);

    if (isEndHeartbeat(seen)) {
        if (record.state != SourceState::Ended) {
            record.state = SourceState::Ended;
            addEvent(EventKind::Ended, record, now);
        }
    } else if (!heartbeat && record.state != SourceState::Alive) {
        // Any message is a sign of life; the late and silent times start again from it.
        record.state = SourceState::Alive;
        record.lastSign = now;
        addEvent(EventKind::Returned, record, now);
    }
    reschedule(entry);
}

SourceTable::Entry& SourceTable::entryFor(const std::string& source, TimePoint now, bool& isNew)
{
    if (const Entries::iterator* found = index_.find(source)) {
        // Now the one heard last: to the back.
        entries_.splice(entries_.end(), entries_, *found);
        isNew = false;
        return **found;
    }
    if (entries_.size() >= maxSources_)
        forgetLongestUnheard();
    Entry& entry = entries_.emplace_back();
    entry.record.source = source;
    entry.record.firstHeard = now;
    entry.record.lastSign = now;
    index_.insert(entry.record.source, std::prev(entries_.end()));
    isNew = true;
    return entry;
}

void SourceTable::forgetLongestUnheard()
{
    Entry& oldest = entries_.front();
    unschedule(oldest);
    index_.erase(oldest.record.source);
    entries_.pop_front();
    ++forgotten_;
}

void SourceTable::unschedule(Entry& entry)
{
    if (entry.deadline)
        deadlines_.erase({*entry.deadline, &entry});
    entry.deadline.reset();
}

std::optional<TimePoint> SourceTable::dueTime(const SourceRecord& record)
{
    // Only a heartbeat's interval says when a source is due; an ended or silent one is due never.
    if (!record.fields.intervalMinutes || !record.heartbeatSeen)
        return std::nullopt;
    const minutes interval = intervalOf(*record.fields.intervalMinutes);
    switch (record.state) {
    case SourceState::Alive:
        return record.lastSign + interval + minutes(1);
    case SourceState::Late:
        return record.lastSign + 2 * interval + minutes(1);
    case SourceState::Silent:
    case SourceState::Ended:
        break;
    }
    return std::nullopt;
}

void SourceTable::reschedule(Entry& entry)
{
    const std::optional<TimePoint> due = dueTime(entry.record);
    if (due && entry.deadline && *entry.deadline <= *due)
        return; // still no later than the change: put right when it comes first
    unschedule(entry);
    if (!due)
        return;
    entry.deadline = due;
    deadlines_.emplace(*due, &entry);
}

void SourceTable::settle()
{
    while (!deadlines_.empty()) {
        Entry* entry = deadlines_.begin()->second;
        const std::optional<TimePoint> due = dueTime(entry->record);
        if (due && *due == deadlines_.begin()->first)
            return;
        // The place itself moves, without freeing and making one; a heartbeat's due time is
        // mostly the latest of all, so the search for the new place starts at the end.
        auto place = deadlines_.extract(deadlines_.begin());
        entry->deadline = due;
        if (due) {
            place.value().first = *due;
            deadlines_.insert(deadlines_.end(), std::move(place));
        }
    }
}

void SourceTable::advance(TimePoint now)
{
    for (;;) {
        settle();
        if (deadlines_.empty() || deadlines_.begin()->first > now)
            return;
        const auto [due, entry] = *deadlines_.begin();
        deadlines_.erase(deadlines_.begin());
        entry->deadline.reset();
        SourceRecord& record = entry->record;
        if (record.state == SourceState::Alive) {
            record.state = SourceState::Late;
            addEvent(EventKind::Late, record, due);
        } else if (record.state == SourceState::Late) {
            record.state = SourceState::Silent;
            addEvent(EventKind::Silent, record, due);
        }
        reschedule(*entry);
    }
}

std::optional<TimePoint> SourceTable::nextChange()
{
    settle();
    if (deadlines_.empty())
        return std::nullopt;
    return deadlines_.begin()->first;
}

std::vector<Event> SourceTable::takeEvents()
{
    std::vector<Event> taken;
    taken.swap(events_);
    return taken;
}

const SourceRecord* SourceTable::find(std::string_view source) const
{
    const Entries::iterator* found = index_.find(source);
    return found == nullptr ? nullptr : &(*found)->record;
}

Summary SourceTable::stateCounts() const
{
    Summary summary;
    summary.sources = entries_.size();
    for (const Entry& entry : entries_) {
        switch (entry.record.state) {
        case SourceState::Alive:
            ++summary.alive;
            break;
        case SourceState::Late:
            ++summary.late;
            break;
        case SourceState::Silent:
            ++summary.silent;
            break;
        case SourceState::Ended:
            ++summary.ended;
            break;
        }
    }
    summary.totals.forgotten = forgotten_;
    return summary;
}

void SourceTable::addEvent(EventKind kind, const SourceRecord& record, TimePoint at, std::vector<FieldChange> changes)
{
    Event event;
    event.kind = kind;
    event.at = at;
    event.source = record.source;
    event.fields = record.fields;
    event.state = record.state;
    event.messages = record.messages;
    event.changes = std::move(changes);
    events_.push_back(std::move(event));
}

} // namespace watch
