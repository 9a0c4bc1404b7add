// The words both front ends use to show a run's progress: the test that runs and the wait it is in,
// counted down in whole seconds.
#pragma once

#include "platform/RunProgress.h"

#include <chrono>
#include <string>
#include <string_view>

namespace app {

// "Testing: Hub"
std::string testingText(std::string_view testName);

// What the run waits for, with the time left rounded up to whole seconds, so that it counts 5, 4,
// 3, 2, 1 and reads 0 only when the time is up: "Waiting for replies, 4 s left".
std::string waitText(platform::WaitKind kind, std::chrono::milliseconds left);

} // namespace app
