#include "ScriptedCatalog.h"

#include "platform/CancelSignal.h"
#include "report/CheckBox.h"
#include "report/ReportFormat.h"
#include "report/zavTest.h"
#include "zav/zavUDP.h"

#include <algorithm>
#include <array>
#include <memory>

using app::TestKind;
using report::CheckBox;
using report::ReportEntryKind;
using report::zavTest;

namespace gui_testing {
namespace {

constexpr int kTestPassed = 130;

class ScriptedTest final : public zavTest {
public:
    ScriptedTest(const CheckBox& checkBox, std::string key, const platform::Services& services)
        : zavTest(checkBox), key_(std::move(key)), services_(services)
    {}
    ~ScriptedTest() override { script().destroyed.push_back(key_); }

    bool run() override
    {
        if (!isSelected())
            return false;
        script().runs.push_back(key_);
        if (const auto wait = script().replyWaits.find(key_); wait != script().replyWaits.end())
            waitForAReply(wait->second);
        addEntryWithText(ReportEntryKind::Heading, 0, key_, false);
        addEntry(ReportEntryKind::Info, kTestPassed, false);
        for (const auto& [textNumber, target] : script().links[key_])
            addLink(textNumber, target, true);
        for (const int textNumber : script().warnings[key_])
            addEntry(ReportEntryKind::Warning, textNumber, false);
        return script().stoppers.count(key_) != 0;
    }

private:
    // A transport that cannot open gives up after its pauses, or at once when the run is cancelled.
    void waitForAReply(int milliseconds) const
    {
        const zav::CreateUDPResult made = zav::createUDP(true, services_);
        if (made.transport)
            made.transport->receive(services_.cancel.waitHandle().wakeEvent(), milliseconds);
    }

    std::string key_;
    const platform::Services& services_;
};

template <std::size_t Index>
std::unique_ptr<zavTest> create(const CheckBox& checkBox, const platform::Services& services)
{
    return std::make_unique<ScriptedTest>(checkBox, allKeys()[Index], services);
}

const std::array<TestKind, 4> kKinds = {
    TestKind{"settings", "Network Settings", &create<0>},
    TestKind{"hub", "Hub", &create<1>},
    TestKind{"firewall", "Firewall", &create<2>},
    TestKind{"apps", "Scan for Zav Applications", &create<3>},
};

} // namespace

Script& script()
{
    static Script theScript;
    return theScript;
}

void resetScript()
{
    script() = Script{};
}

const std::vector<std::string>& allKeys()
{
    static const std::vector<std::string> keys = {"settings", "hub", "firewall", "apps"};
    return keys;
}

std::vector<TestKind> scriptedCatalog(const std::vector<std::string>& keys)
{
    std::vector<TestKind> catalog;
    for (const std::string& key : keys)
        catalog.push_back(*std::find_if(kKinds.begin(), kKinds.end(), [&](const TestKind& k) { return k.key == key; }));
    return catalog;
}

std::string reportBlock(const std::string& key)
{
    return report::fragment({ReportEntryKind::Heading, key, {}, false}) +
           report::fragment({ReportEntryKind::Info, "Test Passed", {}, false});
}

std::string reportFile(const std::vector<std::string>& keys)
{
    std::string file(report::head());
    file += report::title("Zav Diagnostics Report");
    for (const std::string& key : keys)
        file += reportBlock(key);
    file += report::tail();
    return file;
}

} // namespace gui_testing
