// The lines of Linux advice beside a test's findings: the report's texts were written for Windows
// and name its places (the registry, Merrow Manager's menu, Winsock, the hub installer, the Windows
// firewall), and a Linux user reads them in the terminal, the JSON and the report window with one
// line each that says where the same thing is on Linux. They never go into the report file, which
// is the same on every system.
#pragma once

#include "app/render/TestFindings.h"
#include "platform/Registry.h"

#include <span>
#include <vector>

namespace app {

// The notes for one test's entries, for a system that keeps its settings in `settingsFile`. Each
// note follows the first entry that calls for it and is given once per test: a test whose findings
// name the registry three times says once where the settings file is.
std::vector<AdviceNote> linuxNotes(std::span<const report::ReportEntry> entries,
                                   const platform::SettingsFile& settingsFile);

} // namespace app
