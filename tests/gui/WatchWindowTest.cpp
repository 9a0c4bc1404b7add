// The watch window on real sockets in a private network namespace: the fake hub relays, and the
// test plays the applications itself, broadcasting heartbeats it writes out by hand. A source
// appears in the table, changes version, ends and comes back; the filter and the sort; Save writes
// JSON Lines that fit the events' schema; Request Heartbeats and Esc reach the hub; and the
// selection dialog's menu item opens the window.
#include "app/desktop/CSondrikDlg.h"
#include "app/desktop/watch/CWatchWindow.h"
#include "app/desktop/watch/WatchTableModel.h"

#include "GuiTestMain.h"
#include "HubDatagrams.h"
#include "ModalWindows.h"
#include "PlatformDoubles.h"
#include "Program.h"
#include "TempDir.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <optional>

namespace {

using namespace std::chrono_literals;
using testing_support::ChildProgram;
using testing_support::hubHears;

// The table's columns, as the window lays them out.
constexpr int kSource = 0, kVersion = 4, kState = 7;

// A heartbeat as an application writes it.
std::string heartbeat(const std::string& source, const std::string& schema, const std::string& version)
{
    return "zav-stat\n{\nhop=1\nsource=" + source + "\ntarget=*\n}\n" + schema +
           "\n{\ninterval=5\nport=41001\nremote-ip=127.0.0.1\nversion=" + version + "\n}\n";
}

QString cell(const app::WatchTableModel& model, int row, int column, int role = Qt::DisplayRole)
{
    return model.data(model.index(row, column), role).toString();
}

std::optional<int> rowOf(const app::WatchTableModel& model, const char* source)
{
    return model.rowOf(source);
}

} // namespace

class WatchWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        SONDRIK_GUI_REQUIRE_PRIVATE_NETWORK();
        hub_.emplace(SONDRIK_FAKE_HUB, std::vector<std::string>{});
        QCOMPARE(hub_->readLine(10s), std::optional<std::string>("ready"));
        sender_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        const int on = 1;
        ::setsockopt(sender_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    }

    void cleanup()
    {
        if (sender_ >= 0)
            ::close(sender_);
        sender_ = -1;
        hub_.reset();
    }

    void aSourceAppearsChangesEndsAndComesBack()
    {
        app::CWatchWindow window(services_, nullptr, quiet());
        window.show();
        QVERIFY(hubHears(*hub_, {"source=zib-sondrik.one", "hbeat.app\n"}));
        QCOMPARE(window.windowTitle(), QStringLiteral("Zav Network Watch"));
        const app::WatchTableModel& model = window.model();

        broadcast(heartbeat("acme-lamp.one", "hbeat.app", "1.0.0"));
        QTRY_VERIFY_WITH_TIMEOUT(rowOf(model, "acme-lamp.one").has_value(), 10000);
        int row = *rowOf(model, "acme-lamp.one");
        QCOMPARE(cell(model, row, kSource), QStringLiteral("acme-lamp.one"));
        QCOMPARE(cell(model, row, kVersion), QStringLiteral("1.0.0"));
        QCOMPARE(cell(model, row, kState), QStringLiteral("alive"));
        QCOMPARE(model.data(model.index(row, kState), Qt::BackgroundRole).value<QColor>(), QColor(0xc8, 0xe6, 0xc9));

        broadcast(heartbeat("acme-lamp.one", "hbeat.app", "1.1.0"));
        QTRY_COMPARE_WITH_TIMEOUT(cell(model, *rowOf(model, "acme-lamp.one"), kVersion), QStringLiteral("1.1.0"),
                                  10000);

        broadcast(heartbeat("acme-lamp.one", "hbeat.end", "1.1.0"));
        QTRY_COMPARE_WITH_TIMEOUT(cell(model, *rowOf(model, "acme-lamp.one"), kState), QStringLiteral("ended"), 10000);
        row = *rowOf(model, "acme-lamp.one");
        QCOMPARE(model.data(model.index(row, kState), Qt::BackgroundRole).value<QColor>(), QColor(0xd6, 0xd6, 0xd6));

        broadcast(heartbeat("acme-lamp.one", "hbeat.app", "1.1.0"));
        QTRY_COMPARE_WITH_TIMEOUT(cell(model, *rowOf(model, "acme-lamp.one"), kState), QStringLiteral("alive"), 10000);
        QCOMPARE(model.rowCount(), 1);

        // Selected, its heartbeat's items and its events show below.
        auto* table = window.findChild<QTableView*>(QStringLiteral("sources"));
        table->selectRow(*rowOf(model, "acme-lamp.one"));
        const QString items = window.findChild<QPlainTextEdit*>(QStringLiteral("items"))->toPlainText();
        QVERIFY2(items.contains(QStringLiteral("version = 1.1.0\n")), qPrintable(items));
        QVERIFY2(items.contains(QStringLiteral("remote-ip = 127.0.0.1\n")), qPrintable(items));
        const QStringList events =
            window.findChild<QPlainTextEdit*>(QStringLiteral("events"))->toPlainText().split(u'\n', Qt::SkipEmptyParts);
        // The end heartbeat announces nothing new: the source ends and returns as it was.
        const QStringList kinds = {" appeared acme-lamp.one", " changed acme-lamp.one version 1.0.0 -> 1.1.0",
                                   " ended acme-lamp.one", " returned acme-lamp.one"};
        QCOMPARE(events.size(), kinds.size());
        for (int i = 0; i < kinds.size(); ++i)
            QVERIFY2(events[i].endsWith(kinds[i]), qPrintable(events[i]));
    }

    void theFilterNarrowsAndTheHeaderSorts()
    {
        app::CWatchWindow window(services_, nullptr, quiet());
        window.show();
        QVERIFY(hubHears(*hub_, {"source=zib-sondrik.one", "hbeat.app\n"}));
        const app::WatchTableModel& model = window.model();
        broadcast(heartbeat("acme-lamp.one", "hbeat.app", "2.0"));
        broadcast(heartbeat("beta-dimmer.hall", "hbeat.app", "1.0"));
        broadcast(heartbeat("cora-sensor.attic", "hbeat.app", "3.0"));
        QTRY_COMPARE_WITH_TIMEOUT(model.rowCount(), 3, 10000);

        auto* filter = window.findChild<QLineEdit*>(QStringLiteral("filter"));
        QTest::keyClicks(filter, QStringLiteral("DIMMER"));
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(cell(model, 0, kSource), QStringLiteral("beta-dimmer.hall"));
        filter->clear();
        QCOMPARE(model.rowCount(), 3);

        auto* table = window.findChild<QTableView*>(QStringLiteral("sources"));
        QHeaderView* header = table->horizontalHeader();
        const auto clickHeader = [&](int column) {
            const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                            header->height() / 2);
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
        };
        const auto sources = [&] {
            QStringList shown;
            for (int row = 0; row < model.rowCount(); ++row)
                shown << cell(model, row, kSource);
            return shown;
        };
        QCOMPARE(sources(), (QStringList{"acme-lamp.one", "beta-dimmer.hall", "cora-sensor.attic"}));
        clickHeader(kVersion);
        QCOMPARE(sources(), (QStringList{"beta-dimmer.hall", "acme-lamp.one", "cora-sensor.attic"}));
        clickHeader(kVersion); // again: the other way
        QCOMPARE(sources(), (QStringList{"cora-sensor.attic", "acme-lamp.one", "beta-dimmer.hall"}));
    }

    void saveWritesTheEventsAsJsonLinesOfTheSchema()
    {
        testing_support::TempDir dir;
        const std::filesystem::path file = dir / "events.jsonl";
        {
            app::CWatchWindow window(services_, nullptr, quiet());
            window.show();
            QVERIFY(hubHears(*hub_, {"source=zib-sondrik.one", "hbeat.app\n"}));
            broadcast(heartbeat("acme-lamp.one", "hbeat.app", "1.0.0"));
            broadcast(heartbeat("acme-lamp.one", "hbeat.app", "1.1.0"));
            broadcast(heartbeat("weird\x1b[2J.one", "hbeat.app", "caf\xe9"));
            QTRY_COMPARE_WITH_TIMEOUT(window.events().size(), std::size_t(3), 10000);
            QCOMPARE(window.saveEvents(QString::fromStdString(file.string())), QString());
        }
        std::ifstream in(file, std::ios::binary);
        const std::string lines((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        QCOMPARE(std::count(lines.begin(), lines.end(), '\n'), 3);
        QVERIFY2(lines.starts_with("{\"event\":\"appeared\","), lines.c_str());
        const testing_support::ProgramResult checked = testing_support::runProgram(
            "/usr/bin/python3", {SONDRIK_JSON_VALIDATOR, "--lines", SONDRIK_WATCH_SCHEMA, file.string()});
        QVERIFY2(checked.exitStatus == 0, (checked.out + checked.err + lines).c_str());
    }

    void requestHeartbeatsAsksTheNetworkAndEscLeavesTheHub()
    {
        app::CWatchWindow window(services_, nullptr, quiet());
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QVERIFY(hubHears(*hub_, {"source=zib-sondrik.one", "hbeat.app\n"}));

        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("requestHeartbeats")), Qt::LeftButton);
        QVERIFY2(hubHears(*hub_, {"source=zib-sondrik.one", "hbeat.request\n", "command=request"}),
                 "the hub never had our heartbeat request");

        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY(!window.isVisible());
        QVERIFY(window.watchEnded());
        QVERIFY2(hubHears(*hub_, {"source=zib-sondrik.one", "hbeat.end\n"}), "the hub never had our end heartbeat");
        // The summary closes the events, as at the end of `sondrik --watch --json`.
        testing_support::TempDir dir;
        const std::filesystem::path file = dir / "events.jsonl";
        QCOMPARE(window.saveEvents(QString::fromStdString(file.string())), QString());
        std::ifstream in(file, std::ios::binary);
        const std::string lines((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        QVERIFY2(lines.starts_with("{\"event\":\"summary\","), lines.c_str());
    }

    void theDialogsMenuItemOpensTheWindow()
    {
        app::CSondrikDlg dialog(services_);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QAction* item = dialog.findChild<QAction*>(QStringLiteral("watchTheNetwork"));
        QVERIFY(item != nullptr);
        QCOMPARE(item->text(), QStringLiteral("&Watch the Network..."));
        QCOMPARE(dialog.contextMenuPolicy(), Qt::ActionsContextMenu);
        QVERIFY(dialog.actions().contains(item));

        gui_testing::ModalWindows windows;
        QString title;
        windows.expect<app::CWatchWindow>([&](app::CWatchWindow& window) {
            title = window.windowTitle();
            QTest::keyClick(&window, Qt::Key_Escape);
        });
        QTest::keyClick(&dialog, Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(title, QStringLiteral("Zav Network Watch"));
        QVERIFY(windows.unexpected().isEmpty());
        QVERIFY(windows.missed().isEmpty());
        QVERIFY2(hubHears(*hub_, {"source=zib-sondrik.one", "hbeat.end\n"}), "the hub never had our end heartbeat");
        dialog.done(0);
    }

private:
    static watch::WatchOptions quiet()
    {
        watch::WatchOptions options;
        options.sendRequest = false; // nothing answers here but the test
        return options;
    }

    void broadcast(const std::string& text)
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(3865);
        to.sin_addr.s_addr = INADDR_BROADCAST;
        QCOMPARE(::sendto(sender_, text.data(), text.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to),
                 static_cast<ssize_t>(text.size()));
    }

    testing_support::TempDir storeDir_;
    testing_support::TestServices platform_{storeDir_ / "registry.reg"};
    const platform::Services& services_ = platform_.services();
    std::optional<ChildProgram> hub_;
    int sender_ = -1;
};

SONDRIK_GUI_TEST_MAIN(WatchWindowTest)
#include "WatchWindowTest.moc"
