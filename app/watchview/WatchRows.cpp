#include "app/watchview/WatchRows.h"

#include "common/Text.h"
#include "diagnostics/zavTestApps.h"

#include <algorithm>
#include <optional>
#include <tuple>

namespace app {

namespace {

// An address sorts by its number when it is a dotted IPv4 address, after those as text.
std::optional<std::uint32_t> ipv4Of(std::string_view text)
{
    std::uint32_t value = 0;
    for (int part = 0; part < 4; ++part) {
        std::string_view piece = text;
        std::string_view rest;
        if (part < 3 && !common::splitAtView(text, '.', piece, rest))
            return std::nullopt;
        const auto number = common::wholeNumber<std::uint32_t>(piece);
        if (!number || *number > 255 || piece.empty())
            return std::nullopt;
        value = value << 8 | *number;
        text = rest;
    }
    return value;
}

int compareText(std::string_view a, std::string_view b)
{
    if (common::lessIgnoringCase(a, b))
        return -1;
    if (common::lessIgnoringCase(b, a))
        return 1;
    return a < b ? -1 : (b < a ? 1 : 0);
}

template <typename Value>
int compareValues(const Value& a, const Value& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

bool heardBy(watch::EventKind kind)
{
    return kind == watch::EventKind::Appeared || kind == watch::EventKind::Changed ||
           kind == watch::EventKind::Returned || kind == watch::EventKind::Ended;
}

} // namespace

int WatchRows::compare(std::size_t a, std::size_t b) const
{
    const SourceRow& x = rows_[a];
    const SourceRow& y = rows_[b];
    switch (column_) {
    case WatchColumn::Source:
        return compareText(x.source, y.source);
    case WatchColumn::Device:
        return compareText(derived_[a].device, derived_[b].device);
    case WatchColumn::Address: {
        const std::optional<std::uint32_t>& p = derived_[a].ipv4;
        const std::optional<std::uint32_t>& q = derived_[b].ipv4;
        if (p && q)
            return compareValues(*p, *q);
        if (p || q)
            return p ? -1 : 1;
        return compareText(x.fields.address, y.fields.address);
    }
    case WatchColumn::Port:
        return compareValues(x.fields.port, y.fields.port);
    case WatchColumn::Version:
        return compareText(x.fields.version, y.fields.version);
    case WatchColumn::Interval:
        return compareValues(x.fields.intervalMinutes, y.fields.intervalMinutes);
    case WatchColumn::Heard:
        return compareValues(y.lastHeard, x.lastHeard); // the youngest age first
    case WatchColumn::State:
        return compareValues(x.state, y.state);
    case WatchColumn::Messages:
        return compareValues(x.messages, y.messages);
    }
    return 0;
}

bool WatchRows::before(std::size_t a, std::size_t b) const
{
    const SourceRow& x = rows_[a];
    const SourceRow& y = rows_[b];
    const int primary = compare(a, b);
    if (primary != 0)
        return ascending_ ? primary < 0 : primary > 0;
    // Equal in the column: by source, always the same way, so that rows do not swap places.
    const int bySource = compareText(x.source, y.source);
    return bySource != 0 ? bySource < 0 : a < b;
}

void WatchRows::derive(std::size_t id)
{
    const SourceRow& row = rows_[id];
    if (derived_.size() <= id)
        derived_.resize(id + 1);
    Derived& derived = derived_[id];
    derived.device = diagnostics::deviceNameOf(row.source);
    derived.ipv4 = ipv4Of(row.fields.address);
    derived.text.clear();
    for (const WatchColumn column : kWatchColumns) {
        if (column == WatchColumn::Heard)
            continue; // it changes with time alone: rows would come and go by themselves
        derived.text += cellText(row, column, {});
        derived.text += '\n';
    }
    common::lowerInPlace(derived.text);
}

bool WatchRows::passes(std::size_t id) const
{
    return filter_.empty() || derived_[id].text.find(filter_) != std::string::npos;
}

std::size_t WatchRows::upsert(const SourceRow& row)
{
    const auto found = index_.find(row.source);
    if (found != index_.end()) {
        rows_[found->second] = row;
        return found->second;
    }
    rows_.push_back(row);
    index_.emplace(row.source, rows_.size() - 1);
    return rows_.size() - 1;
}

void WatchRows::patch(const watch::Event& event, std::vector<bool>& touched, std::vector<std::size_t>& touchedIds)
{
    // The event is newer than any row taken before it, and every change of state or fields makes
    // one: the last event of a source holds its state and fields. Counts and times only grow.
    std::size_t id = 0;
    if (const auto found = index_.find(event.source); found != index_.end()) {
        id = found->second;
        SourceRow& row = rows_[id];
        row.state = event.state;
        row.fields = event.fields;
        row.messages = std::max(row.messages, event.messages);
        if (heardBy(event.kind))
            row.lastHeard = std::max(row.lastHeard, event.at);
    } else {
        SourceRow row;
        row.source = event.source;
        row.fields = event.fields;
        row.state = event.state;
        row.messages = event.messages;
        row.lastHeard = event.at;
        id = upsert(row);
    }
    if (id >= touched.size())
        touched.resize(rows_.size(), false);
    if (!touched[id]) {
        touched[id] = true;
        touchedIds.push_back(id);
    }
}

void WatchRows::apply(const WatchUpdate& update, ShownRowsObserver& observer)
{
    std::vector<bool> touched(rows_.size(), false);
    std::vector<std::size_t> touchedIds;
    bool rebuildAll = false;
    if (update.complete) {
        // The watch forgot sources: keep only the rows it still holds.
        observer.beginRebuild();
        rows_.clear();
        index_.clear();
        for (const SourceRow& row : update.rows)
            upsert(row);
        std::vector<bool> none;
        std::vector<std::size_t> ignored;
        for (const watch::Event& event : update.events)
            if (event.kind != watch::EventKind::Summary)
                patch(event, none, ignored);
        derived_.clear();
        for (std::size_t id = 0; id < rows_.size(); ++id)
            derive(id);
        rebuild();
        observer.endRebuild();
        return;
    }
    for (const SourceRow& row : update.rows) {
        const std::size_t id = upsert(row);
        touched.resize(rows_.size(), false);
        if (!touched[id]) {
            touched[id] = true;
            touchedIds.push_back(id);
        }
    }
    for (const watch::Event& event : update.events)
        if (event.kind != watch::EventKind::Summary)
            patch(event, touched, touchedIds);
    touched.resize(rows_.size(), false);
    for (const std::size_t id : touchedIds)
        derive(id);
    rebuildAll = touchedIds.size() > kRebuildAbove;
    if (rebuildAll) {
        observer.beginRebuild();
        rebuild();
        observer.endRebuild();
        return;
    }
    if (touchedIds.empty())
        return;

    // Which touched rows stay where they are: those still shown and still in order with the rows
    // kept before them and the next untouched row after them. The rest move.
    std::vector<bool> stays(rows_.size(), false);
    std::optional<std::size_t> previous;
    for (std::size_t at = 0; at < shown_.size(); ++at) {
        const std::size_t id = shown_[at];
        if (!touched[id]) {
            previous = id;
            continue;
        }
        bool inOrder = passes(id) && (!previous || !before(id, *previous));
        if (inOrder) {
            for (std::size_t next = at + 1; next < shown_.size(); ++next) {
                if (!touched[shown_[next]]) {
                    inOrder = !before(shown_[next], id);
                    break;
                }
            }
        }
        if (inOrder) {
            stays[id] = true;
            previous = id;
        }
    }
    // Out with the movers, from the last so that the positions told stay true.
    for (std::size_t at = shown_.size(); at-- > 0;) {
        const std::size_t id = shown_[at];
        if (touched[id] && !stays[id]) {
            observer.beginRemove(at);
            shown_.erase(shown_.begin() + static_cast<std::ptrdiff_t>(at));
            observer.endRemove();
        }
    }
    // In again where they now belong, with the new ones.
    for (const std::size_t id : touchedIds) {
        if (stays[id] || !passes(id))
            continue;
        const auto place = std::lower_bound(shown_.begin(), shown_.end(), id,
                                            [&](std::size_t a, std::size_t b) { return before(a, b); });
        const auto at = static_cast<std::size_t>(place - shown_.begin());
        observer.beginInsert(at);
        shown_.insert(place, id);
        observer.endInsert();
    }
    // The ones that stayed: changed in place, in runs.
    std::optional<std::size_t> runStart;
    for (std::size_t at = 0; at <= shown_.size(); ++at) {
        const bool changedHere = at < shown_.size() && stays[shown_[at]];
        if (changedHere && !runStart)
            runStart = at;
        if (!changedHere && runStart) {
            observer.changed(*runStart, at - 1);
            runStart.reset();
        }
    }
}

void WatchRows::rebuild()
{
    shown_.clear();
    for (std::size_t id = 0; id < rows_.size(); ++id)
        if (passes(id))
            shown_.push_back(id);
    std::sort(shown_.begin(), shown_.end(), [&](std::size_t a, std::size_t b) { return before(a, b); });
}

void WatchRows::sortBy(WatchColumn column, bool ascending, ShownRowsObserver& observer)
{
    observer.beginRebuild();
    column_ = column;
    ascending_ = ascending;
    std::sort(shown_.begin(), shown_.end(), [&](std::size_t a, std::size_t b) { return before(a, b); });
    observer.endRebuild();
}

void WatchRows::filterBy(std::string_view text, ShownRowsObserver& observer)
{
    observer.beginRebuild();
    filter_ = common::toLower(text);
    rebuild();
    observer.endRebuild();
}

std::optional<std::size_t> WatchRows::shownPosition(std::string_view source) const
{
    const auto found = index_.find(std::string(source));
    if (found == index_.end())
        return std::nullopt;
    const auto at = std::find(shown_.begin(), shown_.end(), found->second);
    if (at == shown_.end())
        return std::nullopt;
    return static_cast<std::size_t>(at - shown_.begin());
}

const SourceRow* WatchRows::find(std::string_view source) const
{
    const auto found = index_.find(std::string(source));
    return found == index_.end() ? nullptr : &rows_[found->second];
}

} // namespace app
