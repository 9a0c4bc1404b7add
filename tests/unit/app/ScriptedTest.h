// A diagnostic test whose findings and verdict a unit test scripts, and which records its runs.
#pragma once

#include "report/zavTest.h"

#include <functional>
#include <string>
#include <vector>

class ScriptedTest : public report::zavTest {
public:
    ScriptedTest(const report::CheckBox& checkBox, std::string name, bool stops = false)
        : report::zavTest(checkBox), name_(std::move(name)), stops_(stops)
    {}

    bool run() override
    {
        if (!isSelected())
            return false;
        ++runs;
        addEntryWithText(report::ReportEntryKind::Heading, 0, name_, false);
        addEntryWithText(report::ReportEntryKind::Info, 130, " by " + name_, false);
        if (duringRun)
            duringRun();
        return stops_;
    }

    int runs = 0;
    std::function<void()> duringRun;

private:
    std::string name_;
    bool stops_;
};
