// The columns of a window's table of sources and the texts it shows: what the network sent is
// escaped (no control character, no broken UTF-8), the age counts, the state is a word.
#pragma once

#include "app/watchview/WatchUpdate.h"
#include "watch/Clock.h"
#include "watch/Event.h"

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace app {

enum class WatchColumn {
    Source,
    Device,
    Address,
    Port,
    Version,
    Interval,
    Heard,
    State,
    Messages
};
inline constexpr std::size_t kWatchColumnCount = 9;
inline constexpr std::array<WatchColumn, kWatchColumnCount> kWatchColumns = {
    WatchColumn::Source,   WatchColumn::Device, WatchColumn::Address, WatchColumn::Port,    WatchColumn::Version,
    WatchColumn::Interval, WatchColumn::Heard,  WatchColumn::State,   WatchColumn::Messages};

std::string_view columnTitle(WatchColumn column);

// The text of one cell; the age is reckoned at `now`.
std::string cellText(const SourceRow& row, WatchColumn column, watch::TimePoint now);

// The line over the table: messages per second, sources by state, what was passed over and why,
// and the drops where the system counts them.
std::string totalsText(const watch::NetworkTotals& totals, const watch::Summary& counts);

// The items of the source's last heartbeat and its messages by class, as name and shown value.
std::vector<std::pair<std::string, std::string>> heartbeatItems(const SourceRow& row);

} // namespace app
