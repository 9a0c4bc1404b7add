// The rows of the watch's windows: sorted by any column, narrowed by any text, changed row by row
// as the watch reports, with the cell texts (age, state word, escaped values) and the collector
// that hands the watch's changes to a window. Expectations typed by hand.
#include "app/watchview/WatchRows.h"
#include "app/watchview/WatchCollector.h"
#include "app/watchview/WatchColumns.h"
#include "platform/CancelSignal.h"
#include "watch/SourceTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using app::SourceRow;
using app::WatchColumn;
using app::WatchRows;
using app::WatchUpdate;

const watch::TimePoint kStart = watch::TimePoint() + 1000h;

SourceRow row(std::string source, std::string address, std::optional<std::uint16_t> port, std::string version,
              std::optional<std::uint32_t> interval, std::chrono::seconds heardAgo, watch::SourceState state,
              std::uint64_t messages)
{
    SourceRow r;
    r.source = std::move(source);
    r.fields.schema = "hbeat.app";
    r.fields.address = std::move(address);
    r.fields.port = port;
    r.fields.version = std::move(version);
    r.fields.intervalMinutes = interval;
    r.lastHeard = kStart - heardAgo;
    r.state = state;
    r.messages = messages;
    return r;
}

// Four sources that differ in every column.
std::vector<SourceRow> fourSources()
{
    using S = watch::SourceState;
    return {
        row("acme-lamp.kitchen", "10.0.0.10", 50001, "1.2", 5, 3s, S::Alive, 40),
        row("Beta-dimmer.hall", "10.0.0.9", 50003, "0.9", 1, 200s, S::Late, 7),
        row("cora-sensor.attic", "192.168.1.2", std::nullopt, "2.0", 15, 10s, S::Ended, 120),
        row("acme-blind.porch", "", 50002, "", std::nullopt, 4000s, S::Silent, 1),
    };
}

// Replays the steps it is told on a list of its own, as a view's rows would follow them.
class Recorder final : public app::ShownRowsObserver {
public:
    explicit Recorder(const WatchRows& rows) : rows_(rows) { sync(); }
    void beginRemove(std::size_t at) override
    {
        steps.push_back("remove " + std::to_string(at));
        mirror_.erase(mirror_.begin() + static_cast<std::ptrdiff_t>(at));
    }
    void beginInsert(std::size_t at) override
    {
        steps.push_back("insert " + std::to_string(at));
        pendingInsert_ = at;
    }
    void endInsert() override
    {
        mirror_.insert(mirror_.begin() + static_cast<std::ptrdiff_t>(pendingInsert_),
                       rows_.shown(pendingInsert_).source);
    }
    void changed(std::size_t first, std::size_t last) override
    {
        steps.push_back("changed " + std::to_string(first) + "-" + std::to_string(last));
    }
    void beginRebuild() override { steps.push_back("rebuild"); }
    void endRebuild() override { sync(); }

    std::vector<std::string> mirror() const { return mirror_; }
    std::vector<std::string> steps;

private:
    void sync()
    {
        mirror_.clear();
        for (std::size_t i = 0; i < rows_.shownCount(); ++i)
            mirror_.push_back(rows_.shown(i).source);
    }
    const WatchRows& rows_;
    std::vector<std::string> mirror_;
    std::size_t pendingInsert_ = 0;
};

std::vector<std::string> shownSources(const WatchRows& rows)
{
    std::vector<std::string> sources;
    for (std::size_t i = 0; i < rows.shownCount(); ++i)
        sources.push_back(rows.shown(i).source);
    return sources;
}

WatchRows filled(std::vector<SourceRow> sources)
{
    WatchRows rows;
    WatchUpdate update;
    update.rows = std::move(sources);
    app::ShownRowsObserver ignore;
    rows.apply(update, ignore);
    return rows;
}

struct SortCase {
    WatchColumn column;
    bool ascending;
    std::vector<std::string> order;
};

TEST(WatchRows, SortByEveryColumnEitherWay)
{
    const std::string lamp = "acme-lamp.kitchen", dimmer = "Beta-dimmer.hall", sensor = "cora-sensor.attic",
                      blind = "acme-blind.porch";
    const SortCase cases[] = {
        {WatchColumn::Source, true, {blind, lamp, dimmer, sensor}}, // letters in either case side by side
        {WatchColumn::Source, false, {sensor, dimmer, lamp, blind}},
        {WatchColumn::Device, true, {blind, dimmer, lamp, sensor}},
        {WatchColumn::Address, true, {dimmer, lamp, sensor, blind}}, // 10.0.0.9 before 10.0.0.10; none last
        {WatchColumn::Port, true, {sensor, lamp, blind, dimmer}},    // none first
        {WatchColumn::Version, true, {blind, dimmer, lamp, sensor}},
        {WatchColumn::Interval, true, {blind, dimmer, lamp, sensor}},
        {WatchColumn::Heard, true, {lamp, sensor, dimmer, blind}}, // the youngest age first
        {WatchColumn::Heard, false, {blind, dimmer, sensor, lamp}},
        {WatchColumn::State, true, {lamp, dimmer, blind, sensor}}, // alive, late, silent, ended
        {WatchColumn::Messages, false, {sensor, lamp, dimmer, blind}},
    };
    WatchRows rows = filled(fourSources());
    for (const SortCase& c : cases) {
        Recorder recorder(rows);
        rows.sortBy(c.column, c.ascending, recorder);
        EXPECT_EQ(shownSources(rows), c.order) << app::columnTitle(c.column) << (c.ascending ? " up" : " down");
        EXPECT_EQ(recorder.mirror(), c.order);
    }
}

TEST(WatchRows, FilterNarrowsByAnyShownTextButTheAge)
{
    const struct {
        std::string text;
        std::vector<std::string> shown;
    } cases[] = {
        {"", {"acme-blind.porch", "acme-lamp.kitchen", "Beta-dimmer.hall", "cora-sensor.attic"}},
        {"ACME", {"acme-blind.porch", "acme-lamp.kitchen"}}, // either case
        {"dimmer", {"Beta-dimmer.hall"}},                    // the device too
        {"192.168", {"cora-sensor.attic"}},
        {"50002", {"acme-blind.porch"}},
        {"15 min", {"cora-sensor.attic"}},
        {"late", {"Beta-dimmer.hall"}}, // the state word
        {"120", {"cora-sensor.attic"}}, // messages
        {"3s", {}},                     // the age is not filtered on
        {"nowhere", {}},
    };
    WatchRows rows = filled(fourSources());
    for (const auto& c : cases) {
        Recorder recorder(rows);
        rows.filterBy(c.text, recorder);
        EXPECT_EQ(shownSources(rows), c.shown) << '"' << c.text << '"';
    }
}

TEST(WatchRows, AnUpdateMovesOnlyTheRowsItTouches)
{
    WatchRows rows = filled(fourSources());
    Recorder recorder(rows);
    rows.sortBy(WatchColumn::Messages, true, recorder); // blind 1, dimmer 7, lamp 40, sensor 120
    recorder.steps.clear();

    WatchUpdate update;
    SourceRow dimmer = *rows.find("Beta-dimmer.hall");
    dimmer.messages = 8; // stays second
    SourceRow blind = *rows.find("acme-blind.porch");
    blind.messages = 500; // moves to the end
    update.rows = {dimmer, blind};
    update.rows.push_back(row("delta-fan.roof", "10.0.0.3", 50009, "1.0", 5, 0s, watch::SourceState::Alive, 30));
    rows.apply(update, recorder);

    const std::vector<std::string> order = {"Beta-dimmer.hall", "delta-fan.roof", "acme-lamp.kitchen",
                                            "cora-sensor.attic", "acme-blind.porch"};
    EXPECT_EQ(shownSources(rows), order);
    EXPECT_EQ(recorder.mirror(), order);
    EXPECT_EQ(recorder.steps, (std::vector<std::string>{"remove 0", "insert 3", "insert 1", "changed 0-0"}));
    EXPECT_EQ(rows.shown(0).messages, 8u);
}

TEST(WatchRows, EventsCarryTheStateAndFieldsAndAFilteredRowStaysOut)
{
    WatchRows rows = filled(fourSources());
    Recorder recorder(rows);
    rows.filterBy("alive", recorder); // the lamp only
    recorder.steps.clear();

    WatchUpdate update;
    watch::Event ended;
    ended.kind = watch::EventKind::Ended;
    ended.at = kStart;
    ended.source = "acme-lamp.kitchen";
    ended.fields = rows.find("acme-lamp.kitchen")->fields;
    ended.state = watch::SourceState::Ended;
    ended.messages = 41;
    watch::Event appeared = ended;
    appeared.kind = watch::EventKind::Appeared;
    appeared.source = "echo-meter.cellar";
    appeared.state = watch::SourceState::Alive;
    appeared.messages = 1;
    watch::Event summary;
    summary.kind = watch::EventKind::Summary;
    update.events = {ended, appeared, summary};
    rows.apply(update, recorder);

    EXPECT_EQ(shownSources(rows), (std::vector<std::string>{"echo-meter.cellar"}));
    EXPECT_EQ(recorder.mirror(), shownSources(rows));
    ASSERT_NE(rows.find("acme-lamp.kitchen"), nullptr);
    EXPECT_EQ(rows.find("acme-lamp.kitchen")->state, watch::SourceState::Ended);
    EXPECT_EQ(rows.find("acme-lamp.kitchen")->messages, 41u);
    EXPECT_EQ(rows.size(), 5u);
}

TEST(WatchRows, ACompleteUpdateDropsTheSourcesTheWatchForgot)
{
    WatchRows rows = filled(fourSources());
    WatchUpdate update;
    update.complete = true;
    update.rows = {fourSources()[2]};
    Recorder recorder(rows);
    rows.apply(update, recorder);
    EXPECT_EQ(recorder.steps, (std::vector<std::string>{"rebuild"}));
    EXPECT_EQ(shownSources(rows), (std::vector<std::string>{"cora-sensor.attic"}));
    EXPECT_EQ(rows.find("acme-lamp.kitchen"), nullptr);
}

TEST(WatchColumns, CellTextsEscapeTheNetworkAndCountTheAge)
{
    SourceRow r = row("acme-lamp.kit\x1b[2Jchen", "10.0.0.7", 50001, "1.0 \xe9", 5, 0s, watch::SourceState::Late, 12);
    r.lastHeard = kStart - 125s;
    const std::pair<WatchColumn, std::string> cells[] = {
        {WatchColumn::Source, "acme-lamp.kit\\x1b[2Jchen"},
        {WatchColumn::Device, "lamp"},
        {WatchColumn::Address, "10.0.0.7"},
        {WatchColumn::Port, "50001"},
        {WatchColumn::Version, "1.0 \\xe9"},
        {WatchColumn::Interval, "5 min"},
        {WatchColumn::Heard, "2m"},
        {WatchColumn::State, "late"},
        {WatchColumn::Messages, "12"},
    };
    for (const auto& [column, text] : cells)
        EXPECT_EQ(app::cellText(r, column, kStart), text) << app::columnTitle(column);

    const std::pair<watch::SourceState, std::string> words[] = {{watch::SourceState::Alive, "alive"},
                                                                {watch::SourceState::Late, "late"},
                                                                {watch::SourceState::Silent, "silent"},
                                                                {watch::SourceState::Ended, "ended"}};
    for (const auto& [state, word] : words) {
        r.state = state;
        EXPECT_EQ(app::cellText(r, WatchColumn::State, kStart), word);
    }
    const std::pair<std::chrono::seconds, std::string> ages[] = {{0s, "0s"},     {59s, "59s"},  {60s, "1m"},
                                                                 {3599s, "59m"}, {7200s, "2h"}, {200000s, "2d"}};
    for (const auto& [ago, text] : ages) {
        r.lastHeard = kStart - ago;
        EXPECT_EQ(app::cellText(r, WatchColumn::Heard, kStart), text) << ago.count();
    }
    // A source heard after the window's clock read (the threads' clocks race): no negative age.
    r.lastHeard = kStart + 2s;
    EXPECT_EQ(app::cellText(r, WatchColumn::Heard, kStart), "0s");
}

TEST(WatchColumns, TotalsLineNamesDropsOnlyWhereCounted)
{
    watch::NetworkTotals totals;
    totals.messagesPerSecond = 2.25;
    totals.refused = 1;
    totals.notZav = 2;
    totals.tooLong = 3;
    watch::Summary counts;
    counts.sources = 4;
    counts.alive = 1;
    counts.late = 1;
    counts.silent = 1;
    counts.ended = 1;
    EXPECT_EQ(app::totalsText(totals, counts),
              "2.2 messages/s   4 sources: 1 alive, 1 late, 1 silent, 1 ended   refused 1   not Zav 2   too long 3");
    totals.systemDrops = 0;
    EXPECT_EQ(app::totalsText(totals, counts),
              "2.2 messages/s   4 sources: 1 alive, 1 late, 1 silent, 1 ended   refused 1   not Zav 2   too long 3"
              "   dropped 0");
}

watch::Observation heartbeat(std::string source, std::string version)
{
    watch::Observation seen;
    seen.source = std::move(source);
    seen.schemaClass = "hbeat";
    seen.schemaType = "app";
    seen.address = "10.0.0.1";
    seen.port = "50001";
    seen.interval = "5";
    seen.version = std::move(version);
    return seen;
}

std::vector<std::string> sourcesOf(const WatchUpdate& update)
{
    std::vector<std::string> sources;
    for (const SourceRow& r : update.rows)
        sources.push_back(r.source);
    std::sort(sources.begin(), sources.end());
    return sources;
}

TEST(WatchCollector, HandsOverWhatChangedSinceTheLastTakeAndTellsOnce)
{
    platform::CancelSignal wake;
    int told = 0;
    app::WatchCollector collector(wake, [&] { ++told; });
    watch::SourceTable table;
    watch::TimePoint now = kStart;

    table.heard(heartbeat("acme-lamp.one", "1.0"), now);
    table.heard(heartbeat("acme-lamp.two", "1.0"), now);
    const std::vector<watch::Event> appeared = table.takeEvents();
    collector.show(appeared);
    collector.refresh(table, {}, now);
    table.heard(heartbeat("acme-lamp.two", "1.1"), now + 200ms);
    collector.show(table.takeEvents());
    now += 300ms;
    collector.refresh(table, {}, now);
    EXPECT_EQ(told, 1); // the window has not taken the first update yet

    WatchUpdate first = collector.take();
    EXPECT_EQ(sourcesOf(first), (std::vector<std::string>{"acme-lamp.one", "acme-lamp.two"}));
    ASSERT_EQ(first.events.size(), 3u);
    EXPECT_EQ(first.events[2].kind, watch::EventKind::Changed);
    EXPECT_EQ(first.counts.sources, 2u);
    EXPECT_FALSE(first.finished);

    // The second refresh's rows are the ones heard since the first: one walk of the changed end.
    const watch::TimePoint lastRefresh = now;
    EXPECT_EQ(collector.nextRefresh(), lastRefresh + app::WatchCollector::kIdleGap); // nothing new
    now += 300ms;
    table.heard(heartbeat("acme-lamp.one", "1.0"), now);
    collector.heard();
    EXPECT_EQ(collector.nextRefresh(), lastRefresh + app::WatchCollector::kUpdateGap);
    collector.refresh(table, {}, now);
    EXPECT_EQ(told, 2);
    const WatchUpdate second = collector.take();
    EXPECT_EQ(sourcesOf(second), (std::vector<std::string>{"acme-lamp.one"}));
    EXPECT_TRUE(second.events.empty());

    collector.finish(watch::WatchResult{true, {}});
    EXPECT_EQ(told, 3);
    EXPECT_TRUE(collector.take().finished);
}

TEST(WatchCollector, ARequestIsTakenOnceAndTheWakeLowered)
{
    platform::CancelSignal wake;
    app::WatchCollector collector(wake, nullptr);
    collector.wantRequest();
    wake.raise();
    EXPECT_TRUE(collector.input());
    EXPECT_FALSE(wake.isRaised());
    EXPECT_TRUE(collector.takeRequest());
    EXPECT_FALSE(collector.takeRequest());
}

} // namespace
