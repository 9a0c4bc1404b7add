// A walk through the desktop program as a user takes it, for the screenshots of the README and the
// figures of the desktop program: the selection dialog opens, a run goes to its report, and a run
// that waits is cancelled from its progress window.
//
//   desktop_tour [--screenshots DIR] [--timings]
//
// --screenshots writes dialog.png, progress.png, report.png and help.png (a help page that a link
// of the report leads to) to DIR (an X display is needed: the windows are taken from the screen, as
// the user sees them). --timings prints one line per figure, "name value": launch_to_dialog_ms;
// from the end of the run (the report file in place, as the kernel tells a watcher of its folder)
// to the report window shown (written_to_window_ms), to the report loaded (written_to_loaded_ms),
// and to the window painted with the report loaded (written_to_painted_ms); report_open_rss_kb
// (this process), report_open_tree_rss_kb and report_open_tree_pss_kb (with the web engine's helper
// processes), and the same two for the dialog before any run (idle_tree_*) and while the tests run
// (running_tree_*, when the report window's engine has started); cancel_to_window_gone_ms and
// cancel_to_dialog_free_ms. The script that sets
// SONDRIK_TOUR_LAUNCHED_NS (date +%s%N) just before it starts the tour gets the launch figure from
// there; otherwise it counts from the process's start as the kernel records it. Every wait runs the
// event loop, as the program does: the web engine's browser side lives on this thread.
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
#include "app/desktop/ReportWindowEntry.h"
#include "app/desktop/ReportWindowModule.h"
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
#include "WebPage.h"
#include "ZavStore.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/inotify.h>
#include <sys/types.h>
#include <thread>
#include <unistd.h>
#include <vector>

using app::CBrowser;
using app::CProgressDialog;
using app::CReportDialog;
using app::CSondrikApp;
using app::CSondrikDlg;
using app::testCatalog;
using app::TestKind;
using diagnostics::zavTestHub;
using report::CheckBox;
using report::zavTest;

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
    WaitingStandIn(const CheckBox& checkBox, const platform::Services& services)
        : zavTest(checkBox), services_(services)
    {}

    bool run() override
    {
        if (!isSelected())
            return false;
        const zav::CreateUDPResult made = zav::createUDP(true, services_);
        if (!made.transport)
            return false;
        made.transport->sendHeartbeat("zib-sondrik.one", 5, "1.0.0", false, false);
        while (made.transport->receive(services_.cancel.waitHandle().wakeEvent(), 5000)) {}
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
    const std::vector<std::pair<std::string_view, std::string_view>> all = {{"settings", "Network Settings"},
                                                                            {"hub", "Hub"},
                                                                            {"firewall", "Firewall"},
                                                                            {"apps", "Scan for Zav Applications"}};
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

// The monotonic clock that every moment of a run is taken on, in nanoseconds.
std::int64_t steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double msBetween(std::int64_t fromNs, std::int64_t toNs)
{
    return fromNs < 0 || toNs < 0 ? -1.0 : double(toNs - fromNs) / 1e6;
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

// RSS and PSS, in kB, summed over this process and its descendants but for `left`.
struct TreeMemory {
    long rss = 0;
    long pss = 0;
};

TreeMemory treeMemory(pid_t left)
{
    TreeMemory memory;
    for (const pid_t pid : processTree(left)) {
        memory.rss += kilobytes("/proc/" + std::to_string(pid) + "/status", "VmRSS");
        memory.pss += kilobytes("/proc/" + std::to_string(pid) + "/smaps_rollup", "Pss");
    }
    return memory;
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
    waitUntil([] { return false; }, 300);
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

// Notes the moment the report file is in place: closed after writing, or renamed to its name. A
// thread of its own waits on the kernel's notice, so the moment is not late by whatever the user
// interface thread is doing.
class ReportFileWatch {
public:
    explicit ReportFileWatch(const std::filesystem::path& folder) : fd_(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK))
    {
        if (fd_ < 0 || ::inotify_add_watch(fd_, folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO) < 0 || ::pipe(stop_) != 0)
            return;
        thread_ = std::thread([this] { watch(); });
    }
    ~ReportFileWatch()
    {
        if (thread_.joinable()) {
            (void)!::write(stop_[1], "x", 1);
            thread_.join();
        }
        for (int fd : {fd_, stop_[0], stop_[1]})
            if (fd >= 0)
                ::close(fd);
    }

    bool watching() const { return thread_.joinable(); }
    void reset() { writtenNs_ = -1; }
    std::int64_t writtenNs() const { return writtenNs_; }

private:
    void watch()
    {
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            pollfd fds[2] = {{fd_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0 || fds[1].revents != 0)
                return;
            const std::int64_t now = steadyNs();
            const ssize_t length = ::read(fd_, buffer, sizeof buffer);
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && std::string(event->name) == "zavtest.html")
                    writtenNs_ = now;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
    }

    int fd_;
    int stop_[2] = {-1, -1};
    std::atomic<std::int64_t> writtenNs_{-1};
    std::thread thread_;
};

// Notes when windows of the run are shown and hidden, when the report's page has loaded, and when
// the view painted after that.
class WindowWatch : public QObject {
public:
    WindowWatch() { qApp->installEventFilter(this); }
    ~WindowWatch() override { qApp->removeEventFilter(this); }

    struct Moments {
        std::int64_t progressGoneNs = -1;
        std::int64_t reportShownNs = -1;
        std::int64_t reportLoadedNs = -1;
        std::int64_t reportPaintedNs = -1; // the view's first paint after the load that shows the report
    };
    void reset() { moments = {}; }

    Moments moments;
    std::function<void()> onProgressShown;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Hide && qobject_cast<CProgressDialog*>(object) != nullptr)
            moments.progressGoneNs = steadyNs();
        if (event->type() == QEvent::Show && qobject_cast<CProgressDialog*>(object) != nullptr && onProgressShown)
            onProgressShown();
        if (event->type() == QEvent::Paint && moments.reportLoadedNs >= 0 && moments.reportPaintedNs < 0 &&
            report_ != nullptr && object == &surfaceOf(report_->browser())) {
            // A paint after the load may still show the blank page before it: this one counts once
            // the view's picture, looked at just after, holds something other than the background.
            const std::int64_t paintedNs = steadyNs();
            QTimer::singleShot(0, this, [this, paintedNs] {
                if (moments.reportPaintedNs < 0 && report_ != nullptr && !blank(surfaceOf(report_->browser()).grab()))
                    moments.reportPaintedNs = paintedNs;
            });
        }
        if (event->type() == QEvent::Show)
            if (auto* report = qobject_cast<CReportDialog*>(object)) {
                moments.reportShownNs = steadyNs();
                report_ = report;
                // The view began to load when the window was made; nothing is processed before it shows.
                connect(report->browser().page(), &QWebEnginePage::loadFinished, this, [this](bool ok) {
                    if (ok && moments.reportLoadedNs < 0)
                        moments.reportLoadedNs = steadyNs();
                });
            }
        return false;
    }

private:
    static bool blank(const QPixmap& picture)
    {
        const QImage image = picture.toImage();
        if (image.isNull())
            return true;
        const QRgb background = image.pixel(0, 0);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != background)
                    return false;
        return true;
    }

    QPointer<CReportDialog> report_;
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
    app::ReportWindowModule::use(&sondrik_make_report_window);
    if (options.screenshots && QGuiApplication::platformName() != QLatin1String("xcb"))
        return fail("screenshots are taken from an X display (run under Xvfb)");

    const TempDir work;
    const std::filesystem::path store = work / "registry.reg";
    testing_support::writeZavStore(store,
                                   {"\"BroadcastAddress\"=\"255.255.255.255\"", "\"ListenOnAddress\"=\"ANY_LOCAL\"",
                                    "\"ListenToAddress\"=\"ANY\"", "\"ListenToAddresses\"=\"ANY\""});
    ::setenv("ZAV_REGISTRY", store.c_str(), 1);
    std::filesystem::create_directory(work / "reports");
    const testing_support::ScopedWorkingDirectory reports(work / "reports");

    const platform::PosixServices posix;
    const TourCatalog catalog = tourCatalog();
    CSondrikDlg dialog(posix.services(), catalog.kinds, nullptr, SONDRIK_HELP_PAGES);
    dialog.show();
    if (!waitUntil([&] { return dialog.windowHandle() != nullptr && dialog.windowHandle()->isExposed(); }, 10000, 1))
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

    // The dialog alone, before any run.
    const TreeMemory idle = treeMemory(hub.pid());

    ReportFileWatch reportFile(work / "reports");
    if (!reportFile.watching())
        return fail("cannot watch the report's folder");
    WindowWatch watch;
    ModalWindows modals;
    const auto select = [&](bool standIns) {
        for (const auto& [key, id] : kBoxOf) {
            const bool standIn =
                std::find(catalog.standIns.begin(), catalog.standIns.end(), key) != catalog.standIns.end();
            control<QCheckBox>(dialog, id)->setChecked(!standIn || standIns);
        }
    };

    // A run to its report, of the tests the program has; then the help page that its Hub section
    // links to.
    select(false);
    long rss = 0;
    TreeMemory reportOpen, running;
    // While the tests run, once the web engine had time to start for the report.
    bool runSampled = false;
    watch.onProgressShown = [&] {
        QTimer::singleShot(2000, [&] {
            if (!runSampled && watch.moments.reportShownNs < 0) {
                running = treeMemory(hub.pid());
                runSampled = true;
            }
        });
    };
    std::string reportProblem;
    modals.expect<CReportDialog>([&](CReportDialog& report) {
        if (!waitUntil([&] { return watch.moments.reportPaintedNs >= 0; }, 60000))
            reportProblem = "the report did not load, or the view never painted it";
        else if (options.screenshots && !saveScreen({&report}, *options.screenshots / "report.png"))
            reportProblem = "report.png could not be saved";
        rss = kilobytes("/proc/self/status", "VmRSS");
        reportOpen = treeMemory(hub.pid());
        if (reportProblem.empty() && options.screenshots) {
            QWebEnginePage& page = *report.browser().page();
            const QUrl help = CBrowser::pageUrl(std::filesystem::path(SONDRIK_HELP_PAGES) / "hub.html");
            if (!clickLinkTo(report.browser(), QStringLiteral(".\\hub.html")) || !waitForDocument(page, help))
                reportProblem = "the report's link did not lead to the help page";
            else if (!saveScreen({&report}, *options.screenshots / "help.png"))
                reportProblem = "help.png could not be saved";
        }
        report.accept();
    });
    reportFile.reset();
    watch.reset();
    click(dialog, kRunTests);
    if (!modals.missed().isEmpty())
        return fail("the report window did not open");
    if (!reportProblem.empty())
        return fail(reportProblem);
    const std::int64_t writtenNs = reportFile.writtenNs();
    if (writtenNs < 0)
        return fail("no report file was written");

    // A run that waits, cancelled from its progress window once its countdown runs.
    select(true);
    bool progressSaved = true;
    std::int64_t cancelPressedNs = -1;
    modals.expect<CProgressDialog>([&](CProgressDialog& progress) {
        const bool counting = waitUntil([&] { return progress.waitText().contains(QLatin1String("4 s")); }, 60000);
        if (!counting)
            progressSaved = false;
        else if (options.screenshots)
            progressSaved = saveScreen({&dialog, &progress}, *options.screenshots / "progress.png");
        cancelPressedNs = steadyNs();
        QTest::mouseClick(progress.findChild<QPushButton*>(QStringLiteral("cancel")), Qt::LeftButton);
    });
    const WindowWatch::Moments reportRun = watch.moments; // the first run's moments, for the figures
    watch.reset();
    click(dialog, kRunTests);
    const std::int64_t dialogFreeNs = steadyNs();
    if (cancelPressedNs < 0 || watch.moments.progressGoneNs < 0)
        return fail("no progress window came up, or it was not cancelled");
    if (!progressSaved)
        return fail("the progress window counted no wait down, or progress.png could not be saved");
    if (!modals.unexpected().isEmpty())
        return fail("unexpected windows: " + modals.unexpected().join(QStringLiteral(", ")).toStdString());

    if (options.timings) {
        std::cout << "launch_to_dialog_ms " << launchMs << '\n'
                  << "written_to_window_ms " << msBetween(writtenNs, reportRun.reportShownNs) << '\n'
                  << "written_to_loaded_ms " << msBetween(writtenNs, reportRun.reportLoadedNs) << '\n'
                  << "written_to_painted_ms " << msBetween(writtenNs, reportRun.reportPaintedNs) << '\n'
                  << "report_open_rss_kb " << rss << '\n'
                  << "report_open_tree_rss_kb " << reportOpen.rss << '\n'
                  << "report_open_tree_pss_kb " << reportOpen.pss << '\n'
                  << "idle_tree_rss_kb " << idle.rss << '\n'
                  << "idle_tree_pss_kb " << idle.pss << '\n'
                  << "running_tree_rss_kb " << running.rss << '\n'
                  << "running_tree_pss_kb " << running.pss << '\n'
                  << "cancel_to_window_gone_ms " << msBetween(cancelPressedNs, watch.moments.progressGoneNs) << '\n'
                  << "cancel_to_dialog_free_ms " << msBetween(cancelPressedNs, dialogFreeNs) << '\n';
    }
    dialog.done(0);
    return 0;
}
