// The watch on a terminal: the live table on the terminal's alternate screen, redrawn at most four
// times a second and only when something it shows changed (a message, an event, an age, the size),
// `q` to quit. The terminal is given back as it was, and the summary printed, when the watch ends.
#pragma once

#include "app/terminal/watch/LiveTable.h"
#include "platform/Console.h"
#include "watch/WatchSession.h"

#include <deque>
#include <optional>
#include <ostream>
#include <string>

namespace app {

class TableView final : public watch::WatchFrontEnd {
public:
    // The least time between two redraws.
    static constexpr std::chrono::milliseconds kRedrawGap{250};

    // `wake`: the set that holds the keys' and the resizes' handles, rearmed after they are read.
    TableView(std::ostream& out, const watch::Clock& clock, bool colour, platform::ConsoleKeys& keys,
              platform::ConsoleResizes& resizes, platform::WakeSet& wake);
    ~TableView() override;
    TableView(const TableView&) = delete;
    TableView& operator=(const TableView&) = delete;

    void show(std::span<const watch::Event> events) override;
    void heard() override { dirty_ = true; }
    std::optional<watch::TimePoint> nextRefresh() const override;
    void refresh(const watch::SourceTable& table, const watch::NetworkTotals& totals, watch::TimePoint now) override;
    bool input() override;
    bool good() const override { return out_.good(); }

private:
    void readSize();

    std::ostream& out_;
    const watch::Clock& clock_;
    platform::ConsoleKeys& keys_;
    platform::ConsoleResizes& resizes_;
    platform::WakeSet& wake_;
    TableLayout layout_;
    std::deque<std::string> recent_; // the latest event lines
    std::optional<std::string> summary_;
    bool dirty_ = true;
    std::optional<watch::TimePoint> lastDraw_;
    watch::TimePoint ageChange_ = watch::TimePoint::max();
};

} // namespace app
