#include "app/render/TestFindings.h"

#include "app/render/GeneralAdvice.h"

namespace app {

FindingCounts countFindings(std::span<const TestFindings> tests)
{
    FindingCounts counts;
    for (const TestFindings& test : tests)
        for (const report::ReportEntry& entry : test.entries) {
            if (entry.kind == report::ReportEntryKind::Error)
                ++counts.errors;
            else if (entry.kind == report::ReportEntryKind::Warning)
                ++(isGeneralAdvice(entry.textNumber) ? counts.advice : counts.warnings);
        }
    return counts;
}

} // namespace app
