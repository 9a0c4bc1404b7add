// The events a window's watch has reported so far: the selected source's are shown below the
// table, and Save writes them all as JSON Lines, line for line what `sondrik --watch --json` writes.
// Bounded: beyond kMaxEvents the oldest tenth is let go, and counted.
#pragma once

#include "watch/Clock.h"
#include "watch/Event.h"

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <span>
#include <string_view>
#include <vector>

namespace app {

class WatchEventLog {
public:
    static constexpr std::size_t kMaxEvents = 100'000;

    void add(std::span<const watch::Event> events);
    // The source's latest events, at most `most`, the oldest first.
    std::vector<const watch::Event*> eventsOf(std::string_view source, std::size_t most) const;
    // Every event kept, as JSON Lines; false when the output failed.
    bool save(std::ostream& out, const watch::Clock& clock) const;

    std::size_t size() const noexcept { return events_.size(); }
    std::uint64_t dropped() const noexcept { return dropped_; }

private:
    std::vector<watch::Event> events_;
    std::uint64_t dropped_ = 0;
};

} // namespace app
