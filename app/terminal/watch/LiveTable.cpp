#include "app/terminal/watch/LiveTable.h"

#include "app/watchview/EventLines.h"
#include "diagnostics/zavTestApps.h"
#include "watch/TimeText.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace app {

namespace {

using namespace std::chrono;

constexpr std::string_view kClearToEnd = "\x1b[K";

// The order of the rows: what needs a look first.
int rank(watch::SourceState state)
{
    switch (state) {
    case watch::SourceState::Silent:
        return 0;
    case watch::SourceState::Late:
        return 1;
    case watch::SourceState::Alive:
        return 2;
    case watch::SourceState::Ended:
        return 3;
    }
    return 2;
}

std::string_view colourOf(watch::SourceState state)
{
    switch (state) {
    case watch::SourceState::Alive:
        return "\x1b[32m";
    case watch::SourceState::Late:
        return "\x1b[33m";
    case watch::SourceState::Silent:
        return "\x1b[31m";
    case watch::SourceState::Ended:
        return "\x1b[2m";
    }
    return "";
}

// Characters, not bytes: every byte but a UTF-8 continuation byte starts one. The text is escaped
// already, so each is a printable character.
std::size_t widthOf(std::string_view text)
{
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xc0) != 0x80; }));
}

// `text` cut to `width` characters, the last one a '~' when something was cut; padded with blanks
// to `width` when `pad`.
std::string fitted(std::string_view text, std::size_t width, bool pad)
{
    std::string out;
    std::size_t shown = 0;
    const std::size_t total = widthOf(text);
    for (std::size_t at = 0; at < text.size(); ++at) {
        const bool starts = (static_cast<unsigned char>(text[at]) & 0xc0) != 0x80;
        if (starts) {
            if (shown == width || (total > width && shown + 1 == width))
                break;
            ++shown;
        }
        out += text[at];
    }
    if (total > width && width > 0) {
        out += '~';
        ++shown;
    }
    if (pad && shown < width)
        out.append(width - shown, ' ');
    return out;
}

struct Column {
    std::string_view title;
    std::size_t width;
};

constexpr Column kColumns[] = {{"SOURCE", 24},  {"DEVICE", 10}, {"ADDRESS:PORT", 21}, {"VERSION", 10},
                               {"INTERVAL", 8}, {"HEARD", 6},   {"STATE", 6},         {"MESSAGES", 9}};

std::string row(const std::vector<std::string>& cells)
{
    std::string out;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i > 0)
            out += ' ';
        out += fitted(cells[i], kColumns[i].width, i + 1 < cells.size());
    }
    return out;
}

std::string rate(double perSecond)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", perSecond);
    return text;
}

} // namespace

std::string renderTable(const watch::SourceTable& table, const watch::NetworkTotals& totals,
                        const std::deque<std::string>& recentEvents, watch::TimePoint now, const TableLayout& layout,
                        watch::TimePoint& nextChange)
{
    const std::size_t width = static_cast<std::size_t>(std::max(layout.size.columns, 1));
    const std::size_t height = static_cast<std::size_t>(std::max(layout.size.rows, 1));
    std::vector<std::string> lines;
    const auto add = [&](const std::string& text, std::string_view colour = {}) {
        std::string line = fitted(text, width, false);
        if (layout.colour && !colour.empty())
            line = std::string(colour) + line + "\x1b[0m";
        lines.push_back(std::move(line));
    };

    const watch::Summary counts = table.stateCounts();
    std::string top = "sondrik --watch  " + std::to_string(counts.sources) +
                      " sources: " + std::to_string(counts.alive) + " alive, " + std::to_string(counts.late) +
                      " late, " + std::to_string(counts.silent) + " silent, " + std::to_string(counts.ended) +
                      " ended  " + rate(totals.messagesPerSecond) + " msg/s  not Zav " + std::to_string(totals.notZav) +
                      "  too long " + std::to_string(totals.tooLong) + "  refused " + std::to_string(totals.refused);
    if (totals.systemDrops)
        top += "  dropped " + std::to_string(*totals.systemDrops);
    top += "  forgotten " + std::to_string(totals.forgotten) + "  (q quits)";
    add(top, layout.colour ? "\x1b[1m" : "");
    std::vector<std::string> titles;
    for (const Column& column : kColumns)
        titles.emplace_back(column.title);
    add(row(titles));

    // The event lines take up to a third of what is left, at most 8, with a line over them.
    const std::size_t left = height > 2 ? height - 2 : 0;
    const std::size_t eventLines = std::min({recentEvents.size(), left / 3, std::size_t(8)});
    const std::size_t eventArea = eventLines > 0 ? eventLines + 1 : 0;
    const std::size_t rowRoom = left - eventArea;

    std::vector<const watch::SourceRecord*> records;
    records.reserve(table.size());
    table.forEach([&](const watch::SourceRecord& record) { records.push_back(&record); });
    const bool allFit = records.size() <= rowRoom;
    const std::size_t shown = allFit ? records.size() : (rowRoom > 0 ? rowRoom - 1 : 0);
    const auto before = [](const watch::SourceRecord* a, const watch::SourceRecord* b) {
        const int ra = rank(a->state), rb = rank(b->state);
        return ra != rb ? ra < rb : a->source < b->source;
    };
    std::partial_sort(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(shown), records.end(), before);

    nextChange = watch::TimePoint::max();
    for (std::size_t i = 0; i < shown; ++i) {
        const watch::SourceRecord& record = *records[i];
        const watch::SourceFields& fields = record.fields;
        std::string where = shownValue(fields.address, false);
        if (fields.port) {
            where += ':';
            where += std::to_string(*fields.port);
        }
        const std::string interval =
            fields.intervalMinutes ? std::to_string(*fields.intervalMinutes) + " min" : std::string("-");
        add(row({shownValue(record.source, false), shownValue(diagnostics::deviceNameOf(record.source), false), where,
                 shownValue(fields.version, false), interval, ageText(now - record.lastHeard),
                 std::string(watch::stateName(record.state)), std::to_string(record.messages)}),
            colourOf(record.state));
        nextChange = std::min(nextChange, nextAgeChange(record.lastHeard, now));
    }
    if (!allFit && rowRoom > 0)
        add("... and " + std::to_string(records.size() - shown) + " more");
    if (eventArea > 0) {
        add("-- events --");
        for (std::size_t i = recentEvents.size() - eventLines; i < recentEvents.size(); ++i)
            add(recentEvents[i]);
    }

    std::string screen = "\x1b[H";
    for (std::size_t i = 0; i < lines.size() && i < height; ++i) {
        if (i > 0)
            screen += "\r\n";
        screen += lines[i];
        screen += kClearToEnd;
    }
    screen += "\x1b[J";
    return screen;
}

} // namespace app
