/*
 * Keeps a window's source rows and the order they are shown in. rows_ holds every row at a fixed
 * index, found by source through index_, and shown_ lists the indices that pass the filter, sorted
 * by before. apply merges each update from take: a complete update replaces everything, and
 * otherwise rows are upserted and patched from events. It then tells the observer of removals,
 * insertions and changes by position, or of one rebuild. sortBy and filterBy likewise bracket
 * their reordering with beginRebuild and endRebuild.
 */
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
        // For the fourth part no split is made, so the piece is the whole remainder.
        if (part < 3 && !common::splitAtView(text, '.', piece, rest))
            return std::nullopt;
        const auto number = common::wholeNumber<std::uint32_t>(piece);
        // Each part must be a whole number from 0 to 255.
        if (!number || *number > 255 || piece.empty())
            return std::nullopt;
        value = value << 8 | *number;
        text = rest;
    }
    return value;
}

int compareText(std::string_view a, std::string_view b)
{
    // Case is ignored first, and byte order then separates texts such as "abc" and "ABC", so only
    // identical texts compare equal.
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

int compareBy(WatchColumn column, const SourceRow& a, const SourceRow& b)
{
    switch (column) {
    case WatchColumn::Source:
        return compareText(a.source, b.source);
    case WatchColumn::Device:
        return compareText(diagnostics::deviceNameOf(a.source), diagnostics::deviceNameOf(b.source));
    case WatchColumn::Address: {
        const auto x = ipv4Of(a.fields.address);
        const auto y = ipv4Of(b.fields.address);
        if (x && y)
            return compareValues(*x, *y);
        // A dotted IPv4 address sorts before any other address in ascending order.
        if (x || y)
            return x ? -1 : 1;
        return compareText(a.fields.address, b.fields.address);
    }
    case WatchColumn::Port:
        // Optional values compare with an absent value before any present one.
        return compareValues(a.fields.port, b.fields.port);
    case WatchColumn::Version:
        return compareText(a.fields.version, b.fields.version);
    case WatchColumn::Interval:
        return compareValues(a.fields.intervalMinutes, b.fields.intervalMinutes);
    case WatchColumn::Heard:
        // Arguments swapped so that ascending order puts the latest heard, the smallest age,
        // first.
        return compareValues(b.lastHeard, a.lastHeard); // the youngest age first
    case WatchColumn::State:
        // By the order of the state enumerators.
        return compareValues(a.state, b.state);
    case WatchColumn::Messages:
        return compareValues(a.messages, b.messages);
    }
    return 0;
}

// Only these kinds move lastHeard in patch; other events still update state, fields and counts.
bool heardBy(watch::EventKind kind)
{
    return kind == watch::EventKind::Appeared || kind == watch::EventKind::Changed ||
           kind == watch::EventKind::Returned || kind == watch::EventKind::Ended;
}

} // namespace

bool WatchRows::before(std::size_t a, std::size_t b) const
{
    const SourceRow& x = rows_[a];
    const SourceRow& y = rows_[b];
    // Descending order flips only the column's comparison; ties always fall back to source, then
    // index.
    const int primary = compareBy(column_, x, y);
    if (primary != 0)
        return ascending_ ? primary < 0 : primary > 0;
    // Equal in the column: by source, always the same way, so that rows do not swap places.
    const int bySource = compareText(x.source, y.source);
    // The index breaks the last tie, so the sort order is strict and total.
    return bySource != 0 ? bySource < 0 : a < b;
}

bool WatchRows::passes(const SourceRow& row) const
{
    // filter_ is already lowercased by filterBy, so it matches the lowercased cell texts below.
    if (filter_.empty())
        return true;
    for (const WatchColumn column : kWatchColumns) {
        if (column == WatchColumn::Heard)
            continue; // it changes with time alone: rows would come and go by themselves
        // Cells are rendered at a default time point, which is fine because Heard, the only column
        // that uses it, is skipped.
        const std::string text = common::toLower(cellText(row, column, {}));
        if (text.find(filter_) != std::string::npos)
            return true;
    }
    return false;
}

// An existing source is replaced in place and keeps its index, so index_ and shown_ stay valid; a
// new one is appended.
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
        // Taking the maximum keeps a stale event from lowering a count or time that a row already
        // holds.
        row.messages = std::max(row.messages, event.messages);
        if (heardBy(event.kind))
            row.lastHeard = std::max(row.lastHeard, event.at);
    } else {
        SourceRow row;
        row.source = event.source;
        row.fields = event.fields;
        row.state = event.state;
        row.messages = event.messages;
        // A source first seen in an event is built from the event alone.
        row.lastHeard = event.at;
        id = upsert(row);
    }
    // A new row can lie past the end of touched, so it is grown to cover every row.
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
    // Rows and events are applied before the one rebuild, so the observer sees a single reset.
    if (update.complete) {
        // The watch forgot sources: keep only the rows it still holds.
        observer.beginRebuild();
        rows_.clear();
        index_.clear();
        for (const SourceRow& row : update.rows)
            upsert(row);
        std::vector<bool> none;
        std::vector<std::size_t> ignored;
        // Events are patched after the rows so that their state and fields win; the touched
        // vectors are thrown away.
        for (const watch::Event& event : update.events)
            if (event.kind != watch::EventKind::Summary)
                patch(event, none, ignored);
        rebuild();
        observer.endRebuild();
        return;
    }
    for (const SourceRow& row : update.rows) {
        const std::size_t id = upsert(row);
        // upsert may have appended a row, so touched must cover the new index.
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
    // Past kRebuildAbove touched rows, one rebuild replaces many single moves.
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
    // Example: with shown_ = [A, B, C] and only B touched, B stays if it still passes, does not
    // sort before A and C does not sort before it.
    for (std::size_t at = 0; at < shown_.size(); ++at) {
        const std::size_t id = shown_[at];
        if (!touched[id]) {
            previous = id;
            continue;
        }
        // previous is the last row known to stay, so a touched row that moves is not compared
        // against.
        bool inOrder = passes(rows_[id]) && (!previous || !before(id, *previous));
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
        // Touched rows that no longer pass were removed above and are not put back.
        if (stays[id] || !passes(rows_[id]))
            continue;
        // shown_ holds only rows in order at this point, so lower_bound finds the sorted place,
        // and each insert keeps that true for the next.
        const auto place = std::lower_bound(shown_.begin(), shown_.end(), id,
                                            [&](std::size_t a, std::size_t b) { return before(a, b); });
        const auto at = static_cast<std::size_t>(place - shown_.begin());
        observer.beginInsert(at);
        shown_.insert(place, id);
        observer.endInsert();
    }
    // The ones that stayed: changed in place, in runs.
    std::optional<std::size_t> runStart;
    // The pass runs one past the end so that a run reaching the last row is closed. Rows staying
    // at positions 2, 3 and 5 give changed(2, 3) and changed(5, 5).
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
    // Recomputes shown_ from every row in rows_: those that pass, in sorted order.
    shown_.clear();
    for (std::size_t id = 0; id < rows_.size(); ++id)
        if (passes(rows_[id]))
            shown_.push_back(id);
    std::sort(shown_.begin(), shown_.end(), [&](std::size_t a, std::size_t b) { return before(a, b); });
}

void WatchRows::sortBy(WatchColumn column, bool ascending, ShownRowsObserver& observer)
{
    observer.beginRebuild();
    column_ = column;
    ascending_ = ascending;
    // The filter is unchanged, so the rows shown stay the same and are only reordered.
    std::sort(shown_.begin(), shown_.end(), [&](std::size_t a, std::size_t b) { return before(a, b); });
    observer.endRebuild();
}

void WatchRows::filterBy(std::string_view text, ShownRowsObserver& observer)
{
    observer.beginRebuild();
    // Lowercased once here so that passes compares lower case with lower case.
    filter_ = common::toLower(text);
    rebuild();
    observer.endRebuild();
}

std::optional<std::size_t> WatchRows::shownPosition(std::string_view source) const
{
    const auto found = index_.find(std::string(source));
    if (found == index_.end())
        return std::nullopt;
    // A linear search through the shown indices.
    const auto at = std::find(shown_.begin(), shown_.end(), found->second);
    if (at == shown_.end())
        return std::nullopt;
    return static_cast<std::size_t>(at - shown_.begin());
}

const SourceRow* WatchRows::find(std::string_view source) const
{
    const auto found = index_.find(std::string(source));
    // The pointer lasts until rows_ next grows or is cleared, since push_back can reallocate.
    return found == index_.end() ? nullptr : &rows_[found->second];
}

} // namespace app
