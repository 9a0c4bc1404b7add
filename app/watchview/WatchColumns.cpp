/*
 * Turns source rows and totals into the texts of a window's table: column titles, one cell per
 * column, the totals line and the items of a source's last heartbeat. Text the network sent goes
 * through shownValue with blanks kept. Optional numbers become an empty text when absent. Each
 * switch returns an empty text for a value outside its enumerators.
 */
#include "app/watchview/WatchColumns.h"

#include "app/watchview/AgeText.h"
#include "app/watchview/EventLines.h"
#include "diagnostics/zavTestApps.h"

#include <cstdio>

namespace app {

namespace {

template <typename Number>
std::string numberText(const std::optional<Number>& value)
{
    // An absent value gives an empty cell; a port of 8080 gives "8080".
    return value ? std::to_string(*value) : std::string();
}

std::string intervalText(const std::optional<std::uint32_t>& minutes)
{
    // 15 becomes "15 min"; no interval leaves the cell empty.
    return minutes ? std::to_string(*minutes) + " min" : std::string();
}

} // namespace

std::string_view columnTitle(WatchColumn column)
{
    switch (column) {
    case WatchColumn::Source:
        return "Source";
    case WatchColumn::Device:
        return "Device";
    case WatchColumn::Address:
        return "Address";
    case WatchColumn::Port:
        return "Port";
    case WatchColumn::Version:
        return "Version";
    case WatchColumn::Interval:
        return "Interval";
    case WatchColumn::Heard:
        return "Last Heard";
    case WatchColumn::State:
        return "State";
    case WatchColumn::Messages:
        return "Messages";
    }
    return "";
}

std::string cellText(const SourceRow& row, WatchColumn column, watch::TimePoint now)
{
    switch (column) {
    case WatchColumn::Source:
        return shownValue(row.source, false);
    case WatchColumn::Device:
        // The device name comes from the source text, escaped like the other network values.
        return shownValue(diagnostics::deviceNameOf(row.source), false);
    case WatchColumn::Address:
        return shownValue(row.fields.address, false);
    case WatchColumn::Port:
        return numberText(row.fields.port);
    case WatchColumn::Version:
        return shownValue(row.fields.version, false);
    case WatchColumn::Interval:
        return intervalText(row.fields.intervalMinutes);
    case WatchColumn::Heard:
        // The age is measured from now, so the same row reads older at each later call.
        return ageText(now - row.lastHeard);
    case WatchColumn::State:
        return std::string(watch::stateName(row.state));
    case WatchColumn::Messages:
        return std::to_string(row.messages);
    }
    return {};
}

std::string totalsText(const watch::NetworkTotals& totals, const watch::Summary& counts)
{
    char rate[32];
    // One decimal place: a rate of 4 shows as "4.0".
    std::snprintf(rate, sizeof rate, "%.1f", totals.messagesPerSecond);
    // "source" is singular only when exactly one source is counted; 0 and 2 get "sources".
    std::string text = std::string(rate) + " messages/s   " + std::to_string(counts.sources) +
                       (counts.sources == 1 ? " source: " : " sources: ") + std::to_string(counts.alive) + " alive, " +
                       std::to_string(counts.late) + " late, " + std::to_string(counts.silent) + " silent, " +
                       std::to_string(counts.ended) + " ended   refused " + std::to_string(totals.refused) +
                       "   not Zav " + std::to_string(totals.notZav) + "   too long " + std::to_string(totals.tooLong);
    // The dropped count appears only where the system reports one, and forgotten only when above
    // zero.
    if (totals.systemDrops)
        text += "   dropped " + std::to_string(*totals.systemDrops);
    if (totals.forgotten > 0)
        text += "   forgotten " + std::to_string(totals.forgotten);
    return text;
}

std::vector<std::pair<std::string, std::string>> heartbeatItems(const SourceRow& row)
{
    // Unlike the table cell, the interval here is the bare number of minutes, without " min".
    std::vector<std::pair<std::string, std::string>> items = {
        {"schema", shownValue(row.fields.schema, false)},
        {"remote-ip", shownValue(row.fields.address, false)},
        {"port", numberText(row.fields.port)},
        {"interval", numberText(row.fields.intervalMinutes)},
        {"version", shownValue(row.fields.version, false)},
    };
    // One item per message class, named "messages " followed by the escaped class.
    for (const watch::ClassCount& count : row.classes)
        items.emplace_back("messages " + shownValue(count.schemaClass, false), std::to_string(count.messages));
    return items;
}

} // namespace app
