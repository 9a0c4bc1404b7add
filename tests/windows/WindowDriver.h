// What the drivers of the Windows desktop program share: they work its windows from another
// process, as a person would, by captions and control ids, and print one line per step ("ok ...")
// and "FAIL ..." on the first step that does not hold (exit status 1).
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>

namespace window_driver {

[[noreturn]] void fail(const std::string& what);
void step(const std::string& what);
void expect(bool condition, const std::string& what);

// Waits up to `limit` for `condition`, trying every 10 ms.
bool waitFor(std::chrono::milliseconds limit, const std::function<bool()>& condition);

std::string narrow(const std::wstring& text); // UTF-16 to UTF-8
std::wstring wide(const std::string& text);   // UTF-8 to UTF-16

// A window's or control's text, asked of its own process: WM_GETTEXT is carried across processes.
std::string textOf(HWND window);

// A visible dialog window of the process with that caption; the wait fails with the list of the
// windows there are.
HWND findWindow(DWORD process, const char* caption);
HWND awaitWindow(DWORD process, const char* caption, std::chrono::milliseconds limit);

// Every top-level window with its class, caption, process and visibility, for a failure's message.
std::string topLevelWindows();

HWND focusOf(HWND window);

// A click as the button makes it, without the mouse: BM_CLICK, sent, for the controls whose
// command returns at once.
void click(HWND dialog, int id);

// The window as it is on the screen, frame and all, as FOLDER\NAME (PNG); nothing without a
// folder, and the driver goes on when the copy cannot be made.
void screenshot(HWND window, const std::string& folder, const char* name);

} // namespace window_driver
