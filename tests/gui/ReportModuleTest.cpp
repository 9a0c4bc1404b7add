// The report window module as the desktop program loads it: found beside the program's own file,
// making the report window, and saying why when what lies there is missing or is no module. This
// program links no report window in: every window here comes from the module.
#include "app/desktop/CSondrikApp.h"
#include "app/desktop/ReportWindow.h"
#include "app/desktop/ReportWindowModule.h"

#include "GuiTestMain.h"
#include "TempDir.h"

#include <QDialog>
#include <QTest>

#include <iostream>
#include <memory>
#include <string>

using app::ReportWindow;
using app::ReportWindowModule;
using testing_support::TempDir;
using testing_support::writeFile;

class ReportModuleTest : public QObject {
    Q_OBJECT

private slots:
    // The build tree lays the program and the module out as an installation does.
    void theProgramFindsTheModuleBesideItsOwnFile()
    {
        QCOMPARE(QString::fromStdString(ReportWindowModule::installedPathFor(SONDRIK_DESKTOP_PROGRAM)),
                 QStringLiteral(SONDRIK_REPORT_MODULE));
    }

    void theModuleMakesTheReportWindowHidden()
    {
        ReportWindowModule module(SONDRIK_REPORT_MODULE);
        const std::unique_ptr<ReportWindow> window = module.make(nullptr, SONDRIK_HELP_PAGES);
        QVERIFY2(window, qPrintable(module.error()));
        QDialog& dialog = window->dialog();
        QCOMPARE(dialog.metaObject()->className(), "app::CReportDialog");
        QVERIFY(!dialog.isVisible());
        bool hasView = false;
        for (const QWidget* child : dialog.findChildren<QWidget*>())
            hasView = hasView || QByteArray(child->metaObject()->className()) == "QWebEngineView";
        QVERIFY(hasView);
        // A second window comes from the module already loaded.
        QVERIFY(module.make(nullptr, SONDRIK_HELP_PAGES));
    }

    void whatIsNoModuleMakesNoWindowAndSaysWhy_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("missing") << QStringLiteral("missing");
        QTest::newRow("a text file") << QStringLiteral("text");
        QTest::newRow("a folder") << QStringLiteral("folder");
    }

    void whatIsNoModuleMakesNoWindowAndSaysWhy()
    {
        QFETCH(QString, what);
        const TempDir folder;
        const std::filesystem::path path = folder / "sondrik-report-window.so";
        if (what == QLatin1String("text"))
            writeFile(path, "not a module\n");
        if (what == QLatin1String("folder"))
            std::filesystem::create_directory(path);
        ReportWindowModule module(path.string());
        QVERIFY(!module.make(nullptr, SONDRIK_HELP_PAGES));
        QVERIFY(!module.load());
        QVERIFY2(!module.error().isEmpty(), "no reason given");
    }
};

int main(int argc, char** argv)
{
    ::gui_testing::isolateProcess();
    app::CSondrikApp::prepareProcess(std::cerr);
    app::CSondrikApp app(argc, argv);
    ReportModuleTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ReportModuleTest.moc"
