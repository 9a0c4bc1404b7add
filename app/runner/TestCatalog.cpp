#include "app/runner/TestCatalog.h"

#include "report/zavTest.h"

#include <array>

namespace {

// Network settings, hub, firewall, application scan: each test is added here in its place.
const std::array<TestKind, 0> kCatalog{};

} // namespace

std::span<const TestKind> testCatalog()
{
    return kCatalog;
}
