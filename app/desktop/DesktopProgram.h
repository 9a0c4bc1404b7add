// `sondrik` without arguments: the desktop program.
#pragma once

#include <iosfwd>

namespace platform {
struct Services;
}

namespace app {

// Shows the test-selection dialog until the user ends it. Without a display it writes one line to
// `err` that points to `sondrik --run`, and gives 2. --watch shows the watch window instead of the
// dialog; --help is answered on `out`, any other argument is a usage error (2), without a window.
int runDesktop(int& argc, char** argv, const platform::Services& services, std::ostream& out, std::ostream& err);

} // namespace app
