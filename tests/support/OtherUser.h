// Root ignores file modes, so a test of "the program may not write here" runs that step as an
// unprivileged user: in a forked child that drops to nobody (65534) before calling `step`.
#pragma once

#include <functional>
#include <optional>

namespace testing_support {

inline constexpr unsigned kNobody = 65534;

// The step's result (0 to 255) as the child's exit status; none when the child could not drop
// its privileges or died. The step must not use gtest assertions: it runs in another process.
std::optional<int> runAsOtherUser(const std::function<int()>& step);

} // namespace testing_support
