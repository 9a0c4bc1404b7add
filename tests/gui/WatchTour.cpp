// The watch window on a small network, for its screenshot in the README: a hub and five
// applications on this PC, which answer the window's heartbeat request; one of them ends a moment
// later, so that the table shows more than one state. A source is selected, so that its heartbeat's
// items and its events show below.
//
//   watch_tour [--screenshot FILE]
//
// --screenshot saves the window as the user sees it to FILE (an X display is needed: run under
// Xvfb). Without it, the tour only checks that the window gets there. It enters a network
// namespace of its own before anything else.
#include "app/desktop/CSondrikApp.h"
#include "app/desktop/watch/CWatchWindow.h"
#include "app/desktop/watch/WatchTableModel.h"

#include "PlatformDoubles.h"
#include "PrivateNetwork.h"
#include "Program.h"
#include "TempDir.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTableView>
#include <QTest>

#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using testing_support::ChildProgram;

int fail(const std::string& why)
{
    std::cerr << "watch_tour: " << why << '\n';
    return 1;
}

bool waitUntil(const std::function<bool()>& done, int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QTest::qWait(20);
    }
    return true;
}

// The window as the user sees it, on a plain background with a margin and an outline (a virtual
// display has no desktop and no window frames).
bool saveScreen(const QWidget& window, const QString& file)
{
    constexpr int kMargin = 12;
    const QRect frame = window.frameGeometry();
    QImage picture(frame.size() + QSize(2 * kMargin, 2 * kMargin), QImage::Format_RGB32);
    picture.fill(QColor(0x5a, 0x6e, 0x7f));
    QPainter painter(&picture);
    painter.drawPixmap(QPoint(kMargin, kMargin),
                       window.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()));
    painter.setPen(QColor(0x2b, 0x35, 0x3d));
    painter.drawRect(QRect(QPoint(kMargin - 1, kMargin - 1), frame.size() + QSize(1, 1)));
    painter.end();
    return picture.save(file);
}

struct Application {
    std::vector<std::string> args;
};

} // namespace

int main(int argc, char** argv)
{
    std::optional<QString> screenshot;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--screenshot" && i + 1 < argc)
            screenshot = QString::fromLocal8Bit(argv[++i]);
        else if (argument.starts_with("-platform"))
            ++i; // Qt's own
        else
            return fail("usage: watch_tour [--screenshot FILE]");
    }
    if (const std::string why = testing_support::enterPrivateNetwork(); !why.empty())
        return fail("no private network namespace: " + why);
    app::CSondrikApp::prepareProcess(std::cerr);
    app::CSondrikApp application(argc, argv);
    if (screenshot && QGuiApplication::platformName() != QLatin1String("xcb"))
        return fail("the screenshot is taken from an X display (run under Xvfb)");

    ChildProgram hub(SONDRIK_FAKE_HUB, {"quiet"});
    if (hub.readLine(10s) != std::optional<std::string>("ready"))
        return fail("the hub did not start");
    const std::vector<std::vector<std::string>> applications = {
        {"source=acme-lamp.hall", "version=1.2.0", "interval=5", "reply=hbeat.app"},
        {"source=acme-thermo.kitchen", "version=2.0.3", "interval=10", "reply=hbeat.app"},
        {"source=brite-blinds.bedroom", "version=0.9.1", "interval=5", "reply=hbeat.app"},
        {"source=brite-sensor.garden", "version=1.0.0", "interval=1", "reply=config.app"},
        // Answers, then signs off: an ended source.
        {"source=cora-switch.garage", "version=3.1.0", "interval=5", "reply=hbeat.app", "pause=1500",
         "reply=hbeat.end"},
    };
    std::vector<std::unique_ptr<ChildProgram>> running;
    for (const std::vector<std::string>& args : applications) {
        running.push_back(std::make_unique<ChildProgram>(SONDRIK_FAKE_APP, args));
        if (running.back()->readLine(10s) != std::optional<std::string>("ready"))
            return fail("an application did not start");
    }

    testing_support::TempDir dir;
    testing_support::TestServices platform(dir / "registry.reg");
    app::CWatchWindow window(platform.services()); // with its heartbeat request
    window.resize(940, 560);
    window.show();
    const app::WatchTableModel& model = window.model();
    const auto ended = [&] {
        const std::optional<int> row = model.rowOf("cora-switch.garage");
        return row && model.data(model.index(*row, 7)).toString() == QLatin1String("ended");
    };
    if (!waitUntil([&] { return model.rowCount() == int(applications.size()) && ended(); }, 20000))
        return fail("the window did not show the applications");
    auto* table = window.findChild<QTableView*>(QStringLiteral("sources"));
    if (const std::optional<int> row = model.rowOf("acme-thermo.kitchen"))
        table->selectRow(*row);
    // A few seconds on, so that the ages count.
    QTest::qWait(3000);
    if (screenshot && !saveScreen(window, *screenshot))
        return fail("the screenshot could not be saved");
    window.reject();
    return 0;
}
