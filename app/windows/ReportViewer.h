// The report, shown in the user's default browser. The Windows build hosts no browser control: the
// one Windows offers runs a retired engine, and the browser the user chose shows the same file with
// every link. The "More Info" pages are put beside the report first, so that its relative links
// (".\hub.html") lead to them.
#pragma once

#include <windows.h>

#include <string>

namespace app {

// The report file as the window shows it: the current directory exactly as the system gives it,
// then "\zavtest.html".
std::string reportPath();

// Copies each help page that the report links to from `helpFolder` into `reportFolder`, unless a
// file of that name is there already (a page of the user's or an installer's is kept).
void placeHelpPages(const std::string& helpFolder, const std::string& reportFolder);

// Opens `path` in the program the user chose for web pages. False when no program took it; the
// user has been told then.
bool showReport(HWND owner, const std::string& path);

} // namespace app
