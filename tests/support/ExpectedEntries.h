// Report entries as a test expects them, written as kind, text number, added text and line break,
// so that whole entry lists read like the findings they stand for. Failures print each entry.
#pragma once

#include "report/ReportEntry.h"
#include "report/TextLoader.h"

#include <ostream>
#include <string>
#include <string_view>

inline void PrintTo(const ReportEntry& entry, std::ostream* out)
{
    static constexpr const char* kinds[] = {"Info", "Warning", "Error", "Heading", "SubHeading", "Link"};
    const auto kind = static_cast<int>(entry.kind);
    *out << (kind >= 0 && kind < 6 ? kinds[kind] : "kind?") << (entry.lineBreak ? " (line break)" : "") << " \""
         << entry.text << "\" (text " << entry.textNumber << ")";
    if (!entry.link.empty())
        *out << " -> " << entry.link;
}

namespace expected {

inline constexpr bool kLineBreak = true;

inline ReportEntry entry(ReportEntryKind kind, int number, std::string_view added = {}, bool lineBreak = false)
{
    return {kind, loadText(number) + std::string(added), {}, lineBreak, number};
}
inline ReportEntry heading(int number) { return entry(ReportEntryKind::Heading, number); }
inline ReportEntry subHeading(int number) { return entry(ReportEntryKind::SubHeading, number); }
inline ReportEntry info(int number, std::string_view added = {}, bool lineBreak = false)
{
    return entry(ReportEntryKind::Info, number, added, lineBreak);
}
inline ReportEntry warning(int number, bool lineBreak = false)
{
    return entry(ReportEntryKind::Warning, number, {}, lineBreak);
}
inline ReportEntry error(int number, bool lineBreak = false)
{
    return entry(ReportEntryKind::Error, number, {}, lineBreak);
}
inline ReportEntry link(int number, std::string_view target)
{
    return {ReportEntryKind::Link, loadText(number), std::string(target), false, number};
}

} // namespace expected
