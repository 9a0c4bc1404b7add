// A diagnostic test whose findings and verdict a unit test scripts, and which records its runs.
#pragma once

#include "report/zavTest.h"

#include <functional>
#include <string>
#include <vector>

class ScriptedTest : public zavTest {
public:
    ScriptedTest(const CheckBox& checkBox, std::string name, bool stops = false)
        : zavTest(checkBox), name_(std::move(name)), stops_(stops)
    {
    }

    bool run() override
    {
        if (!isSelected())
            return false;
        ++runs;
        addEntryWithText(ReportEntryKind::Heading, 0, name_, false);
        addEntryWithText(ReportEntryKind::Info, 130, " by " + name_, false);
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
