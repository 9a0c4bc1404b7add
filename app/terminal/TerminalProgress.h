// A run's progress on a terminal: one line on standard error, drawn over in place, that names the
// test that is running and counts its wait down. Only for a terminal: in a file or a pipe the
// redrawn line would be noise, so the runner shows it only when standard error is one.
#pragma once

#include "platform/RunProgress.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>

namespace app {

class TerminalProgress final : public platform::RunProgress {
public:
    using Clock = std::chrono::steady_clock;

    // `width`: the terminal's columns. The line stays shorter, since a line that wraps can no longer
    // be drawn over; 0 (not known) counts as 80. `now` is the clock the countdown reads.
    TerminalProgress(std::ostream& err, std::size_t width, std::function<Clock::time_point()> now = Clock::now);

    // From the thread that runs the tests; each draws the line at once.
    void testStarted(std::string_view name);
    void waitStarted(platform::WaitKind kind, std::chrono::milliseconds limit) override;
    void waitEnded() override;

    // Draws the line again when it reads differently now (the countdown has moved on).
    void redraw();
    // Takes the line off the terminal, so that what is printed next starts on a clean line.
    void erase();

private:
    struct Wait {
        platform::WaitKind kind;
        Clock::time_point deadline;
    };

    void drawLocked();

    std::ostream& err_;
    std::size_t columns_;
    std::function<Clock::time_point()> now_;
    std::mutex mutex_;
    std::string test_;
    std::optional<Wait> wait_;
    std::string shown_; // what the terminal shows now; empty when nothing
};

// Redraws a progress line at every tick, on a thread of its own, so that the countdown moves while
// the run's thread waits. Stopping it (or its end) takes the line off the terminal.
class ProgressTicker {
public:
    explicit ProgressTicker(TerminalProgress& progress,
                            std::chrono::milliseconds tick = std::chrono::milliseconds(100));
    ~ProgressTicker();
    ProgressTicker(const ProgressTicker&) = delete;
    ProgressTicker& operator=(const ProgressTicker&) = delete;

    // Ends the ticks and erases the line; later calls do nothing.
    void stop();

private:
    void tick();

    TerminalProgress& progress_;
    std::chrono::milliseconds interval_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace app
