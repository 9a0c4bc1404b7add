#include "app/desktop/CSondrikApp.h"

#include "app/desktop/CSondrikDlg.h"
#include "app/desktop/watch/CWatchWindow.h"
#include "platform/Privileges.h"
#include "zav/EventLog.h"

#include <QFont>
#include <QLoggingCategory>
#include <QtGlobal>

#include <ostream>

namespace app {

namespace {

constexpr const char* kSandboxVariable = "QTWEBENGINE_DISABLE_SANDBOX";

} // namespace

void CSondrikApp::prepareProcess(std::ostream& err)
{
    if (platform::runsAsAdministrator() && !qEnvironmentVariableIsSet(kSandboxVariable)) {
        qputenv(kSandboxVariable, "1");
        err << "sondrik: running as root, so the report view runs without its sandbox\n";
    }
    // The web engine describes its graphics set-up on standard error each time it starts: nothing
    // for the user. QT_LOGGING_RULES still turns it back on.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.debug=false\n"
                                                    "qt.webenginecontext.info=false"));
}

CSondrikApp::CSondrikApp(int& argc, char** argv) : QApplication(argc, argv)
{
    // Where settings of the application would live; it keeps none.
    setOrganizationName(QStringLiteral("Local AppWizard-Generated Applications"));
    // The desktop entry installed with the program (resources/desktop), so that the desktop shows
    // the windows under its name and icon.
    setDesktopFileName(QStringLiteral("sondrik"));
    // The layouts are drawn for "MS Shell Dlg" 8 pt. Where that family is missing, an Arial-metric
    // font keeps their texts within the controls, which are sized for it.
    QFont::insertSubstitutions(QStringLiteral("MS Shell Dlg"),
                               {QStringLiteral("Tahoma"), QStringLiteral("Microsoft Sans Serif"),
                                QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
}

bool CSondrikApp::initInstance(const platform::Services& services, std::span<const TestKind> catalog)
{
    CSondrikDlg dialog(services, catalog);
    dialog.exec(); // its result is not used
    return false;
}

void CSondrikApp::watchNetwork(const platform::Services& services)
{
    // The messaging library reports to the system log, as it does when the dialog is open.
    zav::createEventLog("sondrik", true, services);
    // Shown under the watch's own menu entry and icon.
    setDesktopFileName(QStringLiteral("sondrik-watch"));
    CWatchWindow window(services);
    window.exec();
}

} // namespace app
