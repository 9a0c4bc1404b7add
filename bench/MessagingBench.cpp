// Throughput of the messaging library: every datagram from the LAN is parsed, every heartbeat is
// written out, and long value lists are cut into values. Each benchmark also counts the heap
// allocations of one pass ("allocs"), through the counting operator new of AllocationCount.cpp.
//
// Pinned, repeated and interleaved, the figures are comparable within one run:
//   taskset -c 1 build/bench/bench/bench_messaging --benchmark_repetitions=10
//       --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
#include "AllocationCount.h"
#include "zav/MessageText.h"
#include "zav/zavMsg.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace {

// Heap allocations per iteration, as a counter of the benchmark's row.
class AllocationCounter {
public:
    explicit AllocationCounter(benchmark::State& state) : state_(state), before_(heapAllocations()) {}
    ~AllocationCounter()
    {
        const auto iterations = static_cast<double>(state_.iterations());
        state_.counters["allocs"] =
            static_cast<double>(heapAllocations() - before_) / (iterations > 0 ? iterations : 1);
    }

private:
    benchmark::State& state_;
    std::size_t before_;
};

// The heartbeat request that the application scan sends, 85 characters.
const char* const kRequestText =
    "zav-cmnd\n{\nhop=1\nsource=zib-sondrik.one\ntarget=*\n}\nhbeat.request\n{\ncommand=request\n}\n";

// An application's heartbeat, as every application on the LAN sends it every few minutes and as
// each answers the scan's request: four items, 119 characters.
const char* const kHeartbeatText = "zav-stat\n{\nhop=1\nsource=zib-other.two\ntarget=*\n}\nhbeat.app\n{\n"
                                   "interval=5\nport=50123\nremote-ip=127.0.0.1\nversion=1.0.0\n}\n";

void parseText(benchmark::State& state, const char* text)
{
    const std::string_view whole(text);
    AllocationCounter allocations(state);
    for (auto _ : state) {
        auto msg = zav::parseMessage(text);
        benchmark::DoNotOptimize(msg.get());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(whole.size()));
}

void parseRequest(benchmark::State& state)
{
    parseText(state, kRequestText);
}
BENCHMARK(parseRequest);

void parseHeartbeat(benchmark::State& state)
{
    parseText(state, kHeartbeatText);
}
BENCHMARK(parseHeartbeat);

// As the transport parses a datagram: its bytes and their count, no NUL needed after them.
void parseDatagram(benchmark::State& state, const char* text)
{
    const std::string_view whole(text);
    AllocationCounter allocations(state);
    for (auto _ : state) {
        auto msg = zav::parseMessage(whole.data(), whole.size());
        benchmark::DoNotOptimize(msg.get());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(whole.size()));
}
BENCHMARK_CAPTURE(parseDatagram, request, kRequestText);
BENCHMARK_CAPTURE(parseDatagram, heartbeat, kHeartbeatText);

// The least any parser of this format must do, for scale: find the trimmed lines and split the
// name/value lines at "=", keeping views into the caller's text, with no message, no validation,
// no lower-casing and no copy of the text.
struct LineViews {
    std::array<std::string_view, 24> names;
    std::array<std::string_view, 24> values;
    std::size_t count = 0;
};

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

void splitIntoLines(const char* text, LineViews& out)
{
    out.count = 0;
    const char* at = text;
    while (out.count < out.names.size()) {
        while (isBlank(*at))
            ++at;
        if (*at == '\0')
            return;
        const char* end = at;
        while (*end != '\0' && *end != '\n' && *end != '\r')
            ++end;
        const char* last = end;
        while (last > at && (last[-1] == ' ' || last[-1] == '\t'))
            --last;
        const std::string_view line(at, static_cast<std::size_t>(last - at));
        const std::size_t equals = line.find('=');
        out.names[out.count] = line.substr(0, equals);
        out.values[out.count] = equals == std::string_view::npos ? std::string_view() : line.substr(equals + 1);
        ++out.count;
        at = end;
    }
}

void baselineLineViews(benchmark::State& state, const char* text)
{
    AllocationCounter allocations(state);
    LineViews views;
    for (auto _ : state) {
        splitIntoLines(text, views);
        benchmark::DoNotOptimize(views);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(baselineLineViews, request, kRequestText);
BENCHMARK_CAPTURE(baselineLineViews, heartbeat, kHeartbeatText);

// What the transport does for every heartbeat: build the message, then its text.
void buildHeartbeatText(benchmark::State& state)
{
    AllocationCounter allocations(state);
    for (auto _ : state) {
        auto msg = zav::createMessage("zav-stat", "zib-sondrik.one", "*", "hbeat", "app");
        msg->addValue("interval", "5", ',');
        msg->addValue("port", "50000", ',');
        msg->addValue("remote-ip", "192.168.0.10", ',');
        msg->addValue("version", "1.0.0", ',');
        benchmark::DoNotOptimize(msg->getText().data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(buildHeartbeatText);

// A comma list of 1024 characters, cut into values of at most 128.
std::string commaList()
{
    std::string list;
    for (int i = 100000; list.size() < 1024; ++i) {
        list += std::to_string(i);
        list += ',';
    }
    list.resize(1024);
    return list;
}

void splitCommaList(benchmark::State& state)
{
    const std::string list = commaList();
    AllocationCounter allocations(state);
    for (auto _ : state) {
        zav::zavMsgItem item("list");
        benchmark::DoNotOptimize(item.addValue(list, ','));
        benchmark::DoNotOptimize(item.getValues().data());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(list.size()));
}
BENCHMARK(splitCommaList);

} // namespace

BENCHMARK_MAIN();
