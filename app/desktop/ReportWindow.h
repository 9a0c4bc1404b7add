// What the selection dialog knows of the report window. The window itself, with the web engine
// behind it, lives in a module of its own (sondrik-report-window.so) that the program loads only
// once it is about to show a report: linked in, the engine's libraries and its graphics set-up
// would cost every start of the dialog more than the dialog itself does.
#pragma once

#include <string>
#include <vector>

class QDialog;
class QWidget;

namespace app {

class ReportWindow {
public:
    virtual ~ReportWindow() = default;

    // Once the run has written the report: places the window and loads the report, the bytes the run
    // wrote to "zavtest.html" in the working directory, to be shown then.
    virtual void loadReport(std::string bytes) = 0;

    // The run's summary line above the report, with the lines of advice for this system under it
    // (they are not in the report file).
    virtual void showSummary(const std::string& line, const std::vector<std::string>& notes) = 0;

    // The window, for its modal loop.
    virtual QDialog& dialog() = 0;
};

// Makes a report window, hidden, for `owner`, with the help pages of the folder `helpPages`: its web
// engine starts at once, so that the window is ready before a run ends. The caller owns the window.
using MakeReportWindow = ReportWindow* (*)(QWidget* owner, const std::string& helpPages);

} // namespace app
