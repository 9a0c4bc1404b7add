#include "app/desktop/watch/WatchTableModel.h"

#include "app/watchview/WatchColumns.h"

namespace app {

namespace {

QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

int rowNumber(std::size_t at)
{
    return static_cast<int>(at);
}

bool isNumberColumn(WatchColumn column)
{
    return column == WatchColumn::Port || column == WatchColumn::Interval || column == WatchColumn::Heard ||
           column == WatchColumn::Messages;
}

} // namespace

WatchTableModel::WatchTableModel(const watch::Clock& clock, QObject* parent)
    : QAbstractTableModel(parent), clock_(clock)
{}

int WatchTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.shownCount());
}

int WatchTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(kWatchColumnCount);
}

QColor WatchTableModel::stateColour(watch::SourceState state)
{
    // Light shades, so that the word on them reads as well as on white.
    switch (state) {
    case watch::SourceState::Alive:
        return QColor(0xc8, 0xe6, 0xc9); // green
    case watch::SourceState::Late:
        return QColor(0xff, 0xe0, 0x82); // amber
    case watch::SourceState::Silent:
        return QColor(0xff, 0xb4, 0xb4); // red
    case watch::SourceState::Ended:
        return QColor(0xd6, 0xd6, 0xd6); // grey
    }
    return {};
}

QVariant WatchTableModel::data(const QModelIndex& index, int role) const
{
    const SourceRow* row = index.isValid() ? rowAt(index.row()) : nullptr;
    if (row == nullptr || index.column() < 0 || index.column() >= static_cast<int>(kWatchColumnCount))
        return {};
    const WatchColumn column = kWatchColumns[static_cast<std::size_t>(index.column())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return fromUtf8(cellText(*row, column, clock_.now()));
    case Qt::BackgroundRole:
        if (column == WatchColumn::State)
            return stateColour(row->state);
        return {};
    case Qt::ForegroundRole:
        if (column == WatchColumn::State)
            return QColor(Qt::black);
        return {};
    case Qt::TextAlignmentRole:
        return isNumberColumn(column) ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                      : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant WatchTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= static_cast<int>(kWatchColumnCount))
        return QAbstractTableModel::headerData(section, orientation, role);
    return fromUtf8(columnTitle(kWatchColumns[static_cast<std::size_t>(section)]));
}

void WatchTableModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= static_cast<int>(kWatchColumnCount))
        return;
    rows_.sortBy(kWatchColumns[static_cast<std::size_t>(column)], order == Qt::AscendingOrder, *this);
}

void WatchTableModel::apply(const WatchUpdate& update)
{
    rows_.apply(update, *this);
}

void WatchTableModel::setFilter(const QString& text)
{
    rows_.filterBy(text.toUtf8().toStdString(), *this);
}

void WatchTableModel::agesMoved()
{
    if (rows_.shownCount() == 0)
        return;
    const int heard = static_cast<int>(WatchColumn::Heard);
    emit dataChanged(index(0, heard), index(rowCount() - 1, heard), {Qt::DisplayRole, Qt::ToolTipRole});
}

const SourceRow* WatchTableModel::rowAt(int row) const
{
    if (row < 0 || static_cast<std::size_t>(row) >= rows_.shownCount())
        return nullptr;
    return &rows_.shown(static_cast<std::size_t>(row));
}

std::optional<int> WatchTableModel::rowOf(std::string_view source) const
{
    const std::optional<std::size_t> at = rows_.shownPosition(source);
    return at ? std::optional<int>(rowNumber(*at)) : std::nullopt;
}

void WatchTableModel::beginRemove(std::size_t at)
{
    beginRemoveRows({}, rowNumber(at), rowNumber(at));
}

void WatchTableModel::endRemove()
{
    endRemoveRows();
}

void WatchTableModel::beginInsert(std::size_t at)
{
    beginInsertRows({}, rowNumber(at), rowNumber(at));
}

void WatchTableModel::endInsert()
{
    endInsertRows();
}

void WatchTableModel::changed(std::size_t first, std::size_t last)
{
    emit dataChanged(index(rowNumber(first), 0), index(rowNumber(last), static_cast<int>(kWatchColumnCount) - 1));
}

void WatchTableModel::beginRebuild()
{
    beginResetModel();
}

void WatchTableModel::endRebuild()
{
    endResetModel();
}

} // namespace app
