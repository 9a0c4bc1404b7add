// Prints a test's findings for a person at a terminal: the kind of every entry shows in words,
// colour is added only on a terminal, and long texts wrap under their indent. Texts may carry what
// a device on the network sent: their control characters are shown as \xNN, never sent raw.
#pragma once

#include "report/ReportEntry.h"

#include <cstddef>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

namespace app {

struct PrintStyle {
    bool colour = false;
    std::size_t width = 0; // wrap lines at this many columns; 0 does not wrap
};

void printTitle(std::ostream& out, std::string_view title, const PrintStyle& style);
void printFindings(std::ostream& out, std::span<const report::ReportEntry> entries, const PrintStyle& style);

} // namespace app
