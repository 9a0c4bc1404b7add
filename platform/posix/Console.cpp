// The terminal: its size by ioctl, its keys in non-canonical mode without echo, its resizes by
// SIGWINCH (a handler that writes to a pipe, which a wait can watch), and an epoll descriptor that
// polls readable while any descriptor in it does.
#include "platform/Console.h"

#include "platform/posix/Descriptor.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace platform {

bool outputIsConsole() noexcept
{
    return ::isatty(STDOUT_FILENO) == 1;
}

std::optional<ConsoleSize> outputConsoleSize() noexcept
{
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0)
        return std::nullopt;
    return ConsoleSize{size.ws_col, size.ws_row};
}

void ignoreBrokenPipe() noexcept
{
    ::signal(SIGPIPE, SIG_IGN);
}

struct ConsoleKeys::State {
    bool active = false;
    termios saved{};
};

ConsoleKeys::ConsoleKeys() : state_(std::make_unique<State>())
{
    if (::isatty(STDIN_FILENO) != 1 || ::tcgetattr(STDIN_FILENO, &state_->saved) != 0)
        return;
    termios raw = state_->saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    state_->active = ::tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
}

ConsoleKeys::~ConsoleKeys()
{
    if (state_->active)
        ::tcsetattr(STDIN_FILENO, TCSANOW, &state_->saved);
}

bool ConsoleKeys::active() const noexcept
{
    return state_->active;
}

WaitHandle ConsoleKeys::waitHandle() const noexcept
{
    return state_->active ? WaitHandle(STDIN_FILENO) : WaitHandle();
}

std::string ConsoleKeys::read(bool& closed)
{
    closed = false;
    std::string keys;
    if (!state_->active)
        return keys;
    for (;;) {
        pollfd entry{STDIN_FILENO, POLLIN, 0};
        if (::poll(&entry, 1, 0) <= 0)
            return keys;
        if ((entry.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 && (entry.revents & POLLIN) == 0) {
            closed = true;
            return keys;
        }
        char buffer[64];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got == 0) { // ready, yet nothing to read: the terminal has gone
            closed = true;
            return keys;
        }
        if (got < 0)
            return keys;
        keys.append(buffer, static_cast<std::size_t>(got));
    }
}

namespace {

std::atomic<int> gResizeWriteEnd{-1};

extern "C" void onResize(int)
{
    const int saved = errno;
    const int fd = gResizeWriteEnd.load();
    if (fd >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1); // async-signal-safe
    }
    errno = saved;
}

} // namespace

struct ConsoleResizes::State {
    Descriptor readEnd;
    Descriptor writeEnd;
    struct sigaction previous {};
};

ConsoleResizes::ConsoleResizes() : state_(std::make_unique<State>())
{
    int ends[2];
    if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0)
        return;
    state_->readEnd.reset(ends[0]);
    state_->writeEnd.reset(ends[1]);
    gResizeWriteEnd = ends[1];
    struct sigaction action {};
    action.sa_handler = onResize;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGWINCH, &action, &state_->previous);
}

ConsoleResizes::~ConsoleResizes()
{
    if (!state_->writeEnd)
        return;
    ::sigaction(SIGWINCH, &state_->previous, nullptr);
    gResizeWriteEnd = -1;
}

WaitHandle ConsoleResizes::waitHandle() const noexcept
{
    return state_->readEnd ? WaitHandle(state_->readEnd.get()) : WaitHandle();
}

bool ConsoleResizes::take() noexcept
{
    if (!state_->readEnd)
        return false;
    bool resized = false;
    char drain[64];
    while (::read(state_->readEnd.get(), drain, sizeof drain) > 0)
        resized = true;
    return resized;
}

struct WakeSet::State {
    Descriptor poller;
};

WakeSet::WakeSet() : state_(std::make_unique<State>())
{
    state_->poller.reset(::epoll_create1(EPOLL_CLOEXEC));
}

WakeSet::~WakeSet() = default;

void WakeSet::add(WaitHandle handle) noexcept
{
    if (handle.none() || !state_->poller)
        return;
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = static_cast<int>(handle.native());
    ::epoll_ctl(state_->poller.get(), EPOLL_CTL_ADD, event.data.fd, &event);
}

WaitHandle WakeSet::waitHandle() const noexcept
{
    return state_->poller ? WaitHandle(state_->poller.get()) : WaitHandle();
}

// epoll is level-triggered: the set is ready exactly while a descriptor in it is.
void WakeSet::rearm() noexcept
{}

} // namespace platform
