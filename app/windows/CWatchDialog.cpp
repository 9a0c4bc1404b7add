#include "app/windows/CWatchDialog.h"

#include "app/watchview/AgeText.h"
#include "app/watchview/EventLines.h"
#include "app/watchview/JoinFailure.h"
#include "app/watchview/WatchColumns.h"
#include "app/watchview/WatchThread.h"
#include "platform/OutputFile.h"
#include "platform/StartupError.h"
#include "platform/win32/WideText.h"
#include "resources/windows/resource.h"

#include <commdlg.h>

#include <algorithm>
#include <array>
#include <cwchar>
#include <sstream>
#include <string_view>
#include <system_error>

namespace app {

namespace {

// Posted by the watch's thread when an update waits.
constexpr UINT kUpdateWaits = WM_APP + 1;
// Looks whether an age on the screen changed: the list repaints at most this often.
constexpr UINT_PTR kAgeTimer = 1;
constexpr UINT kAgeTimerMs = 250;

// The columns' widths in dialog units, in the order of kWatchColumns.
constexpr std::array<int, kWatchColumnCount> kColumnWidths = {80, 40, 52, 28, 36, 34, 44, 34, 46};

constexpr std::string_view kCaption = "Zav Network Watch";
// The selected source's latest events shown below the list.
constexpr std::size_t kShownEvents = 200;

// Colours of the states beside their words, readable with either text colour: late amber, silent
// red, ended grey; alive keeps the list's own.
struct StateColours {
    COLORREF text;
    COLORREF background;
};

std::optional<StateColours> coloursOf(watch::SourceState state)
{
    switch (state) {
    case watch::SourceState::Alive:
        return std::nullopt;
    case watch::SourceState::Late:
        return StateColours{RGB(0, 0, 0), RGB(255, 224, 140)};
    case watch::SourceState::Silent:
        return StateColours{RGB(0, 0, 0), RGB(255, 180, 180)};
    case watch::SourceState::Ended:
        return StateColours{RGB(96, 96, 96), RGB(224, 224, 224)};
    }
    return std::nullopt;
}

// Lines for a multi-line edit control, which breaks lines at CR LF only.
std::string editLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) {
        if (!text.empty())
            text += "\r\n";
        text += line;
    }
    return text;
}

} // namespace

// Gathers which of the shown rows an update, a sort or a filter changed, for the list-view to
// repaint those and no others: rows changed in place, and from the first row that moved (one came
// or went above it) to the end.
class ListViewChanges final : public ShownRowsObserver {
public:
    void beginRemove(std::size_t at) override { shiftedFrom(at); }
    void beginInsert(std::size_t at) override { shiftedFrom(at); }
    void changed(std::size_t first, std::size_t last) override { ranges_.emplace_back(first, last); }
    void beginRebuild() override { all_ = true; }

    bool all() const noexcept { return all_; }
    // The ranges of shown rows (first, last) to repaint, within the `count` rows shown now.
    template <typename Visit>
    void forEachRange(std::size_t count, Visit visit) const
    {
        if (count == 0)
            return;
        for (const auto& [first, last] : ranges_)
            if (first < count)
                visit(first, std::min(last, count - 1));
        if (shifted_ && *shifted_ < count)
            visit(*shifted_, count - 1);
    }

private:
    void shiftedFrom(std::size_t at) { shifted_ = std::min(shifted_.value_or(at), at); }

    bool all_ = false;
    std::optional<std::size_t> shifted_;
    std::vector<std::pair<std::size_t, std::size_t>> ranges_;
};

CWatchDialog::CWatchDialog(HINSTANCE instance, const platform::Services& services)
    : instance_(instance), services_(services)
{}

CWatchDialog::~CWatchDialog()
{
    thread_.reset(); // ends the watch, which leaves the hub, if the window did not
    if (bigIcon_ != nullptr)
        DestroyIcon(bigIcon_);
    if (smallIcon_ != nullptr)
        DestroyIcon(smallIcon_);
}

void CWatchDialog::doModal(HWND owner)
{
    DialogBoxParamW(instance_, MAKEINTRESOURCEW(IDD_WATCH), owner, dialogProc, reinterpret_cast<LPARAM>(this));
    thread_.reset();
}

INT_PTR CALLBACK CWatchDialog::dialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(window, DWLP_USER, lParam);
        reinterpret_cast<CWatchDialog*>(lParam)->window_ = window;
    }
    auto* self = reinterpret_cast<CWatchDialog*>(GetWindowLongPtrW(window, DWLP_USER));
    return self != nullptr ? self->handle(message, wParam, lParam) : FALSE;
}

INT_PTR CWatchDialog::handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        initialise();
        return TRUE; // the focus goes to the first tab stop, the filter
    case WM_COMMAND:
        onCommand(LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    case WM_NOTIFY: {
        const auto& header = *reinterpret_cast<const NMHDR*>(lParam);
        if (header.hwndFrom != list_)
            return FALSE;
        SetWindowLongPtrW(window_, DWLP_MSGRESULT, onNotify(header));
        return TRUE;
    }
    case kUpdateWaits:
        takeUpdate();
        return TRUE;
    case WM_TIMER:
        if (wParam == kAgeTimer)
            ticked();
        return TRUE;
    case WM_SIZE:
        placeControls();
        return TRUE;
    case WM_GETMINMAXINFO:
        reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = POINT{minimumSize_.cx, minimumSize_.cy};
        return TRUE;
    case WM_DESTROY:
        KillTimer(window_, kAgeTimer);
        return FALSE;
    default:
        return FALSE;
    }
}

void CWatchDialog::initialise()
{
    const int big = GetSystemMetrics(SM_CXICON);
    const int small = GetSystemMetrics(SM_CXSMICON);
    bigIcon_ = static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(IDI_SONDRIK), IMAGE_ICON, big, big, 0));
    smallIcon_ = static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(IDI_SONDRIK), IMAGE_ICON, small, small, 0));
    SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_));
    SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_));

    // The layout's size is the least the window may shrink to.
    RECT frame{};
    GetWindowRect(window_, &frame);
    minimumSize_ = SIZE{frame.right - frame.left, frame.bottom - frame.top};

    list_ = GetDlgItem(window_, IDC_WATCH_SOURCES);
    ListView_SetExtendedListViewStyle(list_, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER | LVS_EX_LABELTIP);
    addColumns();
    showSortArrow();
    placeControls();

    SetTimer(window_, kAgeTimer, kAgeTimerMs, nullptr);
    const HWND window = window_;
    try {
        thread_ = std::make_unique<WatchThread>(services_, clock_, watch::WatchOptions{},
                                                [window] { PostMessageW(window, kUpdateWaits, 0, 0); });
    } catch (const platform::StartupError& error) {
        cannotStart(std::string(error.what) + " (error " + std::to_string(error.error) + ")");
    } catch (const std::system_error& error) {
        cannotStart(error.what());
    }
}

// No thread or no signal to be had: the window says so where the totals would be.
void CWatchDialog::cannotStart(const std::string& why)
{
    finished_ = true;
    EnableWindow(GetDlgItem(window_, IDC_WATCH_REQUEST), FALSE);
    showTotals("The watch cannot start: " + why);
}

void CWatchDialog::addColumns()
{
    for (std::size_t i = 0; i < kWatchColumnCount; ++i) {
        RECT width{0, 0, kColumnWidths[i], 0};
        MapDialogRect(window_, &width);
        std::wstring title = platform::wideFromUtf8(columnTitle(kWatchColumns[i]));
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM | LVCF_FMT;
        column.fmt = (kWatchColumns[i] == WatchColumn::Port || kWatchColumns[i] == WatchColumn::Interval ||
                      kWatchColumns[i] == WatchColumn::Messages)
                         ? LVCFMT_RIGHT
                         : LVCFMT_LEFT;
        column.cx = width.right;
        column.pszText = title.data();
        column.iSubItem = static_cast<int>(i);
        // The wide message by name: the macro would send the ANSI one to a build without UNICODE.
        SendMessageW(list_, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
    }
}

// The controls follow the frame: the list takes what the height gives, the two panes below share
// the width, the buttons keep to the bottom.
void CWatchDialog::placeControls()
{
    if (list_ == nullptr)
        return;
    RECT client{};
    GetClientRect(window_, &client);
    const auto units = [this](int x, int y) {
        RECT r{0, 0, x, y};
        MapDialogRect(window_, &r);
        return POINT{r.right, r.bottom};
    };
    const POINT margin = units(7, 7);
    const POINT button = units(0, 14);
    const POINT pane = units(0, 48);
    const POINT label = units(0, 11);
    const POINT gap = units(6, 6);
    const int width = client.right - 2 * margin.x;
    const int buttonsTop = client.bottom - margin.y - button.y;
    const int panesTop = buttonsTop - gap.y - pane.y;
    const int labelsTop = panesTop - label.y;
    const int listTop = units(0, 38).y;
    const int listHeight = std::max<int>(labelsTop - gap.y - listTop, units(0, 30).y);
    const int itemsWidth = width * 3 / 8;
    const int eventsLeft = margin.x + itemsWidth + gap.x;
    const int eventsWidth = client.right - margin.x - eventsLeft;

    const auto place = [this](int id, int x, int y, int w, int h) {
        SetWindowPos(GetDlgItem(window_, id), nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    };
    place(IDC_WATCH_TOTALS, margin.x, margin.y, width, units(0, 10).y);
    place(IDC_WATCH_SOURCES, margin.x, listTop, width, listHeight);
    place(IDC_WATCH_ITEMS_LABEL, margin.x, labelsTop, itemsWidth, units(0, 10).y);
    place(IDC_WATCH_ITEMS, margin.x, panesTop, itemsWidth, pane.y);
    place(IDC_WATCH_EVENTS_LABEL, eventsLeft, labelsTop, eventsWidth, units(0, 10).y);
    place(IDC_WATCH_EVENTS, eventsLeft, panesTop, eventsWidth, pane.y);
    const POINT request = units(7, 0);
    const POINT save = units(93, 0);
    SetWindowPos(GetDlgItem(window_, IDC_WATCH_REQUEST), nullptr, request.x, buttonsTop, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(GetDlgItem(window_, IDC_WATCH_SAVE), nullptr, save.x, buttonsTop, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(window_, nullptr, TRUE);
}

void CWatchDialog::onCommand(int id, int code)
{
    switch (id) {
    case IDCANCEL: // Esc and the close box
        end();
        break;
    case IDC_WATCH_REQUEST:
        if (code == BN_CLICKED && thread_ && !finished_)
            thread_->requestHeartbeats();
        break;
    case IDC_WATCH_SAVE:
        if (code == BN_CLICKED)
            save();
        break;
    case IDC_WATCH_FILTER:
        if (code == EN_CHANGE)
            filterChanged();
        break;
    default: // IDOK, from Enter: there is no default button
        break;
    }
}

LRESULT CWatchDialog::onNotify(const NMHDR& header)
{
    switch (header.code) {
    case LVN_GETDISPINFOW:
        giveCell(*reinterpret_cast<NMLVDISPINFOW*>(const_cast<NMHDR*>(&header)));
        return 0;
    case LVN_COLUMNCLICK:
        sortBy(reinterpret_cast<const NMLISTVIEW&>(header).iSubItem);
        return 0;
    case LVN_ITEMCHANGED: {
        const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
        if ((change.uChanged & LVIF_STATE) != 0 && ((change.uNewState ^ change.uOldState) & LVIS_SELECTED) != 0)
            selectionChanged(change.iItem, (change.uNewState & LVIS_SELECTED) != 0);
        return 0;
    }
    case NM_CUSTOMDRAW:
        return customDraw(*reinterpret_cast<NMLVCUSTOMDRAW*>(const_cast<NMHDR*>(&header)));
    default:
        return 0;
    }
}

// The list asks for each cell it paints: ten thousand rows cost no more than the screenful shown.
void CWatchDialog::giveCell(NMLVDISPINFOW& info)
{
    LVITEMW& item = info.item;
    if ((item.mask & LVIF_TEXT) == 0 || item.pszText == nullptr || item.cchTextMax <= 0)
        return;
    item.pszText[0] = L'\0';
    if (item.iItem < 0 || static_cast<std::size_t>(item.iItem) >= rows_.shownCount() || item.iSubItem < 0 ||
        static_cast<std::size_t>(item.iSubItem) >= kWatchColumnCount)
        return;
    const SourceRow& row = rows_.shown(static_cast<std::size_t>(item.iItem));
    const WatchColumn column = kWatchColumns[static_cast<std::size_t>(item.iSubItem)];
    const watch::TimePoint now = clock_.now();
    if (column == WatchColumn::Heard)
        ageChange_ = std::min(ageChange_, nextAgeChange(row.lastHeard, now));
    const std::wstring text = platform::wideFromUtf8(cellText(row, column, now));
    const std::size_t length = std::min(text.size(), static_cast<std::size_t>(item.cchTextMax - 1));
    std::wmemcpy(item.pszText, text.data(), length);
    item.pszText[length] = L'\0';
}

// The state shows by colour beside its word.
LRESULT CWatchDialog::customDraw(NMLVCUSTOMDRAW& draw) const
{
    switch (draw.nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
        return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT: {
        const std::size_t at = draw.nmcd.dwItemSpec;
        if (at >= rows_.shownCount())
            return CDRF_DODEFAULT;
        const std::optional<StateColours> colours = coloursOf(rows_.shown(at).state);
        if (!colours)
            return CDRF_DODEFAULT;
        draw.clrText = colours->text;
        draw.clrTextBk = colours->background;
        return CDRF_NEWFONT;
    }
    default:
        return CDRF_DODEFAULT;
    }
}

void CWatchDialog::takeUpdate()
{
    if (!thread_)
        return;
    WatchUpdate update = thread_->take();
    ListViewChanges changes;
    rows_.apply(update, changes);
    bool selectedChanged = false;
    if (selected_) {
        for (const SourceRow& row : update.rows)
            selectedChanged = selectedChanged || row.source == *selected_;
        for (const watch::Event& event : update.events)
            selectedChanged = selectedChanged || event.source == *selected_;
    }
    events_.add(update.events);
    showTotals(totalsText(update.totals, update.counts));
    if (update.finished && !finished_) {
        finished_ = true;
        EnableWindow(GetDlgItem(window_, IDC_WATCH_REQUEST), FALSE);
        if (update.result && !update.result->joined)
            showTotals(joinFailureText(update.result->failure));
    }
    showChanges(changes);
    if (selectedChanged)
        showSelected();
}

// The ages count: the rows on the screen are repainted when one of their ages changes its text.
void CWatchDialog::ticked()
{
    if (clock_.now() < ageChange_)
        return;
    ageChange_ = watch::TimePoint::max();
    const int top = ListView_GetTopIndex(list_);
    const int last = std::min<int>(top + ListView_GetCountPerPage(list_), static_cast<int>(rows_.shownCount()) - 1);
    if (last >= top)
        ListView_RedrawItems(list_, top, last);
}

void CWatchDialog::showChanges(const ListViewChanges& changes)
{
    const int count = static_cast<int>(rows_.shownCount());
    if (ListView_GetItemCount(list_) != count)
        ListView_SetItemCountEx(list_, count, LVSICF_NOSCROLL | LVSICF_NOINVALIDATEALL);
    if (changes.all()) {
        InvalidateRect(list_, nullptr, FALSE);
    } else {
        // Only the rows on the screen are painted; the others ask again when scrolled to.
        const int top = ListView_GetTopIndex(list_);
        const int bottom = top + ListView_GetCountPerPage(list_);
        changes.forEachRange(rows_.shownCount(), [&](std::size_t first, std::size_t last) {
            const int from = std::max(top, static_cast<int>(first));
            const int to = std::min(bottom, static_cast<int>(last));
            if (from <= to)
                ListView_RedrawItems(list_, from, to);
        });
    }
    // The selection follows its source to where it stands now, or goes when the filter hides it.
    // The list-view is told only when the place changes: asking it where its selection is would
    // walk every row.
    selecting_ = true;
    const std::optional<std::size_t> at = selected_ ? rows_.shownPosition(*selected_) : std::nullopt;
    const std::optional<int> place = at ? std::optional<int>(static_cast<int>(*at)) : std::nullopt;
    if (place != selectedItem_) {
        if (selectedItem_)
            ListView_SetItemState(list_, *selectedItem_, 0, LVIS_SELECTED | LVIS_FOCUSED);
        if (place)
            ListView_SetItemState(list_, *place, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        selectedItem_ = place;
    }
    selecting_ = false;
}

void CWatchDialog::sortBy(int column)
{
    if (column < 0 || static_cast<std::size_t>(column) >= kWatchColumnCount)
        return;
    const WatchColumn chosen = kWatchColumns[static_cast<std::size_t>(column)];
    // A second click on the same column turns the order round.
    const bool ascending = chosen == rows_.sortColumn() ? !rows_.ascending() : true;
    ListViewChanges changes;
    rows_.sortBy(chosen, ascending, changes);
    showSortArrow();
    showChanges(changes);
    if (const std::optional<std::size_t> at = selected_ ? rows_.shownPosition(*selected_) : std::nullopt)
        ListView_EnsureVisible(list_, static_cast<int>(*at), FALSE);
}

void CWatchDialog::showSortArrow()
{
    const HWND header = ListView_GetHeader(list_);
    for (std::size_t i = 0; i < kWatchColumnCount; ++i) {
        HDITEMW item{};
        item.mask = HDI_FORMAT;
        SendMessageW(header, HDM_GETITEMW, i, reinterpret_cast<LPARAM>(&item));
        item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
        if (kWatchColumns[i] == rows_.sortColumn())
            item.fmt |= rows_.ascending() ? HDF_SORTUP : HDF_SORTDOWN;
        SendMessageW(header, HDM_SETITEMW, i, reinterpret_cast<LPARAM>(&item));
    }
}

void CWatchDialog::filterChanged()
{
    const HWND edit = GetDlgItem(window_, IDC_WATCH_FILTER);
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(edit)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(edit, text.data(), static_cast<int>(text.size()))));
    ListViewChanges changes;
    rows_.filterBy(platform::utf8FromWide(text), changes);
    showChanges(changes);
    showSelected();
}

void CWatchDialog::selectionChanged(int item, bool selected)
{
    if (selecting_)
        return;
    if (selected && item >= 0 && static_cast<std::size_t>(item) < rows_.shownCount()) {
        selectedItem_ = item;
        selected_ = rows_.shown(static_cast<std::size_t>(item)).source;
    } else if (!selected && (item == -1 || selectedItem_ == item)) {
        selectedItem_.reset();
        selected_.reset();
    } else {
        return;
    }
    showSelected();
}

// The panes below the list: the selected source's last heartbeat, item by item, and its events.
void CWatchDialog::showSelected()
{
    const SourceRow* row = selected_ && rows_.shownPosition(*selected_) ? rows_.find(*selected_) : nullptr;
    if (row == nullptr) {
        showPanes("", "");
        return;
    }
    std::vector<std::string> items;
    for (const auto& [name, value] : heartbeatItems(*row))
        items.push_back(name + ": " + value);
    std::vector<std::string> lines;
    for (const watch::Event* event : events_.eventsOf(row->source, kShownEvents)) {
        std::string line = plainEventLine(*event, clock_);
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        lines.push_back(std::move(line));
    }
    showPanes(editLines(items), editLines(lines));
}

void CWatchDialog::save()
{
    std::wstring path(MAX_PATH * 4, L'\0');
    const std::wstring name = L"zav-watch.jsonl";
    std::wmemcpy(path.data(), name.data(), name.size());
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = window_;
    dialog.lpstrFilter = L"JSON Lines (*.jsonl)\0*.jsonl\0All files (*.*)\0*.*\0";
    dialog.lpstrFile = path.data();
    dialog.nMaxFile = static_cast<DWORD>(path.size());
    dialog.lpstrDefExt = L"jsonl";
    dialog.lpstrTitle = L"Save the Events";
    dialog.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY | OFN_EXPLORER;
    if (!GetSaveFileNameW(&dialog))
        return;
    path.resize(std::wcslen(path.c_str()));

    std::ostringstream lines;
    events_.save(lines, clock_);
    const std::string file = platform::utf8FromWide(path);
    platform::OutputFile out(file);
    if (out.isOpen()) {
        out.write(lines.str());
        if (out.close())
            return;
    }
    const platform::SystemError error = out.isOpen() ? out.error() : out.openError();
    const std::string text = "The events could not be saved to " + file + ": " + error.message();
    MessageBoxW(window_, platform::wideFromUtf8(text).c_str(), platform::wideFromUtf8(kCaption).c_str(),
                MB_ICONERROR | MB_OK);
}

// The watch leaves the hub with its end heartbeat before the window goes: the thread is waited for.
void CWatchDialog::end()
{
    if (thread_) {
        thread_->stop();
        thread_->join();
    }
    EndDialog(window_, IDCANCEL);
}

void CWatchDialog::showTotals(const std::string& text)
{
    if (text == totals_)
        return; // no repaint for the same line
    totals_ = text;
    setText(IDC_WATCH_TOTALS, text);
}

void CWatchDialog::showPanes(const std::string& items, const std::string& events)
{
    if (items != itemsText_) {
        itemsText_ = items;
        setText(IDC_WATCH_ITEMS, items);
    }
    if (events != eventsText_) {
        eventsText_ = events;
        setText(IDC_WATCH_EVENTS, events);
        // The latest event in sight.
        const HWND pane = GetDlgItem(window_, IDC_WATCH_EVENTS);
        SendMessageW(pane, EM_LINESCROLL, 0, SendMessageW(pane, EM_GETLINECOUNT, 0, 0));
    }
}

void CWatchDialog::setText(int control, const std::string& text)
{
    SetDlgItemTextW(window_, control, platform::wideFromUtf8(text).c_str());
}

} // namespace app
