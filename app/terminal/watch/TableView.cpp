#include "app/terminal/watch/TableView.h"

#include "app/watchview/EventLines.h"

namespace app {

namespace {

constexpr std::size_t kRecentEvents = 64;

} // namespace

TableView::TableView(std::ostream& out, const watch::Clock& clock, bool colour, platform::ConsoleKeys& keys,
                     platform::ConsoleResizes& resizes)
    : out_(out), clock_(clock), keys_(keys), resizes_(resizes)
{
    layout_.colour = colour;
    readSize();
    // The alternate screen, so that the terminal's history is there as it was when we leave; no
    // cursor blinking over the table.
    out_ << "\x1b[?1049h\x1b[?25l" << std::flush;
}

TableView::~TableView()
{
    out_ << "\x1b[?25h\x1b[?1049l";
    if (summary_)
        out_ << *summary_;
    out_ << std::flush;
}

void TableView::readSize()
{
    if (const auto size = platform::outputConsoleSize())
        layout_.size = *size;
}

void TableView::show(std::span<const watch::Event> events)
{
    for (const watch::Event& event : events) {
        if (event.kind == watch::EventKind::Summary) {
            summary_ = plainEventLine(event, clock_);
            continue;
        }
        recent_.push_back(tableEventLine(event, clock_));
        if (recent_.size() > kRecentEvents)
            recent_.pop_front();
    }
    dirty_ = true;
}

std::optional<watch::TimePoint> TableView::nextRefresh() const
{
    if (!lastDraw_)
        return watch::TimePoint::min();
    if (dirty_)
        return *lastDraw_ + kRedrawGap;
    return std::max(ageChange_, *lastDraw_ + kRedrawGap);
}

void TableView::refresh(const watch::SourceTable& table, const watch::NetworkTotals& totals, watch::TimePoint now)
{
    out_ << renderTable(table, totals, recent_, now, layout_, ageChange_) << std::flush;
    lastDraw_ = now;
    dirty_ = false;
}

bool TableView::input()
{
    if (resizes_.take()) {
        readSize();
        dirty_ = true;
    }
    bool closed = false;
    const std::string keys = keys_.read(closed);
    return !closed && keys.find_first_of("qQ") == std::string::npos;
}

} // namespace app
