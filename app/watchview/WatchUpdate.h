// What the watch thread hands a window: the sources that changed, the new events and the totals,
// taken at most a few times a second. The texts are the network's bytes; a window escapes them
// when it shows them (cellText, shownValue).
#pragma once

#include "watch/Clock.h"
#include "watch/Event.h"
#include "watch/SourceRecord.h"
#include "watch/WatchSession.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

// One source as a window's table holds it.
struct SourceRow {
    std::string source;
    watch::SourceFields fields; // of its last heartbeat
    watch::TimePoint lastHeard{};
    watch::SourceState state = watch::SourceState::Alive;
    std::uint64_t messages = 0;
    std::vector<watch::ClassCount> classes;
};

SourceRow rowOf(const watch::SourceRecord& record);

struct WatchUpdate {
    // Sources heard since the last update, each as it was when it was taken. State changes that
    // time alone makes come as events, which carry the source's state and fields.
    std::vector<SourceRow> rows;
    // `rows` is the whole table: the watch forgot sources to stay within its bound, and a window
    // drops the rows it has beyond these.
    bool complete = false;
    std::vector<watch::Event> events; // in the order they happened; the summary last, when the watch ended
    watch::NetworkTotals totals;
    watch::Summary counts;                    // sources per state
    bool finished = false;                    // the watch has ended (left the hub), or could not begin
    std::optional<watch::WatchResult> result; // with `finished`
};

} // namespace app
