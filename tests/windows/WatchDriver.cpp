// Drives the live watch of the Windows desktop program as a person would, by its windows and
// control ids, under Wine (or Windows), and plays one Zav application itself with datagrams of its
// own making, written here apart from the program's messaging library:
//
// - sondrik-desktop.exe --watch: the window appears with the two applications that answered its
//   heartbeat request; our own application appears, changes its version, ends and comes back, and
//   the list-view's rows (read with LVM_GETITEMTEXT, as a screen reader reads them) show each
//   step, the state by word and by colour, the age counting on; the filter narrows the rows; a
//   click on a column's header sorts by it, a second click turns the order round; the selected
//   row's heartbeat and events show below; a larger frame gives the list the room; "Request
//   Heartbeats" brings every application's heartbeat anew; a source named beyond ASCII, with a
//   control character in its version, shows as data; "Save..." writes the events to the file it
//   is given; Esc ends the program, which leaves the hub with its end heartbeat (the hub passes it
//   on to this driver, as to every application).
// - sondrik-desktop.exe: the test-selection dialog's system menu opens the same window, modal over
//   the dialog; the close box ends it, with the end heartbeat, and the dialog takes input again.
//
// It prints one line per step and "FAIL ..." on the first step that does not hold (exit status 1).
//
//   watch_driver PROGRAM WORK_FOLDER SAVED_FILE [SCREENSHOT_FOLDER]
//   watch_driver --measure PROGRAM WORK_FOLDER SOURCES ROUNDS
//
// WORK_FOLDER is where the program starts (a Windows path); SAVED_FILE is the path it types into
// the Save dialog. With SCREENSHOT_FOLDER it saves the window as windows-watch.png there. With
// --measure it times input to paint with SOURCES rows instead (see measure()).
#include <winsock2.h>
#include "WindowDriver.h"

#include <windows.h>
#include <algorithm>
#include <chrono>
#include <commctrl.h>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>
#include <ws2tcpip.h>

namespace {

using namespace window_driver;
using Clock = std::chrono::steady_clock;

// The window's control ids and columns, typed in from its layout rather than taken from the
// program's header.
constexpr int kTotals = 1030;
constexpr int kFilter = 1032;
constexpr int kSources = 1033;
constexpr int kItems = 1035;
constexpr int kEvents = 1037;
constexpr int kRequest = 1038;
constexpr int kSave = 1039;
constexpr int kExit = 1002;
constexpr int kSourceColumn = 0;
constexpr int kDeviceColumn = 1;
constexpr int kAddressColumn = 2;
constexpr int kPortColumn = 3;
constexpr int kVersionColumn = 4;
constexpr int kIntervalColumn = 5;
constexpr int kHeardColumn = 6;
constexpr int kStateColumn = 7;
constexpr int kMessagesColumn = 8;
constexpr int kColumns = 9;
constexpr const char* kWatchCaption = "Zav Network Watch";

// The application this driver plays, and another whose name has letters beyond ASCII (UTF-8).
constexpr const char* kOwnSource = "zav-driver.desk";
constexpr const char* kForeignSource = "zav-l\xc3\xbc"
                                       "men.k\xc3\xbc"
                                       "che";

// Memory in the program's process, for the list-view messages whose arguments are pointers: the
// system carries those only within a process.
class RemoteMemory {
public:
    RemoteMemory(HANDLE process, std::size_t size) : process_(process)
    {
        at_ = static_cast<char*>(VirtualAllocEx(process, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        if (at_ == nullptr)
            fail("cannot have memory in the program's process (error " + std::to_string(GetLastError()) + ")");
    }
    ~RemoteMemory() { VirtualFreeEx(process_, at_, 0, MEM_RELEASE); }
    RemoteMemory(const RemoteMemory&) = delete;
    RemoteMemory& operator=(const RemoteMemory&) = delete;

    char* at(std::size_t offset = 0) const { return at_ + offset; }
    void write(std::size_t offset, const void* bytes, std::size_t size) const
    {
        WriteProcessMemory(process_, at_ + offset, bytes, size, nullptr);
    }
    void read(std::size_t offset, void* bytes, std::size_t size) const
    {
        ReadProcessMemory(process_, at_ + offset, bytes, size, nullptr);
    }

private:
    HANDLE process_;
    char* at_ = nullptr;
};

using Row = std::vector<std::string>;

// What the list-view shows, row by row and column by column, as its owner gives it.
class ListReader {
public:
    ListReader(HANDLE process, HWND list)
        : list_(list), memory_(process, std::max(sizeof(LVITEMW), sizeof(HDITEMW)) + kText * sizeof(wchar_t))
    {}

    std::string cell(int row, int column) const
    {
        LVITEMW item{};
        item.iSubItem = column;
        item.cchTextMax = kText;
        item.pszText = reinterpret_cast<LPWSTR>(memory_.at(sizeof(LVITEMW)));
        memory_.write(0, &item, sizeof item);
        const auto length =
            SendMessageW(list_, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(memory_.at()));
        std::wstring text(static_cast<std::size_t>(std::max<LRESULT>(length, 0)), L'\0');
        memory_.read(sizeof(LVITEMW), text.data(), text.size() * sizeof(wchar_t));
        return narrow(text);
    }

    std::vector<Row> rows() const
    {
        std::vector<Row> all;
        const int count = static_cast<int>(SendMessageW(list_, LVM_GETITEMCOUNT, 0, 0));
        for (int row = 0; row < count; ++row) {
            Row cells;
            for (int column = 0; column < kColumns; ++column)
                cells.push_back(cell(row, column));
            all.push_back(std::move(cells));
        }
        return all;
    }

    std::optional<Row> rowOf(const std::string& source) const
    {
        for (const Row& row : rows())
            if (row[kSourceColumn] == source)
                return row;
        return std::nullopt;
    }

    std::optional<int> indexOf(const std::string& source) const
    {
        const std::vector<Row> all = rows();
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i][kSourceColumn] == source)
                return static_cast<int>(i);
        return std::nullopt;
    }

    // The titles of the columns, as the header shows them.
    std::vector<std::string> titles() const
    {
        const HWND header = reinterpret_cast<HWND>(SendMessageW(list_, LVM_GETHEADER, 0, 0));
        std::vector<std::string> all;
        for (int column = 0; column < kColumns; ++column) {
            HDITEMW item{};
            item.mask = HDI_TEXT;
            item.cchTextMax = kText;
            item.pszText = reinterpret_cast<LPWSTR>(memory_.at(sizeof(HDITEMW)));
            memory_.write(0, &item, sizeof item);
            SendMessageW(header, HDM_GETITEMW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(memory_.at()));
            std::wstring text(kText, L'\0');
            memory_.read(sizeof(HDITEMW), text.data(), text.size() * sizeof(wchar_t));
            text.resize(text.find(L'\0'));
            all.push_back(narrow(text));
        }
        return all;
    }

    // The row's place on the screen.
    RECT rectOf(int row) const
    {
        RECT r{};
        r.left = LVIR_BOUNDS;
        memory_.write(0, &r, sizeof r);
        SendMessageW(list_, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(memory_.at()));
        memory_.read(0, &r, sizeof r);
        MapWindowPoints(list_, nullptr, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }

    void select(int row) const
    {
        LVITEMW item{};
        item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        item.state = LVIS_SELECTED | LVIS_FOCUSED;
        memory_.write(0, &item, sizeof item);
        SendMessageW(list_, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(memory_.at()));
    }

private:
    static constexpr int kText = 512;
    HWND list_;
    RemoteMemory memory_;
};

std::string describe(const std::vector<Row>& rows)
{
    std::string text;
    for (const Row& row : rows) {
        text += "\n  |";
        for (const std::string& cell : row)
            text += " " + cell + " |";
    }
    return rows.empty() ? " (no rows)" : text;
}

std::vector<std::string> sourcesOf(const std::vector<Row>& rows)
{
    std::vector<std::string> sources;
    for (const Row& row : rows)
        sources.push_back(row[kSourceColumn]);
    return sources;
}

// The Zav application this driver plays: plain text datagrams to the hub on this PC, which passes
// them on to every application that announced itself, the watch among them.
class OwnApplication {
public:
    OwnApplication()
    {
        WSADATA data{};
        WSAStartup(MAKEWORD(2, 2), &data);
        socket_ = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (socket_ == INVALID_SOCKET || ::bind(socket_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
            fail("cannot make the driver's socket");
        int length = sizeof local;
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&local), &length);
        port_ = ntohs(local.sin_port);
    }
    ~OwnApplication() { ::closesocket(socket_); }

    // A heartbeat of `schema` ("hbeat.app", "hbeat.end") announcing `version`.
    void send(const std::string& schema, const std::string& version, const std::string& source = kOwnSource) const
    {
        const std::string text = "zav-stat\n{\nhop=1\nsource=" + source + "\ntarget=*\n}\n" + schema +
                                 "\n{\ninterval=10\nport=" + std::to_string(port_) +
                                 "\nremote-ip=127.0.0.1\nversion=" + version + "\n}\n";
        sockaddr_in hub{};
        hub.sin_family = AF_INET;
        hub.sin_port = htons(3865);
        hub.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::sendto(socket_, text.data(), static_cast<int>(text.size()), 0, reinterpret_cast<sockaddr*>(&hub), sizeof hub);
    }
    unsigned port() const { return port_; }

    // Whether the hub passes on the watch's end heartbeat within `limit`: it passes everything to
    // every application that announced itself, this one too. What came before is passed over.
    bool hearsEndHeartbeat(std::chrono::milliseconds limit) const
    {
        const auto deadline = Clock::now() + limit;
        while (Clock::now() < deadline) {
            fd_set ready;
            FD_ZERO(&ready);
            FD_SET(socket_, &ready);
            timeval wait{0, 100000};
            if (::select(0, &ready, nullptr, nullptr, &wait) <= 0)
                continue;
            char bytes[4096];
            const int got = ::recv(socket_, bytes, sizeof bytes, 0);
            if (got > 0 && hasLine(std::string(bytes, static_cast<std::size_t>(got)), "hbeat.end") &&
                hasLine(std::string(bytes, static_cast<std::size_t>(got)), "source=zib-sondrik.one"))
                return true;
        }
        return false;
    }

private:
    // Whether the text has the line, blanks and line ends around it aside.
    static bool hasLine(const std::string& text, const std::string& wanted)
    {
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find_first_of("\r\n", start);
            if (end == std::string::npos)
                end = text.size();
            std::string line = text.substr(start, end - start);
            line.erase(0, line.find_first_not_of(" \t"));
            line.erase(line.find_last_not_of(" \t") + 1);
            if (line == wanted)
                return true;
            start = end + 1;
        }
        return false;
    }

    SOCKET socket_ = INVALID_SOCKET;
    unsigned port_ = 0;
};

// Waits until the list shows the source's row with `value` in `column`.
Row awaitCell(const ListReader& list, const std::string& source, int column, const std::string& value,
              const std::string& what)
{
    std::optional<Row> row;
    if (!waitFor(std::chrono::seconds(15), [&] {
            row = list.rowOf(source);
            return row && (*row)[column] == value;
        }))
        fail(what + "; the list shows:" + describe(list.rows()));
    step(what);
    return *row;
}

// The colour on the screen inside the row, right of its texts (the Messages column is the last, and
// right-aligned: its left end is background).
COLORREF colourOfRow(const ListReader& list, int row)
{
    const RECT r = list.rectOf(row);
    const HDC screen = GetDC(nullptr);
    const COLORREF colour = GetPixel(screen, r.left + 3, r.top + (r.bottom - r.top) / 2);
    ReleaseDC(nullptr, screen);
    return colour;
}

// A click on a column's header, by the mouse's messages at the middle of the column.
void clickHeader(HWND list, int column)
{
    const HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
    int x = 0;
    for (int i = 0; i < column; ++i)
        x += static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(i), 0));
    x += static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column), 0)) / 2;
    RECT bounds{};
    GetClientRect(header, &bounds);
    const LPARAM at = MAKELPARAM(x, bounds.bottom / 2);
    PostMessageW(header, WM_MOUSEMOVE, 0, at);
    PostMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(header, WM_LBUTTONUP, 0, at);
}

PROCESS_INFORMATION launch(const std::string& program, const std::string& arguments, const std::string& folder)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::wstring commandLine = wide("\"" + program + "\"" + arguments);
    if (!CreateProcessW(wide(program).c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        wide(folder).c_str(), &startup, &process))
        fail("cannot start " + program + " (error " + std::to_string(GetLastError()) + ")");
    return process;
}

void awaitExit(const PROCESS_INFORMATION& process, const std::string& what)
{
    if (WaitForSingleObject(process.hProcess, 15000) != WAIT_OBJECT_0)
        fail(what + ": the program did not end");
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    expect(code == 0, what + ", with 0");
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

// The watch on its own: everything the window does.
void watchAlone(const std::string& program, const std::string& folder, const std::string& savedFile,
                const std::string& screenshots)
{
    const OwnApplication own;
    const PROCESS_INFORMATION process = launch(program, " --watch", folder);
    const HWND window = awaitWindow(process.dwProcessId, kWatchCaption, std::chrono::seconds(30));
    step("sondrik-desktop.exe --watch shows the window \"Zav Network Watch\"");
    const LONG style = GetWindowLongW(window, GWL_STYLE);
    expect((style & WS_THICKFRAME) != 0 && (style & WS_MAXIMIZEBOX) != 0, "the window can be resized");
    const HWND listWindow = GetDlgItem(window, kSources);
    const ListReader list(process.hProcess, listWindow);
    const std::vector<std::string> titles = list.titles();
    expect(titles == std::vector<std::string>{"Source", "Device", "Address", "Port", "Version", "Interval",
                                              "Last Heard", "State", "Messages"},
           "the columns are titled Source ... Messages: " + describe({titles}));

    // The two applications answer the watch's heartbeat request at its start.
    const Row lamp = awaitCell(list, "acme-lamp.hall", kStateColumn, "alive", "acme-lamp.hall appears, alive");
    expect(lamp ==
               Row{"acme-lamp.hall", "lamp", "127.0.0.1", "41001", "2.1.0", "5 min", lamp[kHeardColumn], "alive", "1"},
           "its row holds what its heartbeat announced:" + describe({lamp}));
    awaitCell(list, "brite-blinds.bedroom", kVersionColumn, "0.9", "brite-blinds.bedroom appears with its version");
    // The age counts on its own while nothing is heard from the source.
    const std::string heard = lamp[kHeardColumn];
    std::string later = heard;
    const bool counted = waitFor(std::chrono::seconds(10), [&] {
        const std::optional<Row> now = list.rowOf("acme-lamp.hall");
        later = now ? (*now)[kHeardColumn] : "";
        return now && later != heard && (*now)[kMessagesColumn] == "1";
    });
    expect(counted, "acme-lamp.hall's last heard counts on: " + heard + " then " + later);

    // Our own application: appears, changes its version, ends, comes back.
    own.send("hbeat.app", "1.0.0");
    const Row appeared = awaitCell(list, kOwnSource, kVersionColumn, "1.0.0", "our application appears with 1.0.0");
    expect(appeared[kPortColumn] == std::to_string(own.port()) && appeared[kIntervalColumn] == "10 min" &&
               appeared[kDeviceColumn] == "driver" && appeared[kAddressColumn] == "127.0.0.1",
           "its port, interval, device and address are shown:" + describe({appeared}));
    const int ownRow = *list.indexOf(kOwnSource);
    const COLORREF aliveColour = colourOfRow(list, ownRow);
    own.send("hbeat.app", "1.1.0");
    const Row changed = awaitCell(list, kOwnSource, kVersionColumn, "1.1.0", "its row shows the new version 1.1.0");
    expect(changed[kStateColumn] == "alive" && changed[kMessagesColumn] == "2", "still alive, two messages");
    own.send("hbeat.end", "1.1.0");
    awaitCell(list, kOwnSource, kStateColumn, "ended", "the end heartbeat makes it \"ended\"");
    std::this_thread::sleep_for(std::chrono::milliseconds(600)); // painted
    const COLORREF endedColour = colourOfRow(list, *list.indexOf(kOwnSource));
    std::printf("row colour alive %06lx, ended %06lx\n", static_cast<unsigned long>(aliveColour),
                static_cast<unsigned long>(endedColour));
    expect(endedColour != aliveColour, "the ended row has a colour of its own beside its word");
    const std::string totals = textOf(GetDlgItem(window, kTotals));
    expect(totals.find("3 sources: 2 alive, 0 late, 0 silent, 1 ended") != std::string::npos,
           "the totals count the sources by state: " + totals);
    // The picture: the ended row in its colour, another one selected with its heartbeat below.
    list.select(*list.indexOf("acme-lamp.hall"));
    screenshot(window, screenshots, "windows-watch.png");
    own.send("hbeat.app", "1.1.0");
    awaitCell(list, kOwnSource, kStateColumn, "alive", "heard again, it is alive again");

    // The selected row's last heartbeat and events, below the list.
    list.select(*list.indexOf(kOwnSource));
    std::string items, events;
    waitFor(std::chrono::seconds(5), [&] {
        items = textOf(GetDlgItem(window, kItems));
        events = textOf(GetDlgItem(window, kEvents));
        return events.find("returned") != std::string::npos;
    });
    expect(items.find("version: 1.1.0") != std::string::npos && items.find("schema: hbeat.app") != std::string::npos,
           "the selected source's heartbeat items show below:\n" + items);
    const auto at = [&](const char* word) { return events.find(word); };
    expect(at("appeared") != std::string::npos && at("changed") != std::string::npos &&
               at("ended") != std::string::npos && at("returned") != std::string::npos &&
               at("appeared") < at("changed") && at("changed") < at("ended") && at("ended") < at("returned"),
           "its events show below, in order:\n" + events);
    expect(events.find("acme-lamp") == std::string::npos, "and no other source's");

    // The filter narrows by any text: a device, a version.
    const HWND filter = GetDlgItem(window, kFilter);
    SendMessageW(filter, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"BLINDS"));
    expect(waitFor(std::chrono::seconds(5),
                   [&] { return sourcesOf(list.rows()) == std::vector<std::string>{"brite-blinds.bedroom"}; }),
           "the filter \"BLINDS\" leaves brite-blinds.bedroom alone:" + describe(list.rows()));
    SendMessageW(filter, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"2.1"));
    expect(waitFor(std::chrono::seconds(5),
                   [&] { return sourcesOf(list.rows()) == std::vector<std::string>{"acme-lamp.hall"}; }),
           "the filter \"2.1\" leaves acme-lamp.hall alone:" + describe(list.rows()));
    SendMessageW(filter, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"no such thing"));
    expect(waitFor(std::chrono::seconds(5), [&] { return list.rows().empty(); }), "a filter that fits none shows none");
    SendMessageW(filter, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
    expect(waitFor(std::chrono::seconds(5), [&] { return list.rows().size() == 3; }), "no filter shows all three");

    // Sorting by a click on a column's header; a second click turns the order round.
    const std::vector<std::string> bySource = {"acme-lamp.hall", "brite-blinds.bedroom", kOwnSource};
    expect(sourcesOf(list.rows()) == bySource, "at first the rows are sorted by source:" + describe(list.rows()));
    clickHeader(listWindow, kVersionColumn);
    const std::vector<std::string> byVersion = {"brite-blinds.bedroom", kOwnSource, "acme-lamp.hall"};
    expect(waitFor(std::chrono::seconds(5), [&] { return sourcesOf(list.rows()) == byVersion; }),
           "a click on Version sorts by version (0.9, 1.1.0, 2.1.0):" + describe(list.rows()));
    clickHeader(listWindow, kVersionColumn);
    expect(waitFor(std::chrono::seconds(5),
                   [&] {
                       return sourcesOf(list.rows()) ==
                              std::vector<std::string>{"acme-lamp.hall", kOwnSource, "brite-blinds.bedroom"};
                   }),
           "a second click turns the order round:" + describe(list.rows()));
    clickHeader(listWindow, kPortColumn);
    // By number: our port, the system's choice, may stand anywhere among 41001 and 41002.
    std::vector<std::pair<unsigned, std::string>> ports = {
        {41001, "acme-lamp.hall"}, {41002, "brite-blinds.bedroom"}, {own.port(), kOwnSource}};
    std::sort(ports.begin(), ports.end());
    std::vector<std::string> byPort;
    for (const auto& [port, source] : ports)
        byPort.push_back(source);
    expect(waitFor(std::chrono::seconds(5), [&] { return sourcesOf(list.rows()) == byPort; }),
           "a click on Port sorts by the port's number:" + describe(list.rows()));
    expect(list.indexOf(kOwnSource) && SendMessageW(listWindow, LVM_GETNEXTITEM, static_cast<WPARAM>(-1),
                                                    LVNI_SELECTED) == *list.indexOf(kOwnSource),
           "the selection stays with its source");

    // A larger frame: the list takes the room, the buttons keep to the bottom.
    const auto rectOf = [&](int id) {
        RECT r{};
        GetWindowRect(GetDlgItem(window, id), &r);
        return r;
    };
    RECT frame{};
    GetWindowRect(window, &frame);
    const RECT listBefore = rectOf(kSources);
    const RECT saveBefore = rectOf(kSave);
    SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left + 200, frame.bottom - frame.top + 150,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    const RECT listAfter = rectOf(kSources);
    const RECT saveAfter = rectOf(kSave);
    expect(listAfter.right - listAfter.left == listBefore.right - listBefore.left + 200 &&
               listAfter.bottom - listAfter.top == listBefore.bottom - listBefore.top + 150,
           "resized 200 by 150 pixels larger, the list grows as much");
    expect(saveAfter.top - saveBefore.top == 150 && saveAfter.left == saveBefore.left,
           "and the buttons move down with the frame's bottom");

    // Request Heartbeats: every application answers again.
    const std::string before = list.rowOf("acme-lamp.hall")->at(kMessagesColumn);
    click(window, kRequest);
    awaitCell(list, "acme-lamp.hall", kMessagesColumn, std::to_string(std::stoi(before) + 1),
              "Request Heartbeats brings acme-lamp.hall's heartbeat again");

    // What the network sends is shown as data: letters beyond ASCII as they are, a control
    // character and a byte that is no UTF-8 escaped.
    own.send("hbeat.app", "2.0\x07\xff", kForeignSource);
    const Row odd = awaitCell(list, kForeignSource, kStateColumn, "alive",
                              "a source named in letters beyond ASCII appears under its name");
    expect(odd[kVersionColumn] == "2.0\\x07\\xff" && odd[kDeviceColumn] == "l\xc3\xbc"
                                                                           "men",
           "its version shows the control character and the stray byte escaped: " + odd[kVersionColumn]);
    own.send("hbeat.end", "2.0", kForeignSource);
    awaitCell(list, kForeignSource, kStateColumn, "ended", "and it ends");

    // Save: the common dialog, given the file's name.
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(kSave, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(window, kSave)));
    HWND saveDialog = nullptr;
    waitFor(std::chrono::seconds(15), [&] {
        saveDialog = nullptr;
        EnumWindows(
            [](HWND candidate, LPARAM found) -> BOOL {
                if (IsWindowVisible(candidate) && textOf(candidate) == "Save the Events") {
                    *reinterpret_cast<HWND*>(found) = candidate;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&saveDialog));
        return saveDialog != nullptr;
    });
    if (saveDialog == nullptr)
        fail("Save... showed no dialog \"Save the Events\"");
    expect(GetWindow(saveDialog, GW_OWNER) == window, "Save... asks for the file in a dialog owned by the window");
    // The file name's box: a combo box's edit in the explorer-style dialog (cmb13), else an edit (edt1).
    HWND name = GetDlgItem(saveDialog, 0x47c);
    if (name == nullptr)
        name = GetDlgItem(saveDialog, 0x480);
    if (name == nullptr)
        fail("the Save dialog has no box for the file's name");
    SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide(savedFile).c_str()));
    PostMessageW(saveDialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(saveDialog, IDOK)));
    expect(waitFor(std::chrono::seconds(10),
                   [&] { return GetFileAttributesW(wide(savedFile).c_str()) != INVALID_FILE_ATTRIBUTES; }),
           "Save... writes " + savedFile);
    expect(waitFor(std::chrono::seconds(5), [&] { return !IsWindow(saveDialog); }), "the Save dialog is gone");

    // Esc ends the watch, and the program leaves the hub with its end heartbeat.
    const HWND focus = focusOf(window);
    PostMessageW(focus != nullptr ? focus : listWindow, WM_KEYDOWN, VK_ESCAPE, 0);
    expect(own.hearsEndHeartbeat(std::chrono::seconds(10)), "Esc: the hub passes on the watch's end heartbeat");
    awaitExit(process, "Esc ends sondrik-desktop.exe --watch");
}

// The selection dialog's system menu opens the watch, modal over the dialog.
void watchFromDialog(const std::string& program, const std::string& folder)
{
    const OwnApplication own;
    own.send("hbeat.app", "1.0.0"); // so that the hub passes this one everything too
    const PROCESS_INFORMATION process = launch(program, "", folder);
    const HWND dialog = awaitWindow(process.dwProcessId, "Zav Network Diagnostics", std::chrono::seconds(30));
    // As a person opens it from the keyboard: Alt+Space opens the system menu (the command it
    // gives the dialog), Up wraps round to its last item, Enter chooses it. The keys go to the
    // menu's loop in the program's thread, as the keyboard's would.
    PostMessageW(dialog, WM_SYSCOMMAND, SC_KEYMENU, VK_SPACE);
    HWND menu = nullptr;
    if (!waitFor(std::chrono::seconds(5), [&] {
            menu = FindWindowW(L"#32768", nullptr);
            return menu != nullptr && IsWindowVisible(menu);
        }))
        fail("Alt+Space opened no system menu on the dialog");
    for (const WPARAM key : {VK_UP, VK_RETURN}) {
        PostMessageW(menu, WM_KEYDOWN, key, 1);
        PostMessageW(menu, WM_KEYUP, key, 0xC0000001);
    }
    const HWND window = awaitWindow(process.dwProcessId, kWatchCaption, std::chrono::seconds(15));
    step("\"Watch the Network...\", the last item of the dialog's system menu, opens the watch");
    expect(GetWindow(window, GW_OWNER) == dialog && !IsWindowEnabled(dialog), "modal over the dialog");
    const ListReader list(process.hProcess, GetDlgItem(window, kSources));
    awaitCell(list, "acme-lamp.hall", kStateColumn, "alive", "it watches: acme-lamp.hall is there");
    PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    expect(own.hearsEndHeartbeat(std::chrono::seconds(10)), "the close box: the hub passes on the end heartbeat");
    expect(waitFor(std::chrono::seconds(10), [&] { return !IsWindow(window); }), "the close box ends the watch");
    expect(waitFor(std::chrono::seconds(5), [&] { return IsWindowEnabled(dialog) != FALSE; }),
           "the dialog takes input again");
    click(dialog, kExit);
    awaitExit(process, "Exit ends the program");
}

// Input to paint with SOURCES rows, for bench/windows_watch_latency.sh: each input is sent (the
// call returns once the window has handled it) and the list then painted (UpdateWindow sends the
// paint to the window's thread and returns when it is done), ROUNDS times each: a page down, a sort
// by a click on a header, a filter typed. Prints one line "NAME_us FIGURE" per round.
void measure(const std::string& program, const std::string& folder, int sources, int rounds)
{
    const PROCESS_INFORMATION process = launch(program, " --watch", folder);
    const HWND window = awaitWindow(process.dwProcessId, kWatchCaption, std::chrono::seconds(30));
    const HWND list = GetDlgItem(window, kSources);
    // A burst that outruns the receive path loses datagrams: a request brings the missing ones.
    const auto full = [&] { return SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) >= sources; };
    for (int request = 0; request < 4 && !waitFor(std::chrono::seconds(20), full); ++request)
        click(window, kRequest);
    if (!full())
        fail("the list did not reach " + std::to_string(sources) + " rows; it has " +
             std::to_string(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)));
    step("the list holds " + std::to_string(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)) + " rows");
    const HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
    const HWND filter = GetDlgItem(window, kFilter);
    const auto timed = [&](const char* name, const std::function<void()>& input) {
        const auto start = Clock::now();
        input();
        UpdateWindow(list);
        const auto us = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
        std::printf("%s_us %lld\n", name, static_cast<long long>(us));
        std::fflush(stdout);
    };
    for (int round = 0; round < rounds; ++round) {
        timed("scroll", [&] { SendMessageW(list, WM_VSCROLL, SB_PAGEDOWN, 0); });
        const int column = round % 2 == 0 ? kVersionColumn : kSourceColumn;
        int x = 0;
        for (int i = 0; i < column; ++i)
            x += static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(i), 0));
        x += static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column), 0)) / 2;
        const LPARAM at = MAKELPARAM(x, 5);
        timed("sort", [&] {
            SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, at);
            SendMessageW(header, WM_LBUTTONUP, 0, at);
        });
        const std::wstring narrowing = round % 2 == 0 ? L"one12" : L"one3";
        timed("filter", [&] { SendMessageW(filter, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(narrowing.c_str())); });
        timed("unfilter", [&] { SendMessageW(filter, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"")); });
    }
    PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    awaitExit(process, "the close box ends the watch");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 6 && std::string(argv[1]) == "--measure") {
        measure(argv[2], argv[3], std::atoi(argv[4]), std::atoi(argv[5]));
        return 0;
    }
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: watch_driver PROGRAM WORK_FOLDER SAVED_FILE [SCREENSHOT_FOLDER]\n");
        return 2;
    }
    watchAlone(argv[1], argv[2], argv[3], argc == 5 ? argv[4] : "");
    watchFromDialog(argv[1], argv[2]);
    std::printf("PASS\n");
    return 0;
}
