#include "app/desktop/watch/CWatchWindow.h"

#include "app/desktop/watch/WatchTableModel.h"
#include "app/watchview/EventLines.h"
#include "app/watchview/JoinFailure.h"
#include "app/watchview/WatchColumns.h"
#include "app/watchview/WatchThread.h"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <sstream>

namespace app {

namespace {

// Resizable, with the buttons a main window has: the watch is a window of its own, not a question.
constexpr Qt::WindowFlags kFrame = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint;

// The selected source's latest events shown below the table.
constexpr std::size_t kShownEvents = 200;

QString fromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

CWatchWindow::CWatchWindow(const platform::Services& services, QWidget* parent, watch::WatchOptions options)
    : QDialog(parent, kFrame)
{
    build();
    watch_ = std::make_unique<WatchThread>(services, clock_, options, [this] {
        // On the watch's thread: the window takes the update on its own.
        QMetaObject::invokeMethod(
            this, [this] { takeUpdate(); }, Qt::QueuedConnection);
    });
}

CWatchWindow::~CWatchWindow()
{
    endWatch();
}

void CWatchWindow::build()
{
    setWindowTitle(QStringLiteral("Zav Network Watch"));
    setObjectName(QStringLiteral("watchWindow"));
    setSizeGripEnabled(true);
    resize(900, 600);

    totals_ = new QLabel(this);
    totals_->setObjectName(QStringLiteral("totals"));
    totals_->setTextFormat(Qt::PlainText);
    totals_->setText(QStringLiteral("Joining the Zav network..."));

    filter_ = new QLineEdit(this);
    filter_->setObjectName(QStringLiteral("filter"));
    filter_->setClearButtonEnabled(true);
    filter_->setPlaceholderText(QStringLiteral("any text of a row"));
    auto* filterLabel = new QLabel(QStringLiteral("&Filter:"), this);
    filterLabel->setBuddy(filter_);

    model_ = new WatchTableModel(clock_, this);
    table_ = new QTableView(this);
    table_->setObjectName(QStringLiteral("sources"));
    table_->setModel(model_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setWordWrap(false);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
    table_->setSortingEnabled(true);
    for (const auto& [column, width] :
         {std::pair{0, 200}, {1, 90}, {2, 110}, {3, 60}, {4, 80}, {5, 70}, {6, 80}, {7, 60}})
        table_->setColumnWidth(column, width);

    items_ = new QPlainTextEdit(this);
    items_->setObjectName(QStringLiteral("items"));
    items_->setReadOnly(true);
    items_->setLineWrapMode(QPlainTextEdit::NoWrap);
    eventLines_ = new QPlainTextEdit(this);
    eventLines_->setObjectName(QStringLiteral("events"));
    eventLines_->setReadOnly(true);
    eventLines_->setLineWrapMode(QPlainTextEdit::NoWrap);
    eventLines_->setMaximumBlockCount(static_cast<int>(kShownEvents));

    auto* details = new QWidget(this);
    auto* detailsLayout = new QHBoxLayout(details);
    detailsLayout->setContentsMargins(0, 0, 0, 0);
    auto* itemsColumn = new QVBoxLayout;
    itemsColumn->addWidget(new QLabel(QStringLiteral("Last heartbeat:"), details));
    itemsColumn->addWidget(items_);
    auto* eventsColumn = new QVBoxLayout;
    eventsColumn->addWidget(new QLabel(QStringLiteral("Events:"), details));
    eventsColumn->addWidget(eventLines_);
    detailsLayout->addLayout(itemsColumn, 1);
    detailsLayout->addLayout(eventsColumn, 2);

    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(table_);
    split->addWidget(details);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    split->setChildrenCollapsible(false);

    request_ = new QPushButton(QStringLiteral("&Request Heartbeats"), this);
    request_->setObjectName(QStringLiteral("requestHeartbeats"));
    request_->setAutoDefault(false);
    save_ = new QPushButton(QStringLiteral("&Save..."), this);
    save_->setObjectName(QStringLiteral("save"));
    save_->setAutoDefault(false);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("close"));
    close->setAutoDefault(false);

    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(filter_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(request_);
    buttons->addWidget(save_);
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(totals_);
    layout->addLayout(filterRow);
    layout->addWidget(split, 1);
    layout->addLayout(buttons);

    connect(filter_, &QLineEdit::textChanged, this, [this](const QString& text) { model_->setFilter(text); });
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { showSelected(); });
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { keepSelection(); });
    connect(request_, &QPushButton::clicked, this, [this] {
        if (watch_)
            watch_->requestHeartbeats();
    });
    connect(save_, &QPushButton::clicked, this, [this] { save(); });
    connect(close, &QPushButton::clicked, this, [this] { reject(); });

    // The ages count in seconds first; a tick a second keeps the column true.
    ages_ = new QTimer(this);
    ages_->setInterval(1000);
    connect(ages_, &QTimer::timeout, this, [this] { model_->agesMoved(); });
    ages_->start();
    table_->setFocus();
}

void CWatchWindow::takeUpdate()
{
    if (!watch_)
        return;
    const WatchUpdate update = watch_->take();
    model_->apply(update);
    events_.add(update.events);
    if (update.result && !update.result->joined) {
        totals_->setText(fromUtf8(joinFailureText(update.result->failure)));
        request_->setEnabled(false);
    } else {
        QString line = fromUtf8(totalsText(update.totals, update.counts));
        if (update.finished)
            line += QStringLiteral("   (the watch has ended)");
        totals_->setText(line);
    }
    if (update.finished) {
        ended_ = true;
        request_->setEnabled(false);
    }
    if (selected_.empty())
        return;
    for (const watch::Event& event : update.events)
        if (event.source == selected_) {
            showSelected();
            return;
        }
    for (const SourceRow& row : update.rows)
        if (row.source == selected_) {
            showSelected();
            return;
        }
}

void CWatchWindow::showSelected()
{
    const QModelIndexList rows = table_->selectionModel()->selectedRows();
    const SourceRow* row = rows.isEmpty() ? nullptr : model_->rowAt(rows.front().row());
    if (row == nullptr) {
        // A row that went (filtered out, or moved away by a rebuild) keeps its details until
        // another is chosen.
        return;
    }
    selected_ = row->source;
    QString items;
    for (const auto& [name, value] : heartbeatItems(*row))
        items += fromUtf8(name) + QStringLiteral(" = ") + fromUtf8(value) + u'\n';
    items_->setPlainText(items);
    QString lines;
    for (const watch::Event* event : events_.eventsOf(row->source, kShownEvents))
        lines += fromUtf8(tableEventLine(*event, clock_)) + u'\n';
    eventLines_->setPlainText(lines);
    eventLines_->moveCursor(QTextCursor::End);
}

void CWatchWindow::keepSelection()
{
    if (selected_.empty())
        return;
    if (const std::optional<int> row = model_->rowOf(selected_))
        table_->selectRow(*row);
}

QString CWatchWindow::saveEvents(const QString& target) const
{
    std::ostringstream lines;
    events_.save(lines, clock_);
    const std::string bytes = lines.str();
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()) ||
        !out.commit())
        return QStringLiteral("The events could not be saved as %1: %2").arg(target, out.errorString());
    return {};
}

void CWatchWindow::save()
{
    const QString suggested = QDir::home().filePath(QStringLiteral("zav-watch.jsonl"));
    const QString target = QFileDialog::getSaveFileName(this, QStringLiteral("Save the Events"), suggested,
                                                        QStringLiteral("JSON Lines (*.jsonl);;All files (*)"));
    if (target.isEmpty())
        return;
    if (const QString problem = saveEvents(target); !problem.isEmpty())
        QMessageBox::warning(this, windowTitle(), problem);
}

void CWatchWindow::endWatch()
{
    if (!watch_)
        return;
    watch_->stop();
    watch_->join(); // the end heartbeat has gone out
    // The last events (the summary among them), for a Save after the window closed.
    const WatchUpdate last = watch_->take();
    events_.add(last.events);
    ended_ = true;
}

void CWatchWindow::reject()
{
    endWatch();
    QDialog::reject();
}

} // namespace app
