// The table of sources of the watch window as a Qt model over the shared rows (app/watchview):
// sorted by any column through the header, narrowed by the filter box, the state as a word and a
// colour. An update tells the view only the rows it touched (inserted, removed, changed), and the
// ages are told as one column's change, so that the view repaints only what it shows of them.
#pragma once

#include "app/watchview/WatchRows.h"
#include "app/watchview/WatchUpdate.h"
#include "watch/Clock.h"

#include <QAbstractTableModel>
#include <QColor>

#include <optional>

namespace app {

class WatchTableModel final : public QAbstractTableModel, private ShownRowsObserver {
    Q_OBJECT

public:
    explicit WatchTableModel(const watch::Clock& clock, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    void apply(const WatchUpdate& update);
    void setFilter(const QString& text);
    // The ages count on: the Last Heard column holds new texts.
    void agesMoved();

    const SourceRow* rowAt(int row) const;
    std::optional<int> rowOf(std::string_view source) const;
    static QColor stateColour(watch::SourceState state);

private:
    void beginRemove(std::size_t at) override;
    void endRemove() override;
    void beginInsert(std::size_t at) override;
    void endInsert() override;
    void changed(std::size_t first, std::size_t last) override;
    void beginRebuild() override;
    void endRebuild() override;

    const watch::Clock& clock_;
    WatchRows rows_;
};

} // namespace app
