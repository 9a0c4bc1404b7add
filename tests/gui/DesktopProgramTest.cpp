// The real program, started without arguments as a user starts it from a desktop or a terminal.
#include "GuiTestMain.h"
#include "TempDir.h"

#include <QGuiApplication>
#include <QLoggingCategory>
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

    // Arguments are answered on the terminal, with no dialog (the display is there: a dialog would
    // keep the program running until the time-out).
    void argumentsAreAnsweredWithoutADialog_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << 0
                                << QStringLiteral("Usage: sondrik-desktop\n") << QString();
        QTest::newRow("-h") << QStringList{QStringLiteral("-h")} << 0 << QStringLiteral("Usage: sondrik-desktop\n")
                            << QString();
        QTest::newRow("unknown") << QStringList{QStringLiteral("--run")} << 2 << QString()
                                 << QStringLiteral("sondrik-desktop: unknown argument '--run'\n"
                                                   "Try 'sondrik-desktop --help'.\n");
        QTest::newRow("--watch and more")
            << QStringList{QStringLiteral("--watch"), QStringLiteral("--json")} << 2 << QString()
            << QStringLiteral("sondrik-desktop: unknown argument '--json'\n"
                              "Try 'sondrik-desktop --help'.\n");
    }

    void argumentsAreAnsweredWithoutADialog()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        TempDir dir;
        QProcess program;
        program.setWorkingDirectory(QString::fromStdString(dir.path().string()));
        program.setProcessEnvironment(environment(
            {}, {QStringLiteral("QT_QPA_PLATFORM=offscreen"),
                 QStringLiteral("ZAV_REGISTRY=") + QString::fromStdString((dir / "registry.reg").string())}));
        program.start(
            QString::fromStdString((std::filesystem::path(SONDRIK_PROGRAM).parent_path() / "sondrik-desktop").string()),
            args);
        QVERIFY(program.waitForFinished(30000));
        QCOMPARE(program.exitCode(), status);
        const QString printed = QString::fromUtf8(program.readAllStandardOutput());
        QVERIFY2(out.isEmpty() ? printed.isEmpty() : printed.startsWith(out), qPrintable(printed));
        if (status == 0)
            QVERIFY2(printed.contains(QLatin1String("'sondrik --run' runs the same tests in a terminal")),
                     qPrintable(printed));
        QCOMPARE(QString::fromUtf8(program.readAllStandardError()), err);
        QVERIFY(!std::filesystem::exists(dir / "zavtest.html"));
    }

    // The web engine's description of its graphics set-up stays off standard error (this process
    // was prepared as the program prepares itself, by the tests' main).
    void theWebEnginesSetUpDumpIsOff()
    {
        const QLoggingCategory category("qt.webenginecontext");
        QVERIFY(!category.isInfoEnabled());
        QVERIFY(!category.isDebugEnabled());
        QVERIFY(category.isWarningEnabled());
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
