// The cancel signal as a non-blocking pipe: one byte in the pipe means "raised". write(2) is
// async-signal-safe, so a SIGINT handler can raise it, and poll(2) can watch the read end.
#include "platform/CancelSignal.h"

#include "platform/StartupError.h"
#include "platform/posix/Descriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace platform {

struct CancelSignal::State {
    Descriptor readEnd;
    Descriptor writeEnd;
};

CancelSignal::CancelSignal() : state_(std::make_unique<State>())
{
    int ends[2];
    if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0)
        // Out of descriptors at start-up: nothing can run, and main says so.
        throw StartupError{"cannot make the cancel signal's pipe", errno};
    state_->readEnd.reset(ends[0]);
    state_->writeEnd.reset(ends[1]);
}

CancelSignal::~CancelSignal() = default;

WaitHandle CancelSignal::waitHandle() const noexcept
{
    return WaitHandle(state_->readEnd.get());
}

void CancelSignal::raise() noexcept
{
    if (isRaised())
        return;
    const char byte = 1;
    ssize_t written;
    do {
        written = ::write(state_->writeEnd.get(), &byte, 1);
    } while (written < 0 && errno == EINTR);
}

bool CancelSignal::isRaised() const noexcept
{
    pollfd entry{state_->readEnd.get(), POLLIN, 0};
    return ::poll(&entry, 1, 0) > 0 && (entry.revents & POLLIN) != 0;
}

void CancelSignal::reset() noexcept
{
    char drain[64];
    while (::read(state_->readEnd.get(), drain, sizeof drain) > 0) {}
}

CancelSignal::Woke CancelSignal::waitOnce(std::chrono::milliseconds left) const noexcept
{
    pollfd entry{state_->readEnd.get(), POLLIN, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
    if (ready > 0)
        return Woke::Raised;
    return ready < 0 && errno != EINTR ? Woke::Failed : Woke::TimeUp;
}

} // namespace platform
