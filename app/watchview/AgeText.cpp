#include "app/watchview/AgeText.h"

#include <algorithm>
#include <cstdint>

namespace app {

using namespace std::chrono;

std::string ageText(steady_clock::duration age)
{
    const auto seconds = std::max<std::int64_t>(duration_cast<std::chrono::seconds>(age).count(), 0);
    if (seconds < 60)
        return std::to_string(seconds) + "s";
    if (seconds < 3600)
        return std::to_string(seconds / 60) + "m";
    if (seconds < 86400)
        return std::to_string(seconds / 3600) + "h";
    return std::to_string(seconds / 86400) + "d";
}

watch::TimePoint nextAgeChange(watch::TimePoint heard, watch::TimePoint now)
{
    const auto age = now - heard;
    const steady_clock::duration step = age < 1min  ? steady_clock::duration(1s)
                                        : age < 1h  ? steady_clock::duration(1min)
                                        : age < 24h ? steady_clock::duration(1h)
                                                    : steady_clock::duration(24h);
    return heard + (age / step + 1) * step;
}

} // namespace app
