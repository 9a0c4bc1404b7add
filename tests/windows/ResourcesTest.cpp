// The desktop program's resources as Windows reads them: the numbered texts through loadText (the
// string table, read as LoadStringA reads it), the selection dialog's and the report window's
// layouts as the dialog manager builds them, the progress window's buttons, the live watch's window,
// the version and the manifest. Expected values are typed in from the layout and the texts the
// report shows, not taken from the resource script.
#include "resources/TextLookup.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

using resources::loadText;

namespace {

struct TextCase {
    int number;
    const char* text;
};

// All cases run in one loop and EXPECT_EQ keeps going after a mismatch, so the streamed number is
// what names the failing text. Each call's result is compared as a std::string against the
// expected C string.
TEST(WindowsStringTable, LoadTextGivesTheTextsOfTheTable)
{
    // Each text must come back exactly as listed: the texts with embedded quotes, the one of four
    // blanks, and the numbers 136, 129 and 4000, whose expected result is empty. So loadText must
    // neither trim the blanks nor fail when an entry is absent.
    const TextCase cases[] = {
        {130, "Test Passed"},
        {137, "The broadcast address specified in the registry is not \"255.255.255.255\".  If Zav messages are not "
              "reaching certain parts of your network, you may wish to change this to \"255.255.255.255\" to see if "
              "this is the cause."},
        {152, "Unable to find a Winsock DLL.  Zav requires Winsock 2.2 or higher.  You may need to update your "
              "version of Windows - visit https://updates.example.org/"},
        {155, "Zav Diagnostics Report"},
        {157, "The network settings can be changed using Merrow Manager.  Select 'Tools' then 'Network Settings' "
              "from the menu bar."},
        {159, "    "},
        {174, "IP address: "},
        {180, "Check that your firewall is not blocking Zav applications, and set it to allow traffic on UDP and TCP "
              "port 3865."},
        {193, "The system dropped Zav messages that arrived faster than this test could read them, so some "
              "applications that answered may not be listed.  Run the scan again.  Messages dropped: "},
        {136, ""}, // a number without a text
        {129, ""},
        {4000, ""},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(loadText(c.number), c.text) << "text " << c.number;
}

// The selection dialog, made hidden from the layout in this program's resources.
class SelectionLayout : public ::testing::Test {
protected:
    // The captureless lambda converts to a DLGPROC. Because it returns FALSE for every message,
    // only the dialog manager's default handling creates and places the controls, so the test
    // reads the layout alone.
    void SetUp() override
    {
        // MAKEINTRESOURCEA(102) finds the template by number in the running test executable's
        // module. The test binary therefore has to be linked with the program's resources.
        dialog_ = CreateDialogParamA(
            GetModuleHandleA(nullptr), MAKEINTRESOURCEA(102), nullptr,
            [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
        // Failing here stops the test body from running against a null window. GetLastError tells
        // why the template could not be found or built.
        ASSERT_NE(dialog_, nullptr) << "error " << GetLastError();
    }
    // TearDown also runs when SetUp's assertion fails, which is why dialog_ is checked for null
    // first.
    void TearDown() override
    {
        if (dialog_ != nullptr)
            DestroyWindow(dialog_);
    }

    // A rectangle in dialog units, as pixels of this dialog's client area.
    RECT pixels(int x, int y, int width, int height) const
    {
        // Width and height are turned into right and bottom edges before MapDialogRect scales all
        // four by this dialog's font base units. For example, x 12 with width 60 maps the edge at
        // 72 units, not a width of 60.
        RECT r{x, y, x + width, y + height};
        MapDialogRect(dialog_, &r);
        return r;
    }

    // GetWindowRect gives screen coordinates, and MapWindowPoints with a count of 2 turns both
    // corners into the dialog's client coordinates. That is the same frame pixels() yields, so the
    // edges compare directly.
    RECT placeOf(HWND control) const
    {
        RECT r{};
        GetWindowRect(control, &r);
        MapWindowPoints(nullptr, dialog_, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }

    HWND dialog_ = nullptr;
};

struct ControlCase {
    int id;
    LONG buttonType; // BS_... in the low bits of the style
    const char* text;
    // These are dialog units as the layout states them, converted by pixels() before any
    // comparison.
    int x, y, width, height;
    bool tabStop;
};

TEST_F(SelectionLayout, ControlsStandWhereTheLayoutPutsThem)
{
    // Run Tests is the only BS_DEFPUSHBUTTON, which matches the default id checked in
    // TabOrderIsTheLayoutsOrder.
    const ControlCase cases[] = {
        {1001, BS_DEFPUSHBUTTON, "Run Tests", 12, 150, 60, 16, true},
        {1002, BS_PUSHBUTTON, "Exit", 84, 150, 60, 16, true},
        {1003, BS_AUTOCHECKBOX, "Network Settings", 24, 30, 71, 10, true},
        {1004, BS_AUTOCHECKBOX, "Hub", 24, 48, 29, 10, true},
        {1005, BS_AUTOCHECKBOX, "Firewall", 24, 66, 40, 10, true},
        {1006, BS_AUTOCHECKBOX, "Scan for Zav Applications", 24, 84, 96, 10, true},
        {1009, BS_PUSHBUTTON, "Select All", 24, 114, 50, 14, true},
        {1010, BS_PUSHBUTTON, "Select None", 84, 114, 50, 14, true},
    };
    for (const ControlCase& c : cases) {
        const HWND control = GetDlgItem(dialog_, c.id);
        ASSERT_NE(control, nullptr) << "control " << c.id;
        // If the class name is longer than the buffer, it is truncated, which would still fail the
        // comparison with "Button".
        char className[32] = {};
        GetClassNameA(control, className, sizeof className);
        EXPECT_STREQ(className, "Button") << c.id;
        // BS_TYPEMASK keeps the low four style bits, the only place BS_DEFPUSHBUTTON,
        // BS_PUSHBUTTON and BS_AUTOCHECKBOX differ.
        const LONG style = GetWindowLongA(control, GWL_STYLE);
        EXPECT_EQ(style & BS_TYPEMASK, c.buttonType) << c.id;
        EXPECT_EQ((style & WS_TABSTOP) != 0, c.tabStop) << c.id;
        char text[64] = {};
        GetWindowTextA(control, text, sizeof text);
        EXPECT_STREQ(text, c.text) << c.id;
        const RECT expected = pixels(c.x, c.y, c.width, c.height);
        const RECT actual = placeOf(control);
        // Each edge is compared separately so that a failure names the edge that moved, not just
        // the rectangle.
        EXPECT_EQ(actual.left, expected.left) << c.id;
        EXPECT_EQ(actual.top, expected.top) << c.id;
        EXPECT_EQ(actual.right, expected.right) << c.id;
        EXPECT_EQ(actual.bottom, expected.bottom) << c.id;
    }
    // BS_CENTER lies outside BS_TYPEMASK, so the type check above cannot see it and it is checked
    // on its own.
    EXPECT_NE(GetWindowLongA(GetDlgItem(dialog_, 1001), GWL_STYLE) & BS_CENTER, 0) << "Run Tests' text is centred";
}

TEST_F(SelectionLayout, GroupBoxFrameAndCaption)
{
    // The group box has no id (-1): found as the one child that is a group box.
    HWND group = nullptr;
    // The children are walked in z order, which is creation order. If there were several group
    // boxes, the last one found would be kept.
    for (HWND child = GetWindow(dialog_, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
        if ((GetWindowLongA(child, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX)
            group = child;
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(GetDlgCtrlID(group), -1);
    // A group box carries no tab stop, so the keyboard passes over it.
    EXPECT_EQ(GetWindowLongA(group, GWL_STYLE) & WS_TABSTOP, 0);
    char text[32] = {};
    GetWindowTextA(group, text, sizeof text);
    EXPECT_STREQ(text, "Select Tests");
    const RECT expected = pixels(11, 12, 134, 126);
    const RECT actual = placeOf(group);
    EXPECT_EQ(actual.left, expected.left);
    EXPECT_EQ(actual.top, expected.top);
    EXPECT_EQ(actual.right, expected.right);
    EXPECT_EQ(actual.bottom, expected.bottom);

    char caption[64] = {};
    GetWindowTextA(dialog_, caption, sizeof caption);
    EXPECT_STREQ(caption, "Zav Network Diagnostics");
    const LONG style = GetWindowLongA(dialog_, GWL_STYLE);
    // Masking and then comparing with the whole mask requires all three bits to be set, not just
    // one.
    EXPECT_EQ(style & (WS_POPUP | WS_CAPTION | WS_SYSMENU), WS_POPUP | WS_CAPTION | WS_SYSMENU);
    EXPECT_EQ(style & (WS_THICKFRAME | WS_MAXIMIZEBOX | WS_MINIMIZEBOX), 0) << "not resizable";
    EXPECT_NE(GetWindowLongA(dialog_, GWL_EXSTYLE) & WS_EX_APPWINDOW, 0) << "shown on the task bar";
    RECT client{};
    GetClientRect(dialog_, &client);
    // Only the right and bottom edges are compared, because GetClientRect always puts left and top
    // at 0. The client area must be 160 by 180 dialog units.
    const RECT size = pixels(0, 0, 160, 180);
    EXPECT_EQ(client.right, size.right);
    EXPECT_EQ(client.bottom, size.bottom);
}

TEST_F(SelectionLayout, TabOrderIsTheLayoutsOrder)
{
    // There are nine entries for eight steps: the last 1001 checks that GetNextDlgTabItem wraps
    // from Select None back to the first tab stop. The group box never appears in the list.
    const std::vector<int> expected = {1001, 1002, 1003, 1004, 1005, 1006, 1009, 1010, 1001};
    std::vector<int> order;
    HWND control = GetDlgItem(dialog_, 1001);
    order.push_back(GetDlgCtrlID(control));
    for (std::size_t i = 1; i < expected.size(); ++i) {
        control = GetNextDlgTabItem(dialog_, control, FALSE);
        order.push_back(GetDlgCtrlID(control));
    }
    EXPECT_EQ(order, expected);
    // DM_GETDEFID puts DC_HASDEFID in the high word and the default button's id in the low word.
    EXPECT_EQ(LOWORD(SendMessageA(dialog_, DM_GETDEFID, 0, 0)), 1001) << "Run Tests is the default button";
}

// The report window, made hidden from its layout over a hidden owner. The place of the web browser
// control is a window of the program's own class, which hosts the control; a plain window of that
// name stands in for it here, so that the layout is read as the dialog manager reads it.
class ReportLayout : public ::testing::Test {
protected:
    // The dialog manager finds a child's class by name when it creates the dialog. If no class of
    // exactly this name is registered, CreateDialogParamW fails for the whole report layout.
    static constexpr const wchar_t* kBrowserHost = L"SondrikBrowserHost";

    void SetUp() override
    {
        // DefWindowProcW is enough here: the child only has to exist with its place, text and
        // styles for the layout to be read.
        WNDCLASSEXW standIn{};
        standIn.cbSize = sizeof standIn;
        standIn.lpfnWndProc = DefWindowProcW;
        standIn.hInstance = GetModuleHandleW(nullptr);
        standIn.lpszClassName = kBrowserHost;
        RegisterClassExW(&standIn); // fails, harmlessly, when an earlier case registered it
        // The owner has no WS_VISIBLE and sits at 100, 80 with a size of 600 by 500. This gives
        // its client corner a known screen point away from the origin, which
        // WindowCaptionSizeStyleAndPlace compares against.
        owner_ = CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW, 100, 80, 600, 500, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(owner_, nullptr);
        // The wide calls are used so that the host's wide class name and texts read back without
        // conversion.
        dialog_ = CreateDialogParamW(
            GetModuleHandleW(nullptr), MAKEINTRESOURCEW(132), owner_,
            [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
        ASSERT_NE(dialog_, nullptr) << "error " << GetLastError();
    }
    void TearDown() override
    {
        // The dialog is destroyed before its owner. Destroying an owner also destroys the windows
        // it owns, which would leave dialog_ naming a window that is already gone.
        if (dialog_ != nullptr)
            DestroyWindow(dialog_);
        if (owner_ != nullptr)
            DestroyWindow(owner_);
    }

    // MapDialogRect uses this dialog's own font, so the same dialog units can give other pixels
    // than in SelectionLayout.
    RECT pixels(int x, int y, int width, int height) const
    {
        RECT r{x, y, x + width, y + height};
        MapDialogRect(dialog_, &r);
        return r;
    }

    RECT placeOf(HWND control) const
    {
        RECT r{};
        GetWindowRect(control, &r);
        MapWindowPoints(nullptr, dialog_, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }

    HWND owner_ = nullptr;
    HWND dialog_ = nullptr;
};

TEST_F(ReportLayout, WindowCaptionSizeStyleAndPlace)
{
    wchar_t caption[64] = {};
    GetWindowTextW(dialog_, caption, 64);
    EXPECT_STREQ(caption, L"Zav Diagnostics Report");
    const LONG style = GetWindowLongW(dialog_, GWL_STYLE);
    EXPECT_EQ(style & (WS_POPUP | WS_CAPTION | WS_SYSMENU), WS_POPUP | WS_CAPTION | WS_SYSMENU);
    EXPECT_EQ(style & (WS_THICKFRAME | WS_MAXIMIZEBOX | WS_MINIMIZEBOX), 0) << "not resizable";
    EXPECT_NE(GetWindowLongW(dialog_, GWL_EXSTYLE) & WS_EX_DLGMODALFRAME, 0) << "a modal frame";
    // An owned window without WS_EX_APPWINDOW gets no task bar button of its own.
    EXPECT_EQ(GetWindowLongW(dialog_, GWL_EXSTYLE) & WS_EX_APPWINDOW, 0) << "not on the task bar of its own";
    EXPECT_EQ(GetWindow(dialog_, GW_OWNER), owner_);
    RECT client{};
    GetClientRect(dialog_, &client);
    // The client area must be 440 by 318 dialog units.
    const RECT size = pixels(0, 0, 440, 318);
    EXPECT_EQ(client.right, size.right);
    EXPECT_EQ(client.bottom, size.bottom);
    // Not centred: its position 0, 0, the corner of its client area as the dialog manager places a
    // dialog, is the corner of the owner's client area.
    POINT ownerCorner{0, 0};
    // Both corners are taken in screen coordinates, so the dialog's client origin can be compared
    // with the owner's client origin.
    ClientToScreen(owner_, &ownerCorner);
    POINT corner{0, 0};
    ClientToScreen(dialog_, &corner);
    EXPECT_EQ(corner.x, ownerCorner.x);
    EXPECT_EQ(corner.y, ownerCorner.y);
}

TEST_F(ReportLayout, CloseAndTheControlsPlaceStandWhereTheLayoutPutsThem)
{
    struct ReportControl {
        int id;
        const wchar_t* className;
        const wchar_t* text;
        int x, y, width, height;
    };
    const ReportControl cases[] = {
        {1, L"Button", L"Close", 383, 297, 50, 14},
        {1013, kBrowserHost, L"{8856F961-340A-11D0-A96B-00C04FD705A2}", 7, 7, 426, 282},
    };
    std::vector<int> order;
    // Walking the children in z order gives their creation order, which is the layout's order.
    // Since every id is collected, any extra child also fails the comparison.
    for (HWND child = GetWindow(dialog_, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
        order.push_back(GetDlgCtrlID(child));
    // The extra parentheses keep the comma in the braced list from splitting the macro's
    // arguments.
    EXPECT_EQ(order, (std::vector<int>{1, 1013})) << "the controls, in the layout's order";
    for (const ReportControl& c : cases) {
        const HWND control = GetDlgItem(dialog_, c.id);
        ASSERT_NE(control, nullptr) << c.id;
        wchar_t className[64] = {};
        GetClassNameW(control, className, 64);
        EXPECT_STREQ(className, c.className) << c.id;
        wchar_t text[64] = {};
        GetWindowTextW(control, text, 64);
        EXPECT_STREQ(text, c.text) << c.id;
        const LONG style = GetWindowLongW(control, GWL_STYLE);
        // Both the Close button and the browser host must be tab stops and children of the dialog.
        EXPECT_NE(style & WS_TABSTOP, 0) << c.id;
        EXPECT_NE(style & WS_CHILD, 0) << c.id;
        const RECT expected = pixels(c.x, c.y, c.width, c.height);
        const RECT actual = placeOf(control);
        EXPECT_EQ(actual.left, expected.left) << c.id;
        EXPECT_EQ(actual.top, expected.top) << c.id;
        EXPECT_EQ(actual.right, expected.right) << c.id;
        EXPECT_EQ(actual.bottom, expected.bottom) << c.id;
    }
    // Id 1 is IDOK, so the Close button issues that command.
    EXPECT_EQ(GetWindowLongW(GetDlgItem(dialog_, 1), GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON)
        << "Close is the standard OK command's push button";
}

TEST(ProgressLayout, CancelIsAnOrdinaryButtonThatEscPresses)
{
    const HWND window = CreateDialogParamA(
        GetModuleHandleA(nullptr), MAKEINTRESOURCEA(140), nullptr,
        [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
    ASSERT_NE(window, nullptr);
    char caption[64] = {};
    GetWindowTextA(window, caption, sizeof caption);
    EXPECT_STREQ(caption, "Running Tests");
    // IDCANCEL is the command the dialog manager sends when Esc is pressed, so an ordinary push
    // button with this id is all that Esc needs.
    const HWND cancel = GetDlgItem(window, IDCANCEL);
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(GetWindowLongA(cancel, GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON);
    char text[32] = {};
    GetWindowTextA(cancel, text, sizeof text);
    EXPECT_STREQ(text, "Cancel");
    char barClass[64] = {};
    // Id 1022 is the progress bar. If it were missing, GetClassNameA would fail and leave the
    // zeroed buffer empty, so the check fails instead of crashing.
    GetClassNameA(GetDlgItem(window, 1022), barClass, sizeof barClass);
    EXPECT_STREQ(barClass, "msctls_progress32");
    DestroyWindow(window);
}

// The live watch's window: resizable, a virtual list-view in report mode, the filter first in the
// tab order, and no default button, so that Enter in the filter sends nothing.
TEST(WatchLayout, ResizableWindowWithAVirtualListAndTheControlsInTabOrder)
{
    // The list-view classes are registered before the dialog is created. Otherwise the
    // SysListView32 child could not be created, and neither could the dialog.
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&controls);
    const HWND window = CreateDialogParamW(
        GetModuleHandleW(nullptr), MAKEINTRESOURCEW(141), nullptr,
        [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
    ASSERT_NE(window, nullptr) << "error " << GetLastError();
    wchar_t caption[64] = {};
    GetWindowTextW(window, caption, 64);
    EXPECT_STREQ(caption, L"Zav Network Watch");
    const LONG style = GetWindowLongW(window, GWL_STYLE);
    EXPECT_NE(style & WS_THICKFRAME, 0) << "resizable";
    EXPECT_NE(style & WS_SYSMENU, 0) << "a close box";
    EXPECT_EQ(style & DS_MODALFRAME, 0);

    const HWND list = GetDlgItem(window, 1033);
    ASSERT_NE(list, nullptr);
    wchar_t className[64] = {};
    GetClassNameW(list, className, 64);
    EXPECT_STREQ(className, L"SysListView32");
    const LONG listStyle = GetWindowLongW(list, GWL_STYLE);
    // LVS_TYPEMASK isolates the view bits, and LVS_REPORT is the view with columns.
    EXPECT_EQ(listStyle & LVS_TYPEMASK, LVS_REPORT);
    EXPECT_NE(listStyle & LVS_OWNERDATA, 0) << "a virtual list: the rows come from the code";
    EXPECT_NE(listStyle & LVS_SINGLESEL, 0);

    struct Button {
        int id;
        const wchar_t* text;
    };
    // The ampersands mark the mnemonic letters. GetWindowTextW returns them as they are,
    // ampersands included.
    for (const Button& button : {Button{1038, L"Request &Heartbeats"}, Button{1039, L"&Save..."}}) {
        wchar_t text[64] = {};
        GetWindowTextW(GetDlgItem(window, button.id), text, 64);
        EXPECT_STREQ(text, button.text);
        EXPECT_EQ(GetWindowLongW(GetDlgItem(window, button.id), GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON);
    }
    wchar_t label[32] = {};
    GetWindowTextW(GetDlgItem(window, 1031), label, 32);
    EXPECT_STREQ(label, L"&Filter:") << "Alt+F reaches the filter";

    // Filter, list, heartbeat items, events, Request Heartbeats, Save, and round again.
    const std::vector<int> expected = {1032, 1033, 1035, 1037, 1038, 1039, 1032};
    std::vector<int> order;
    // The walk starts at the filter and takes six steps, so the last id must be the filter again.
    // The label 1031 and any control without a tab stop are skipped.
    HWND control = GetDlgItem(window, 1032);
    order.push_back(GetDlgCtrlID(control));
    for (std::size_t i = 1; i < expected.size(); ++i) {
        control = GetNextDlgTabItem(window, control, FALSE);
        order.push_back(GetDlgCtrlID(control));
    }
    EXPECT_EQ(order, expected);
    // The two panes are read-only edits, yet they still take part in the tab order above.
    for (const int pane : {1035, 1037})
        EXPECT_NE(GetWindowLongW(GetDlgItem(window, pane), GWL_STYLE) & ES_READONLY, 0) << pane;
    DestroyWindow(window);
}

TEST(DesktopVersion, VersionResourceCarriesTheProjectVersion)
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    DWORD ignored = 0;
    // GetFileVersionInfoSizeA returns 0 when the module has no version resource, and the assertion
    // then stops the test before allocating.
    const DWORD size = GetFileVersionInfoSizeA(path, &ignored);
    ASSERT_GT(size, 0u);
    std::vector<char> data(size);
    ASSERT_TRUE(GetFileVersionInfoA(path, 0, size, data.data()));
    char* value = nullptr;
    UINT length = 0;
    // The string must sit under exactly this language and code page block; a block under any other
    // one is not found here.
    ASSERT_TRUE(VerQueryValueA(data.data(), "\\StringFileInfo\\040904b0\\ProductVersion",
                               reinterpret_cast<void**>(&value), &length));
    EXPECT_STREQ(value, SONDRIK_EXPECTED_VERSION);
    VS_FIXEDFILEINFO* fixed = nullptr;
    ASSERT_TRUE(VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    const std::string dotted = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                               std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                               std::to_string(HIWORD(fixed->dwFileVersionLS));
    EXPECT_EQ(dotted, SONDRIK_EXPECTED_VERSION);
}

TEST(DesktopManifest, AsksForCommonControls6PerMonitorDpiAndNoElevation)
{
    // A null module means the test executable itself. Manifest id 1 is the one the loader reads
    // for an executable.
    const HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24)); // RT_MANIFEST
    ASSERT_NE(found, nullptr);
    const HGLOBAL loaded = LoadResource(nullptr, found);
    // The manifest is not null-terminated, so it is copied by the length SizeofResource gives
    // rather than read as a C string.
    const std::string manifest(static_cast<const char*>(LockResource(loaded)), SizeofResource(nullptr, found));
    // Each part is found as a plain substring, so the common controls entry must have its name and
    // version attributes in this order with a single space between them.
    for (const char* part : {"name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"", "PerMonitorV2",
                             "true/pm", "level=\"asInvoker\""})
        EXPECT_NE(manifest.find(part), std::string::npos) << part;
}

} // namespace
