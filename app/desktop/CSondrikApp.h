// The desktop program's application object: it shows the test-selection dialog modally, and the
// program ends with the dialog.
#pragma once

#include "app/runner/TestCatalog.h"

#include <QApplication>

#include <iosfwd>
#include <span>

namespace platform {
struct Services;
}

namespace app {

class CSondrikApp : public QApplication {
    Q_OBJECT

public:
    // What the web view needs of the process before the application object exists. Running as root,
    // its sandbox is switched off (it refuses to start otherwise), and `err` gets one line saying so.
    static void prepareProcess(std::ostream& err);

    CSondrikApp(int& argc, char** argv);

    // Shows the selection dialog modally, with the tests of `catalog`, until the user ends it. Gives
    // false: the program has no message loop of its own and ends with the dialog.
    bool initInstance(const platform::Services& services, std::span<const TestKind> catalog = testCatalog());
    // `sondrik-desktop --watch`: shows the watch window until the user ends it.
    void watchNetwork(const platform::Services& services);
};

} // namespace app
