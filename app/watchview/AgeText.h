// How long ago a source was last heard, as the live tables (terminal and windows) show it: short,
// and counting on its own, so that a front end knows when to show it anew.
#pragma once

#include "watch/Clock.h"

#include <chrono>
#include <string>

namespace app {

// A source's age as the tables show it: "12s", "5m", "3h", "2d".
std::string ageText(std::chrono::steady_clock::duration age);
// When the age text of something last heard at `heard` next changes, after `now`.
watch::TimePoint nextAgeChange(watch::TimePoint heard, watch::TimePoint now);

} // namespace app
