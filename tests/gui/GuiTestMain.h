// The main function of a GUI test program: the process is cut off from the real network and given
// mounts of its own before any thread starts, then set up as the desktop program sets itself up,
// with the report window linked in rather than loaded as a module.
#pragma once

#include "app/desktop/CSondrikApp.h"
#include "app/desktop/ReportWindowEntry.h"
#include "app/desktop/ReportWindowModule.h"

#include <QString>
#include <QTest>

#include <iostream>

namespace gui_testing {

// Enters a private network namespace and a private mount namespace; call before any thread starts.
void isolateProcess();
// Why the process has no private network, or mounts, of its own; empty when it has.
const QString& noPrivateNetwork();
const QString& noPrivateMounts();

} // namespace gui_testing

// A test that may send a packet skips unless the process is cut off from the real network.
#define SONDRIK_GUI_REQUIRE_PRIVATE_NETWORK()                                                                          \
    do {                                                                                                               \
        if (!::gui_testing::noPrivateNetwork().isEmpty())                                                              \
            QSKIP(qPrintable(QLatin1String("no private network namespace: ") + ::gui_testing::noPrivateNetwork()));    \
    } while (false)

#define SONDRIK_GUI_TEST_MAIN(TestClass)                                                                               \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        ::gui_testing::isolateProcess();                                                                               \
        app::CSondrikApp::prepareProcess(std::cerr);                                                                   \
        app::CSondrikApp app(argc, argv);                                                                              \
        app::ReportWindowModule::use(&sondrik_make_report_window);                                                     \
        TestClass test;                                                                                                \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
