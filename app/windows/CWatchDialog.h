// The live watch of the Zav network in a window of its own (layout 141): the totals, a list-view of
// the sources, sortable by any column and narrowed by a filter, each source's state by colour and
// by word, and below the selected source's last heartbeat and its events; "Request Heartbeats"
// asks every application for one, "Save..." writes the events so far as JSON Lines. The watch runs
// on a thread of its own (WatchThread); the window takes what changed when told, at most four times
// a second, and repaints only the rows that changed. Esc and the close box end the watch, which
// leaves the hub with its end heartbeat before the window goes.
#pragma once

#include "app/watchview/WatchEventLog.h"
#include "app/watchview/WatchRows.h"
#include "platform/Services.h"
#include "watch/Clock.h"

#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <optional>
#include <string>

namespace app {

class WatchThread;
class ListViewChanges;

class CWatchDialog {
public:
    CWatchDialog(HINSTANCE instance, const platform::Services& services);
    ~CWatchDialog();
    CWatchDialog(const CWatchDialog&) = delete;
    CWatchDialog& operator=(const CWatchDialog&) = delete;

    // Shows the window, modal over `owner` (none: a window of its own), until Esc or the close box
    // ends it; the watch has left the network when this returns.
    void doModal(HWND owner);

private:
    static INT_PTR CALLBACK dialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR handle(UINT message, WPARAM wParam, LPARAM lParam);
    void initialise();
    void cannotStart(const std::string& why);
    void addColumns();
    void placeControls();
    void onCommand(int id, int code);
    LRESULT onNotify(const NMHDR& header);
    void giveCell(NMLVDISPINFOW& info);
    LRESULT customDraw(NMLVCUSTOMDRAW& draw) const;

    void takeUpdate();
    void ticked();
    // Makes the list-view show what the rows hold now: its count, the rows in `changes`, the
    // selection where its source now stands.
    void showChanges(const ListViewChanges& changes);
    void sortBy(int column);
    void showSortArrow();
    void filterChanged();
    void selectionChanged(int item, bool selected);
    void showSelected();
    void save();
    void end();

    void showTotals(const std::string& text);
    void showPanes(const std::string& items, const std::string& events);
    void setText(int control, const std::string& text);

    HINSTANCE instance_;
    const platform::Services& services_;
    const watch::SystemClock clock_;
    HWND window_ = nullptr;
    HWND list_ = nullptr;
    HICON bigIcon_ = nullptr;
    HICON smallIcon_ = nullptr;
    SIZE minimumSize_{};
    WatchRows rows_;
    WatchEventLog events_;
    std::optional<std::string> selected_; // the selected source, wherever sorting puts it
    std::optional<int> selectedItem_;     // where the list-view shows it selected
    bool selecting_ = false;              // the code moves the selection: not the user's choice
    bool finished_ = false;
    std::string totals_;     // the line shown over the list
    std::string itemsText_;  // the selected source's heartbeat, as shown
    std::string eventsText_; // its events, as shown
    // When an age shown in the list next changes; the rows on the screen are repainted then.
    watch::TimePoint ageChange_ = watch::TimePoint::max();
    std::unique_ptr<WatchThread> thread_;
};

} // namespace app
