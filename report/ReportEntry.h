// One line of a test's findings.
#pragma once

#include <cstdint>
#include <string>

namespace report {

// Each kind has its own block and style class in the report file.
enum class ReportEntryKind : std::int32_t {
    Info = 0,       // a plain finding or remark
    Warning = 1,    // something that may be a problem
    Error = 2,      // something that is wrong
    Heading = 3,    // the name of a test, opening its findings
    SubHeading = 4, // the name of a group of findings within a test
    Link = 5,       // a hyperlink ("More Info", "Download")
};

struct ReportEntry {
    ReportEntryKind kind = ReportEntryKind::Info;
    std::string text;       // what the reader sees; for a Link, the text of the link
    std::string link;       // the target of a Link; empty for every other kind
    bool lineBreak = false; // a line break inside the block, before the text
    // The number of the loaded text the entry starts with, for readers that match findings by
    // number rather than by wording (`sondrik --run --json`); 0 for an entry made without one.
    int textNumber = 0;

    friend bool operator==(const ReportEntry&, const ReportEntry&) = default;
};

} // namespace report
