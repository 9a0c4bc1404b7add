// `sondrik` without arguments: the desktop program.
#pragma once

#include <iosfwd>

namespace platform {
struct Services;
}

namespace app {

// Shows the test-selection dialog until the user ends it. Without a display it writes one line to
// `err` that points to `sondrik --run`, and gives 2.
int runDesktop(int& argc, char** argv, const platform::Services& services, std::ostream& err);

} // namespace app
