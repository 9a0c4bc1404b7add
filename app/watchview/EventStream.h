// The watch for scripts and logs: each event as one line the moment it happens, JSON Lines or plain
// lines, flushed at once so that a reader at the other end of a pipe sees it then.
#pragma once

#include "watch/WatchSession.h"

#include <ostream>

namespace app {

class EventStream final : public watch::WatchFrontEnd {
public:
    EventStream(std::ostream& out, const watch::Clock& clock, bool json) : out_(out), clock_(clock), json_(json) {}

    void show(std::span<const watch::Event> events) override;
    bool good() const override { return out_.good(); }

private:
    std::ostream& out_;
    const watch::Clock& clock_;
    bool json_;
};

} // namespace app
