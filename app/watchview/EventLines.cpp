#include "app/watchview/EventLines.h"

#include "app/watchview/JsonString.h"
#include "common/ControlCharacters.h"
#include "watch/TimeText.h"

#include <cstdio>
#include <variant>

namespace app {

namespace {

using watch::Event;
using watch::EventKind;
using watch::FieldValue;

void appendNumber(std::string& out, std::string_view name, std::uint64_t value)
{
    out += '"';
    out += name;
    out += "\":";
    out += std::to_string(value);
}

template <typename Number>
void appendOptional(std::string& out, std::string_view name, const std::optional<Number>& value)
{
    if (value) {
        appendNumber(out, name, *value);
    } else {
        out += '"';
        out += name;
        out += "\":null";
    }
}

// A field's value before or after a change: null, a string or a number.
void appendValue(std::string& out, std::string_view name, const FieldValue& value)
{
    if (const auto* text = std::get_if<std::string>(&value)) {
        appendJsonMember(out, name, *text);
    } else if (const auto* number = std::get_if<std::uint32_t>(&value)) {
        appendNumber(out, name, *number);
    } else {
        out += '"';
        out += name;
        out += "\":null";
    }
}

std::string rate(double perSecond)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", perSecond);
    return text;
}

void appendSummaryJson(std::string& out, const watch::Summary& summary)
{
    const watch::NetworkTotals& totals = summary.totals;
    for (const auto& [name, value] : {std::pair<std::string_view, std::uint64_t>{"sources", summary.sources},
                                      {"alive", summary.alive},
                                      {"late", summary.late},
                                      {"silent", summary.silent},
                                      {"ended", summary.ended},
                                      {"messages", totals.messages},
                                      {"own_messages", totals.ownMessages},
                                      {"not_zav", totals.notZav},
                                      {"too_long", totals.tooLong},
                                      {"refused", totals.refused},
                                      {"forgotten", totals.forgotten}}) {
        out += ',';
        appendNumber(out, name, value);
    }
    out += ',';
    appendOptional(out, "system_drops", totals.systemDrops);
    out += ",\"messages_per_second\":" + rate(totals.messagesPerSecond);
    out += ",\"seconds\":" + rate(summary.seconds);
}

std::string plainValue(const FieldValue& value)
{
    if (const auto* text = std::get_if<std::string>(&value))
        return shownValue(*text, true);
    if (const auto* number = std::get_if<std::uint32_t>(&value))
        return std::to_string(*number);
    return {};
}

template <typename Number>
std::string plainNumber(const std::optional<Number>& value)
{
    return value ? std::to_string(*value) : std::string();
}

} // namespace

std::string shownValue(std::string_view text, bool noBlanks)
{
    std::string shown = common::escapeControlCharacters(text);
    if (!noBlanks)
        return shown;
    std::string out;
    for (const char c : shown) {
        if (c == ' ')
            out += "\\x20";
        else
            out += c;
    }
    return out;
}

std::string jsonEventLine(const Event& event, const watch::Clock& clock)
{
    std::string out = "{\"event\":\"";
    out += watch::eventName(event.kind);
    out += "\",\"time\":\"" + watch::rfc3339(clock.wallTime(event.at)) + "\"";
    if (event.kind == EventKind::Summary) {
        if (event.summary)
            appendSummaryJson(out, *event.summary);
        return out + "}\n";
    }
    out += ',';
    appendJsonMember(out, "source", event.source);
    out += ',';
    appendJsonMember(out, "address", event.fields.address);
    out += ',';
    appendOptional(out, "port", event.fields.port);
    out += ',';
    appendOptional(out, "interval_minutes", event.fields.intervalMinutes);
    out += ',';
    appendJsonMember(out, "version", event.fields.version);
    out += ',';
    appendJsonMember(out, "schema", event.fields.schema);
    out += ",\"state\":\"";
    out += watch::stateName(event.state);
    out += "\",";
    appendNumber(out, "messages", event.messages);
    if (event.kind == EventKind::Changed) {
        out += ",\"changes\":{";
        bool first = true;
        for (const watch::FieldChange& change : event.changes) {
            if (!first)
                out += ',';
            first = false;
            out += '"';
            out += change.field;
            out += "\":{";
            appendValue(out, "old", change.before);
            out += ',';
            appendValue(out, "new", change.after);
            out += '}';
        }
        out += '}';
    }
    return out + "}\n";
}

std::string plainEventLine(const Event& event, const watch::Clock& clock)
{
    std::string out = watch::rfc3339(clock.wallTime(event.at));
    out += ' ';
    out += watch::eventName(event.kind);
    if (event.kind == EventKind::Summary) {
        if (!event.summary)
            return out + '\n';
        const watch::Summary& summary = *event.summary;
        const watch::NetworkTotals& totals = summary.totals;
        out += " sources=" + std::to_string(summary.sources) + " alive=" + std::to_string(summary.alive) +
               " late=" + std::to_string(summary.late) + " silent=" + std::to_string(summary.silent) +
               " ended=" + std::to_string(summary.ended) + " messages=" + std::to_string(totals.messages) +
               " own_messages=" + std::to_string(totals.ownMessages) + " not_zav=" + std::to_string(totals.notZav) +
               " too_long=" + std::to_string(totals.tooLong) + " refused=" + std::to_string(totals.refused) +
               " system_drops=" + plainNumber(totals.systemDrops) + " forgotten=" + std::to_string(totals.forgotten) +
               " messages_per_second=" + rate(totals.messagesPerSecond) + " seconds=" + rate(summary.seconds);
        return out + '\n';
    }
    out += ' ' + shownValue(event.source, true);
    if (event.kind == EventKind::Changed) {
        for (const watch::FieldChange& change : event.changes)
            out += " old_" + std::string(change.field) + '=' + plainValue(change.before);
    }
    out += " address=" + shownValue(event.fields.address, true);
    out += " port=" + plainNumber(event.fields.port);
    out += " interval_minutes=" + plainNumber(event.fields.intervalMinutes);
    out += " version=" + shownValue(event.fields.version, true);
    out += " schema=" + shownValue(event.fields.schema, true);
    out += " state=" + std::string(watch::stateName(event.state));
    out += " messages=" + std::to_string(event.messages);
    return out + '\n';
}

std::string tableEventLine(const watch::Event& event, const watch::Clock& clock)
{
    // The time of day is enough here; the date is in the JSON and plain streams.
    const std::string time = watch::rfc3339(clock.wallTime(event.at)).substr(11, 8);
    std::string line = time + " " + std::string(watch::eventName(event.kind)) + " " + shownValue(event.source, false);
    for (const watch::FieldChange& change : event.changes) {
        const auto text = [](const watch::FieldValue& value) {
            if (const auto* s = std::get_if<std::string>(&value))
                return shownValue(*s, false);
            if (const auto* n = std::get_if<std::uint32_t>(&value))
                return std::to_string(*n);
            return std::string("-");
        };
        // Appended piece by piece: a literal before a temporary string trips GCC 12's -Wrestrict.
        line += ' ';
        line += change.field;
        line += ' ';
        line += text(change.before);
        line += " -> ";
        line += text(change.after);
    }
    return line;
}

} // namespace app
