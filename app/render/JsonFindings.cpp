#include "app/render/JsonFindings.h"

#include "app/render/GeneralAdvice.h"
#include "app/render/JsonWriter.h"
#include "app/render/TestFindings.h"
#include "platform/UtcTime.h"

#include <nlohmann/json.hpp>

#include <array>
#include <ctime>

namespace app {

using report::FirewallResults;
using report::FoundApplication;
using report::HubResults;
using report::ReportEntry;
using report::ReportEntryKind;
using report::ScanResults;
using report::SettingsResults;

namespace {

using json = nlohmann::ordered_json;

std::string_view kindName(ReportEntryKind kind)
{
    switch (kind) {
    case ReportEntryKind::Info:
        return "info";
    case ReportEntryKind::Warning:
        return "warning";
    case ReportEntryKind::Error:
        return "error";
    case ReportEntryKind::Heading:
        return "heading";
    case ReportEntryKind::SubHeading:
        return "subheading";
    case ReportEntryKind::Link:
        return "link";
    }
    return "info";
}

json entriesOf(std::span<const ReportEntry> entries)
{
    json list = json::array();
    for (const ReportEntry& entry : entries)
        list.push_back({{"kind", kindName(entry.kind)},
                        {"text_number", entry.textNumber},
                        {"text", entry.text},
                        {"link", entry.link},
                        {"line_break", entry.lineBreak},
                        {"advice", entry.kind == ReportEntryKind::Warning && isGeneralAdvice(entry.textNumber)}});
    return list;
}

json notesOf(std::span<const AdviceNote> notes)
{
    json list = json::array();
    for (const AdviceNote& note : notes)
        list.push_back({{"text_number", note.textNumber}, {"text", note.text}, {"after_entry", note.afterEntry}});
    return list;
}

// A value the test could not learn is null.
template <typename Value>
json orNull(const std::optional<Value>& value)
{
    return value ? json(*value) : json(nullptr);
}

json textOrNull(const std::string& text)
{
    return text.empty() ? json(nullptr) : json(text);
}

// Each test's results under the names of its kind; a test without results of its own has null.
struct ResultsJson {
    json operator()(std::monostate) const { return nullptr; }
    json operator()(const SettingsResults& results) const
    {
        return {{"store", results.store},
                {"store_error", orNull(results.storeError)},
                {"broadcast_address", orNull(results.broadcastAddress)},
                {"listen_on_address", orNull(results.listenOnAddress)},
                {"listen_to_addresses", orNull(results.listenToAddresses)},
                {"local_addresses", results.localAddresses}};
    }
    json operator()(const HubResults& results) const
    {
        json holder = nullptr;
        if (results.holder)
            holder = {{"program", results.holder->program},
                      {"pid", orNull(results.holder->pid)},
                      {"path", orNull(results.holder->path)}};
        return {{"port_held", results.portHeld}, {"holder", std::move(holder)}, {"old_server", results.oldServer}};
    }
    json operator()(const FirewallResults& results) const
    {
        return {{"echo_received", results.echoReceived}, {"echo_ms", orNull(results.echoMs)}};
    }
    json operator()(const ScanResults& results) const
    {
        json applications = json::array();
        for (const FoundApplication& app : results.applications)
            applications.push_back({{"source", app.source},
                                    {"device", textOrNull(app.device)},
                                    {"address", textOrNull(app.address)},
                                    {"port", orNull(app.portNumber)},
                                    {"interval_minutes", orNull(app.intervalMinutes)},
                                    {"version", textOrNull(app.version)},
                                    {"schema", app.schema},
                                    {"reply_ms", app.replyMs}});
        return {{"applications", std::move(applications)}, {"dropped", orNull(results.dropped)}};
    }
};

// The applications that answered, with each value as it was sent: the document's first form of
// the scan's findings, kept for the readers written for it.
json applicationsOf(std::span<const TestFindings> tests)
{
    json applications = json::array();
    for (const TestFindings& test : tests) {
        const auto* scan = test.results != nullptr ? std::get_if<ScanResults>(test.results) : nullptr;
        if (scan == nullptr)
            continue;
        for (const FoundApplication& app : scan->applications)
            applications.push_back({{"source", app.source},
                                    {"device", app.device},
                                    {"address", app.address},
                                    {"port", app.port},
                                    {"interval", app.interval},
                                    {"version", app.version}});
    }
    return applications;
}

} // namespace

std::string findingsJson(const RunDescription& run, std::span<const TestFindings> tests)
{
    const FindingCounts counts = countFindings(tests);
    json ran = json::array();
    json notRun = json::array();
    bool stopped = false;
    for (const TestFindings& test : tests) {
        const TestOutcome& outcome = test.outcome;
        const json named{{"key", test.key}, {"name", test.name}};
        switch (outcome.state) {
        case TestOutcome::State::Ran: {
            json entry = named;
            entry["stopped_run"] = outcome.stoppedRun;
            entry["entries"] = entriesOf(test.entries);
            entry["notes"] = notesOf(test.notes);
            entry["results"] = test.results != nullptr ? std::visit(ResultsJson{}, *test.results) : json(nullptr);
            ran.push_back(std::move(entry));
            stopped = stopped || outcome.stoppedRun;
            break;
        }
        case TestOutcome::State::NotSelected: {
            json entry = named;
            entry["reason"] = "not_selected";
            notRun.push_back(std::move(entry));
            break;
        }
        case TestOutcome::State::Stopped: {
            json entry = named;
            entry["reason"] = "stopped";
            entry["stopped_by"] = outcome.stoppedBy < tests.size() ? tests[outcome.stoppedBy].key : "";
            notRun.push_back(std::move(entry));
            break;
        }
        }
    }
    const json document{
        {"schema_version", kFindingsSchemaVersion},
        {"program", "sondrik"},
        {"version", run.version},
        {"host", run.host},
        {"time", run.time},
        {"settings_store", run.settingsStore},
        {"report_file", {{"path", run.reportPath}, {"written", run.reportWritten}}},
        {"stopped", stopped},
        {"counts", {{"errors", counts.errors}, {"warnings", counts.warnings}, {"advice", counts.advice}}},
        {"tests", std::move(ran)},
        {"applications", applicationsOf(tests)},
        {"not_run", std::move(notRun)},
    };
    std::string text = writeJson(document);
    text += '\n';
    return text;
}

std::string rfc3339Now()
{
    const std::tm utc = platform::utcTime(std::time(nullptr));
    std::array<char, 32> text{};
    const std::size_t length = std::strftime(text.data(), text.size(), "%Y-%m-%dT%H:%M:%SZ", &utc);
    return std::string(text.data(), length);
}

} // namespace app
