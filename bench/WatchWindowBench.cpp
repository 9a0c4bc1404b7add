// The watch window with 10,000 sources, in a real Qt event loop: how long from an input to the
// window painted with its effect, for scrolling (Page Down / Page Up in the table), sorting (a click
// on a column's header) and filtering (a character typed into the filter box, then erased). The
// window runs its real watch, joined through the fake hub, and the sources are real heartbeats sent
// to the hub; while it is measured, 400 heartbeats a second keep arriving, so that the window also
// takes its updates (at most four a second) as it would on a busy network.
//
// The time of one input: from just before it is sent to the window until the window's repaint that
// painted the table (or the filter's effect) has ended. Prints the median, the 90th percentile and
// the largest of each, in milliseconds.
//
// It enters a private network namespace of its own before anything else (it needs root or user
// namespaces) and sends only to the fake hub on 127.0.0.1 there.
//   QT_QPA_PLATFORM=offscreen build/release/bench/bench_watch_window
//   scripts/with-xvfb.sh build/release/bench/bench_watch_window
#include "app/desktop/CSondrikApp.h"
#include "app/desktop/watch/CWatchWindow.h"
#include "app/desktop/watch/WatchTableModel.h"

#include "PlatformDoubles.h"
#include "PrivateNetwork.h"
#include "Program.h"
#include "TempDir.h"

#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr int kSources = 10000;
constexpr int kRounds = 41; // inputs of each kind

// A basic heartbeat: the watch takes it as it takes hbeat.app, while the fake hub, which relays
// to every endpoint an hbeat.app announces, does not add 10,000 endpoints to relay each datagram to.
std::string heartbeat(int source, int version)
{
    return "zav-stat\n{\nhop=1\nsource=acme-dev.n" + std::to_string(source) +
           "\ntarget=*\n}\nhbeat.basic\n{\ninterval=5\nport=" + std::to_string(40000 + source % 20000) +
           "\nremote-ip=10.0." + std::to_string(source / 250) + "." + std::to_string(source % 250 + 1) +
           "\nversion=1.0." + std::to_string(version) + "\n}\n";
}

class HubSender {
public:
    HubSender() : socket_(::socket(AF_INET, SOCK_DGRAM, 0))
    {
        hub_.sin_family = AF_INET;
        hub_.sin_port = htons(3865);
        hub_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    }
    ~HubSender() { ::close(socket_); }
    void send(const std::string& text)
    {
        ::sendto(socket_, text.data(), text.size(), 0, reinterpret_cast<const sockaddr*>(&hub_), sizeof hub_);
    }

private:
    int socket_;
    sockaddr_in hub_{};
};

// Watches the window's repaints: a repaint (the window's update request) that painted the table's
// rows or the filter box after the input ends the input's time.
class PaintClock : public QObject {
public:
    PaintClock(QWidget& window, std::vector<QWidget*> painted) : window_(window), painted_(std::move(painted))
    {
        window_.installEventFilter(this);
        for (QWidget* widget : painted_)
            widget->installEventFilter(this);
    }

    // Sends the input and runs the event loop until its effect is painted; milliseconds.
    double time(const std::function<void()>& input)
    {
        done_ = false;
        measuring_ = true;
        timer_.start();
        input();
        QElapsedTimer limit;
        limit.start();
        while (!done_ && limit.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        measuring_ = false;
        return done_ ? elapsed_ : -1;
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (!measuring_)
            return false;
        if (event->type() == QEvent::Paint && object != &window_)
            sawPaint_ = true;
        if (object == &window_ && event->type() == QEvent::UpdateRequest) {
            // The whole repaint happens inside this event: handled here, it is timed to its end.
            sawPaint_ = false;
            static_cast<QObject&>(window_).event(event);
            if (sawPaint_ && !done_) {
                elapsed_ = static_cast<double>(timer_.nsecsElapsed()) / 1e6;
                done_ = true;
            }
            return true;
        }
        return false;
    }

private:
    QWidget& window_;
    std::vector<QWidget*> painted_;
    QElapsedTimer timer_;
    bool measuring_ = false;
    bool sawPaint_ = false;
    bool done_ = false;
    double elapsed_ = 0;
};

void printFigures(const char* what, std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    const auto at = [&](double share) { return times[static_cast<std::size_t>(share * double(times.size() - 1))]; };
    std::printf("%-10s median %7.2f ms   p90 %7.2f ms   max %7.2f ms   (%zu inputs)\n", what, at(0.5), at(0.9),
                times.back(), times.size());
}

} // namespace

int main(int argc, char** argv)
{
    if (const std::string why = testing_support::enterPrivateNetwork(); !why.empty()) {
        std::cerr << "bench_watch_window: no private network namespace: " << why << "\n";
        return 1;
    }
    testing_support::ChildProgram hub(SONDRIK_FAKE_HUB, {"quiet", "buffer=4194304"});
    if (hub.readLine(10s) != std::optional<std::string>("ready")) {
        std::cerr << "bench_watch_window: the fake hub did not start\n";
        return 1;
    }
    app::CSondrikApp::prepareProcess(std::cerr);
    app::CSondrikApp application(argc, argv);
    testing_support::TempDir dir;
    testing_support::TestServices platform(dir / "registry.reg");
    watch::WatchOptions options;
    options.sendRequest = false;
    app::CWatchWindow window(platform.services(), nullptr, options);
    window.resize(1000, 700);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    const app::WatchTableModel& model = window.model();
    auto* table = window.findChild<QTableView*>(QStringLiteral("sources"));
    auto* filter = window.findChild<QLineEdit*>(QStringLiteral("filter"));

    // The sources, 100 every 20 ms so that no socket buffer on the way overflows, until the table
    // holds them all.
    HubSender sender;
    QElapsedTimer fill;
    fill.start();
    for (int pass = 0; pass < 5 && model.rowCount() < kSources; ++pass) {
        for (int first = 0; first < kSources; first += 100) {
            for (int i = first; i < first + 100; ++i)
                if (!model.rowOf("acme-dev.n" + std::to_string(i)))
                    sender.send(heartbeat(i, 0));
            QTest::qWait(20);
        }
        for (int waited = 0; waited < 3000 && model.rowCount() < kSources; waited += 50)
            QTest::qWait(50);
    }
    if (model.rowCount() < kSources) {
        std::cerr << "bench_watch_window: the window holds " << model.rowCount() << " sources, not " << kSources << "; "
                  << qPrintable(window.findChild<QLabel*>(QStringLiteral("totals"))->text()) << "\n";
        return 1;
    }
    std::printf("%d sources in the window after %.1f s\n", kSources, double(fill.elapsed()) / 1000);

    // The busy network while it is measured: 40 heartbeats every 100 ms, a new version now and then.
    int next = 0;
    QTimer traffic;
    QObject::connect(&traffic, &QTimer::timeout, [&] {
        for (int i = 0; i < 40; ++i, ++next)
            sender.send(heartbeat(next % kSources, next / kSources % 3));
    });
    traffic.start(100);
    QTest::qWait(1000);

    PaintClock clock(window, {table->viewport(), table->horizontalHeader()->viewport(), filter});
    table->setFocus();
    // From the middle of the table, so that every Page Up and Page Down moves it (one at the top
    // would change nothing, and the next repaint would come only with the next update).
    table->selectRow(kSources / 2);
    QTest::qWait(300);
    std::vector<double> scrolling, sorting, filtering;
    for (int round = 0; round < kRounds; ++round) {
        const Qt::Key key = round % 8 < 4 ? Qt::Key_PageDown : Qt::Key_PageUp;
        scrolling.push_back(clock.time([&] { QTest::keyClick(table, key); }));
        QTest::qWait(20);
    }
    QHeaderView* header = table->horizontalHeader();
    const int columns[] = {0, 4, 8, 6, 2, 7};
    for (int round = 0; round < kRounds; ++round) {
        const int column = columns[round % std::size(columns)];
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
        sorting.push_back(clock.time([&] { QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at); }));
        QTest::qWait(20);
    }
    filter->setFocus();
    for (int round = 0; round < kRounds; ++round) {
        const bool type = round % 2 == 0;
        filtering.push_back(clock.time([&] {
            if (type)
                QTest::keyClick(filter, Qt::Key_7);
            else
                QTest::keyClick(filter, Qt::Key_Backspace);
        }));
        QTest::qWait(20);
    }
    traffic.stop();

    std::printf("platform %s, %d sources, 400 heartbeats/s arriving\n", qPrintable(QGuiApplication::platformName()),
                model.rowCount() > 0 ? kSources : 0);
    for (const auto* times : {&scrolling, &sorting, &filtering})
        if (std::find(times->begin(), times->end(), -1.0) != times->end()) {
            std::cerr << "bench_watch_window: an input was never painted\n";
            return 1;
        }
    printFigures("scrolling", scrolling);
    printFigures("sorting", sorting);
    printFigures("filtering", filtering);
    window.reject();
    return 0;
}
