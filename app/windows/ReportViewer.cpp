#include "app/windows/ReportViewer.h"

#include "report/ReportFormat.h"

#include <shellapi.h>

#include <array>
#include <string_view>

namespace app {

namespace {

// The pages the report's "More Info" links name.
constexpr std::array<std::string_view, 6> kHelpPages = {"broadcast.html", "listenon.html", "listento.html",
                                                        "hub.html",       "firewall.html", "apps.html"};

std::string joined(const std::string& folder, std::string_view name)
{
    std::string path = folder;
    if (!path.empty() && path.back() != '\\' && path.back() != '/')
        path += '\\';
    path += name;
    return path;
}

} // namespace

std::string reportPath()
{
    const DWORD length = GetCurrentDirectoryA(0, nullptr);
    std::string directory(length, '\0');
    const DWORD written = length == 0 ? 0 : GetCurrentDirectoryA(length, directory.data());
    directory.resize(written < length ? written : 0);
    return directory + "\\" + std::string(report::kReportFileName);
}

void placeHelpPages(const std::string& helpFolder, const std::string& reportFolder)
{
    for (const std::string_view page : kHelpPages) {
        // Fails, as meant, where the page is already there; a page that cannot be copied leaves
        // its link without a target, as a report elsewhere would have it.
        CopyFileA(joined(helpFolder, page).c_str(), joined(reportFolder, page).c_str(), TRUE);
    }
}

bool showReport(HWND owner, const std::string& path)
{
    const auto result =
        reinterpret_cast<INT_PTR>(ShellExecuteA(owner, "open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (result > 32)
        return true;
    const std::string text =
        "The report was written, but no program could show it:\n" + path + "\n\nOpen it in a web browser.";
    MessageBoxA(owner, text.c_str(), "ZavTest", MB_ICONWARNING | MB_OK);
    return false;
}

} // namespace app
