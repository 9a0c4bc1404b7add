// The live table of the watch as one screen of text: the totals at the top, then one row per
// source (sorted by state, the ones that need a look first, then by source), then the latest
// events, cut to the console's width and height. Values from the network are escaped.
#pragma once

#include "app/watchview/AgeText.h"
#include "platform/Console.h"
#include "watch/Clock.h"
#include "watch/Event.h"
#include "watch/SourceTable.h"

#include <deque>
#include <string>

namespace app {

struct TableLayout {
    platform::ConsoleSize size{80, 24};
    bool colour = false;
};

// The screen, drawn from the top left over what was there: each line cleared to its end.
// `nextChange` is set to the time at which an age shown on it next changes.
std::string renderTable(const watch::SourceTable& table, const watch::NetworkTotals& totals,
                        const std::deque<std::string>& recentEvents, watch::TimePoint now, const TableLayout& layout,
                        watch::TimePoint& nextChange);

} // namespace app
