// The rows of a window's table of sources: every source the watch reported, and the ones shown,
// narrowed by a filter text and sorted by any column. An update changes only the rows it touches,
// and tells the window step by step which shown rows went, came or changed, so that a window
// repaints only those (a model's row signals, a list-view's item ranges).
#pragma once

#include "app/watchview/WatchColumns.h"
#include "app/watchview/WatchUpdate.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace app {

// Told around each change of the shown rows, positions as they are at that moment.
class ShownRowsObserver {
public:
    virtual ~ShownRowsObserver() = default;
    virtual void beginRemove(std::size_t /*at*/) {}
    virtual void endRemove() {}
    virtual void beginInsert(std::size_t /*at*/) {}
    virtual void endInsert() {}
    // The shown rows first..last (inclusive) hold new values, in place.
    virtual void changed(std::size_t /*first*/, std::size_t /*last*/) {}
    // All of it anew: many rows changed at once, the order or the filter changed.
    virtual void beginRebuild() {}
    virtual void endRebuild() {}
};

class WatchRows {
public:
    // More touched rows than this in one update rebuild the shown list instead of moving rows.
    static constexpr std::size_t kRebuildAbove = 256;

    void apply(const WatchUpdate& update, ShownRowsObserver& observer);
    // Ascending: A before Z, small numbers first, the most recently heard first, alive before ended.
    void sortBy(WatchColumn column, bool ascending, ShownRowsObserver& observer);
    // Rows whose text in any column but the age holds `text`, letters A to Z in either case.
    void filterBy(std::string_view text, ShownRowsObserver& observer);

    std::size_t shownCount() const noexcept { return shown_.size(); }
    const SourceRow& shown(std::size_t at) const { return rows_[shown_[at]]; }
    std::optional<std::size_t> shownPosition(std::string_view source) const;
    std::size_t size() const noexcept { return rows_.size(); }
    const SourceRow* find(std::string_view source) const;
    WatchColumn sortColumn() const noexcept { return column_; }
    bool ascending() const noexcept { return ascending_; }

private:
    std::size_t upsert(const SourceRow& row);
    void patch(const watch::Event& event, std::vector<bool>& touched, std::vector<std::size_t>& touchedIds);
    bool passes(const SourceRow& row) const;
    bool before(std::size_t a, std::size_t b) const; // the shown order of two rows
    void rebuild();

    std::vector<SourceRow> rows_;
    std::unordered_map<std::string, std::size_t> index_;
    std::vector<std::size_t> shown_;
    WatchColumn column_ = WatchColumn::Source;
    bool ascending_ = true;
    std::string filter_; // lowered
};

} // namespace app
