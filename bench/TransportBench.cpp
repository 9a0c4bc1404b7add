// The transport's receive path (wait, read, sender filter, parse) against the least any receiver
// must do, bare loops on loopback in the same run: poll + recvfrom for every datagram, and recvfrom
// with a poll only when nothing is waiting, which is how the transport reads. All read the same
// heartbeats, sent in batches that the socket buffer holds (loopback drops datagrams past ~60k/s
// into a default buffer); only the receiving is timed. Prints the median rates and the ratios.
//
// It binds a port from 50000 and sends to 127.0.0.1 only; run it cut off from the real network all
// the same: scripts/isolated.sh build/bench/bench/bench_transport
#include "platform/CancelSignal.h"
#include "platform/PrivateFolder.h"
#include "platform/Services.h"
#include "platform/posix/FileRegistry.h"
#include "platform/posix/PosixHostAddresses.h"
#include "platform/posix/PosixProcessLauncher.h"
#include "platform/posix/PosixSocketLibrary.h"
#include "platform/posix/PosixSystemLog.h"
#include "zav/zavUDP.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBatch = 64;        // datagrams per round: well inside the default receive buffer
constexpr int kLostAfterMs = 1000; // a datagram not there by then was dropped

// A heartbeat as our own transport sends it, zero byte included.
const std::string kHeartbeat = std::string("zav-stat\n{\nhop=1\nsource=zib-other.two\ntarget=*\n}\nhbeat.app\n{\n"
                                           "interval=5\nport=50123\nremote-ip=127.0.0.1\nversion=1.0.0\n}\n") +
                               '\0';

// The services a run has, with a store of its own: the sender filter on, our sender listed second.
struct BenchServices {
    BenchServices()
    {
        std::ofstream(folder.path() + "/registry.reg")
            << "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zav]\r\n\"ListenToAddress\"=\"10.0.0.1,127.0.0.1\"\r\n";
    }
    platform::PrivateFolder folder{"sondrik-bench-"};
    platform::CancelSignal cancel;
    platform::PosixProcessLauncher launcher;
    platform::FileRegistry registry{folder.path() + "/registry.reg"};
    platform::PosixSocketLibrary sockets;
    platform::PosixHostAddresses hostAddresses;
    platform::PosixSystemLog systemLog;
    platform::Services services{cancel, launcher, registry, sockets, hostAddresses, systemLog};
};

// Sends the batch from 127.0.0.1 to 127.0.0.1:port.
class Sender {
public:
    explicit Sender(std::uint16_t port) : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0))
    {
        to_.sin_family = AF_INET;
        to_.sin_port = htons(port);
        to_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    }
    ~Sender() { ::close(fd_); }
    Sender(const Sender&) = delete;
    Sender& operator=(const Sender&) = delete;

    bool sendBatch() const
    {
        for (int i = 0; i < kBatch; ++i)
            if (::sendto(fd_, kHeartbeat.data(), kHeartbeat.size(), 0, reinterpret_cast<const sockaddr*>(&to_),
                         sizeof to_) != static_cast<ssize_t>(kHeartbeat.size()))
                return false;
        return true;
    }

private:
    int fd_;
    sockaddr_in to_{};
};

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A loopback socket bound to a port the system picks; -1 when there is none.
int boundLoopbackSocket(std::uint16_t& port)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof local;
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    port = ntohs(local.sin_port);
    return fd;
}

// The bare loop: poll for the datagram, then read it. With `readFirst` it reads first and polls
// only when nothing is waiting, as the transport does.
void bareReceive(benchmark::State& state, bool readFirst)
{
    std::uint16_t port = 0;
    const int fd = boundLoopbackSocket(port);
    if (fd < 0) {
        state.SkipWithError("cannot bind a loopback socket");
        return;
    }
    const Sender sender(port);
    char buffer[2048];
    const auto read = [&] {
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        return ::recvfrom(fd, buffer, sizeof buffer, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &fromLength);
    };
    for (auto _ : state) {
        if (!sender.sendBatch()) {
            state.SkipWithError("send failed");
            break;
        }
        const auto start = Clock::now();
        for (int i = 0; i < kBatch; ++i) {
            ssize_t length = readFirst ? read() : -1;
            if (length < 0) {
                pollfd entry{fd, POLLIN, 0};
                length = ::poll(&entry, 1, kLostAfterMs) == 1 ? read() : -1;
            }
            if (length <= 0) {
                state.SkipWithError("a datagram was lost");
                break;
            }
            benchmark::DoNotOptimize(buffer);
        }
        state.SetIterationTime(secondsSince(start));
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    ::close(fd);
}

void transportReceive(benchmark::State& state)
{
    BenchServices bench;
    zav::CreateUDPResult created = zav::createUDP(true, bench.services);
    if (!created.transport) {
        state.SkipWithError("createUDP gave none");
        return;
    }
    zav::zavUDP& udp = *created.transport;
    const Sender sender(udp.getLocalPort());
    const int wake = bench.cancel.waitHandle(); // as the tests pass it
    for (auto _ : state) {
        if (!sender.sendBatch()) {
            state.SkipWithError("send failed");
            break;
        }
        const auto start = Clock::now();
        for (int i = 0; i < kBatch; ++i) {
            const zav::Ref<zav::zavMsg> msg = udp.receive(wake, kLostAfterMs);
            if (!msg) {
                state.SkipWithError("a datagram was lost or refused");
                break;
            }
            benchmark::DoNotOptimize(msg.get());
        }
        state.SetIterationTime(secondsSince(start));
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

BENCHMARK_CAPTURE(bareReceive, pollThenRead, false)->UseManualTime()->MinTime(1.0)->Repetitions(9);
BENCHMARK_CAPTURE(bareReceive, readFirst, true)->UseManualTime()->MinTime(1.0)->Repetitions(9);
BENCHMARK(transportReceive)->UseManualTime()->MinTime(1.0)->Repetitions(9);

// Shows the runs as usual and keeps the median rate of each benchmark for the ratio.
class RatioReporter final : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto rate = run.counters.find("items_per_second");
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median" && rate != run.counters.end())
                medians[run.run_name.function_name] = rate->second.value;
        }
    }
    std::map<std::string, double> medians;
};

} // namespace

int main(int argc, char** argv)
{
    // They take turns, repetition by repetition, so that a change in the machine's load (other
    // work on a shared machine) falls on both alike. A flag on the command line still wins.
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    argc = static_cast<int>(args.size());
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto median = [&](const std::string& name) {
        const auto found = reporter.medians.find(name);
        return found == reporter.medians.end() ? 0.0 : found->second;
    };
    const double pollThenRead = median("bareReceive/pollThenRead");
    const double readFirst = median("bareReceive/readFirst");
    const double ours = median("transportReceive");
    if (pollThenRead > 0 && readFirst > 0 && ours > 0)
        std::printf("\nmedian datagrams/s: transport receive %.0f; bare poll+recvfrom %.0f (ratio %.3f); bare "
                    "recvfrom, poll only when empty %.0f (ratio %.3f)\n",
                    ours, pollThenRead, ours / pollThenRead, readFirst, ours / readFirst);
    return 0;
}
