// The child-process service on POSIX systems: posix_spawn, then a wait on a pidfd (or, on kernels
// without pidfds, a short polling loop) together with the cancel signal's descriptor.
#pragma once

#include "platform/ProcessLauncher.h"

namespace platform {

class PosixProcessLauncher final : public ProcessLauncher {
public:
    // Polling: the wait that kernels without pidfds get (tests choose it to exercise that path).
    enum class Wait {
        Pidfd,
        Polling
    };
    explicit PosixProcessLauncher(Wait wait = Wait::Pidfd) : wait_(wait) {}

    ProcessOutcome run(const ProcessRequest& request, const CancelSignal& cancel) override;

private:
    Wait wait_;
};

} // namespace platform
