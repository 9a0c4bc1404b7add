// Throughput of the messaging library: every datagram from the LAN is parsed, every heartbeat is
// written out, and long value lists are cut into values.
#include "zav/MessageText.h"
#include "zav/zavMsg.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// The heartbeat request that the application scan sends, 85 characters.
const char* const kRequestText =
    "zav-cmnd\n{\nhop=1\nsource=zib-sondrik.one\ntarget=*\n}\nhbeat.request\n{\ncommand=request\n}\n";

void parseRequest(benchmark::State& state)
{
    for (auto _ : state) {
        auto msg = zav::parseMessage(kRequestText);
        benchmark::DoNotOptimize(msg.get());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * 85);
}
BENCHMARK(parseRequest);

// What the transport does for every heartbeat: build the message, then its text.
void buildHeartbeatText(benchmark::State& state)
{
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
