// Whether the program runs with the rights to see every process of this PC: root here, an
// elevated administrator on Windows. Without them the port lister cannot name another user's
// processes.
#pragma once

namespace platform {

bool runsAsAdministrator();

} // namespace platform
