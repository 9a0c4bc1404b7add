#include "WindowDriver.h"

#include <objidl.h>
#include <gdiplus.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace window_driver {

void fail(const std::string& what)
{
    std::printf("FAIL %s\n", what.c_str());
    std::fflush(stdout);
    std::exit(1);
}

void step(const std::string& what)
{
    std::printf("ok %s\n", what.c_str());
    std::fflush(stdout);
}

void expect(bool condition, const std::string& what)
{
    if (!condition)
        fail(what);
    step(what);
}

bool waitFor(std::chrono::milliseconds limit, const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

std::string narrow(const std::wstring& text)
{
    if (text.empty())
        return {};
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

std::wstring wide(const std::string& text)
{
    if (text.empty())
        return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

std::string textOf(HWND window)
{
    wchar_t buffer[8192] = {};
    SendMessageW(window, WM_GETTEXT, sizeof buffer / sizeof buffer[0], reinterpret_cast<LPARAM>(buffer));
    return narrow(buffer);
}

namespace {

struct Search {
    DWORD process;
    const char* caption;
    HWND found;
};

} // namespace

std::string topLevelWindows()
{
    std::string list;
    EnumWindows(
        [](HWND window, LPARAM parameter) -> BOOL {
            char className[64] = {};
            GetClassNameA(window, className, sizeof className);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            *reinterpret_cast<std::string*>(parameter) += std::string(" [") + className + " \"" + textOf(window) +
                                                          "\" process " + std::to_string(owner) +
                                                          (IsWindowVisible(window) ? " visible]" : " hidden]");
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&list));
    return list;
}

HWND findWindow(DWORD process, const char* caption)
{
    Search search{process, caption, nullptr};
    EnumWindows(
        [](HWND window, LPARAM parameter) -> BOOL {
            auto* s = reinterpret_cast<Search*>(parameter);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            char className[64] = {};
            GetClassNameA(window, className, sizeof className);
            if (owner == s->process && IsWindowVisible(window) && std::string(className) == "#32770" &&
                textOf(window) == s->caption) {
                s->found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND awaitWindow(DWORD process, const char* caption, std::chrono::milliseconds limit)
{
    HWND window = nullptr;
    if (!waitFor(limit, [&] { return (window = findWindow(process, caption)) != nullptr; }))
        fail(std::string("no window \"") + caption + "\" of process " + std::to_string(process) +
             " appeared; there are:" + topLevelWindows());
    return window;
}

HWND focusOf(HWND window)
{
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info);
    return info.hwndFocus;
}

void click(HWND dialog, int id)
{
    SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

void screenshot(HWND window, const std::string& folder, const char* name)
{
    if (folder.empty())
        return;
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
    std::this_thread::sleep_for(std::chrono::milliseconds(400)); // painted, as the user sees it
    RECT r{};
    GetWindowRect(window, &r);
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    const HDC screen = GetDC(nullptr);
    const HDC memory = CreateCompatibleDC(screen);
    const HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    const HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
    SelectObject(memory, old);

    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartup(&token, &input, nullptr);
    {
        Gdiplus::Bitmap image(bitmap, nullptr);
        // The PNG encoder's class id.
        const CLSID png = {0x557cf406, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
        const std::string path = folder + "\\" + name;
        if (image.Save(wide(path).c_str(), &png, nullptr) == Gdiplus::Ok)
            std::printf("screenshot %s\n", path.c_str());
        else
            std::printf("note: could not save %s\n", path.c_str());
    }
    Gdiplus::GdiplusShutdown(token);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
}

} // namespace window_driver
