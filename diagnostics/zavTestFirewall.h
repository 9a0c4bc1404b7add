// The Firewall test: does a Zav message get from this PC through the hub and back? It broadcasts
// our heartbeat, which tells the hub our receive port, and waits for the hub to pass it back.
#pragma once

#include "diagnostics/ReplyWait.h"
#include "report/zavTest.h"

#include <chrono>

namespace platform {
struct Services;
}

namespace diagnostics {

// The echo through a hub takes well under a second, even behind a queue of other messages. Each
// wait for a message lasts up to 5 s; three such windows, 15 s in all, are the most we give a
// network whose other messages keep coming: an echo not back by then is not coming.
inline constexpr WaitLimits firewallWaitLimits{std::chrono::milliseconds(5000), std::chrono::milliseconds(15000)};

class zavTestFirewall : public report::zavTest {
public:
    zavTestFirewall(const report::CheckBox& checkBox, const platform::Services& services,
                    WaitLimits limits = firewallWaitLimits);
    ~zavTestFirewall() override;

    // True to stop the run: no echo (the hub or a firewall is in the way), no transport, or no
    // socket library 2.2 (which the settings test reports).
    bool run() override;

private:
    const platform::Services& services_;
    WaitLimits limits_;
};

} // namespace diagnostics
