// The console the live watch draws on: its size, its keyboard read key by key, its resizes, and one
// handle that a wait can watch for all of them together with the cancel signal. A terminal's
// ioctl, termios, SIGWINCH and epoll here; the Windows console's input records there.
#pragma once

#include "platform/WaitHandle.h"

#include <memory>
#include <optional>
#include <string>

namespace platform {

struct ConsoleSize {
    int columns = 0;
    int rows = 0;
};

// Whether standard output is a console (a terminal), and its size; none when it is not one or the
// size cannot be read.
bool outputIsConsole() noexcept;
std::optional<ConsoleSize> outputConsoleSize() noexcept;

// A write to a pipe whose reader has gone fails instead of ending the program, so that the
// program can still say goodbye on the network.
void ignoreBrokenPipe() noexcept;

// Standard input read key by key, without echo, while this object lives (the terminal's own mode
// comes back after). Inactive when standard input is not a console.
class ConsoleKeys {
public:
    ConsoleKeys();
    ~ConsoleKeys();
    ConsoleKeys(const ConsoleKeys&) = delete;
    ConsoleKeys& operator=(const ConsoleKeys&) = delete;

    bool active() const noexcept;
    // Ready while keys wait to be read.
    WaitHandle waitHandle() const noexcept;
    // The keys typed so far, without waiting; `closed` when the console has gone (end of input).
    std::string read(bool& closed);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Tells of each change of the console's size while this object lives.
class ConsoleResizes {
public:
    ConsoleResizes();
    ~ConsoleResizes();
    ConsoleResizes(const ConsoleResizes&) = delete;
    ConsoleResizes& operator=(const ConsoleResizes&) = delete;

    // Ready after a resize until take() is called (on Windows, while any input waits: keys and
    // resizes come in one stream there, and take() reads it all).
    WaitHandle waitHandle() const noexcept;
    // Whether the size changed since the last call.
    bool take() noexcept;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// One handle that is ready while any of the handles added is: a wait on a socket can then watch
// several. Where the system cannot join handles (Windows), a thread of the set's own watches them
// and raises one event until rearm(). Add every handle before asking for waitHandle().
class WakeSet {
public:
    WakeSet();
    ~WakeSet();
    WakeSet(const WakeSet&) = delete;
    WakeSet& operator=(const WakeSet&) = delete;

    void add(WaitHandle handle) noexcept;
    WaitHandle waitHandle() const noexcept;
    // After a wake, once the owners of the handles have read what made them ready: the set is
    // ready again only when one of them is. Call it after each wake that is served.
    void rearm() noexcept;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace platform
