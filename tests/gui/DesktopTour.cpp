// A walk through the desktop program as a user takes it, for the screenshots of the README and the
// figures of the desktop program: the selection dialog opens, a run goes to its report, and a run
// that waits is cancelled from its progress window.
//
//   desktop_tour [--screenshots DIR] [--timings]
//
// --screenshots writes dialog.png, progress.png and report.png to DIR (an X display is needed:
// the windows are taken from the screen, as the user sees them). --timings prints one line per
// figure, "name value": launch_to_dialog_ms, run_to_report_window_ms (the run, and the report
// window made and shown), run_to_report_loaded_ms, report_open_rss_kb (this process),
// report_open_tree_rss_kb and report_open_tree_pss_kb (with the web engine's helper processes),
// cancel_to_window_gone_ms and cancel_to_dialog_free_ms. The script that sets
// SONDRIK_TOUR_LAUNCHED_NS (date +%s%N) just before it starts the tour gets the launch figure from
// there; otherwise it counts from the process's start as the kernel records it.
//
// The tour enters a network namespace of its own before anything else, and builds a small LAN in it:
// this PC at 10.77.0.2/24 on a veth pair, the default broadcast routed to loopback, and a hub (the
// test suite's fake hub, as "zavhub") that relays to whatever heartbeats announce. It runs the tests
// the program has, the Hub test with the port lister of this build; a network test the program does
// not have yet is stood in for by one that only waits for replies as the network tests do, so that
// the progress window has a wait to show.
#include "app/desktop/CBrowser.h"
#include "app/desktop/CProgressDialog.h"
#include "app/desktop/CReportDialog.h"
#include "app/desktop/CSondrikApp.h"
#include "app/desktop/CSondrikDlg.h"
#include "diagnostics/zavTestHub.h"
#include "platform/CancelSignal.h"
#include "platform/posix/PosixServices.h"
#include "report/zavTest.h"
#include "zav/zavUDP.h"

#include "Controls.h"
#include "ModalWindows.h"
#include "PrivateNetwork.h"
#include "Program.h"
#include "TempDir.h"
#include "ZavStore.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWebEnginePage>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

using namespace gui_testing;
using testing_support::ChildProgram;
using testing_support::TempDir;

namespace {

constexpr int kRunTests = 1001;
// The check boxes by test key.
const std::map<std::string, int> kBoxOf = {{"settings", 1003}, {"hub", 1004}, {"firewall", 1005}, {"apps", 1006}};

// ---------------------------------------------------------------------------------------------
// The tests of the tour.

std::unique_ptr<zavTest> createHub(const CheckBox& checkBox, const platform::Services& services)
{
    return std::make_unique<zavTestHub>(checkBox, services, std::string(SONDRIK_PORT_LISTER));
}

// Stands in for a network test that the program does not have yet: it waits for replies on a
// transport of its own, as the network tests do, until 5 s pass without one, and finds nothing.
class WaitingStandIn final : public zavTest {
public:
    WaitingStandIn(const CheckBox& checkBox, const platform::Services& services) : zavTest(checkBox), services_(services)
    {
    }

    bool run() override
    {
        if (!isSelected())
            return false;
        const zav::CreateUDPResult made = zav::createUDP(true, services_);
        if (!made.transport)
            return false;
        made.transport->sendHeartbeat("zib-sondrik.one", 5, "1.0.0", false, false);
        while (made.transport->receive(services_.cancel.waitHandle(), 5000)) {
        }
        return false;
    }

private:
    const platform::Services& services_;
};

std::unique_ptr<zavTest> createStandIn(const CheckBox& checkBox, const platform::Services& services)
{
    return std::make_unique<WaitingStandIn>(checkBox, services);
}

struct TourCatalog {
    std::vector<TestKind> kinds;
    std::vector<std::string> standIns; // keys
};

TourCatalog tourCatalog()
{
    TourCatalog catalog;
    const std::span<const TestKind> real = testCatalog();
    const std::vector<std::pair<std::string_view, std::string_view>> all = {
        {"settings", "Network Settings"}, {"hub", "Hub"}, {"firewall", "Firewall"}, {"apps", "Scan for Zav Applications"}};
    for (const auto& [key, name] : all) {
        const auto found = std::find_if(real.begin(), real.end(), [&](const TestKind& k) { return k.key == key; });
        if (key == "hub")
            catalog.kinds.push_back(TestKind{key, name, &createHub});
        else if (found != real.end())
            catalog.kinds.push_back(*found);
        else {
            catalog.kinds.push_back(TestKind{key, name, &createStandIn});
            catalog.standIns.emplace_back(key);
        }
    }
    return catalog;
}

// ---------------------------------------------------------------------------------------------
// Time and memory.

std::int64_t realtimeNs()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// When this process was started, in CLOCK_REALTIME nanoseconds.
std::int64_t launchedNs()
{
    if (const char* given = std::getenv("SONDRIK_TOUR_LAUNCHED_NS"))
        return std::stoll(given);
    // Field 22 of /proc/self/stat: the start, in clock ticks after boot.
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    for (int i = 3; i <= 22; ++i)
        fields >> field;
    const std::int64_t ticks = std::stoll(field);
    timespec boot{};
    ::clock_gettime(CLOCK_BOOTTIME, &boot);
    const std::int64_t sinceBootNs = std::int64_t(boot.tv_sec) * 1000000000 + boot.tv_nsec;
    return realtimeNs() - sinceBootNs + ticks * (1000000000 / ::sysconf(_SC_CLK_TCK));
}

// A "Name:  value kB" line of a /proc file; 0 when missing.
long kilobytes(const std::string& file, const std::string& name)
{
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
        if (line.starts_with(name + ":"))
            return std::stol(line.substr(name.size() + 1));
    return 0;
}

pid_t parentOf(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string state;
    pid_t parent = 0;
    fields >> state >> parent;
    return parent;
}

// This process and its descendants, but for `left` (and what descends from it).
std::vector<pid_t> processTree(pid_t left)
{
    std::vector<pid_t> tree{::getpid()};
    std::vector<pid_t> all;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (!name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            all.push_back(static_cast<pid_t>(std::stol(name)));
    }
    for (bool grew = true; grew;) {
        grew = false;
        for (const pid_t pid : all) {
            if (pid == left || std::find(tree.begin(), tree.end(), pid) != tree.end())
                continue;
            if (std::find(tree.begin(), tree.end(), parentOf(pid)) != tree.end()) {
                tree.push_back(pid);
                grew = true;
            }
        }
    }
    return tree;
}

// ---------------------------------------------------------------------------------------------
// The windows.

// The windows as the user sees them on the screen, in their places, the first one lowest, on a
// plain background with a margin (a virtual display has no desktop behind them).
bool saveScreen(const std::vector<const QWidget*>& windows, const std::filesystem::path& file)
{
    constexpr int kMargin = 12;
    QRect area;
    for (const QWidget* window : windows)
        area = area.united(window->frameGeometry());
    // Let whatever was asked to paint do so before the picture is taken.
    QTest::qWait(300);
    QImage picture(area.size() + QSize(2 * kMargin, 2 * kMargin), QImage::Format_RGB32);
    picture.fill(QColor(0x5a, 0x6e, 0x7f));
    QPainter painter(&picture);
    for (const QWidget* window : windows) {
        const QRect frame = window->frameGeometry();
        const QPixmap shown = window->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
        const QPoint at = frame.topLeft() - area.topLeft() + QPoint(kMargin, kMargin);
        painter.drawPixmap(at, shown);
        // Without a window manager the windows have no frames: an outline tells them apart.
        painter.setPen(QColor(0x2b, 0x35, 0x3d));
        painter.drawRect(QRect(at - QPoint(1, 1), frame.size() + QSize(1, 1)));
    }
    painter.end();
    return picture.save(QString::fromStdString(file.string()));
}

// Notes when windows of the run are shown and hidden, and when the report's page has loaded.
class WindowWatch : public QObject {
public:
    WindowWatch() { qApp->installEventFilter(this); }
    ~WindowWatch() override { qApp->removeEventFilter(this); }

    QElapsedTimer clock; // started by the tour
    qint64 progressGoneMs = -1;
    qint64 reportShownMs = -1;
    qint64 reportLoadedMs = -1;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Hide && qobject_cast<CProgressDialog*>(object) != nullptr && clock.isValid())
            progressGoneMs = clock.elapsed();
        if (event->type() == QEvent::Show)
            if (auto* report = qobject_cast<CReportDialog*>(object)) {
                reportShownMs = clock.elapsed();
                // The view began to load when the window was made; nothing is processed before it shows.
                connect(report->browser().page(), &QWebEnginePage::loadFinished, this, [this](bool ok) {
                    if (ok && clock.isValid())
                        reportLoadedMs = clock.elapsed();
                });
            }
        return false;
    }
};

struct Options {
    std::optional<std::filesystem::path> screenshots;
    bool timings = false;
};

int fail(const std::string& why)
{
    std::cerr << "desktop_tour: " << why << '\n';
    return 1;
}

std::string ip(const std::vector<std::string>& args)
{
    const testing_support::ProgramResult result = testing_support::runProgram("/usr/sbin/ip", args);
    return result.exitStatus == 0 ? std::string() : "ip " + args.front() + " failed: " + result.err;
}

} // namespace

int main(int argc, char** argv)
{
    const std::int64_t launched = launchedNs();
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--screenshots" && i + 1 < argc)
            options.screenshots = std::filesystem::absolute(argv[++i]);
        else if (argument == "--timings")
            options.timings = true;
        else if (argument.starts_with("-platform"))
            ++i; // Qt's own
        else
            return fail("usage: desktop_tour [--screenshots DIR] [--timings]");
    }

    // Cut off from the real network before any thread starts; what this takes is no part of the
    // program's launch.
    const std::int64_t isolating = realtimeNs();
    if (const std::string why = testing_support::enterPrivateNetwork(); !why.empty())
        return fail("no private network namespace: " + why);
    const std::int64_t isolationNs = realtimeNs() - isolating;

    CSondrikApp::prepareProcess(std::cerr);
    CSondrikApp app(argc, argv);
    if (options.screenshots && QGuiApplication::platformName() != QLatin1String("xcb"))
        return fail("screenshots are taken from an X display (run under Xvfb)");

    const TempDir work;
    const std::filesystem::path store = work / "registry.reg";
    testing_support::writeZavStore(store, {"\"BroadcastAddress\"=\"255.255.255.255\"",
                                           "\"ListenOnAddress\"=\"ANY_LOCAL\"", "\"ListenToAddress\"=\"ANY\"",
                                           "\"ListenToAddresses\"=\"ANY\""});
    ::setenv("ZAV_REGISTRY", store.c_str(), 1);
    std::filesystem::create_directory(work / "reports");
    const testing_support::ScopedWorkingDirectory reports(work / "reports");

    const platform::PosixServices posix;
    const TourCatalog catalog = tourCatalog();
    CSondrikDlg dialog(posix.services(), catalog.kinds);
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog))
        return fail("the dialog was not shown");
    const double launchMs = double(realtimeNs() - launched - isolationNs) / 1e6;

    // The LAN, now that the dialog is up: the tests need it only when they run.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"link", "add", "lan0", "type", "veth", "peer", "name", "lan1"},
          std::vector<std::string>{"addr", "add", "10.77.0.2/24", "dev", "lan0"},
          std::vector<std::string>{"link", "set", "lan0", "up"}, std::vector<std::string>{"link", "set", "lan1", "up"}})
        if (const std::string why = ip(args); !why.empty())
            return fail(why);
    std::filesystem::copy_file(SONDRIK_FAKE_HUB, work / "zavhub");
    ChildProgram hub(work / "zavhub", {"quiet"});
    if (hub.readLine(std::chrono::seconds(10)) != std::optional<std::string>("ready"))
        return fail("the hub did not start");

    if (options.screenshots && !saveScreen({&dialog}, *options.screenshots / "dialog.png"))
        return fail("cannot save dialog.png");

    WindowWatch watch;
    ModalWindows modals;
    const auto select = [&](bool standIns) {
        for (const auto& [key, id] : kBoxOf) {
            const bool standIn = std::find(catalog.standIns.begin(), catalog.standIns.end(), key) != catalog.standIns.end();
            control<QCheckBox>(dialog, id)->setChecked(!standIn || standIns);
        }
    };

    // A run to its report, of the tests the program has.
    select(false);
    long rss = 0, treeRss = 0, treePss = 0;
    bool reportSaved = true;
    modals.expect<CReportDialog>([&](CReportDialog& report) {
        if (!QTest::qWaitFor([&] { return watch.reportLoadedMs >= 0; }, 60000))
            reportSaved = false;
        else if (options.screenshots)
            reportSaved = saveScreen({&report}, *options.screenshots / "report.png");
        rss = kilobytes("/proc/self/status", "VmRSS");
        for (const pid_t pid : processTree(hub.pid())) {
            treeRss += kilobytes("/proc/" + std::to_string(pid) + "/status", "VmRSS");
            treePss += kilobytes("/proc/" + std::to_string(pid) + "/smaps_rollup", "Pss");
        }
        report.accept();
    });
    watch.clock.start();
    click(dialog, kRunTests);
    if (watch.reportLoadedMs < 0 || !modals.missed().isEmpty())
        return fail("the report window did not load the report");
    if (!reportSaved)
        return fail("the report did not load, or report.png could not be saved");

    // A run that waits, cancelled from its progress window once its countdown runs.
    select(true);
    bool progressSaved = true;
    qint64 cancelPressedMs = -1;
    modals.expect<CProgressDialog>([&](CProgressDialog& progress) {
        const bool counting =
            QTest::qWaitFor([&] { return progress.waitText().contains(QLatin1String("4 s")); }, 60000);
        if (!counting)
            progressSaved = false;
        else if (options.screenshots)
            progressSaved = saveScreen({&dialog, &progress}, *options.screenshots / "progress.png");
        cancelPressedMs = watch.clock.elapsed();
        QTest::mouseClick(progress.findChild<QPushButton*>(QStringLiteral("cancel")), Qt::LeftButton);
    });
    watch.clock.start();
    watch.progressGoneMs = -1;
    click(dialog, kRunTests);
    const qint64 dialogFreeMs = watch.clock.elapsed();
    if (cancelPressedMs < 0 || watch.progressGoneMs < 0)
        return fail("no progress window came up, or it was not cancelled");
    if (!progressSaved)
        return fail("the progress window counted no wait down, or progress.png could not be saved");
    if (!modals.unexpected().isEmpty())
        return fail("unexpected windows: " + modals.unexpected().join(QStringLiteral(", ")).toStdString());

    if (options.timings) {
        std::cout << "launch_to_dialog_ms " << launchMs << '\n'
                  << "run_to_report_window_ms " << watch.reportShownMs << '\n'
                  << "run_to_report_loaded_ms " << watch.reportLoadedMs << '\n'
                  << "report_open_rss_kb " << rss << '\n'
                  << "report_open_tree_rss_kb " << treeRss << '\n'
                  << "report_open_tree_pss_kb " << treePss << '\n'
                  << "cancel_to_window_gone_ms " << watch.progressGoneMs - cancelPressedMs << '\n'
                  << "cancel_to_dialog_free_ms " << dialogFreeMs - cancelPressedMs << '\n';
    }
    dialog.done(0);
    return 0;
}
