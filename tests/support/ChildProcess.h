// Some state lives once per process (the event log, made once and kept to the end). A test of it
// runs its body in a forked copy of the test process: the body starts from the state the parent
// has, which never changes, and what it changes ends with the child. The order in which tests run
// then does not matter, in one process or in many.
#pragma once

#include <functional>
#include <source_location>

namespace testing_support {

// Runs `body` in a forked child; a failure there fails the test at the caller's line. gtest
// assertions work inside: their failures print from the child as they happen.
void expectPassesInChild(const std::function<void()>& body,
                         std::source_location where = std::source_location::current());

} // namespace testing_support
