#include "app/runner/TestCatalog.h"

#include "diagnostics/zavTestApps.h"
#include "diagnostics/zavTestFirewall.h"
#include "diagnostics/zavTestHub.h"
#include "diagnostics/zavTestSettings.h"
#include "report/zavTest.h"

#include <array>

namespace app {

using diagnostics::zavTestApps;
using diagnostics::zavTestFirewall;
using diagnostics::zavTestHub;
using diagnostics::zavTestSettings;
using report::CheckBox;
using report::zavTest;

namespace {

template <typename Test>
std::unique_ptr<zavTest> make(const CheckBox& checkBox, const platform::Services& services)
{
    return std::make_unique<Test>(checkBox, services);
}

// Network settings, hub, firewall, application scan: each test is added here in its place.
const std::array kCatalog{
    TestKind{"settings", "Network Settings", &make<zavTestSettings>},
    TestKind{"hub", "Hub", &make<zavTestHub>},
    TestKind{"firewall", "Firewall", &make<zavTestFirewall>},
    TestKind{"apps", "Scan for Zav Applications", &make<zavTestApps>},
};

} // namespace

std::span<const TestKind> testCatalog()
{
    return kCatalog;
}

} // namespace app
