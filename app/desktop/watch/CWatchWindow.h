// The watch window, "Zav Network Watch": the live watch of the Zav network on the desktop. The
// totals line, the table of sources (sortable by any column, the state as a word and a colour), a
// filter box, the selected source's heartbeat items and events below, and the buttons Request
// Heartbeats, Save... and Close. The watch runs on a thread of its own (app/watchview); the window
// takes what changed at most four times a second and the ages once a second. Esc, Close or the
// close box end the watch, which leaves the hub with its end heartbeat before the window goes.
#pragma once

#include "app/watchview/WatchEventLog.h"
#include "platform/Services.h"
#include "watch/Clock.h"
#include "watch/WatchSession.h"

#include <QDialog>

#include <memory>
#include <string>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QTimer;

namespace app {

class WatchTableModel;
class WatchThread;

class CWatchWindow : public QDialog {
    Q_OBJECT

public:
    // The watch starts at once. `services` outlive the window.
    explicit CWatchWindow(const platform::Services& services, QWidget* parent = nullptr,
                          watch::WatchOptions options = {});
    ~CWatchWindow() override;

    // Ends the watch (the end heartbeat goes out) and closes the window.
    void reject() override;

    // Writes the events so far as JSON Lines to `target`, replacing what is there only once every
    // byte is written. Empty, or why it could not.
    QString saveEvents(const QString& target) const;

    WatchTableModel& model() const { return *model_; }
    const WatchEventLog& events() const { return events_; }
    // Whether the watch has ended (left the network, or never joined).
    bool watchEnded() const { return ended_; }

private:
    void build();
    void takeUpdate();
    void showSelected();
    void keepSelection();
    void save();
    void endWatch();

    const watch::SystemClock clock_;
    WatchEventLog events_;
    WatchTableModel* model_ = nullptr;
    QLabel* totals_ = nullptr;
    QLineEdit* filter_ = nullptr;
    QTableView* table_ = nullptr;
    QPlainTextEdit* items_ = nullptr;
    QPlainTextEdit* eventLines_ = nullptr;
    QPushButton* request_ = nullptr;
    QPushButton* save_ = nullptr;
    QTimer* ages_ = nullptr;
    std::string selected_; // the selected source, kept across a rebuild of the table
    bool ended_ = false;
    // Last: it goes first, so that the watch has ended before the window's parts do.
    std::unique_ptr<WatchThread> watch_;
};

} // namespace app
