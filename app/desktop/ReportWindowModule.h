// Where the desktop program's report windows come from: the module installed with the program as
// <prefix>/lib/.../sondrik/modules/sondrik-report-window.so, found from the running program's own file like
// the help pages (never from the working directory or the environment), and loaded the first time a
// window is wanted. A program that links the report window in (the GUI tests) names its maker
// instead, and nothing is loaded.
#pragma once

#include "app/desktop/ReportWindow.h"

#include <QString>

#include <memory>
#include <string>

namespace app {

class ReportWindowModule {
public:
    // The module of this installation; a program without /proc takes the installed path.
    static std::string installedPath();
    // Where the module lies for the desktop program's file at `programPath`.
    static std::string installedPathFor(const std::string& programPath);

    // The maker of this process: `use`'s, or the installed module's, loaded now if it is not yet.
    static ReportWindowModule& instance();

    // From now on, windows come from `make` and the module is never loaded.
    static void use(MakeReportWindow make);

    // Loads the module at `path` (a full path) at the first call that needs it.
    explicit ReportWindowModule(std::string path);
    explicit ReportWindowModule(MakeReportWindow maker);

    // A new, hidden window; none when the module cannot be loaded, and then error() says why.
    std::unique_ptr<ReportWindow> make(QWidget* owner, const std::string& helpPages);

    // Loads the module now, if it is not yet; false (and error()) when it cannot be loaded.
    bool load();

    const QString& error() const { return error_; }

private:
    const std::string path_;
    MakeReportWindow make_ = nullptr;
    QString error_;
};

} // namespace app
