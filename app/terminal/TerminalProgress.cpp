#include "app/terminal/TerminalProgress.h"

#include "app/runner/ProgressText.h"

#include <utility>

namespace app {

namespace {

constexpr std::size_t kAssumedColumns = 80;
// Back to the start of the line; erase from the cursor to the end of the line.
constexpr std::string_view kLineStart = "\r";
constexpr std::string_view kEraseToEnd = "\033[K";

} // namespace

TerminalProgress::TerminalProgress(std::ostream& err, std::size_t width, std::function<Clock::time_point()> now)
    : err_(err), columns_(width == 0 ? kAssumedColumns : width), now_(std::move(now))
{}

void TerminalProgress::testStarted(std::string_view name)
{
    const std::lock_guard lock(mutex_);
    test_ = std::string(name);
    wait_.reset();
    drawLocked();
}

void TerminalProgress::waitStarted(platform::WaitKind kind, std::chrono::milliseconds limit)
{
    const std::lock_guard lock(mutex_);
    wait_ = Wait{kind, now_() + limit};
    drawLocked();
}

void TerminalProgress::waitEnded()
{
    const std::lock_guard lock(mutex_);
    wait_.reset();
    drawLocked();
}

void TerminalProgress::redraw()
{
    const std::lock_guard lock(mutex_);
    drawLocked();
}

void TerminalProgress::erase()
{
    const std::lock_guard lock(mutex_);
    if (shown_.empty())
        return;
    err_ << kLineStart << kEraseToEnd << std::flush;
    shown_.clear();
}

void TerminalProgress::drawLocked()
{
    if (test_.empty())
        return; // no test has started: nothing to say yet
    std::string line = testingText(test_);
    if (wait_) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(wait_->deadline - now_());
        line += " - " + waitText(wait_->kind, left);
    }
    // The texts are ASCII, one column per byte; the last column stays free for the cursor.
    if (line.size() > columns_ - 1)
        line.resize(columns_ - 1);
    if (line == shown_)
        return;
    err_ << kLineStart << line << kEraseToEnd << std::flush;
    shown_ = std::move(line);
}

ProgressTicker::ProgressTicker(TerminalProgress& progress, std::chrono::milliseconds tick)
    : progress_(progress), interval_(tick), thread_([this] { this->tick(); })
{}

ProgressTicker::~ProgressTicker()
{
    stop();
}

void ProgressTicker::stop()
{
    {
        const std::lock_guard lock(mutex_);
        if (stopping_)
            return;
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
    progress_.erase();
}

void ProgressTicker::tick()
{
    std::unique_lock lock(mutex_);
    while (!wake_.wait_for(lock, interval_, [this] { return stopping_; }))
        progress_.redraw();
}

} // namespace app
