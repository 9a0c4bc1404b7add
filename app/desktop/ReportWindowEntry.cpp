// The report window module's one entry: the program finds it by name (ReportWindowModule).
#include "app/desktop/ReportWindowEntry.h"

#include "app/desktop/CBrowser.h"
#include "app/desktop/CReportDialog.h"

#include <QByteArray>
#include <QQuickWindow>
#include <QtGlobal>

namespace {

// Sets an environment variable that nobody has set, for as long as it lives.
class UnsetVariableSet {
public:
    UnsetVariableSet(const char* name, const QByteArray& value) : name_(name), set_(!qEnvironmentVariableIsSet(name))
    {
        if (set_)
            qputenv(name_, value);
    }
    ~UnsetVariableSet()
    {
        if (set_)
            qunsetenv(name_);
    }
    UnsetVariableSet(const UnsetVariableSet&) = delete;
    UnsetVariableSet& operator=(const UnsetVariableSet&) = delete;

private:
    const char* name_;
    const bool set_;
};

app::ReportWindow* makeFirstWindow(QWidget* owner, const std::string& helpPages)
{
    // The scheme of the window's pages must be known to the web engine before its first object is
    // made; the module is loaded after the application object, so this is the earliest time.
    app::CBrowser::registerScheme();
    // The view composes its pages in software: a report needs no graphics card.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    // Qt's X11 platform loads its GLX integration the first time it is asked about OpenGL, and the
    // web engine asks as it starts: that would load Mesa and its LLVM (tens of megabytes, hundreds of
    // milliseconds) for a view that has no use for them. The platform reads this variable once, at
    // that first question; it is put back at once, so that no program started later (the desktop's
    // browser, for a link) inherits it.
    const UnsetVariableSet noOpenGl("QT_XCB_GL_INTEGRATION", "none");
    return new app::CReportDialog(owner, helpPages);
}

} // namespace

extern "C" Q_DECL_EXPORT app::ReportWindow* sondrik_make_report_window(QWidget* owner, const std::string& helpPages)
{
    static bool made = false;
    if (made)
        return new app::CReportDialog(owner, helpPages);
    made = true;
    return makeFirstWindow(owner, helpPages);
}
