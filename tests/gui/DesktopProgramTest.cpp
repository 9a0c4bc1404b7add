// The real program, started without arguments as a user starts it from a desktop or a terminal.
#include "GuiTestMain.h"
#include "TempDir.h"

#include <QGuiApplication>
#include <QProcess>
#include <QTest>

#include <filesystem>
#include <unistd.h>

using testing_support::TempDir;

namespace {

const QString kProgram = QStringLiteral(SONDRIK_PROGRAM);

QProcessEnvironment environment(const QStringList& remove, const QStringList& set)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& name : remove)
        environment.remove(name);
    for (const QString& assignment : set)
        environment.insert(assignment.section(u'=', 0, 0), assignment.section(u'=', 1));
    return environment;
}

} // namespace

class DesktopProgramTest : public QObject {
    Q_OBJECT

private slots:
    // The desktop pairs the program's windows with the entry of this name, installed beside it.
    void theApplicationNamesTheDesktopEntryItIsInstalledWith()
    {
        const QString name = QGuiApplication::desktopFileName();
        QCOMPARE(name, QStringLiteral("sondrik"));
        QVERIFY(std::filesystem::exists(std::filesystem::path(SONDRIK_DESKTOP_ENTRIES) /
                                        (name.toStdString() + ".desktop")));
    }

    void withoutADisplayItPointsToTheTerminalRunner_data()
    {
        QTest::addColumn<QStringList>("set");
        QTest::newRow("none of the variables") << QStringList{};
        QTest::newRow("empty variables") << QStringList{QStringLiteral("DISPLAY="), QStringLiteral("WAYLAND_DISPLAY="),
                                                        QStringLiteral("QT_QPA_PLATFORM=")};
    }

    void withoutADisplayItPointsToTheTerminalRunner()
    {
        QFETCH(QStringList, set);
        TempDir dir;
        QProcess program;
        program.setWorkingDirectory(QString::fromStdString(dir.path().string()));
        program.setProcessEnvironment(environment(
            {QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("QT_QPA_PLATFORM")}, set));
        program.start(kProgram, {});
        QVERIFY(program.waitForFinished(30000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 2);
        QCOMPARE(program.readAllStandardOutput(), QByteArray());
        QCOMPARE(QString::fromUtf8(program.readAllStandardError()),
                 QStringLiteral("sondrik: there is no display to show the dialog on; 'sondrik --run' runs the tests "
                                "in the terminal\n"));
        QVERIFY2(!std::filesystem::exists(dir / "zavtest.html"), "it ran the tests on its own");
    }

    // The web view refuses to start as root with its sandbox; the program says that it switches it off.
    void asRootItSwitchesTheViewsSandboxOffAndSaysSo()
    {
        if (::geteuid() != 0)
            QSKIP("needs root");
        TempDir dir;
        QProcess program;
        program.setWorkingDirectory(QString::fromStdString(dir.path().string()));
        // The dialog registers the event source: in a store of the test's own, not the machine's.
        const QString store = QString::fromStdString((dir / "registry.reg").string());
        program.setProcessEnvironment(
            environment({QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("DISPLAY"),
                         QStringLiteral("WAYLAND_DISPLAY")},
                        {QStringLiteral("QT_QPA_PLATFORM=offscreen"), QStringLiteral("ZAV_REGISTRY=") + store}));
        program.start(kProgram, {});
        QVERIFY(program.waitForStarted());
        QByteArray err;
        QVERIFY(QTest::qWaitFor(
            [&] {
                err += program.readAllStandardError();
                return err.contains('\n') || program.state() == QProcess::NotRunning;
            },
            30000));
        const bool stillRunning = program.state() == QProcess::Running; // the dialog is open
        program.kill();
        program.waitForFinished();
        QCOMPARE(err.left(err.indexOf('\n') + 1),
                 QByteArray("sondrik: running as root, so the report view runs without its sandbox\n"));
        QVERIFY(stillRunning);
        QVERIFY(!std::filesystem::exists(dir / "zavtest.html"));
    }
};

SONDRIK_GUI_TEST_MAIN(DesktopProgramTest)
#include "DesktopProgramTest.moc"
