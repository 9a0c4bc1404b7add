// The diagnostic tests the program offers, in run order. Both front ends build their list of tests
// from here, binding each to a check box of their own.
#pragma once

#include <memory>
#include <span>
#include <string_view>

namespace report {
class CheckBox;
class zavTest;
} // namespace report
namespace platform {
struct Services;
}

namespace app {

struct TestKind {
    std::string_view key;  // the name on the command line: settings, hub, firewall, apps
    std::string_view name; // what the user reads, the test's heading
    std::unique_ptr<report::zavTest> (*create)(const report::CheckBox& checkBox, const platform::Services& services);
};

// Every test that exists, in the order in which they run and appear in the report.
std::span<const TestKind> testCatalog();

} // namespace app
