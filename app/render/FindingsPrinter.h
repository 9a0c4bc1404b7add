// Prints a test's findings for a person at a terminal, one of the three renderers of a run's
// findings (beside ReportFile.h and JsonFindings.h): the kind of every entry shows in words, colour
// is added only on a terminal, and long texts wrap under their indent; after the entries, what
// only the results tell (where the settings were read, the hub's process, the echo's time). Texts
// may carry what a device on the network sent: their control characters are shown as \xNN, never
// sent raw.
#pragma once

#include "app/render/TestFindings.h"
#include "report/ReportEntry.h"
#include "report/TestResults.h"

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
// `helpPages`: the installed help pages' folder. A "More Info" link of the report (".\\hub.html",
// a page beside the report file) is shown as the path of the installed page there, which a
// terminal user can open; a page that is not there, or no folder, leaves the link as it is.
// `notes` (Linux advice, beside the report's entries) each come right after the entry they follow.
void printFindings(std::ostream& out, std::span<const report::ReportEntry> entries, const PrintStyle& style,
                   std::string_view helpPages = {}, std::span<const AdviceNote> notes = {});
// The values of a test's results that its entries do not show; nothing for a test without them.
void printResults(std::ostream& out, const report::TestResults& results, const PrintStyle& style);

} // namespace app
